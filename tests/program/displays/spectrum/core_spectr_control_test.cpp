// The spectrum window's logic on a simulated board: the opening and closing steps in order and
// what they give back, the one-shot capture above 2000 kHz and its end when the clock comes down,
// the operator's settings (harmonic list, averaging and reference texts, number keys), buffers
// replayed at the signal's pace, a buffer shorter than the transform, and the carrier and clock
// estimates applied to the board, also on a QPSK carrier raised to the fourth power.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "displays/DisplayCapture.h"
#include "base/ProgramGlobals.h"
#include "displays/spectrum/SpectrControl.h"
#include "board/ZandoRegisterMap.h"
#include "board_wrapper_support.h"
#include "displays/display_buffers.h"
#include "text/StringsClassUnit.h"

namespace {

using prog::TKeyVerdict;
using prog::TSpectrControl;

// 16-bit IQ words of tones (transform bin, amplitude) over `samples` samples of an n-point grid.
std::vector<std::byte> Tones(uint32_t n, uint32_t samples, std::initializer_list<std::pair<int, double>> tones) {
    std::vector<std::byte> words(4 * static_cast<size_t>(samples));
    for (uint32_t i = 0; i < samples; ++i) {
        double re = 0, im = 0;
        for (auto [bin, amplitude] : tones) {
            const double phase = 2 * std::numbers::pi * bin * static_cast<double>(i) / n;
            re += amplitude * std::cos(phase);
            im += amplitude * std::sin(phase);
        }
        const auto r = static_cast<int16_t>(std::lround(re * 16384));
        const auto q = static_cast<int16_t>(std::lround(im * 16384));
        std::memcpy(words.data() + 4 * i, &r, 2);
        std::memcpy(words.data() + 4 * i + 2, &q, 2);
    }
    return words;
}

class SpectrControlTest : public program_test::BoardWrapperTest {
protected:
    void SetUp() override {
        BoardWrapperTest::SetUp();
        if (HasFatalFailure()) return;
        Open(program_test::kModelCases[0]);
        if (HasFatalFailure()) return;
        board->GetBuffers();  // the driver's channels, which the displays' capture needs
        prog::TDisplayHost host;
        host.Settle = [this] { events.push_back("settle"); };
        host.SettingsEnabled = [this](bool on) { events.push_back(on ? "settings on" : "settings off"); };
        host.SetShowEn = [this](bool on) { events.push_back(on ? "ShowEn 1" : "ShowEn 0"); };
        capture = std::make_unique<prog::TDisplayCapture>(*board, host);
        display = std::make_unique<TSpectrControl>(*capture, [this] { events.push_back("UpdateSChannel"); });
    }
    void TearDown() override {
        display.reset();
        capture.reset();
        BoardWrapperTest::TearDown();
    }

    std::vector<std::string> events;
    std::unique_ptr<prog::TDisplayCapture> capture;
    std::unique_ptr<TSpectrControl> display;
};

// The tests that read the board writes' order from the register trace.
class SpectrControlTraced : public SpectrControlTest {
protected:
    SpectrControlTraced() { traceRegisters = true; }

