/*
 * Maps a working mode and a convertor kind to the carrier range in kHz that the board takes, and
 * writes such a range as text; BoardCarrierLimits combines both lookups.
 */
#include "limits/MainDemodLimits.h"

#include <algorithm>

#include "text/RealText.h"

namespace prog {

std::optional<TFreqLimits> CarrierLimits(uint8_t demMode) {
    switch (demMode) {
        case 0:
            return TFreqLimits{950000.0, 2150000.0};
        case 1:
            return TFreqLimits{104000.0, 176000.0};
        case 2:
            return TFreqLimits{47000.0, 93000.0};
        default:
            return std::nullopt;
    }
}

std::optional<double> ConvertorCarrierTop(uint8_t convertorKind) {
    switch (convertorKind) {
        case 0:
            return 2100000.0;
        case 1:
            return 2150000.0;
        default:
            return std::nullopt;
    }
}

std::optional<TFreqLimits> BoardCarrierLimits(uint8_t demMode, std::optional<uint8_t> convertorKind) {
    std::optional<TFreqLimits> limits = CarrierLimits(demMode);
    // Only the L-band mode with a known convertor goes further; e.g. mode 0 with kind 0 gives
    // 950000..2100000, since the smaller top wins, while modes 1 and 2 ignore the kind.
    if (!limits || demMode != 0 || !convertorKind) return limits;
    if (const auto top = ConvertorCarrierTop(*convertorKind)) limits->High = std::min(limits->High, *top);
    return limits;
}

std::string LimitsText(const TFreqLimits& limits) { return FloatToStr(limits.Low) + ".." + FloatToStr(limits.High); }

}  // namespace prog
