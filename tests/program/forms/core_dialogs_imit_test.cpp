// The simulator dialog's apply against a simulated board: the checks of the file, carrier and
// clock (each failure one message and no change to the generator), the words that load and start
// the generator, and the off word.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "forms/ImitSettings.h"
#include "settings/ProgramSettings.h"
#include "base/ProgramGlobals.h"
#include "text/StringsClassUnit.h"
#include "board/ZandoRegisterMap.h"
#include "board_wrapper_support.h"
#include "rivak/signal_ports.h"

using namespace prog;
using program_test::BoardWrapperTest;
using program_test::kModelCases;

namespace {

constexpr double F = ADCClock / 1e6;

// Word builds the expected generator word as the fraction (F - offsetMHz) / F of 268435456,
// rounded to the nearest integer, so F must be in the same MHz units as the offset.
uint32_t Word(double offsetMHz) { return static_cast<uint32_t>(std::nearbyint(268435456.0 * (F - offsetMHz) / F)); }

TEST(ImitWords, CarrierWordTakesTheOscillatorOfTheCarrierSetter) {
    // The IF carriers of 70 and 140 MHz, given in kHz, come out as offsets equal to the carrier
    // itself.
    EXPECT_EQ(ImitCarrierWord(70000), Word(70));
    EXPECT_EQ(ImitCarrierWord(140000), Word(140));
    // For an L-band carrier the offset is the oscillator minus the carrier: 1000 MHz gives an
    // oscillator of 1140 MHz, so the offset is 140.
    EXPECT_EQ(ImitCarrierWord(1000000), Word(140)) << "LO 1140 MHz";
    // 1005 MHz plus 140 is 1145, exactly halfway between 1140 and 1150; it rounds up to 1150, so
    // the offset is 1150 - 1005 = 145.
    EXPECT_EQ(ImitCarrierWord(1005000), Word(145)) << "a half step goes up: LO 1150 MHz";
    EXPECT_EQ(ImitCarrierWord(2150000), Word(140));
    // The generator's real oscillator has images at +-its frequency; one of them is where the
    // board wrapper's carrier word puts the demodulator's NCO.
    for (const double kHz : {1000000.0, 1005000.0, 1234500.0, 70000.0, 140000.0}) {
        // Both words become fractions of their full scale (2^28 for the simulator, 2^32 for the
        // NCO) so that words of different widths can be compared.
        const double sim = ImitCarrierWord(kHz) / 268435456.0, nco = CarrierNcoWord(kHz) / 4294967296.0;
        // The words match if the fractions are equal or are mirror images that sum to one, to
        // within 1e-8.
        EXPECT_LT(std::min(std::fabs(sim - nco), std::fabs(sim + nco - 1.0)), 1e-8) << kHz;
    }
}

TEST(ImitWords, ClockDividerAndTheClockItProduces) {
    // DecimalSep is a global, so it is saved here and restored at the end. The EXPECTs are not
    // fatal, so the restore is reached even when one of them fails.
    const char16_t saved = DecimalSep;
    DecimalSep = u'.';
    EXPECT_EQ(ImitClockDivider(1000), 187u);
    // The produced clock is printed with five decimals and the current DecimalSep.
    EXPECT_EQ(ImitProducedClockText(187), "998.20000");
    EXPECT_EQ(ImitClockDivider(5200), 36u);
    // 11.4 and 5200 are the ends of the clock range that the apply accepts; 11.3 and 5201 are
    // refused in the refusal cases.
    EXPECT_EQ(ImitClockDivider(11.4), 16374u);
    DecimalSep = u',';
    EXPECT_EQ(ImitProducedClockText(187), "998,20000");
    DecimalSep = saved;
}

// Each test gets board model case 1, English messages, '.' as the separator and a 20000-byte
// waveform file in the test folder.
class ImitApply : public BoardWrapperTest {
protected:
    void SetUp() override {
        BoardWrapperTest::SetUp();
        if (HasFatalFailure()) return;
        Open(kModelCases[1]);
        if (HasFatalFailure()) return;
        strings.Language = kLangEnglish;
        StringsObject = &strings;
        saved_ = DecimalSep;
        DecimalSep = u'.';
        // 20000 bytes make 10000 two-byte samples, more than the 8192 that the generator takes, so
        // a full apply loads 8192.
        wave = File("wave.bin", 20000);
    }
    // StringsObject points at this fixture's own strings member, so it is cleared before the
    // fixture and that member go away.
    void TearDown() override {
        DecimalSep = saved_;
        StringsObject = nullptr;
        BoardWrapperTest::TearDown();
    }
    // Byte i of the file is (i * 7 + 3) truncated to eight bits, so a test can work out any sample
    // from its index.
    std::string File(const char* name, size_t bytes) {
        const std::string path = (dir_ / name).string();
        std::ofstream out(path, std::ios::binary);
        for (size_t i = 0; i < bytes; ++i) out.put(static_cast<char>(i * 7 + 3));
        return path;
    }
    // Sim returns a copy of simulator 1's state at the moment of the call, so it must be called
    // again after any later action.
    rivak::SimulatorState Sim() { return *rivak::SignalPorts::simulator(1); }
    std::string Msg(int n) { return std::string(MessageText(kLangEnglish, n)); }

