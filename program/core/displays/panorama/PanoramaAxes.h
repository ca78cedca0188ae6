// The panorama's frequency arithmetic: the coarse axis of each working mode, the centre frequency
// of the L-band view, the fine axis over the band chosen on the coarse plot, the limits of a
// chosen band and the carrier and clock taken from two markers.
//
// Pure functions of their arguments, callable from any thread. Frequencies are in kHz unless a
// name says otherwise. No result holds more points than the arrays the caller sizes from the
// same geometry, whatever the working mode.
#ifndef PROGRAM_CORE_PANORAMAAXES_H
#define PROGRAM_CORE_PANORAMAAXES_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "limits/PanoramaLimits.h"

namespace prog {

// ---- coarse view ----

// The coarse transform: N words of two ADC samples, 2N real points.
inline constexpr size_t kCoarseWords = 16384;
inline constexpr size_t kCoarseBins = 2 * kCoarseWords;

// Working modes of the board object's DemMode.
inline constexpr uint8_t kDemModeLBand = 0;
inline constexpr uint8_t kDemModeIf140 = 1;
inline constexpr uint8_t kDemModeIf70 = 2;

// L-band view: 12634 bins from bin 1875 on, bin 8192 (a quarter of the ADC clock) on the centre.
inline constexpr size_t kLBandFirstBin = 1875;
inline constexpr size_t kLBandPoints = 12634;
inline constexpr size_t kLBandCentreBin = 8192;
// The L-band bin width comes from Fd plus this (kHz): 93333.335861 / 16384.
inline constexpr double kLBandWidthAdd = 21362.304611;

// The coarse geometry of a working mode: the span constant Fd, the bin-width multiplier K_PCH,
// the bin width Step_X, how many points the view draws and from which bin.
struct TCoarseGeometry {
    uint8_t DemMode = kDemModeLBand;  // the mode the geometry was made for (0, 1 or 2)
    bool LBand = true;                // drawn around the centre frequency
    float Fd = 0;                     // kHz
    uint8_t K_PCH = 1;
    double Step_X = 0;  // kHz
    size_t Points = 0;  // at most kCoarseWords
};

// The geometry of DemMode: 0 L-band (Fd 71971.03125, 12634 points), 1 IF 140 MHz (Fd 93333.336,
// 16384 points: bins N..2N-1), 2 IF 70 MHz (Fd 46666.668, K_PCH 2, 8192 points: bins N/2..N-1).
// A mode outside 0..2 is drawn as mode 1 (the IF input read straight, as the board does).
TCoarseGeometry CoarseGeometry(uint8_t demMode);

// Fills x (kHz) and y (dB) with the coarse view of the 2N averaged values `spectrum`: the L-band
// view from `centre` - Fd/2 on (point j at bin 1875 + j), the IF views from Fd to 2 Fd (point i
// at the bin nearest its X). x and y must hold geometry.Points values; spectrum kCoarseBins.
// Throws std::invalid_argument when a size does not fit.
void CoarsePoints(const TCoarseGeometry& geometry, double centre, std::span<const float> spectrum,
                  std::span<double> x, std::span<double> y);

// ---- centre frequency of the L-band view (kCentreLow..top, PanoramaLimits.h) ----
// top: the highest centre the board's convertor takes (CentreTop), at most kCentreHigh.
// The centre for a value typed in MHz: held to 950 MHz..top, then to the nearest 10 MHz (ties
// to even), in kHz (HeldCentre). Not a number counts as the default (1000 MHz).
double CentreFromMHz(double mhz, double top = kCentreHigh);
// The centre after the spin button: centre/1000 +- 10 MHz, held to 950 MHz..top, in kHz. A
// centre that is no multiple of 10 MHz moves by 10 MHz from where it is.
double CentreStepped(double centre, bool up, double top = kCentreHigh);

// ---- fine view ----
inline constexpr size_t kFineSize = 16384;       // fine transform length
inline constexpr size_t kFinePoints = 8192;      // points of the fine view and waterfall rows

// Fills x (kHz) and y (dB) with the fine view of the N averaged values `spectrum` (natural
// transform order, sample rate fd kHz): point k at band1 + k * fd/N takes bin (N/4 - k) mod N,
// so the tuned centre (bin 0) lies in the middle and a frequency above it (a negative transform
// frequency: the IQ data are spectrally inverted) to its right, each within its own bin. x may be
// empty (the waterfall needs only y); otherwise both hold kFinePoints values. Throws
// std::invalid_argument when a size does not fit.
void FinePoints(double band1, double fd, std::span<const float> spectrum, std::span<double> x,
                std::span<double> y);

// ---- bands and markers ----
inline constexpr double kBandLow = 100;          // kHz: narrowest coarse view for the fine pages
inline constexpr double kBandHigh = 5200;        // kHz: widest
inline constexpr double kCoarseMarkerLow = 100;  // kHz: narrowest marker span on the coarse page
inline constexpr double kFineMarkerLow = 11.4;   // kHz: narrowest on the fine page
inline constexpr double kMarkerHigh = 5200;      // kHz

// The band of the coarse view between xMin and xMax: its edges, width and centre.
struct TFineBand {
    double Band1 = 0;
    double Band2 = 0;
    double Width = 0;
    double Centre = 0;
};
TFineBand BandOf(double xMin, double xMax);

// Why a band is refused for the fine pages; nullopt when it fits (100 .. 5200 kHz, ends included).
enum class TBandRefusal { TooWide, TooNarrow };
std::optional<TBandRefusal> CheckBand(const TFineBand& band);

// Carrier (centre) and clock (span) from two markers, each written with 6 decimals and read
// back. Nothing when the span is outside low .. kMarkerHigh (either marker not a number
// included).
struct TMarkerTuning {
    double Carrier = 0;
    double Clock = 0;
};
std::optional<TMarkerTuning> TuningFromMarkers(double x1, double x2, double low);

// The visible span of the X axis in MHz for the view's edit: fixed notation, 4 significant
// digits, 2 decimals, with the program's decimal separator.
std::string FormatViewWidth(double xMin, double xMax);

}  // namespace prog

#endif
