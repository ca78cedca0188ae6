// The settings dialog's work on the board object and the settings: working mode, clock
// inversion, second-gain limit, temperatures, the register-page key gesture and the viewer paths.
// The dialog passes texts and choices and shows what these return.
//
// GUI thread only.
#ifndef PROGRAM_CORE_OPTIONSACTIONS_H
#define PROGRAM_CORE_OPTIONSACTIONS_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/FieldKeys.h"
#include "limits/OptionsLimits.h"

namespace prog {

class TZandoHWClass;
struct TProgramSettings;

// ---- second-gain limit (MaxARU2: kMaxARU2Limit) ----

// The limit edit's keys: a digit or the full stop is taken; every other character is refused
// (information box with kMsgOnlyNumbers).
TKeyVerdict FilterLimitKey(char32_t key);

// The limit a text gives on Enter: a decimal integer (optional sign, at most the 32-bit signed
// range) compared as unsigned and held to 4032. Any other text (empty, a full stop, out of range)
// gives 4032 and `Inadmissible` (warning box with kMsgInadmissible).
struct TLimitEntered {
    uint32_t Value = kMaxARU2Limit;
    bool Inadmissible = false;
};
TLimitEntered EnteredMaxARU2(std::string_view text);

// MaxARU2 := the limit of the text, written to the board at once (SetARU2). Shows kMsgInadmissible
// for a text that is no integer. The limit set.
uint32_t ApplyMaxARU2(TZandoHWClass& board, std::string_view text);

// ---- working mode and clock inversion ----
// The carrier a working mode starts from, kHz: 0 L-band convertor 1000000, 1 IF 140 MHz 140000,
// 2 IF 70 MHz 70000; nothing for another index.
std::optional<double> WorkingModeCarrier(uint8_t mode);
// DemMode := mode, then the board's carrier set to the mode's carrier (SetCarrierFreq), and every
// other setting whose range follows the mode held to the new range, so that what is saved loads
// back unchanged: the simulator's carrier ImitNes (CarrierLimits). `settings` may be nullptr (no
// settings yet). False and nothing changed for an index that is no mode.
bool SetWorkingMode(TZandoHWClass& board, TProgramSettings* settings, uint8_t mode);
// SCInverse := inverse (0 or 1), written at once (SetClockFMode).
void SetClockInversion(TZandoHWClass& board, uint8_t inverse);

// ---- temperatures ----
// The demodulator FPGA temperature as shown: general form, up to 15 significant digits, " °C".
std::string DemTemperatureText(float degrees);
// The decoder's temperature register (DecBase + 14) as shown: its low 8 bits in decimal, " °C".
std::string DecTemperatureText(uint32_t value);

struct TTemperatures {
    std::optional<std::string> Dem;  // nothing after a failed read
    std::optional<std::string> Dec;  // nothing when no decoder is loaded or the read failed
    bool Failed = false;             // a read failed (the board wrapper has reported it)
};
// One temperature tick: the demodulator FPGA temperature (GetFPGATemp) and, when a decoder is
// loaded, the decoder's register.
TTemperatures ReadTemperatures(TZandoHWClass& board);

// ---- register page gesture ----
// Ctrl+Shift+R pressed three times in a row while the dialog has the focus shows the register
// page; another key (not a lone modifier) starts the count again.
class TGestureCounter {
public:
    // `key`: the key's character, upper case ('R'), or 0 for a key without one; `modifierOnly`:
    // a Ctrl, Shift, Alt or Meta key alone. True when this press completes the gesture.
    bool Press(char32_t key, bool ctrl, bool shift, bool modifierOnly);
    void Clear() { count_ = 0; }

private:
    int count_ = 0;
};

// ---- paths ----
// The file dialog filter of the viewer programs: Windows programs end in .exe; elsewhere a
// program has no extension of its own, so every file is offered.
std::string_view ViewerProgramFilter();
// A folder path with one trailing separator.
std::string FolderWithSeparator(std::string_view folder);

}  // namespace prog

#endif
