/*
 * Computes the vector diagram's square geometry, maps I/Q points to decision regions, keeps
 * per-region running means and variances, and turns their mean SNR into a figure. DrawVectBlock
 * ties these together: it walks one format-0 block and appends every sample to the points. For
 * kinds with a region table, it reads MeanSnr before adding each point to TVectStats, so the
 * returned figure lags the last point by one update. Add builds on the O arrays, so they must have
 * been Reset, which the constructor does.
 */
#include "displays/vectdiag/VectDiagCore.h"

#include <cmath>
#include <cstdio>

#include "text/RealText.h"
#include "board/Rounding.h"

namespace prog {

TVectGeometry TVectGeometry::ForClientHeight(int clientHeight) { return ForSide(clientHeight - kVectPanelHeight); }

TVectGeometry TVectGeometry::ForSide(int side) {
    TVectGeometry g;
    g.W = side < 1 ? 1 : side;
    // For side 740, Scale is 0.01 and Center is 370. Full scale then lies 327.67 pixels out, so
    // CirclX0 = RoundEven(42.33) = 42 and CirclX1 = RoundEven(697.67) = 698.
    g.Scale = g.W / 74000.0;
    g.Center = g.W / 2;
    g.CirclX0 = static_cast<int>(RoundEven(g.Center - 32767 * g.Scale));
    g.CirclX1 = static_cast<int>(RoundEven(g.Center + 32767 * g.Scale));
    return g;
}

int TVectGeometry::PixelX(int16_t i) const { return Center + static_cast<int>(RoundEven(i * Scale)); }
// Subtracting flips the axis, because screen Y grows downwards.
int TVectGeometry::PixelY(int16_t q) const { return Center - static_cast<int>(RoundEven(q * Scale)); }

std::optional<TRegionTable> RegionTable(uint8_t modKind) {
    switch (modKind) {
    case 0: return TRegionTable{2, 1};
    case 1:
    case 2: return TRegionTable{4, 2};
    default: return std::nullopt;
    }
}

int RegionOf(uint8_t modKind, int i, int q) {
    switch (modKind) {
    case 0: return i < 0 ? 0 : 1;
    case 1:
    case 2: return (i < 0 ? 0 : 2) + (q > 0 ? 1 : 0);
    default: return -1;
    }
}

void TVectStats::Reset() {
    count.fill(0);
    MatIO.fill(0);
    MatQO.fill(0);
    DisIO.fill(1e-100);
    DisQO.fill(1e-100);
    SNR.fill(1);
}

void TVectStats::Add(int r, int i, int q) {
    if (r < 0 || static_cast<size_t>(r) >= kVectRegions) return;
    const size_t k = static_cast<size_t>(r);
    // The mean is updated incrementally with n counting this point. A first point with i = 10
    // gives MatI 10 and DisI 0. A second point with i = 20 gives MatI 15 and DisI (25 + 0) / 2 =
    // 12.5.
    const double n = static_cast<double>(++count[k]);
    MatI[k] = ((n - 1) * MatIO[k] + i) / n;
    MatIO[k] = MatI[k];
    MatQ[k] = ((n - 1) * MatQO[k] + q) / n;
    MatQO[k] = MatQ[k];
    const double di = i - MatI[k];
    const double dq = q - MatQ[k];
    DisI[k] = (di * di + (n - 1) * DisIO[k]) / n;
    DisIO[k] = DisI[k];
    DisQ[k] = (dq * dq + (n - 1) * DisQO[k]) / n;
    DisQO[k] = DisQ[k];
    SNR[k] = (MatI[k] * MatI[k] + MatQ[k] * MatQ[k]) / (DisI[k] + DisQ[k] + 1e-100);
}

double TVectStats::MeanSnr(int regions) const {
    if (regions <= 0) return 1;
    // Clamps the region count to the 64 array slots.
    const int r = regions > static_cast<int>(kVectRegions) ? static_cast<int>(kVectRegions) : regions;
    double s = 0;
    for (int k = 0; k < r; ++k) s += SNR[static_cast<size_t>(k)] / r;
    return s > 0 ? s : 1;  // NaN fails the test too
}

namespace {
double Factor(float f) { return std::isfinite(f) && f > 0 ? static_cast<double>(f) : 1.0; }
}  // namespace

double SnrFigure(double s, uint8_t snrKind, int bitsPerSymbol, float cod1, float cod2) {
    // NaN fails the test and becomes 1, which gives 0 dB for kind 0. For kind 1, s = 100, b = 2,
    // Cod1 = 0.5 and Cod2 = 1 give 20 - 3.01 + 3.01 - 0 = 20.00.
    if (!(s > 0)) s = 1;
    const double b = bitsPerSymbol > 0 ? bitsPerSymbol : 1;
    switch (snrKind) {
    case 0: return 10 * std::log10(s);
    case 1: return 10 * std::log10(s) - 10 * std::log10(b) - 10 * std::log10(Factor(cod1)) - 10 * std::log10(Factor(cod2));
    default: return s;
    }
}

std::string SnrText(double figure, std::string_view msg39, std::string_view msg0, char16_t decimalSep) {
    std::string text(msg39);
    text += " = ";
    text += FloatToStrF(figure, TFloatFormat::Fixed, 6, 2, decimalSep);
    text += ' ';
    text += msg0;
    return text;
}

std::optional<double> DrawVectBlock(std::span<const uint32_t> block, const TVectSettings& settings, TVectStats& stats,
                                    std::vector<TIQSample>& points) {
    points.clear();
    const std::optional<TRegionTable> table = RegionTable(settings.BoardModKind);
    // Only the last sample's text stays, so the figure is taken once, from S before that sample.
    std::optional<double> lastS;
    WalkFormat0(block, TFormat0Rules::ForModKind(settings.ModKind, true), [&](TIQSample s) {
        points.push_back(s);
        if (!table) return;
        lastS = stats.MeanSnr(table->Regions);
        // Add's range check drops any region outside 0..63.
        stats.Add(RegionOf(settings.BoardModKind, s.I, s.Q), s.I, s.Q);
    });
    std::optional<double> figure;
    // table is dereferenced safely here, since lastS is only assigned after the table check
    // passes.
    if (lastS) figure = SnrFigure(*lastS, settings.SNRKind, table->BitsPerSymbol, settings.Cod1, settings.Cod2);
    return figure;
}

}  // namespace prog
