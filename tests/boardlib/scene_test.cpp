// The board as the operator program drives it, end to end through each build: the program's
// demodulator registers tuned by its own formulas (carrier word, clock words, modulation word)
// and the library's SetCarrierMulti, against the default signal scene (BPSK bursts at 1000 MHz,
// QPSK bursts at 1005 MHz, BPSK at 1012.5 MHz with 256 ksymbol/s, QPSK at 70 and 140 MHz on the
// IF input). Lock metrics, measured errors, packet counter, gain levels and the IQ channel's data
// follow the tuning.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "dma_fixture.h"
#include "rivak/demodulator.h"
#include "rivak/signal_ports.h"
#include "tuning_exports.h"

namespace zando_test {
namespace {

using cd = std::complex<double>;

constexpr double kFs = 186666667.0;  // the program's ADC clock constant
constexpr uint32_t kBufferBytes = 0x20000;

// Program-map registers (indexes from the demodulator bank).
constexpr uint32_t kCarrierWord = 0x10, kClockError = 0x20, kPacketReset = 0x24, kDecimation = 0x50,
                   kLevels = 0x60, kClockWord = 0x70, kLock = 0x80, kSecondGain = 0xA0, kCarrierError = 0xB0,
                   kModulation = 0xD0, kSecondControl = 0x90, kSimCarrier = 0x30, kSimControl = 0x31, kSimTable = 0x32,
                   kPhaseTable = 0xC0;

// The program's carrier word for f kHz; the LO rounds halves up, as the library loads it.
uint32_t carrier_word(double khz) {
    const double f = khz / 1000.0, F = kFs / 1e6;
    double word = 0;
    if (f >= 200.0) {
        const double lo = std::floor((f + 140.0) / 10.0 + 0.5) * 10.0;
        word = std::nearbyint(4294967296.0 * (F - (lo - f)) / F);
    } else {
        word = std::nearbyint(4294967296.0 * f / F);
    }
    return static_cast<uint32_t>(static_cast<int64_t>(word));
}

// The program's decimation rows: (Kdec, KShift) for a clock of b Hz.
std::pair<uint32_t, uint32_t> decimation(double b) {
    uint32_t kdec = 4, shift = 0;
    for (double limit = kFs / 64; b <= limit && kdec < 512; limit /= 2) {
        kdec *= 2;
        ++shift;
    }
    return {kdec, shift};
}

class Scene : public DmaTest {
protected:
    void prepare_board() override {}  // the signal scene, paced by the clock words

    void write(uint32_t index, uint32_t value) { write_dem(index, value); }
    uint32_t read(uint32_t index) {
        TPortIO io{(build().dem_base + index) * 4, 0};
        EXPECT_EQ(lib.devinp(&n, &io), 0) << lib.error();
        return io.Value;
    }

    // SetCarrierFreq of the program: its word, then the library tunes the convertor.
    void tune(double khz) {
        write(kCarrierWord, carrier_word(khz));
        const double hz = khz * 1000.0;
        ASSERT_EQ(t.SetCarrierMulti(&n, &hz), 0) << lib.error();
        zp_sleep_ms(20);  // the LO locks (virtual clock)
    }
    // SetClockFreq of the program.
    void set_clock(double khz) {
        clock_khz = khz;
        const auto [kdec, shift] = decimation(khz * 1000.0);
        const double c = khz * 1000.0 * 8 * kdec;
        const auto nco = static_cast<uint32_t>(std::nearbyint(67108864.0 * c / kFs)) & 0x3FFFFFFu;
        const uint32_t high = static_cast<uint32_t>(std::trunc(32.0 * kFs / c)) & 0x3Fu;
        write(kClockWord, high << 26 | nco);
        write(kDecimation, shift << 16 | (kdec - 1));
    }
    // SetKindOFModulation of the program.
    void set_modulation(bool qpsk, bool carrier_off = false, bool clock_off = false, uint32_t band = 0) {
        write(kModulation, (band & 3u) | (qpsk ? 4u : 0u) | (carrier_off ? 8u : 0u) | (clock_off ? 16u : 0u) | 6u << 5);
    }
    void tune_all(double carrier_khz, double clock_khz, bool qpsk, bool tracking = true) {
        set_modulation(qpsk, !tracking, !tracking);
        set_clock(clock_khz);
        tune(carrier_khz);
    }