    // The steps of the board writes since the trace's mark: second gain stage, IQ control,
    // modulation word.
    std::vector<std::string> Steps() {
        std::vector<std::string> steps;
        for (const program_test::TTraceWrite& w : trace->Read()) {
            const uint32_t index = w.address / 4 - prog::DemBase;
            const char* step = index == prog::reg::kSecondGainLimit ? "ARU2"
                               : index == prog::reg::kIQControl     ? "IQ"
                               : index == prog::reg::kModulation    ? "modulation"
                                                                    : nullptr;
            if (step && (steps.empty() || steps.back() != step)) steps.push_back(step);
        }
        return steps;
    }
};

TEST_F(SpectrControlTraced, OpeningTakesTheCaptureAndTrackingOverAndClosingGivesThemBackInOrder) {
    board->ControlIQ = {};
    board->ControlIQ.Master = 0;
    board->ControlIQ.Mode = 0;
    board->ControlIQ.Format = 2;
    board->ControlIQ.Musor = 1;
    board->SCCarrMon = 0;
    board->SCClockFreqMon = 1;
    trace->Mark();
    ASSERT_TRUE(display->Open([this] { events.push_back("timer on"); }));
    EXPECT_TRUE(display->IsOpen());
    EXPECT_TRUE(board->ARU2Spectr);
    EXPECT_EQ(board->ControlIQ.Master, 1);
    EXPECT_EQ(board->ControlIQ.Mode, 1);
    EXPECT_EQ(board->ControlIQ.Format, 1);
    EXPECT_EQ(board->ControlIQ.SingleMode, 0);
    EXPECT_EQ(board->ControlIQ.Musor, 1);
    EXPECT_EQ(board->SCCarrMon, 1);
    EXPECT_EQ(board->SCClockFreqMon, 1);
    EXPECT_EQ(events, (std::vector<std::string>{"settle", "settings off", "timer on", "ShowEn 1"}));
    EXPECT_EQ(Steps(), (std::vector<std::string>{"ARU2", "IQ", "modulation"}));

    events.clear();
    trace->Mark();
    display->Close([this] { events.push_back("timer off"); });
    EXPECT_FALSE(display->IsOpen());
    EXPECT_FALSE(board->ARU2Spectr);
    EXPECT_EQ(board->ControlIQ.Master, 0);
    EXPECT_EQ(board->ControlIQ.Mode, 0);
    EXPECT_EQ(board->ControlIQ.Format, 2);
    EXPECT_EQ(board->SCCarrMon, 0);
    EXPECT_EQ(board->SCClockFreqMon, 1);
    EXPECT_EQ(events, (std::vector<std::string>{"UpdateSChannel", "timer off", "settings on", "ShowEn 0"}));
    EXPECT_EQ(Steps(), (std::vector<std::string>{"ARU2", "IQ", "modulation"}));

    // A second close finds nothing to give back.
    events.clear();
    display->Close();
    EXPECT_TRUE(events.empty());
}

TEST_F(SpectrControlTest, TheOneShotCaptureRunsAbove2000KHzAndEndsWhenTheClockComesDown) {
    ASSERT_TRUE(display->Open());
    const uint32_t iq = prog::DemBase + prog::reg::kIQControl;
    board->SCClockFreq = 2500;
    display->RequestTick();
    EXPECT_EQ(board->ControlIQ.SingleMode, 1);
    EXPECT_NE(Written(iq) & (1u << 5), 0u);
    const uint32_t writes = Writes(iq);
    display->RequestTick();  // re-armed on every tick
    EXPECT_EQ(Writes(iq), writes + 1);

    board->SCClockFreq = 2000;
    display->RequestTick();
    EXPECT_EQ(board->ControlIQ.SingleMode, 0);
    EXPECT_EQ(Written(iq) & (1u << 5), 0u);
    EXPECT_EQ(Written(iq) & (1u << 4), 1u << 4);  // the capture runs on
    const uint32_t after = Writes(iq);
    display->RequestTick();
    EXPECT_EQ(Writes(iq), after);  // nothing more to do at a low clock

    board->SCClockFreq = 3000;
    display->RequestTick();
    display->Close();
    EXPECT_EQ(board->ControlIQ.SingleMode, 0);
}

TEST_F(SpectrControlTest, TheHarmonicListMapsItsItemsAndTheSeparatorGoesBackToTheFirst) {
    const uint16_t harm[] = {0, 1, 3, 7, 0, 2, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int item = 0; item < prog::kHarmItems; ++item) {
        display->NewFFT = false;
        const int shown = display->SelectHarm(item);
        EXPECT_EQ(shown, item == prog::kHarmSeparator ? 0 : item);
        EXPECT_EQ(display->Harm, harm[item]);
        EXPECT_TRUE(display->NewFFT);
        if (item != prog::kHarmSeparator) {
            EXPECT_EQ(std::to_string(display->Harm + 1), prog::kHarmTexts[static_cast<size_t>(item)]);
        }
    }
    for (int item = 0; item < prog::kSizeItems; ++item) {
        display->SelectSize(item);
        EXPECT_EQ(display->FFT_SizeNew, 1024u << item);
    }
}

TEST_F(SpectrControlTest, AveragingAndReferenceTextsAndTheirKeys) {
    struct UsredCase {
        const char* text;
        std::optional<uint16_t> depth;
    };
    const UsredCase usred[] = {{"20", 20},  {"0", 1},         {"300", 256},      {"65537", 1},       {"256", 256},
                               {"1", 1},    {"abc", std::nullopt}, {"", std::nullopt}, {"1.5", std::nullopt},
                               {"99999999999", std::nullopt}, {" 7 ", 7}};
    for (const UsredCase& c : usred) {
        SCOPED_TRACE(c.text);
        display->NewFFT = false;
        display->UsredNew = 20;
        EXPECT_EQ(display->EnterUsred(c.text), c.depth);
        EXPECT_EQ(display->UsredNew, c.depth.value_or(20));
        EXPECT_EQ(display->NewFFT, c.depth.has_value());
    }
    EXPECT_EQ(display->EnterReference("-12,5"), std::nullopt);
    EXPECT_FLOAT_EQ(display->Reference, -12.5f);
    EXPECT_EQ(display->EnterReference("x"), prog::kMsgRealNumber);
    // Beyond what the plot can show: the range is said, as in the panorama.
    for (const char* text : {"1e300", "3,1e38", "-3,4e38"})
        EXPECT_EQ(display->EnterReference(text), prog::kMsgReferenceRange) << text;
    EXPECT_FLOAT_EQ(display->Reference, -12.5f);
    EXPECT_EQ(display->EnterReference("-3e38"), std::nullopt);

    struct KeyCase {
        char32_t key;
        TKeyVerdict usred, reference;
    };
    const KeyCase keys[] = {
        {U'5', TKeyVerdict::Take, TKeyVerdict::Take},       {U'+', TKeyVerdict::Drop, TKeyVerdict::Drop},
        {U'-', TKeyVerdict::Drop, TKeyVerdict::Take},
        {U'a', TKeyVerdict::Refuse, TKeyVerdict::Refuse},       {U',', TKeyVerdict::Refuse, TKeyVerdict::Refuse},
        {U'ж', TKeyVerdict::Refuse, TKeyVerdict::Refuse},
    };
    for (const KeyCase& k : keys) {
        EXPECT_EQ(prog::UsredKey(k.key), k.usred) << static_cast<uint32_t>(k.key);
        EXPECT_EQ(prog::ReferenceKey(k.key), k.reference) << static_cast<uint32_t>(k.key);
    }
}

TEST_F(SpectrControlTest, ABufferIsReplayedAtTheSignalsPaceAndSettingsTakeEffectWithTheNextBuffer) {
    display->SelectSize(0);  // 1024 points: 32 blocks a buffer
    display->EnterUsred("1");
    const auto buffer = Tones(1024, 32768, {{-30, 0.5}});
    // 40 kHz of samples: 25.6 ms a block, every block shown on a 26 ms timer.
    TSpectrControl::TTaken taken = display->TakeBuffer(buffer, 20);
    EXPECT_FALSE(taken.SizeFellBack);
    EXPECT_EQ(taken.IntervalMs, 26);
    EXPECT_EQ(display->Pipeline().Size(), 1024u);
    EXPECT_EQ(display->Pipeline().Blocks(), 1u);
    int ticks = 0;
    while (display->ReplayTick()) ++ticks;
    EXPECT_EQ(ticks, 31);
    EXPECT_EQ(display->Pipeline().Blocks(), 32u);
    // The tone at transform bin -30 shows at X = +30 bins.
    ASSERT_FALSE(display->Frame().Empty());
    const auto peak = prog::FindPeakInView(display->Frame(), -20, 20);
    EXPECT_NEAR(*peak, 30 * 40.0 / 1024, 1e-9);

    // 2000 kHz of samples: 0.5 ms a block, block 0 alone.
    display->SelectHarm(1);
    taken = display->TakeBuffer(buffer, 1000);
    EXPECT_EQ(taken.IntervalMs, 0);
    EXPECT_EQ(display->Pipeline().Settings().Power, 2u);
    EXPECT_EQ(display->Pipeline().Blocks(), 1u);
    EXPECT_FALSE(display->ReplayTick());
}

TEST_F(SpectrControlTest, ABufferShorterThanTheTransformFallsBackTo1024Points) {
    display->SelectSize(5);  // 32768
    const auto buffer = Tones(1024, 16384, {{10, 0.5}});
    const TSpectrControl::TTaken taken = display->TakeBuffer(buffer, 1000);
    EXPECT_TRUE(taken.SizeFellBack);
    EXPECT_EQ(display->FFT_SizeNew, 1024u);
    EXPECT_EQ(display->Pipeline().Size(), 1024u);
    EXPECT_FALSE(display->NewFFT);
    EXPECT_EQ(display->Frame().Size(), 1024u);
    // A buffer too short even for that shows nothing and breaks nothing.
    display->NewFFT = true;
    EXPECT_TRUE(display->TakeBuffer(std::vector<std::byte>(400), 1000).SizeFellBack);
    EXPECT_FALSE(display->ReplayTick());
}

TEST_F(SpectrControlTest, TheEstimatesProposeAndApplyTheCarrierAndTheClock) {
    board->SCCarrFreq = 1000000;
    board->SCClockFreq = 25.6;  // 51.2 kHz of samples: 50 Hz a bin at 1024 points
    display->SelectSize(0);
    display->EnterUsred("1");
    EXPECT_FALSE(display->CarrierProposal({-25.6, 25.6}));  // nothing drawn yet
    // Lines at transform bins +200 and -200 (X -10 and +10 kHz), and a weaker one at -400 (X +20).
    display->TakeBuffer(Tones(1024, 32768, {{200, 0.3}, {-200, 0.25}, {-400, 0.1}}), 25.6);

    // One marker at X = 100 with harmonic "4": the carrier plus 25 kHz, to be confirmed.
    display->SelectHarm(2);
    display->Scope.Markers.RightPress(100.0);
    display->Scope.Markers.Release();
    auto carrier = display->CarrierProposal({-25.6, 25.6});
    ASSERT_TRUE(carrier);
    EXPECT_TRUE(carrier->Confirm);
    EXPECT_DOUBLE_EQ(carrier->Estimate.Value, 1000025);
    events.clear();
    display->ApplyCarrier(carrier->Estimate.Value);
    EXPECT_DOUBLE_EQ(board->SCCarrFreq, 1000025);
    EXPECT_DOUBLE_EQ(display->CarrFreq, 1000025);
    EXPECT_EQ(events, std::vector<std::string>{"UpdateSChannel"});

    // Without markers, in a view right of the centre: the line at X +20 (harmonic "1").
    board->SCCarrFreq = 1000000;
    display->SelectHarm(0);
    display->Scope.Markers.LeftPress(0.0);
    carrier = display->CarrierProposal({15, 30});
    ASSERT_TRUE(carrier);
    EXPECT_FALSE(carrier->Confirm);
    EXPECT_DOUBLE_EQ(carrier->Estimate.Value, 1000020);
    // Left of the centre: the line at X -10.
    EXPECT_DOUBLE_EQ(display->CarrierProposal({-30, -5})->Estimate.Value, 999990);

    // Two markers near the lines 20 kHz apart: 10 kHz proposed; applied it is held to 11.4 kHz.
    display->Scope.Markers.RightPress(-10.5);
    display->Scope.Markers.Move(9.7);
    display->Scope.Markers.Release();
    auto clock = display->ClockProposal({-25.6, 25.6});
    ASSERT_TRUE(clock);
    EXPECT_TRUE(clock->Confirm);
    EXPECT_DOUBLE_EQ(clock->Estimate.Value, 10);
    display->ApplyClock(clock->Estimate.Value);
    EXPECT_DOUBLE_EQ(board->SCClockFreq, 11.4);
    EXPECT_DOUBLE_EQ(display->ClockFreq, 11.4);
    // The clock word and the decimation written belong to the same clock.
    prog::TZandoHWClass reference;
    reference.GetCoeff(11.4);
    EXPECT_EQ(board->Kdec, reference.Kdec);
    EXPECT_EQ(Written(prog::DemBase + prog::reg::kDecimation),
              (static_cast<uint32_t>(reference.KShift) << 16) + reference.Kdec - 1u);
    EXPECT_EQ(Written(prog::DemBase + prog::reg::kClockNco),
              prog::ClockNcoWord(11.4 * 1000.0 * reference.Kvps * reference.Kdec));

    // Without markers: the peaks in the outer 40 % of each side (X -10 and +20 here).
    display->Scope.Markers.LeftPress(0.0);
    clock = display->ClockProposal({-15, 35});
    ASSERT_TRUE(clock);
    EXPECT_FALSE(clock->Confirm);
    EXPECT_DOUBLE_EQ(clock->Estimate.Value, 15);
}

// A carrier estimate outside the carriers the board takes in its working mode is not sent: the
// board stays on its carrier, which its configuration file then holds as it is.
TEST_F(SpectrControlTest, ACarrierEstimateTheBoardDoesNotTakeIsNotApplied) {
    struct {
        uint8_t mode;
        double carrier;
        bool taken;
    } const cases[] = {{1, 176000, true},   {1, 176000.5, false}, {1, 103999, false}, {2, 93000, true},
                       {2, 93001, false},   {0, 949999, false},   {0, 2150000, true}, {0, 2150001, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << int{c.mode} << " carrier " << c.carrier);
        board->DemMode = c.mode;
        const double before = c.mode == 0 ? 1000000 : c.mode == 1 ? 140000 : 70000;
        ASSERT_TRUE(board->SetCarrierFreq(before));
        display->CarrFreq = before;
        const uint32_t words = Writes(prog::DemBase + prog::reg::kCarrierNco);
        const std::optional<prog::TMsg> refused = display->ApplyCarrier(c.carrier);
        EXPECT_EQ(refused, c.taken ? std::nullopt : std::optional(prog::kMsgCarrierNotTaken));
        EXPECT_DOUBLE_EQ(board->SCCarrFreq, c.taken ? c.carrier : before);
        EXPECT_DOUBLE_EQ(display->CarrFreq, c.taken ? c.carrier : before);
        EXPECT_EQ(Writes(prog::DemBase + prog::reg::kCarrierNco), words + (c.taken ? 1u : 0u));
    }
    board->DemMode = 1;
    EXPECT_EQ(display->CarrierRefusalText(),
              prog::ProgramMessage(prog::kMsgCarrierNotTaken) + "104000..176000");
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
}

}  // namespace

