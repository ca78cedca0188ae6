#include "limits/MainDemodLimits.h"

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

}  // namespace prog
