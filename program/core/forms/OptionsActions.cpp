/*
 * Carries out the settings dialog's actions on the board object and the settings. These cover the
 * second-gain limit, the working mode with its carrier and the simulator's carrier, clock
 * inversion, the temperature readouts, the three-press register-page gesture and the viewer paths.
 * Each function that changes the board first stores the board field and then calls the matching
 * board method.
 */
#include "forms/OptionsActions.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "text/RealText.h"
#include "base/ProgramGlobals.h"
#include "limits/MainDemodLimits.h"
#include "settings/ProgramSettings.h"
#include "text/StringsClassUnit.h"
#include "base/SystemDialogs.h"
#include "board/ZandoHWClass.h"
#include "board/ZandoRegisterMap.h"

namespace prog {

namespace {

// A decimal integer in the 32-bit signed range: optional sign, then digits only.
std::optional<int32_t> DecimalInteger(std::string_view text) {
    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    if (at == text.size()) return std::nullopt;
    // The magnitude is gathered in 64 bits and stops once it passes 2147483648, the one magnitude
    // allowed only with a minus sign. Stopping there keeps a long digit string from overflowing.
    // For example, "2147483648" gets through the loop but fails the range check below, while
    // "-2147483648" is kept.
    int64_t value = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(value);
}

}  // namespace

TKeyVerdict FilterLimitKey(char32_t key) {
    // Signs are refused here even though DecimalInteger accepts them. A full stop is taken but
    // still makes the text inadmissible on Enter.
    return key == U'.' || IsDigitChar(key) ? TKeyVerdict::Take : TKeyVerdict::Refuse;
}

TLimitEntered EnteredMaxARU2(std::string_view text) {
    TLimitEntered entered;
    const auto value = DecimalInteger(text);
    if (!value) {
        entered.Inadmissible = true;
        return entered;
    }
    // A negative integer becomes a large unsigned value: "-1" turns into 0xFFFFFFFF and is held to
    // kMaxARU2Limit.
    const auto bits = static_cast<uint32_t>(*value);
    entered.Value = bits > kMaxARU2Limit ? kMaxARU2Limit : bits;
    return entered;
}

uint32_t ApplyMaxARU2(TZandoHWClass& board, std::string_view text) {
    const TLimitEntered entered = EnteredMaxARU2(text);
    // An inadmissible text still writes to the board, with Value at its default, kMaxARU2Limit.
    if (entered.Inadmissible) WarningBox(ProgramMessage(kMsgInadmissible));
    board.MaxARU2 = entered.Value;
    board.SetARU2();
    return entered.Value;
}

std::optional<double> WorkingModeCarrier(uint8_t mode) {
    switch (mode) {
    case 0: return 1000000.0;
    case 1: return 140000.0;
    case 2: return 70000.0;
    default: return std::nullopt;
    }
}

bool SetWorkingMode(TZandoHWClass& board, TProgramSettings* settings, uint8_t mode) {
    const auto carrier = WorkingModeCarrier(mode);
    const auto limits = CarrierLimits(mode);
    // Both tables must know the mode, so an unknown index returns before DemMode or the carrier
    // changes.
    if (!carrier || !limits) return false;
    board.DemMode = mode;
    board.SetCarrierFreq(*carrier);
    if (settings) settings->ImitNes = std::clamp(settings->ImitNes, limits->Low, limits->High);
    return true;
}

void SetClockInversion(TZandoHWClass& board, uint8_t inverse) {
    board.SCInverse = inverse;
    board.SetClockFMode();
}

std::string DemTemperatureText(float degrees) { return FloatToStr(static_cast<double>(degrees)) + " °C"; }

std::string DecTemperatureText(uint32_t value) {
    char text[16];
    // Only the low byte counts: 0x0000012D gives "45 °C".
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(value & 0xFFu));
    return std::string(text) + " °C";
}

TTemperatures ReadTemperatures(TZandoHWClass& board) {
    TTemperatures t;
    // The wrapper reports a failing call and keeps the last temperature; its result tells them
    // apart.
    board.RetValue = 0;
    board.GetFPGATemp();
    if (board.RetValue != 0) {
        t.Failed = true;
        return t;
    }
    t.Dem = DemTemperatureText(board.FPGATemp);
    // If the decoder read fails, the result comes back with Dem already filled and Failed set.
    if (board.DECLoaded) {
        const auto value = board.TryReadPort(DecBase + reg::kDecTemperature);
        if (!value) {
            t.Failed = true;
            return t;
        }
        t.Dec = DecTemperatureText(*value);
    }
    return t;
}

bool TGestureCounter::Press(char32_t key, bool ctrl, bool shift, bool modifierOnly) {
    // A lone modifier neither counts nor resets, so pressing Ctrl or Shift alone between the
    // presses keeps the count.
    if (modifierOnly) return false;
    if (!(ctrl && shift && key == 'R')) {
        count_ = 0;
        return false;
    }
    if (++count_ < 3) return false;
    // The count resets after a completed gesture, so a fourth press starts a new count of three.
    count_ = 0;
    return true;
}

std::string_view ViewerProgramFilter() {
#ifdef _WIN32
    return "Executable (*.exe)";
#else
    return "All files (*)";
#endif
}

std::string FolderWithSeparator(std::string_view folder) {
    // Trailing separators of either kind are stripped down to one character, then one '/' is added
    // unless the path is "/". So "/srv/data//" gives "/srv/data/", "//" gives "/", and an empty
    // folder gives "/".
    std::string path(folder);
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    if (path != "/") path += '/';
    return path;
}

}  // namespace prog