namespace {

// The board's QPSK carrier after the demodulator (1 Msymbol/s, raised-cosine pulses): raised to the
// fourth power it shows a line at four times its offset, with the clock lines a symbol rate either
// side; the estimates take the carrier from the line and the clock from the lines at the view's
// edges.
TEST_F(SpectrControlTest, TheFourthPowerOfAQpskCarrierShowsItsLineAndTheEstimatesFindCarrierAndClock) {
    constexpr double kSymbolKHz = 1000;
    ASSERT_TRUE(display->Open());
    display->SelectHarm(2);  // "4"
    display->EnterUsred("8");
    uint32_t seed = 1;
    // Buffers of fresh symbols, each replayed to its end, until the average holds none from before.
    auto take = [&](double offsetKHz, double clockKHz) {
        const uint64_t from = display->Pipeline().Blocks();
        while (display->Pipeline().Blocks() < from + 8) {
            display->TakeBuffer(program_test::ShapedQpsk(kSymbolKHz, offsetKHz, 2 * clockKHz, seed++), clockKHz);
            while (display->ReplayTick()) {
            }
        }
    };

    // Tuned 30 kHz below the carrier: the carrier lies at -30 kHz of the (inverted) IQ data.
    board->SCCarrFreq = 1005000 - 30;
    board->SCClockFreq = kSymbolKHz;
    take(-30, kSymbolKHz);
    const prog::TSpectrumFrame& frame = display->Frame();
    const auto line = prog::FindPeakInView(frame, frame.X.front(), frame.X.back());
    ASSERT_TRUE(line);
    EXPECT_NEAR(*line / 4, 30, 0.5);
    const auto carrier = display->CarrierProposal({-kSymbolKHz, kSymbolKHz});
    ASSERT_TRUE(carrier);
    EXPECT_FALSE(carrier->Confirm);
    EXPECT_NEAR(carrier->Estimate.Value, 1005000, 0.5);

    // On the carrier, at a clock wider than the signal: the clock lines at the edges of the view.
    board->SCCarrFreq = 1005000;
    board->SCClockFreq = 1500;
    take(0, 1500);
    const auto clock = display->ClockProposal({-1500, 1500});
    ASSERT_TRUE(clock);
    EXPECT_FALSE(clock->Confirm);
    EXPECT_NEAR(clock->Estimate.Value, kSymbolKHz, kSymbolKHz / 100);
}

}  // namespace
