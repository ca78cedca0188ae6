/*
 * Turns the carrier, clock and step edits' texts and spin clicks into values held to their limits,
 * and turns gain-control clicks and spins into register codes. Each *OnEnter parses with a decimal
 * separator. A text that is no number falls back to the default with kMsgInadmissible, and a
 * parsed value is then held, with Refresh set whenever the edit must show a different value. The
 * overloads without a separator use the program's DecimalSep. The gain functions derive their
 * codes from the TARUValue readout and the converter type.
 */
#include "forms/MainDemodInput.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "text/RealText.h"
#include "base/ProgramGlobals.h"

namespace prog {

namespace {

// Holds a value to [low, high]; not a number counts as below the range.
double Held(double value, TFreqLimits limits) {
    // The explicit isnan is needed because a comparison with NaN is always false, so NaN would
    // otherwise come back unchanged.
    if (std::isnan(value) || value < limits.Low) return limits.Low;
    if (value > limits.High) return limits.High;
    return value;
}

// The carrier as a working mode allows it: within the mode's limits, or for a mode without
// limits finite and not negative.
double HeldCarrier(double value, uint8_t demMode) {
    if (const auto limits = CarrierLimits(demMode)) return Held(value, *limits);
    // Zero, -0 and negatives give 0.0; +inf is brought down to the largest finite double.
    if (std::isnan(value) || value <= 0) return 0.0;
    return std::min(value, std::numeric_limits<double>::max());
}

TEnteredValue Entered(std::string_view text, char16_t sep, double fallback) {
    TEnteredValue result;
    if (const auto value = TryStrToFloat(text, sep)) {
        result.Value = *value;
    } else {
        // A text that is no number gives the default, with the message and a refresh so the edit
        // shows that default.
        result.Value = fallback;
        result.Message = kMsgInadmissible;
        result.Refresh = true;
    }
    return result;
}

void HoldEntered(TEnteredValue& entered, double held) {
    // -0 typed in a mode without limits is stored as 0, the text shown again.
    if (held != entered.Value || std::signbit(held) != std::signbit(entered.Value)) {
        entered.Value = held;
        entered.Refresh = true;
    }
}

// The readout count one step down or up, as a signed number so that a step below zero is seen.
int64_t Stepped(uint32_t count, int64_t by, TSpin direction) {
    return direction == TSpin::Down ? int64_t{count} - by : int64_t{count} + by;
}

uint32_t HeldCount(int64_t value, int64_t high) { return static_cast<uint32_t>(std::clamp<int64_t>(value, 0, high)); }

}  // namespace

TKeyVerdict FilterNumericKey(char32_t ch, char16_t decimalSep) {
    // A digit or the separator as WrittenSeparator gives it is taken; every other character is
    // refused with a message.
    return IsDigitChar(ch) || ch == WrittenSeparator(decimalSep) ? TKeyVerdict::Take : TKeyVerdict::Refuse;
}

TKeyVerdict FilterNumericKey(char32_t ch) { return FilterNumericKey(ch, DecimalSep); }

TEnteredValue CarrierOnEnter(std::string_view text, uint8_t demMode, char16_t decimalSep) {
    TEnteredValue entered = Entered(text, decimalSep, kCarrierDefault);
    HoldEntered(entered, HeldCarrier(entered.Value, demMode));
    return entered;
}

TEnteredValue CarrierOnEnter(std::string_view text, uint8_t demMode) {
    return CarrierOnEnter(text, demMode, DecimalSep);
}

TEnteredValue ClockOnEnter(std::string_view text, char16_t decimalSep) {
    TEnteredValue entered = Entered(text, decimalSep, kClockDefault);
    HoldEntered(entered, Held(entered.Value, kClockLimits));
    return entered;
}

TEnteredValue ClockOnEnter(std::string_view text) { return ClockOnEnter(text, DecimalSep); }

TEnteredValue StepOnEnter(std::string_view text, char16_t decimalSep) {
    TEnteredValue entered = Entered(text, decimalSep, kStepDefault);
    HoldEntered(entered, Held(entered.Value, kStepLimits));
    return entered;
}

TEnteredValue StepOnEnter(std::string_view text) { return StepOnEnter(text, DecimalSep); }

double SpinStep(double perStep) {
    // NaN is caught first because Held would map it to the low limit rather than to the default
    // step.
    if (std::isnan(perStep)) return kStepDefault;
    return Held(perStep, kStepLimits);
}

double CarrierSpin(double carrier, double perStep, uint8_t demMode, TSpin direction) {
    const double step = SpinStep(perStep);
    return HeldCarrier(direction == TSpin::Down ? carrier - step : carrier + step, demMode);
}

double ClockSpin(double clock, double perStep, TSpin direction) {
    const double step = SpinStep(perStep);
    if (direction == TSpin::Down) {
        const double value = clock - step;
        // Going down, NaN or a value below kClockSpinLow lands on kClockSpinLow before the limits
        // are applied.
        return Held(std::isnan(value) || value < kClockSpinLow ? kClockSpinLow : value, kClockLimits);
    }
    const double value = clock + step;
    return std::isnan(value) ? kClockSpinLow : Held(value, kClockLimits);
}

std::optional<TGain1Mode> Gain1ModeClick(bool checked, uint8_t lcType, const TARUValue& readout) {
    // Any converter type other than 0 and 1 gives nothing, and the caller changes nothing.
    if (lcType != 0 && lcType != 1) return std::nullopt;
    TGain1Mode mode;
    // Unchecked returns the struct's default codes.
    if (!checked) return mode;
    mode.SCRRU1 = 1;
    mode.HardSoft = kHardSoftHard;
    if (lcType == 0) {
        // Example: a readout of 10 dB gives the 2 dB code 5; a soft count of 3 gives 3 << 7 = 384,
        // the same scale Gain1Spin writes.
        mode.HARU1 = readout.ARU1OlddB >> 1;
        mode.SARU1 = readout.ARU1OldSoft << 7;
    } else {
        mode.HARU1 = readout.ARU1NewYE;
    }
    return mode;
}

TGain2Mode Gain2ModeClick(bool checked, const TARUValue& readout) {
    TGain2Mode mode;
    if (checked) {
        mode.SCRRU2 = 1;
        mode.HARU2 = readout.ARU2YE;
    }
    return mode;
}

uint8_t ChooseGain1Part(bool soft, uint8_t scrru1, uint8_t lcType, uint8_t hardSoft) {
    // With SCRRU1 not 1 the current part stays; converter type 1 always takes the hard part.
    if (scrru1 != 1) return hardSoft;
    if (!soft) return kHardSoftHard;
    return lcType == 1 ? kHardSoftHard : kHardSoftSoft;
}

std::optional<TGain1Step> Gain1Spin(uint8_t hardSoft, uint8_t lcType, const TARUValue& readout, TSpin direction) {
    if (hardSoft == kHardSoftSoft) {
        // The soft count is held to 0..31 and scaled by 128: 31 spun up stays 31, giving 3968.
        const uint32_t count = HeldCount(Stepped(readout.ARU1OldSoft, 1, direction), 31);
        return TGain1Step{true, count * 128u};
    }
    if (hardSoft != kHardSoftHard) return std::nullopt;
    if (lcType == 0) {
        // (dB -/+ 2) / 2, rounded up: the 2 dB code one step away.
        const int64_t twice = Stepped(readout.ARU1OlddB, 2, direction);
        // Example: 7 dB up gives twice = 9 and code 5; 7 dB down gives 5 and code 3; 0 dB down
        // gives -1, held to 0.
        const int64_t code = twice >= 0 ? (twice + 1) / 2 : -((-twice) / 2);
        return TGain1Step{false, HeldCount(code, 25)};
    }
    if (lcType == 1) {
        // The convertor gain code counts attenuation: down raises it.
        const TSpin opposite = direction == TSpin::Down ? TSpin::Up : TSpin::Down;
        return TGain1Step{false, HeldCount(Stepped(readout.ARU1NewYE, 1, opposite), 127)};
    }
    return std::nullopt;
}

uint32_t Gain2Spin(const TARUValue& readout, TSpin direction) {
    const double b = direction == TSpin::Down ? readout.ARU2dB - 0.5 : readout.ARU2dB + 0.5;
    const double held = Held(b, TFreqLimits{1.0, 50.0});
    // The step is held to 1..50 dB and turned into a linear code: 5.5 dB up gives 6 dB and
    // ceil(4096 x 10^-0.3) = 2053.
    return static_cast<uint32_t>(std::ceil(4096.0 * std::pow(10.0, -held / 20.0)));
}

TGainEmphasis GainEmphasis(uint8_t scrru1, uint8_t hardSoft, uint8_t scrru2) {
    TGainEmphasis emphasis;
    // The emphasis follows the part in use only while SCRRU1 is 1.
    emphasis.Aru1Hard = scrru1 == 1 && hardSoft == kHardSoftHard;
    emphasis.Aru1Soft = scrru1 == 1 && hardSoft == kHardSoftSoft;
    emphasis.Aru2 = scrru2 == 1;
    return emphasis;
}

}  // namespace prog
