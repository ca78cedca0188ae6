// What the main window's status timers read and show, without the window: the registers each
// tick reads, how their bits are judged, and the texts of the measurement, gain, packet-counter
// and error-rate fields. Pure functions; the texts use the language of StringsObject and the
// program-wide DecimalSep (GUI thread).
//
// Ticks (the window's timers):
//   lamps            100 ms   GetSyncStatus; the two lamps (restyled on a change only)
//   board status     1000 ms  demodulator FPGA status bit (overheat stops this timer), packet
//                             counter, measured carrier and clock, gain readout
//   decoder status   1000 ms  decoder FPGA (and on model M the RS FPGA) status bits (overheat
//                             stops this timer)
//   decoder errors   500 ms   error rate, SSK packet count
//   capture re-arm   50 ms    SetIQControl (one-shot ADC recording)
// A register read that fails skips the rest of its tick: a failed read is never taken for a
// status bit of 0. While a tick's reads fail, what it shows reads "unknown" and its error box is
// shown once (TPollFaults).
#ifndef PROGRAM_CORE_MAINSTATUSPOLL_H
#define PROGRAM_CORE_MAINSTATUSPOLL_H

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "board/ZandoHWClass.h"
#include "text/MessageNumbers.h"

namespace prog {

// Timer periods, ms.
inline constexpr int kLampPeriodMs = 100;
inline constexpr int kStatusPeriodMs = 1000;
inline constexpr int kDecoderStatusPeriodMs = 1000;
inline constexpr int kDecoderErrorsPeriodMs = 500;
inline constexpr int kRearmPeriodMs = 50;

// A status bit: the register index to read and the bit (counted from 0) that is 1 while the FPGA
// is cool.
struct TStatusBit {
    uint32_t Index;
    uint8_t Bit;
};
// The demodulator FPGA's: index 0x1000 bit 1 on model E (18), index 4 bit 18 on models M1 and M.
TStatusBit DemStatusBit(uint8_t deviceModel);
// The decoder FPGA's (DecBase + 1, bit 7) and the RS FPGA's (Dec2Base + 1, bit 7; model M only).
TStatusBit DecStatusBit(uint32_t decBase);
TStatusBit RSStatusBit(uint32_t dec2Base);
bool HasRSFPGA(uint8_t deviceModel);
// True when the bit reads 0 (overheat).
bool Overheated(TStatusBit bit, uint32_t value);

// The text of the packet-counter register (the board object's ReadPacketCounter): bits 16..31
// in decimal.
std::string PacketCounterText(uint32_t value);

// What a lamp shows: lit, dark, or unknown while its register cannot be read (a lamp that kept its
// last colour would tell the operator a lock the board no longer reports).
enum class TLamp : uint8_t { Off, On, Unknown };

// Restyling a widget recomputes its style and repaints it, so the lamps, read ten times a second,
// are restyled only when their state changes.
class TLampState {
public:
    // True when `lamp` is not what the lamp shows (or it shows nothing yet); it then shows `lamp`.
    bool Change(TLamp lamp) {
        if (shown_ == lamp) return false;
        shown_ = lamp;
        return true;
    }

private:
    std::optional<TLamp> shown_;
};

// The status ticks' error boxes: a fault that lasts shows its box once, not once a tick. A board
// whose reads fail makes every tick fail, each with the text of its own register, so a fault is
// judged by ticks, not texts: the boxes of a failing tick are shown when no tick was failing
// before it; while any tick keeps failing, no further box is shown (the failing ticks' readouts
// say "unknown"). Once every tick has run clean, the next failure shows its box again. No tick
// runs while a box is open, so the window shows the readouts of every running tick unknown
// before it shows one: none of them is current until the box is closed.
class TPollFaults {
public:
    // The texts of `reported` (what tick `source` reported, empty when it ran clean) to show now.
    std::vector<std::string> Judge(int source, std::vector<std::string> reported);

private:
    std::set<int> failing_;  // the ticks whose last run reported an error
};

// What a readout shows while its register cannot be read (kMsgUnknown).
std::string UnknownText();

// A measured frequency (Hz) in kHz: fixed, 4 decimals, at most 9 significant digits.
std::string MeasuredKHzText(double hz);

// The gain fields: label " = " value " " unit. Absent: the field is left as it is (a convertor
// kind other than 0 and 1 for the first stage; edAru1Soft for every kind but 0).
struct TGainTexts {
    std::optional<std::string> Aru1Hard;
    std::optional<std::string> Aru1Soft;
    std::string Aru2;
};
TGainTexts GainTexts(const TARUValue& readout, uint8_t lcType, uint8_t scrru1, uint8_t scrru2);
// The same fields while the gains cannot be read: label " = " UnknownText(), the soft gain
// UnknownText().
TGainTexts UnknownGainTexts(uint8_t lcType, uint8_t scrru1, uint8_t scrru2);

// The decoder's bit-error rate: exponent form, 3 digits, signed exponent of at least 2 digits
// ("1,23E-05").
std::string DecErrorsText(double rate);

}  // namespace prog

#endif
