// The simulator dialog's work: the board's built-in test signal generator loaded from a waveform
// file (headerless 16-bit little-endian samples, at most 8192), tuned to a carrier and a clock,
// started, and stopped.
//
// Generator registers (indexes from DemBase): +0x30 the carrier word, which puts the generator's
// oscillator at word / 2^28 x Fs; +0x31 the control word (bit 31 run, bits 16-28 the sample
// count - 1, bits 0-15 the clock divider - 1; 0 stops); +0x32 one sample (index in bits 16-31,
// sample in bits 0-15).
//
// GUI thread only.
#ifndef PROGRAM_CORE_IMITSETTINGS_H
#define PROGRAM_CORE_IMITSETTINGS_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "limits/ImitLimits.h"
#include "text/MessageNumbers.h"

namespace prog {

class TZandoHWClass;
struct TProgramSettings;

inline constexpr uint32_t kImitMaxSamples = 8192;

// The generator's carrier word for a carrier of `carrierKHz`: 2^28 x (Fs - f) / Fs, where f is
// the carrier itself below 200 MHz and, from 200 MHz, its distance to the L-band oscillator, taken
// as the board wrapper takes it (the 10 MHz step nearest carrier + 140 MHz, a half step going up),
// so that the test carrier lands where the demodulator is tuned. Rounded to the nearest (halves
// to even), low 32 bits.
uint32_t ImitCarrierWord(double carrierKHz);
// The clock divider for a clock of `clockKHz` (Round(Fs / clock), halves to even), held to
// 1..65536.
uint32_t ImitClockDivider(double clockKHz);
// The clock the divider produces, as the dialog shows it: kHz rounded to 4 significant digits,
// fixed with 5 decimals and the locale's separator (1000 kHz: "998.20000").
std::string ImitProducedClockText(uint32_t divider);

// The waveform file's samples (at most 8192; a trailing odd byte is ignored). Nothing when the
// file cannot be read (only a regular file is: a FIFO, a device or a folder is refused at once)
// or holds no whole sample.
std::optional<std::vector<uint16_t>> ReadImitWaveform(const std::string& path);

// What the edits hold when the operator applies.
struct TImitEntry {
    std::string FileName;
    std::string Carrier;  // kHz
    std::string Clock;    // kHz
};

// The outcome of an apply.
struct TImitApplied {
    bool Loaded = false;        // the generator was loaded and started
    std::string ProducedClock;  // the clock text for the clock edit after a load
};

// Apply: validates the entries into the settings (ImitFName, ImitNes, ImitTakt) and, when all
// are good, loads and starts the generator (LoadImit). The file name is kept and used without
// what the settings cannot keep (StorableText of StoredText.h).
//  - a file name that is empty or names no file: kMsgFile, the name and kMsgFileNeeded; nothing else;
//  - a carrier that is no number: kMsgFieldValue, ImitNes unchanged; one outside the range of the
//    board's working mode (CarrierLimits of MainDemodInput.h): ImitNes := the nearer bound,
//    kMsgFieldValue;
//  - a clock that is no number: kMsgFieldValue, ImitTakt unchanged; one outside 11.4..5200 kHz:
//    ImitTakt := 1000, kMsgFieldValue;
//  - a file that cannot be read or holds no whole sample: kMsgImitWaveform and the name.
// Each failure is one error box and leaves the generator as it was.
TImitApplied ApplyImit(TZandoHWClass& board, TProgramSettings& settings, const TImitEntry& entry);

// Loads the samples, the carrier word and then the control word that starts the generator.
void LoadImit(TZandoHWClass& board, const std::vector<uint16_t>& samples, double carrierKHz, double clockKHz);

// Stops the generator (control word 0).
void StopImit(TZandoHWClass& board);

}  // namespace prog

#endif