    // GetSyncStatus of the program.
    bool carrier_locked() { return (read(kLock) >> 24) >= 150; }
    bool clock_locked(bool qpsk) {
        return static_cast<int8_t>((read(kLock) >> 16) & 0xFF) >= (qpsk ? 4 : 16);
    }
    // GetFreqMeasure of the program (unique word of 64 symbols), Hz.
    double measured_carrier(double khz) {
        const auto e = static_cast<int16_t>(read(kCarrierError) >> 16);
        return (e / 64.0) * clock_khz * 1000.0 / 126.0 / 16.0 + khz * 1000.0;
    }
    double measured_clock() {
        const auto d = static_cast<int16_t>(read(kClockError) & 0xFFFF);
        return d * clock_khz * 1000.0 / 65536.0 / 16.0 + clock_khz * 1000.0;
    }
    uint32_t packets() { return read(kClockError) >> 16; }

    // One one-shot buffer of the IQ channel in that format, as 32-bit words.
    std::vector<uint32_t> capture(uint32_t format, uint32_t extra_bits = 0) {
        if (!started_) {
            load_and_start(kBufferBytes);
            started_ = true;
        }
        const uint32_t before = counter(kIqChannel);
        set_iq(iq_word(format, true) | extra_bits);
        EXPECT_TRUE(eventually([&] { return counter(kIqChannel) == before + 1; }));
        return iq_buffer(before);
    }
    // Of a running capture, the first buffer the engine fills after this call (the one in
    // progress may have been filled before it).
    std::vector<uint32_t> next_capture() {
        const uint32_t now = counter(kIqChannel);
        EXPECT_TRUE(eventually([&] { return counter(kIqChannel) >= now + 2; }));
        return iq_buffer(now + 1);
    }
    // IQ buffer number k of the ring, as 32-bit words.
    std::vector<uint32_t> iq_buffer(uint32_t k) {
        const TMapMemData table = buffers();
        const uint32_t ring = table.Count / 17;
        const TMapMemBuffer& record = table.Buffers[kIqChannel * ring + k % ring];
        std::vector<uint32_t> words(record.Size / 4);
        std::memcpy(words.data(), record.UserAddress, words.size() * 4);
        return words;
    }
    static std::vector<cd> iq16(const std::vector<uint32_t>& words) {
        std::vector<cd> z;
        z.reserve(words.size());
        for (const uint32_t w : words)
            z.emplace_back(static_cast<int16_t>(w & 0xFFFF), static_cast<int16_t>(w >> 16));
        return z;
    }
    static std::vector<double> adc(const std::vector<uint32_t>& words) {
        std::vector<double> x;
        x.reserve(2 * words.size());
        for (const uint32_t w : words) {
            x.push_back(static_cast<int16_t>(w & 0xFFFF));
            x.push_back(static_cast<int16_t>(w >> 16));
        }
        return x;
    }
    // Mean power of the DFT of x over 33 bins around f (Hz) at the ADC clock.
    static double band_power(const std::vector<double>& x, double f) {
        const double bin = kFs / static_cast<double>(x.size());
        double sum = 0;
        for (int k = -16; k <= 16; ++k) {
            const double w = 2.0 * std::numbers::pi * (f + k * bin) / kFs;
            cd acc = 0, step = std::polar(1.0, -w), rot = 1;
            for (const double v : x) {
                acc += v * rot;
                rot *= step;
            }
            sum += std::norm(acc);
        }
        return sum / 33.0;
    }

