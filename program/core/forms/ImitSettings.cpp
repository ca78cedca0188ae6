/*
 * Turns the simulator dialog's entries into the generator's register writes. ApplyImit checks the
 * file name, the carrier, the clock and then the waveform, in that order. Each accepted or
 * replaced value is stored into the settings before the next check, and the first failure returns
 * with one error box. LoadImit then writes the sample table and the carrier word, and the control
 * word last, so the generator starts only once its table and carrier are in place.
 */
#include "forms/ImitSettings.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "base/ErrorBoxBatch.h"
#include "forms/MainDemodInput.h"
#include "limits/StoredText.h"
#include "settings/ProgramSettings.h"
#include "text/RealText.h"
#include "board/Rounding.h"
#include "base/ProgramGlobals.h"
#include "text/StringsClassUnit.h"
#include "board/ZandoHWClass.h"
#include "board/ZandoRegisterMap.h"
#include "zport/file.hpp"

namespace prog {

namespace {

constexpr double kTwo28 = 268435456.0;
constexpr uint32_t kRun = 0x80000000u;

bool FileExists(const std::string& path) {
    std::error_code ec;
    // The error_code overload makes a missing or unreadable path give false instead of throwing;
    // an empty name is refused before any lookup.
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

}  // namespace

uint32_t ImitCarrierWord(double carrierKHz) {
    // The carrier and ADCClock are both brought to MHz so the ratio below has no unit.
    const double a = carrierKHz / 1000.0;
    const double F = ADCClock / 1e6;
    double offset = a;
    if (a >= 200.0) offset = LBandOscillatorMHz(a) - a;  // the oscillator the converter is tuned to
    // Example: a carrier of a quarter of Fs gives 2^28 x 3/4 = 201326592; a carrier above Fs gives
    // a negative word, kept as its low 32 bits.
    const int64_t word = RoundEven(kTwo28 * (F - offset) / F);
    return static_cast<uint32_t>(static_cast<uint64_t>(word) & 0xFFFFFFFFu);
}

uint32_t ImitClockDivider(double clockKHz) {
    const double F = ADCClock / 1e6;
    // Clamping before the cast keeps divider - 1 within the control word's 16 bits: 65536 is
    // written as 0xFFFF.
    return static_cast<uint32_t>(std::clamp<int64_t>(RoundEven(F / (clockKHz / 1000.0)), 1, 65536));
}

std::string ImitProducedClockText(uint32_t divider) {
    const double produced = ADCClock / 1e3 / divider;  // kHz
    return FloatToStrF(produced, TFloatFormat::Fixed, 4, 5);
}

std::optional<std::vector<uint16_t>> ReadImitWaveform(const std::string& path) {
    // Only a regular file is read (a FIFO never blocks); what lies past the table is ignored.
    zport::RegularFile file(path.c_str());
    // At most 2 x kImitMaxSamples bytes are read, so a longer file loads only its first 8192
    // samples.
    const auto bytes = file.read(2 * kImitMaxSamples);
    if (!bytes) return std::nullopt;
    std::vector<uint16_t> samples;
    // i + 1 < size drops a trailing odd byte; bytes 0x34, 0x12 become the sample 0x1234.
    for (std::size_t i = 0; i + 1 < bytes->size(); i += 2)
        samples.push_back(static_cast<uint16_t>(static_cast<unsigned char>((*bytes)[i]) |
                                                static_cast<unsigned char>((*bytes)[i + 1]) << 8));
    if (samples.empty()) return std::nullopt;
    return samples;
}

TImitApplied ApplyImit(TZandoHWClass& board, TProgramSettings& settings, const TImitEntry& entry) {
    TImitApplied applied;
    settings.ImitFName = StorableText(entry.FileName);
    // A reference to the stored name, so the name checked, reported and read is the one the
    // settings keep.
    const std::string& fileName = settings.ImitFName;
    if (!FileExists(fileName)) {
        ReportError(ProgramMessage(kMsgFile) + fileName + ProgramMessage(kMsgFileNeeded));
        return applied;
    }
    const auto carrier = TryStrToFloat(entry.Carrier);
    if (!carrier) {
        ReportError(ProgramMessage(kMsgFieldValue));
        return applied;
    }
    // The carrier is stored before the range check, so an out-of-range value can be replaced by
    // the nearer bound; a mode without limits skips the check.
    settings.ImitNes = *carrier;
    if (const auto limits = CarrierLimits(board.DemMode)) {
        if (*carrier > limits->High || *carrier < limits->Low) {
            settings.ImitNes = *carrier > limits->High ? limits->High : limits->Low;
            ReportError(ProgramMessage(kMsgFieldValue));
            return applied;
        }
    }
    const auto clock = TryStrToFloat(entry.Clock);
    if (!clock) {
        ReportError(ProgramMessage(kMsgFieldValue));
        return applied;
    }
    settings.ImitTakt = *clock;
    if (*clock > kImitClockHigh || *clock < kImitClockLow) {
        settings.ImitTakt = kImitClockDefault;
        ReportError(ProgramMessage(kMsgFieldValue));
        return applied;
    }
    const auto samples = ReadImitWaveform(fileName);
    if (!samples) {
        ReportError(ProgramMessage(kMsgImitWaveform) + fileName);
        return applied;
    }
    LoadImit(board, *samples, settings.ImitNes, settings.ImitTakt);
    applied.Loaded = true;
    // Derives the same divider LoadImit used, so the shown clock is the one running.
    applied.ProducedClock = ImitProducedClockText(ImitClockDivider(settings.ImitTakt));
    return applied;
}

void LoadImit(TZandoHWClass& board, const std::vector<uint16_t>& samples, double carrierKHz, double clockKHz) {
    const auto n = static_cast<uint32_t>(std::min<std::size_t>(samples.size(), kImitMaxSamples));
    // An empty table writes nothing and leaves the generator as it was.
    if (n == 0) return;
    const uint32_t divider = ImitClockDivider(clockKHz);
    // One box for a board that fails every one of thousands of writes alike.
    const TErrorBoxBatch batch;
    for (uint32_t i = 0; i < n; ++i) board.WritePort(DemBase + reg::kSimWaveform, (i << 16) | samples[i]);
    board.WritePort(DemBase + reg::kSimCarrier, ImitCarrierWord(carrierKHz));
    // Example: 8192 samples and divider 50 give 0x80000000 | 0x1FFF0000 | 0x31 = 0x9FFF0031.
    board.WritePort(DemBase + reg::kSimControl, kRun | ((n - 1) << 16) | ((divider - 1) & 0xFFFFu));
}

void StopImit(TZandoHWClass& board) { board.WritePort(DemBase + reg::kSimControl, 0); }

}  // namespace prog