    TStringsClass strings;
    TProgramSettings settings;
    std::string wave;
    char16_t saved_ = u'.';
};

TEST_F(ImitApply, AGoodApplyLoadsTheSamplesAndStartsTheGenerator) {
    // The carrier is in kHz (1000 MHz, L-band) and the clock is 1000; the clock that is really
    // produced is 998.2.
    const TImitApplied a = ApplyImit(*board, settings, {wave, "1000000", "1000"});
    EXPECT_TRUE(a.Loaded);
    EXPECT_EQ(a.ProducedClock, "998.20000");
    EXPECT_EQ(settings.ImitFName, wave);
    EXPECT_EQ(settings.ImitNes, 1000000);
    // The setting keeps the typed 1000, while ProducedClock reports the 998.2 that the divider of
    // 187 gives.
    EXPECT_EQ(settings.ImitTakt, 1000) << "the requested clock is kept";
    const auto s = Sim();
    EXPECT_TRUE(s.on);
    EXPECT_EQ(s.entries, 8192u);
    EXPECT_EQ(s.length, 8192u);
    EXPECT_EQ(s.divider, 187u);
    EXPECT_EQ(s.carrier_word, Word(140));
    // The control word puts the on bit at bit 31, length - 1 (8191) from bit 16 up, and divider -
    // 1 (186) in the low bits.
    EXPECT_EQ(Written(DemBase + reg::kSimControl), 0x80000000u | 8191u << 16 | 186u);
    // Sample i is bytes 2i and 2i + 1, little-endian, as an unsigned pattern.
    for (const uint32_t i : {0u, 1u, 100u, 8191u}) {
        // The uint8_t casts wrap in the same way as the char cast that File used when it wrote the
        // bytes.
        const auto lo = static_cast<uint8_t>(2 * i * 7 + 3), hi = static_cast<uint8_t>((2 * i + 1) * 7 + 3);
        EXPECT_EQ(s.sample[i], lo | hi << 8) << i;
    }
    // The streamed front() is only evaluated when the box list is not empty, so it is never
    // reached on a passing run.
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
    StopImit(*board);
    EXPECT_FALSE(Sim().on);
    // After StopImit the control register holds 0, which clears the on bit, the length and the
    // divider together.
    EXPECT_EQ(Written(DemBase + reg::kSimControl), 0u);
}

TEST_F(ImitApply, AnOddByteIsIgnoredAndFractionsAsTheDialogWritesThemAreTaken) {
    // Seven bytes hold three whole samples and the seventh byte is dropped. The fractional carrier
    // and clock are taken as the dialog wrote them.
    const TImitApplied a = ApplyImit(*board, settings, {File("seven.bin", 7), "1000000.5", "998.2"});
    EXPECT_TRUE(a.Loaded);
    EXPECT_EQ(Sim().length, 3u);
    EXPECT_EQ(Sim().entries, 3u);
    EXPECT_EQ(settings.ImitTakt, 998.2);
    // A comma is accepted even though DecimalSep is '.' here.
    EXPECT_TRUE(ApplyImit(*board, settings, {wave, "1000000", "998,2"}).Loaded) << "either separator";
}

struct Refusal {
    const char* name;
    uint8_t demMode;
    const char* carrier;
    const char* clock;
    // nes and takt are checked against ImitNes and ImitTakt after each case; the loop seeds these
    // with 7 and 5.
    double nes, takt;  // the settings after the apply
};

TEST_F(ImitApply, EachRefusalIsOneMessageAndLeavesTheGeneratorAlone) {
    // The bounds come from these cases: mode 2 accepts 47000..93000 kHz, mode 1 tops out at 176000
    // and mode 0 starts at 950000. A carrier outside its range is clamped to the bound, and the
    // clock is then left at 5, so the apply stops there. A clock outside its range is stored as
    // 1000 once the carrier has been stored. Text that is not a number leaves its field unchanged.
    const Refusal cases[] = {
        {"IF70Above", 2, "93001", "1000", 93000, 5},
        {"IF70Below", 2, "46999", "1000", 47000, 5},
        {"IF140Above", 1, "176001", "1000", 176000, 5},
        {"LBandBelow", 0, "949999", "1000", 950000, 5},
        {"ClockBelow", 2, "93000", "11.3", 93000, 1000},
        {"ClockAbove", 2, "93000", "5201", 93000, 1000},
        {"CarrierEmpty", 2, "", "1000", 7, 5},
        {"CarrierNoNumber", 2, "12a", "1000", 7, 5},
        {"ClockEmpty", 2, "93000", "", 93000, 5},
        {"ClockNoNumber", 2, "93000", "1.2.3", 93000, 5},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.boxes.clear();
        // The sentinel values 7 and 5 make any change the apply makes to the settings visible.
        settings.ImitNes = 7;
        settings.ImitTakt = 5;
        board->DemMode = c.demMode;
        // The writes to all three simulator registers are summed before the apply, so that any
        // write at all during a refusal shows up afterwards.
        const uint32_t writes = Writes(DemBase + reg::kSimControl) + Writes(DemBase + reg::kSimWaveform) +
                                Writes(DemBase + reg::kSimCarrier);
        EXPECT_FALSE(ApplyImit(*board, settings, {wave, c.carrier, c.clock}).Loaded);
        EXPECT_EQ(dialogs.texts(), std::vector<std::string>{Msg(25)});
        EXPECT_EQ(settings.ImitNes, c.nes);
        EXPECT_EQ(settings.ImitTakt, c.takt);
        EXPECT_EQ(Writes(DemBase + reg::kSimControl) + Writes(DemBase + reg::kSimWaveform) +
                      Writes(DemBase + reg::kSimCarrier),
                  writes);
    }
}

TEST_F(ImitApply, BoundsAreTakenAndAModeWithoutARangeTakesAnyCarrier) {
    board->DemMode = 2;
    // Both ends of mode 2's carrier range and of the clock range are inclusive.
    EXPECT_TRUE(ApplyImit(*board, settings, {wave, "93000", "11.4"}).Loaded);
    EXPECT_TRUE(ApplyImit(*board, settings, {wave, "47000", "5200"}).Loaded);
    board->DemMode = 3;
    // Mode 3 has no carrier range, so even 5 kHz is taken.
    EXPECT_TRUE(ApplyImit(*board, settings, {wave, "5", "1000"}).Loaded);
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
}

TEST_F(ImitApply, AMissingFileOrOneWithoutAWholeSampleIsReported) {
    const std::string missing = (dir_ / "none.bin").string();
    EXPECT_FALSE(ApplyImit(*board, settings, {missing, "1000000", "1000"}).Loaded);
    EXPECT_FALSE(ApplyImit(*board, settings, {"", "1000000", "1000"}).Loaded);
    EXPECT_FALSE(ApplyImit(*board, settings, {dir_.string(), "1000000", "1000"}).Loaded) << "a folder";
    // A file that cannot be opened gives message 62, then the path, then message 63. An empty path
    // leaves only the two messages joined together, and a folder is reported like a missing file.
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{Msg(62) + missing + Msg(63), Msg(62) + Msg(63),
                                                          Msg(62) + dir_.string() + Msg(63)}));
    dialogs.boxes.clear();
    // Zero bytes and one byte both hold no whole sample, so each gets the waveform message with
    // its path.
    for (const size_t bytes : {0u, 1u}) {
        const std::string tiny = File(bytes == 0 ? "empty.bin" : "one.bin", bytes);
        EXPECT_FALSE(ApplyImit(*board, settings, {tiny, "1000000", "1000"}).Loaded);
        EXPECT_EQ(dialogs.boxes.back().text, Msg(kMsgImitWaveform) + tiny);
    }
    // Both small files were reported, one box each, since the clear above.
    EXPECT_EQ(dialogs.boxes.size(), 2u);
    // None of these failures writes the control register or the waveform.
    EXPECT_EQ(Writes(DemBase + reg::kSimControl), 0u);
    EXPECT_EQ(Writes(DemBase + reg::kSimWaveform), 0u);
}

TEST_F(ImitApply, WaveformFiles) {
    // The reader caps the waveform at 8192 samples, rounds an odd length down, and gives an empty
    // result for one byte or a missing file.
    EXPECT_EQ(ReadImitWaveform(File("a", 20000))->size(), 8192u);
    EXPECT_EQ(ReadImitWaveform(File("b", 7))->size(), 3u);
    EXPECT_EQ(ReadImitWaveform(File("c", 2))->size(), 1u);
    EXPECT_FALSE(ReadImitWaveform(File("d", 1)));
    EXPECT_FALSE(ReadImitWaveform((dir_ / "none").string()));
}

}  // namespace
