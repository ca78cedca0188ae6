// The vector diagram's work: the square picture's geometry, the decision regions of a modulation
// kind, the running statistics of the points per region and the signal-to-noise figure.
//
// Regions: kind 0 (BPSK) 2 regions, 1 bit a symbol: 0 if I < 0, else 1. Kinds 1 and 2 (QPSK) 4
// regions, 2 bits: (0 if I < 0, else 2) + (1 if Q > 0, else 0). Other kinds have no regions: their
// points are drawn but kept out of the statistics, and no figure is shown for them.
//
// Statistics of a region (n its count after the point): running means MatI, MatQ, running
// variances DisI, DisQ about the updated mean, and SNR = (MatI^2 + MatQ^2) / (DisI + DisQ +
// 1e-100). A reset (every second) gives count 0, means 0, variances 1e-100, SNR 1.
//
// The figure from S, the mean SNR over the regions (S not above 0, or NaN, counts as 1): SNR kind
// 0 "Ps/Pn" 10 log10 S; 1 "Eb/No" 10 log10 S - 10 log10 b - 10 log10 Cod1 - 10 log10 Cod2, b the
// bits a symbol; any other kind S itself. A code factor that is not finite and positive counts as
// 1 (uncoded), so no logarithm of 0 or of a negative number is ever taken. One owner, no Qt.
#ifndef PROGRAM_CORE_VECTDIAGCORE_H
#define PROGRAM_CORE_VECTDIAGCORE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "displays/IQWordFormats.h"

namespace prog {

// ---- geometry ----
inline constexpr int kVectPanelHeight = 29;  // the panel above the picture
inline constexpr int kVectMinWidth = 245;
inline constexpr int kVectMinHeight = 300;

struct TVectGeometry {
    int W = 0;          // side of the square picture, pixels
    int Center = 0;
    double Scale = 0;   // pixels per unit of the 16-bit values: W / 74000
    int CirclX0 = 0;    // corners of the full-scale circle
    int CirclX1 = 0;

    // The picture of a window whose client height is `clientHeight`: side clientHeight - 29
    // (never below 1).
    static TVectGeometry ForClientHeight(int clientHeight);
    static TVectGeometry ForSide(int side);
    // The pixel of a sample (Q grows upwards); may lie outside the square for a small side.
    int PixelX(int16_t i) const;
    int PixelY(int16_t q) const;
};

// ---- regions ----
struct TRegionTable {
    int Regions = 0;
    int BitsPerSymbol = 0;
};
// The table of a modulation kind, or nullopt for a kind without one.
std::optional<TRegionTable> RegionTable(uint8_t modKind);
// The region of a point; -1 for a kind without a table.
int RegionOf(uint8_t modKind, int i, int q);

// ---- statistics ----
inline constexpr size_t kVectRegions = 64;

class TVectStats {
public:
    TVectStats() { Reset(); }
    void Reset();
    // Adds a point to region r (0 <= r < 64; anything else is ignored).
    void Add(int r, int i, int q);
    // S over the first `regions` regions; 1 when not above 0 (NaN included) or no regions.
    double MeanSnr(int regions) const;

    std::array<double, kVectRegions> MatI{}, MatQ{}, MatIO{}, MatQO{};
    std::array<double, kVectRegions> DisI{}, DisQ{}, DisIO{}, DisQO{};
    std::array<double, kVectRegions> SNR{};
    std::array<int64_t, kVectRegions> count{};
};

// The figure of S by the SNR kind (see above).
double SnrFigure(double s, uint8_t snrKind, int bitsPerSymbol, float cod1, float cod2);
// The figure's text: kMsgSnr, " = ", the figure in fixed notation with 2 decimals, " ",
// kMsgDb; `decimalSep` as the real-number texts take it.
std::string SnrText(double figure, std::string_view msg39, std::string_view msg0, char16_t decimalSep);

// ---- one block ----
struct TVectSettings {
    uint8_t ModKind = 0;    // given with the buffer: the walk and Q from word B
    uint8_t BoardModKind = 0;  // the board's now: the regions
    uint8_t SNRKind = 0;
    float Cod1 = 1;
    float Cod2 = 1;
};

// Draws one format-0 block: every sample is appended to `points` (cleared first), each region's
// statistics are updated point by point, and the figure computed before the last point's update
// (as the text shown after the block) is returned; nullopt when the block had no sample or the
// board's kind has no regions.
std::optional<double> DrawVectBlock(std::span<const uint32_t> block, const TVectSettings& settings, TVectStats& stats,
                                    std::vector<TIQSample>& points);

}  // namespace prog

#endif
