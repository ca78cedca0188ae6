#include "displays/panorama/PanoramaAxes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "text/RealText.h"
#include "board/Rounding.h"

namespace prog {

namespace {

// Fd of each working mode, as the single-precision constants of the view.
constexpr float kFdLBand = 71971.03125f;
constexpr float kFdIf140 = 93333.336f;
constexpr float kFdIf70 = 46666.668f;

void RequireSize(std::span<const double> s, size_t n, const char* what) {
    if (s.size() != n) throw std::invalid_argument(what);
}

// A value written in fixed notation (`significant` digits, `decimals` decimals) and read back;
// NaN when the text does not read back as a finite number.
double WrittenAndRead(double v, int significant, int decimals) {
    const std::string text = FloatToStrF(v, TFloatFormat::Fixed, significant, decimals, u'.');
    return TryStrToFloat(text, u'.').value_or(std::numeric_limits<double>::quiet_NaN());
}

}  // namespace

TCoarseGeometry CoarseGeometry(uint8_t demMode) {
    TCoarseGeometry g;
    constexpr double n = kCoarseWords;
    switch (demMode) {
    case kDemModeLBand:
        g.DemMode = kDemModeLBand;
        g.LBand = true;
        g.Fd = kFdLBand;
        g.K_PCH = 1;
        g.Step_X = (static_cast<double>(g.Fd) + kLBandWidthAdd) / n;
        g.Points = kLBandPoints;
        break;
    case kDemModeIf70:
        g.DemMode = kDemModeIf70;
        g.LBand = false;
        g.Fd = kFdIf70;
        g.K_PCH = 2;
        g.Step_X = static_cast<double>(g.Fd) / n * g.K_PCH;
        g.Points = kCoarseWords / 2;
        break;
    default:
        g.DemMode = kDemModeIf140;
        g.LBand = false;
        g.Fd = kFdIf140;
        g.K_PCH = 1;
        g.Step_X = static_cast<double>(g.Fd) / n;
        g.Points = kCoarseWords;
        break;
    }
    return g;
}

void CoarsePoints(const TCoarseGeometry& g, double centre, std::span<const float> spectrum,
                  std::span<double> x, std::span<double> y) {
    if (spectrum.size() != kCoarseBins) throw std::invalid_argument("coarse spectrum size");
    RequireSize(x, g.Points, "coarse x size");
    RequireSize(y, g.Points, "coarse y size");
    if (g.LBand) {
        const double start = centre - static_cast<double>(g.Fd) / 2;
        for (size_t j = 0; j < g.Points; ++j) {
            x[j] = start + static_cast<double>(j) * g.Step_X;
            y[j] = spectrum[kLBandFirstBin + j];
        }
        return;
    }
    // The IF views start at bin Fd / Step_X = N / K_PCH: the second Nyquist zone at 140 MHz,
    // the upper half of the first at 70 MHz. Each point's X is computed from its index so that
    // rounding never adds or drops a point.
    const size_t first = kCoarseWords / g.K_PCH;
    const double fd = g.Fd;
    for (size_t i = 0; i < g.Points; ++i) {
        x[i] = fd + static_cast<double>(i) * g.Step_X;
        y[i] = spectrum[(first + i) % kCoarseBins];
    }
}

double CentreFromMHz(double mhz, double top) {
    if (std::isnan(mhz)) return HeldCentre(kCentreDefault, top);
    // Held in MHz first: a value beyond the double range in kHz is still a value above the top.
    const double v = std::clamp(mhz, kCentreLow / 1000, kCentreHigh / 1000);
    return HeldCentre(v * 1000, top);
}

double CentreStepped(double centre, bool up, double top) {
    top = std::clamp(top, kCentreLow, kCentreHigh);
    double v = std::isfinite(centre) ? centre / 1000 : kCentreDefault / 1000;
    v += up ? 10 : -10;
    return std::clamp(v, kCentreLow / 1000, top / 1000) * 1000;
}

void FinePoints(double band1, double fd, std::span<const float> spectrum, std::span<double> x,
                std::span<double> y) {
    if (spectrum.size() != kFineSize) throw std::invalid_argument("fine spectrum size");
    if (!x.empty()) RequireSize(x, kFinePoints, "fine x size");
    RequireSize(y, kFinePoints, "fine y size");
    const double step = fd / static_cast<double>(kFineSize);
    constexpr size_t quarter = kFineSize / 4;
    for (size_t k = 0; k < kFinePoints; ++k) {
        const size_t bin = (quarter + kFineSize - k) % kFineSize;
        y[k] = spectrum[bin];
        if (!x.empty()) x[k] = band1 + static_cast<double>(k) * step;
    }
}

TFineBand BandOf(double xMin, double xMax) {
    TFineBand b;
    b.Band1 = xMin;
    b.Band2 = xMax;
    b.Width = std::fabs(xMax - xMin);
    b.Centre = (xMin + xMax) / 2;
    return b;
}

std::optional<TBandRefusal> CheckBand(const TFineBand& band) {
    if (std::isnan(band.Width) || band.Width > kBandHigh) return TBandRefusal::TooWide;
    if (band.Width < kBandLow) return TBandRefusal::TooNarrow;
    return std::nullopt;
}

std::optional<TMarkerTuning> TuningFromMarkers(double x1, double x2, double low) {
    const double c = WrittenAndRead((x1 + x2) / 2, 11, 6);
    const double d = WrittenAndRead(std::fabs(x1 - x2), 11, 6);
    if (!std::isfinite(c) || !std::isfinite(d)) return std::nullopt;
    if (d < low || d > kMarkerHigh) return std::nullopt;
    return TMarkerTuning{c, d};
}

std::string FormatViewWidth(double xMin, double xMax) {
    return FloatToStrF((xMax - xMin) / 1000, TFloatFormat::Fixed, 4, 2);
}

}  // namespace prog