    // The clusters of format-1 samples, taken at the symbol centres (one of the two phases):
    // their mean radius and the error vector magnitude against the nearest of `points` points
    // at angles offset + 2 pi k / points.
    struct Clusters {
        double radius = 0, evm = 1e9;
    };
    static Clusters clusters(const std::vector<cd>& z, int points, double offset) {
        Clusters best;
        for (size_t phase = 0; phase < 2; ++phase) {
            double radius = 0;
            size_t count = 0;
            for (size_t i = phase; i < z.size(); i += 2, ++count) radius += std::abs(z[i]);
            radius /= static_cast<double>(count);
            double error = 0;
            for (size_t i = phase; i < z.size(); i += 2) {
                const double step = 2.0 * std::numbers::pi / points;
                const double k = std::nearbyint((std::arg(z[i]) - offset) / step);
                error += std::norm(z[i] - std::polar(radius, offset + k * step));
            }
            const double evm = std::sqrt(error / static_cast<double>(count)) / radius;
            if (evm < best.evm) best = {radius, evm};
        }
        return best;
    }

    TuningExports t{lib};
    double clock_khz = 1000.0;
    bool started_ = false;
};

TEST_P(Scene, LockMetricsFollowTheTuning) {
    const struct {
        const char* name;
        double carrier_khz, clock_khz;
        bool qpsk, tracking, locked;
    } cases[] = {
        {"BpskBurstsAt1000MHz", 1000000, 1000, false, true, true},
        {"QpskBurstsAt1005MHz", 1005000, 1000, true, true, true},
        {"QpskDemodulatorAt1000MHzHoldsNothing", 1000000, 1000, true, true, false},  // 1005 MHz is out of reach
        {"TwentyKilohertzOffIsPulledIn", 1000020, 1000, false, true, true},
        {"HalfAMegahertzOffIsNot", 1000500, 1000, false, true, false},
        {"TrackingOff", 1000000, 1000, false, false, false},
        {"ClockFarFromTheSymbolRate", 1000000, 1200, false, true, false},
        {"BpskAt1012_5MHz", 1012500, 256, false, true, true},
        {"QpskDemodulatorOnTheBpskCarrier", 1012500, 256, true, true, false},
        {"If70MHz", 70000, 1000, true, true, true},
        {"If140MHz", 140000, 1000, true, true, true},
        {"NothingThere", 1100000, 1000, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tune_all(c.carrier_khz, c.clock_khz, c.qpsk, c.tracking);
        EXPECT_EQ(carrier_locked(), c.locked);
        EXPECT_EQ(clock_locked(c.qpsk), c.locked);
    }
}

// The program's own defaults on a first start (BPSK, tracking on, loop band 0, carrier
// 1000000 kHz, clock 1000 kHz): the BPSK bursts are held, measured at their own frequency (not
// the QPSK carrier 5 MHz above), and the packet counter counts.
TEST_P(Scene, TheProgramsDefaultsHoldTheBpskBurstsAt1000MHz) {
    write(kModulation, 6u << 5);  // SetKindOFModulation of the defaults
    set_clock(1000);
    tune(1000000);
    EXPECT_TRUE(carrier_locked());
    EXPECT_TRUE(clock_locked(false));
    EXPECT_NEAR(measured_carrier(1000000), 1000000e3, 500.0);
    write(kPacketReset, 2);
    const uint32_t start = packets();
    zp_sleep_ms(100);  // virtual time: about 67 bursts
    EXPECT_GT(packets() - start, 30u);
}

TEST_P(Scene, MeasuredCarrierAndClockAreTheSceneCarriers) {
    tune_all(1000030, 1005, false);
    ASSERT_TRUE(carrier_locked());
    EXPECT_NEAR(measured_carrier(1000030), 1000000e3, 500.0);
    EXPECT_NEAR(measured_clock(), 1000e3, 100.0);

    tune_all(69990, 1000, true);
    EXPECT_NEAR(measured_carrier(69990), 70000e3, 500.0);
}

TEST_P(Scene, PacketCounterCountsTheHeldCarriersBurstsAndResets) {
    tune_all(1005000, 1000, true);
    write(kPacketReset, 2);
    const uint32_t start = packets();
    zp_sleep_ms(300);  // virtual time
    const uint32_t counted = packets() - start;
    EXPECT_GT(counted, 100u);
    EXPECT_LT(counted, 400u);
    write(kPacketReset, 2);
    EXPECT_LT(packets(), 5u);

    tune_all(1100000, 1000, true);  // no carrier: no bursts
    const uint32_t idle = packets();
    zp_sleep_ms(300);
    EXPECT_EQ(packets(), idle);
}

TEST_P(Scene, SecondGainFollowsTheSignalInTheBandAndTheManualSetting) {
    tune_all(1100000, 1000, true);  // noise only: the loop raises the gain
    const uint32_t empty = read(kLevels) & 0xFFF;
    tune_all(1000000, 1000, false);
    const uint32_t carrier = read(kLevels) & 0xFFF;
    EXPECT_GT(carrier, 4 * empty) << "a carrier in the band needs less gain (a higher level)";

    write(kSecondGain, 0x8000 | 0x1238);  // manual
    EXPECT_EQ(read(kLevels) & 0xFFF, 0x1238u >> 3);
    // The first stage's attenuator code in the lock word (automatic, default scene: 10 dB in
    // steps of 0.5 dB, or of 2 dB behind model M1's type-2 convertor).
    const bool coarse = std::string(build().model) == "M1";
    EXPECT_EQ(read(kLock) & 0x7F, coarse ? 5u : 20u);
}

// The second stage's control word: the threshold is the output level its loop regulates to
// (12000 nominal; the program's spectrum mode halves it), the limit the highest level the loop
// may report (the least gain). Held to the limit, the stage applies more gain than its loop
// wants and the IQ data grow with it; a manual gain is not limited.
TEST_P(Scene, SecondGainThresholdAndLimitShapeTheAutomaticLevel) {
    tune_all(1000000, 1000, false);
    const uint32_t free = read(kLevels) & 0xFFF;  // no control word written yet
    ASSERT_GT(free, 300u);
    ASSERT_LT(free, 2000u);
    auto rms = [](const std::vector<cd>& z) {
        double p = 0;
        for (const cd& v : z) p += std::norm(v);
        return std::sqrt(p / static_cast<double>(z.size()));
    };
    const double rms_free = rms(iq16(capture(1)));
    const uint32_t two_thirds = free * 2 / 3;
    const struct {
        const char* name;
        uint32_t word;
        double level;         // what the level register reads
        double output_ratio;  // IQ rms over the free loop's
    } cases[] = {
        {"nominal threshold, the program's limit 4032", 4032u << 16 | 12000u, static_cast<double>(free), 1.0},
        {"spectrum mode: half the threshold", 4032u << 16 | 6000u, 2.0 * free, 0.5},
        {"limit below the loop's level", two_thirds << 16 | 12000u, static_cast<double>(two_thirds),
         static_cast<double>(free) / two_thirds},
        {"limit 0 leaves the whole range", 12000u, static_cast<double>(free), 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write(kSecondControl, c.word);
        const auto level = static_cast<double>(read(kLevels) & 0xFFF);
        EXPECT_NEAR(level, c.level, 0.02 * c.level + 1.0);
        EXPECT_LE(level, (c.word >> 16) == 0 ? 4095.0 : static_cast<double>(c.word >> 16));
        EXPECT_NEAR(rms(iq16(capture(1))) / rms_free, c.output_ratio, 0.1 * c.output_ratio);
    }
    write(kSecondControl, 100u << 16 | 12000u);
    write(kSecondGain, 0x8000 | 0x1238);  // manual: the limit binds only the loop
    EXPECT_EQ(read(kLevels) & 0xFFF, 0x1238u >> 3);
}

TEST_P(Scene, HeldQpskCarrierShowsFourClustersAtItsEbN0) {
    tune_all(70000, 1000, true);  // continuous QPSK, Eb/N0 12 dB
    ASSERT_TRUE(carrier_locked());
    const Clusters c = clusters(iq16(capture(1)), 4, std::numbers::pi / 4);
    // Es/N0 15 dB: an error vector of about 18 %.
    EXPECT_LT(c.evm, 0.27);
    EXPECT_GT(c.radius, 2000.0);
}

TEST_P(Scene, HeldBpskCarrierShowsTwoClusters) {
    tune_all(1012500, 256, false);
    ASSERT_TRUE(carrier_locked());
    const Clusters c = clusters(iq16(capture(1)), 2, 0.0);
    EXPECT_LT(c.evm, 0.35);  // Eb/N0 10 dB
}

// The local oscillator settles a while after the convertor's last word, with no write to mark
// it. A running capture takes what moved at the demodulator's next write, even when that write
// is one of its tables' (which change nothing of what it receives) and nothing was written
// between the two: the program writes its tables while the capture runs. Models M1 and M only:
// model E's library loads the preselectors' DAC after the LO and waits for it longer than the
// LO takes to settle, so its LO is never seen unsettled.
class SceneWhileTheLoSettles : public Scene {};

TEST_P(SceneWhileTheLoSettles, ARunningCaptureTakesTheSettledLoAtTheNextTableWrite) {
    tune_all(1012500, 256, false);
    ASSERT_TRUE(carrier_locked());
    load_and_start(kBufferBytes);
    started_ = true;
    set_iq(iq_word(1));  // format 1, continuous: 64 ms a buffer at 256 ksymbol/s
    EXPECT_LT(clusters(iq16(next_capture()), 2, 0.0).evm, 0.35) << "held before the reload";

    // The LO 10 MHz away and back (the library loads it only when it moves): it is off until
    // it settles.
    const double away = 1022500e3, back = 1012500e3;
    ASSERT_EQ(t.SetCarrierMulti(&n, &away), 0) << lib.error();
    zp_sleep_ms(20);
    ASSERT_EQ(t.SetCarrierMulti(&n, &back), 0) << lib.error();
    write(kPhaseTable, 0);
    EXPECT_GT(clusters(iq16(next_capture()), 2, 0.0).evm, 0.5) << "noise while the LO settles";

    zp_sleep_ms(20);  // it settles (virtual clock); nothing is written meanwhile
    write(kPhaseTable, 1u << 16);
    EXPECT_LT(clusters(iq16(next_capture()), 2, 0.0).evm, 0.35) << "the settled LO is taken";
    set_iq(0);
}

INSTANTIATE_TEST_SUITE_P(Builds, SceneWhileTheLoSettles, ::testing::Values(kDmaBuilds[1], kDmaBuilds[2]),
                         dma_build_name);

TEST_P(Scene, AnUnheldCarrierRotatesAtItsMirroredOffset) {
    tune_all(70000 + 20, 1000, true, false);  // tracking off, the carrier 20 kHz below the NCO
    ASSERT_FALSE(carrier_locked());
    const std::vector<cd> z = iq16(capture(1));
    // The fourth power strips QPSK: what is left turns at four times the offset, which the
    // spectrally inverted IQ data show with the opposite sign.
    cd turn = 0;
    for (size_t i = 0; i + 2 < z.size(); i += 2) turn += std::pow(z[i + 2], 4) * std::conj(std::pow(z[i], 4));
    const double per_symbol = std::arg(turn) / 4.0;
    EXPECT_NEAR(per_symbol, 2.0 * std::numbers::pi * 20e3 / 1e6, 0.02);
}

// The program draws formats 0 and 1 on a mirrored axis (carrier = tuned + X): a tone above the
// tuned frequency lies at a negative frequency of the IQ data. Format 2 is the ADC's own view.
TEST_P(Scene, AToneAboveTheTuningLiesAtANegativeFrequencyOfTheIqData) {
    // The simulator's constant table: one line, at its oscillator, 100 kHz above the tuning.
    for (uint32_t i = 0; i < 8; ++i) write(kSimTable, i << 16 | 12000u);
    const double F = kFs / 1e6;
    write(kSimCarrier, static_cast<uint32_t>(std::nearbyint(268435456.0 * (F - 70.1) / F)));
    write(kSimControl, 0x80000000u | 7u << 16 | 186u);
    tune_all(70000, 1000, true);

    auto line = [](const std::vector<cd>& z, double f, double rate) {
        cd acc = 0;
        for (size_t i = 0; i < z.size(); ++i) acc += z[i] * std::polar(1.0, -2.0 * std::numbers::pi * f * i / rate);
        return std::norm(acc);
    };
    const std::vector<cd> z1 = iq16(capture(1));  // two samples a symbol: 2 MHz
    EXPECT_GT(line(z1, -100e3, 2e6), 1000.0 * line(z1, 100e3, 2e6));

    // Format 0: word A (bit 0 set) holds I in bits 24-31 and Q in bits 16-23; one sample a symbol.
    const std::vector<uint32_t> w0 = capture(0);
    std::vector<cd> z0;
    for (size_t i = 0; i + 1 < w0.size(); i += 2) {
        if ((w0[i] & 1u) == 0) ++i;
        z0.emplace_back(static_cast<int8_t>(w0[i] >> 24), static_cast<int8_t>((w0[i] >> 16) & 0xFF));
    }
    EXPECT_GT(line(z0, -100e3, 1e6), 1000.0 * line(z0, 100e3, 1e6));

    const std::vector<double> x = adc(capture(2));
    EXPECT_GT(band_power(x, 70.1e6), 1000.0 * band_power(x, 69.9e6));
}

TEST_P(Scene, AdcSamplesPeakWhereTheCarriersAlias) {
    tune_all(1012500, 256, false);
    const std::vector<double> x = adc(capture(2));
    const double floor = band_power(x, 30e6);
    // 1012.5 MHz through the 1150 MHz LO: 137.5 MHz, seen at fs - 137.5 = 49.17 MHz.
    EXPECT_GT(band_power(x, kFs - 137.5e6), 1000.0 * floor);
    if (std::string(build().model) != "M") {  // model M's board switches to the convertor alone
        EXPECT_GT(band_power(x, 70e6), 1000.0 * floor);
        EXPECT_GT(band_power(x, kFs - 140e6), 1000.0 * floor);
    }
}

TEST_P(Scene, TheBuiltInSimulatorReplacesTheInputs) {
    // A tone of 16 samples a period, replayed at fs / 187, on an oscillator at 70 MHz.
    for (uint32_t i = 0; i < 16; ++i) {
        const auto s = static_cast<int16_t>(std::lround(16000.0 * std::cos(2.0 * std::numbers::pi * i / 16.0)));
        write(kSimTable, i << 16 | static_cast<uint16_t>(s));
    }
    const double F = kFs / 1e6;
    write(kSimCarrier, static_cast<uint32_t>(std::nearbyint(268435456.0 * (F - 70.0) / F)));
    write(kSimControl, 0x80000000u | 15u << 16 | 186u);
    const double tone = kFs / 187.0 / 16.0;  // 62.4 kHz

    tune_all(70000, 1000, true);
    EXPECT_FALSE(carrier_locked()) << "the scene's 70 MHz carrier is gone";
    const std::vector<double> x = adc(capture(2));
    EXPECT_GT(band_power(x, 70e6 + tone), 1000.0 * band_power(x, 30e6));

    // Demodulated: the tone's two lines at +-62.4 kHz from the NCO.
    const std::vector<cd> z = iq16(capture(1));
    auto line = [&](double f) {
        cd acc = 0;
        for (size_t i = 0; i < z.size(); ++i) acc += z[i] * std::polar(1.0, -2.0 * std::numbers::pi * f * i / 2e6);
        return std::norm(acc);
    };
    EXPECT_GT(line(tone), 100.0 * line(300e3));
    EXPECT_GT(line(-tone), 100.0 * line(300e3));

    write(kSimControl, 0);
    tune_all(70000, 1000, true);
    EXPECT_TRUE(carrier_locked()) << "switched off, the inputs are back";
}

TEST_P(Scene, ProgramMapPortsKeepWhatTheyWereGiven) {
    write(kLevels, 5u << 16 | 0xFC00);  // filter tap 5
    write(0xC1, static_cast<uint32_t>((-3 << 16) & 0x0FFF0000) | 0x123);
    write(0x80, 0x01490504);  // correlator: position 5, threshold 73, burst mode
    const auto s = rivak::Demodulator::state(n);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->filter[5], 0xFC00);
    EXPECT_EQ(s->tables[1][(-3) & 0x3FF], 0x123);
    EXPECT_EQ(s->correlator[5], 0x01490504u);
}

INSTANTIATE_TEST_SUITE_P(Builds, Scene, ::testing::ValuesIn(kDmaBuilds), dma_build_name);

}  // namespace
}  // namespace zando_test
