// Input rules of the main window's demodulator controls: which typed characters the carrier,
// clock and step edits take, what a text on Enter stores (limits per working mode, defaults for a
// text that is no number), the carrier and clock spin buttons, and the manual gain controls.
//
// Everything here is a pure function of its arguments: the window passes the text, the fields it
// reads and the direction, stores the values returned, shows the message named (if any) and calls
// the board. The results never hold a negative, infinite or not-a-number frequency, nor a
// frequency outside the working mode's limits, whatever text was typed or pasted. Callable from
// any thread; the overloads without a separator read the program-wide DecimalSep (GUI thread).
#ifndef PROGRAM_CORE_MAINDEMODINPUT_H
#define PROGRAM_CORE_MAINDEMODINPUT_H

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/FieldKeys.h"
#include "board/ZandoHWClass.h"
#include "limits/MainDemodLimits.h"
#include "text/MessageNumbers.h"

namespace prog {


// ---- key filter of the carrier, clock and step edits ----
// The verdict on one typed character (Unicode code point). Taken: '0'..'9' and the decimal
// separator as the real-number texts use it (RealText.h: an unusable separator counts as '.').
// Every other printable character is refused: signs, the other separator ('.' where the separator
// is ','), letters, blanks and every character above code 255 that is not the separator (Refuse:
// information box kMsgOnlyNumbers where the field shows one). The window judges printable
// characters only (FieldKeys.h): editing keys and shortcuts (Delete, Tab, Escape, Ctrl+V...) are
// the edit's own and never come here.
TKeyVerdict FilterNumericKey(char32_t ch, char16_t decimalSep);
TKeyVerdict FilterNumericKey(char32_t ch);  // with DecimalSep

// ---- a text on Enter ----
struct TEnteredValue {
    double Value = 0;     // the field's new value (finite, within its limits)
    std::optional<TMsg> Message;  // kMsgInadmissible: the warning box to show first
    bool Refresh = false;  // the value is not what the edit shows: UpdateSChannel redraws it
};

// The text is read as a real number (TryStrToFloat: either separator, optional sign and exponent,
// blanks around). Pasted text is read the same way as typed text.
// Carrier: no number gives kMsgInadmissible and kCarrierDefault; then, for modes 0 to 2, above
// the upper limit gives the upper limit, below the lower the lower (no message); for another mode
// a negative value gives 0. The window then sends the value (SetCarrierFreq).
TEnteredValue CarrierOnEnter(std::string_view text, uint8_t demMode, char16_t decimalSep);
TEnteredValue CarrierOnEnter(std::string_view text, uint8_t demMode);  // with DecimalSep
// Clock: no number gives kMsgInadmissible and kClockDefault; then held to kClockLimits. The window
// then sends it (SetClockFreq).
TEnteredValue ClockOnEnter(std::string_view text, char16_t decimalSep);
TEnteredValue ClockOnEnter(std::string_view text);  // with DecimalSep
// Step: no number gives kMsgInadmissible and kStepDefault; then held to kStepLimits. Not sent.
TEnteredValue StepOnEnter(std::string_view text, char16_t decimalSep);
TEnteredValue StepOnEnter(std::string_view text);  // with DecimalSep

// ---- spin buttons ----
enum class TSpin { Down, Up };

// The tuning step a spin button moves by: SCPerStep held to kStepLimits (a step read from a
// configuration file may lie outside them; not a number counts as kStepDefault).
double SpinStep(double perStep);

// Carrier spin: the carrier one SpinStep(perStep) down or up, then held as on Enter (modes 0 to 2
// to their limits, another mode to 0 and above). A carrier that is not a number counts as below
// any limit. The window then sends the value and runs UpdateSChannel.
double CarrierSpin(double carrier, double perStep, uint8_t demMode, TSpin direction);

// Clock spin: one SpinStep(perStep) down, at least kClockSpinLow (a clock below 100 kHz typed in
// the edit jumps to 100 kHz), or up, at most kClockLimits.High. Either way the result also stays
// within kClockLimits (a clock from a configuration file outside them is brought in); not a
// number gives kClockSpinLow. The window then sends the value and runs UpdateSChannel.
double ClockSpin(double clock, double perStep, TSpin direction);

// ---- manual gain ----
// HardSoft: which part of the first gain stage sbRRU1 changes.
inline constexpr uint8_t kHardSoftHard = 0;  // the discrete attenuator or convertor gain (edAru1Hard)
inline constexpr uint8_t kHardSoftSoft = 1;  // the smooth attenuator (edAru1Soft; convertor kind 0)

// chbRru1 clicked: what the window stores before SetARU1. Checked, kind 0: SCRRU1 1, HARU1 the
// readout's ARU1OlddB >> 1 (dB to the 2 dB code), SARU1 ARU1OldSoft << 7, HardSoft 0. Checked,
// kind 1: SCRRU1 1, HARU1 ARU1NewYE, HardSoft 0. Unchecked, kind 0 or 1: SCRRU1 0 only. Another
// convertor kind: nullopt (nothing stored, nothing sent). An absent member keeps its field.
struct TGain1Mode {
    uint8_t SCRRU1 = 0;
    std::optional<uint32_t> HARU1;
    std::optional<uint32_t> SARU1;
    std::optional<uint8_t> HardSoft;
};
std::optional<TGain1Mode> Gain1ModeClick(bool checked, uint8_t lcType, const TARUValue& readout);

// chbRru2 clicked: SCRRU2 1 and HARU2 the readout's ARU2YE when checked, SCRRU2 0 (HARU2 kept)
// when not; the window then calls SetARU2.
struct TGain2Mode {
    uint8_t SCRRU2 = 0;
    std::optional<uint32_t> HARU2;
};
TGain2Mode Gain2ModeClick(bool checked, const TARUValue& readout);

// A mouse button released over edAru1Hard (soft false) or edAru1Soft (soft true): the new
// HardSoft. Only while the first stage is manual (SCRRU1 1); convertor kind 1 has no smooth
// attenuator and keeps HardSoft 0. Otherwise the current value.
uint8_t ChooseGain1Part(bool soft, uint8_t scrru1, uint8_t lcType, uint8_t hardSoft);

// sbRRU1 clicked: one step from the last readout (not from the last manual value), rounded up:
//   HardSoft 0, kind 0: HARU1 = (ARU1OlddB -/+ 2) / 2 held to 0..25;
//   HardSoft 0, kind 1: HARU1 = ARU1NewYE +/- 1 (down raises the code) held to 0..127;
//   HardSoft 1, any kind: SARU1 = 128 x count, count ARU1OldSoft -/+ 1 held to 0..31.
// A step past either end stops at it (never wraps). nullopt for HardSoft 0 with another kind and
// for any other HardSoft (nothing stored or sent); otherwise the window stores Value in the
// field named and calls SetARU1.
struct TGain1Step {
    bool Soft = false;  // false: HARU1, true: SARU1
    uint32_t Value = 0;
};
std::optional<TGain1Step> Gain1Spin(uint8_t hardSoft, uint8_t lcType, const TARUValue& readout, TSpin direction);

// sbRRU2 clicked: b = ARU2dB -/+ 0.5 held to 1..50 dB (a readout that is no number counts as 1);
// HARU2 = 4096 x 10^(-b/20) rounded up (13..3651). The window stores it and calls SetARU2.
uint32_t Gain2Spin(const TARUValue& readout, TSpin direction);

// Which gain texts are shown red and bold (manual and chosen) rather than black and regular:
// edAru1Hard while SCRRU1 is 1 and HardSoft 0, edAru1Soft while SCRRU1 is 1 and HardSoft 1,
// edAru2 while SCRRU2 is 1.
struct TGainEmphasis {
    bool Aru1Hard = false;
    bool Aru1Soft = false;
    bool Aru2 = false;
};
TGainEmphasis GainEmphasis(uint8_t scrru1, uint8_t hardSoft, uint8_t scrru2);

}  // namespace prog

#endif
