// The panorama's work against a simulated board: what it takes of the capture, tracking and
// tuning and gives back at close, the pages and their refusals, the carrier and clock from
// markers, each working mode's view of a carrier at its input, a working-mode change while open,
// the fine axis on a known tone and the waterfall's row per buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "displays/DisplayCapture.h"
#include "displays/DisplayHandover.h"
#include "base/GuiPoster.h"
#include "displays/panorama/PanoramaControl.h"
#include "settings/ProgramSettings.h"
#include "base/ProgramGlobals.h"
#include "board/ZandoRegisterMap.h"
#include "board_wrapper_support.h"
#include "displays/display_buffers.h"
#include "rivak/devices.h"
#include "text/RealText.h"
#include "text/StringsClassUnit.h"

namespace program_test {
namespace {

using namespace prog;

using program_test::AdcTone;
using program_test::IqTone;

class PanoramaControlTest : public BoardWrapperTest {
protected:
    // The board the tests open: a model E board unless a fixture below says otherwise.
    virtual TModelCase Model() const { return kModelCases[0]; }
    void SetUp() override {
        BoardWrapperTest::SetUp();
        if (HasFatalFailure()) return;
        Open(Model());
        if (HasFatalFailure()) return;
        board->GetBuffers();  // the driver's channels, which the displays' capture needs
        handover = std::make_unique<TDisplayHandover>(
            gui, [] { return THandoverContext{}; }, [](const std::string&) {});
        capture = std::make_unique<TDisplayCapture>(*board);
        settings.CentrFreq = 1200000;
        board->SCCarrFreq = 1000000;
        board->SCClockFreq = 1000;
        board->SCCarrMon = 0;
        board->SCClockFreqMon = 0;
        board->ControlIQ.Master = 0;
        board->ControlIQ.Mode = 0;
        board->ControlIQ.Format = 1;
        board->ControlIQ.SingleMode = 0;
        control = std::make_unique<TPanoramaControl>(*board, *handover, *capture, settings, [this] { ++updates; });
    }
    void TearDown() override {
        control.reset();
        capture.reset();
        handover.reset();
        BoardWrapperTest::TearDown();
    }

    TTaskQueue gui;
    TProgramSettings settings;
    std::unique_ptr<TDisplayHandover> handover;
    std::unique_ptr<TDisplayCapture> capture;
    std::unique_ptr<TPanoramaControl> control;
    int updates = 0;
};

TEST_F(PanoramaControlTest, OpeningTakesTheCaptureAndClosingGivesEverythingBack) {
    ASSERT_TRUE(control->Open());
    EXPECT_EQ(board->ControlIQ.Master, 1);
    EXPECT_EQ(board->ControlIQ.Mode, 1);
    EXPECT_EQ(board->ControlIQ.Format, 2);
    EXPECT_EQ(board->ControlIQ.SingleMode, 1);
    EXPECT_EQ(board->SCCarrMon, 1);
    EXPECT_EQ(board->SCClockFreqMon, 1);
    EXPECT_TRUE(handover->PanoramaGo);
    EXPECT_TRUE(control->Geometry().LBand);
    EXPECT_DOUBLE_EQ(control->StartX, 1200000);
    EXPECT_TRUE(capture->IsOpen(TDisplayKind::Panorama));
    // The fine page changes carrier and clock; closing without markers puts the old ones back.
    ASSERT_EQ(control->EnterFine(1004000, 1006000), std::nullopt);
    control->Close();
    EXPECT_EQ(board->ControlIQ.Master, 0);
    EXPECT_EQ(board->ControlIQ.Mode, 0);
    EXPECT_EQ(board->ControlIQ.Format, 1);
    EXPECT_EQ(board->ControlIQ.SingleMode, 0);
    EXPECT_EQ(board->SCCarrMon, 0);
    EXPECT_EQ(board->SCClockFreqMon, 0);
    EXPECT_DOUBLE_EQ(board->SCCarrFreq, 1000000);
    EXPECT_DOUBLE_EQ(board->SCClockFreq, 1000);
    EXPECT_FALSE(handover->PanoramaGo);
    EXPECT_FALSE(handover->PanoramaGoP);
    EXPECT_EQ(updates, 1);
    EXPECT_FALSE(capture->Open().has_value());
    control->Close();  // a second close changes nothing
    EXPECT_EQ(updates, 1);
}

TEST_F(PanoramaControlTest, MarkersSetCarrierAndClockOnlyWhenTheWindowCloses) {
    ASSERT_TRUE(control->Open());
    EXPECT_EQ(control->SetFromMarkers(false, 0, 0), kMsgTwoMarkers);
    EXPECT_EQ(control->SetFromMarkers(true, 1005000, 1005050), kMsgClockRange);
    EXPECT_EQ(control->SetFromMarkers(true, 1005000, 1011000), kMsgClockRange);
    EXPECT_FALSE(control->Setted);
    EXPECT_EQ(control->SetFromMarkers(true, 1005500, 1004500), std::nullopt);
    EXPECT_DOUBLE_EQ(board->SCCarrFreq, 1000000);  // not yet
    control->Close();
    EXPECT_DOUBLE_EQ(board->SCCarrFreq, 1005000);
    EXPECT_DOUBLE_EQ(board->SCClockFreq, 1000);
}

TEST_F(PanoramaControlTest, FinePagesTuneToTheCoarseViewAndRefuseBadBandsUnchanged) {
    ASSERT_TRUE(control->Open());
    struct {
        double width;
        std::optional<TMsg> fine, waterfall;
    } const cases[] = {{99, kMsgFineTooNarrow, kMsgWaterfallBand},
                       {5201, kMsgFineTooWide, kMsgWaterfallBand},
                       {100, std::nullopt, std::nullopt},
                       {5200, std::nullopt, std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(control->EnterFine(1000000, 1000000 + c.width), c.fine);
        if (!c.fine) control->EnterCoarse();
        EXPECT_EQ(control->EnterWaterfall(1000000, 1000000 + c.width), c.waterfall);
        if (!c.waterfall) control->EnterCoarse();
        EXPECT_EQ(control->Page(), TPanPage::Coarse);
        EXPECT_TRUE(control->HardVisible);
        EXPECT_TRUE(handover->PanoramaGo);
        EXPECT_EQ(board->ControlIQ.Format, 2);
        EXPECT_EQ(board->ControlIQ.SingleMode, 1);
    }
    ASSERT_EQ(control->EnterFine(1004000, 1006000), std::nullopt);
    EXPECT_DOUBLE_EQ(board->SCCarrFreq, 1005000);
    EXPECT_DOUBLE_EQ(board->SCClockFreq, 2000);
    EXPECT_EQ(board->ControlIQ.Format, 1);
    EXPECT_EQ(board->ControlIQ.SingleMode, 0);
    EXPECT_FALSE(handover->PanoramaGo);
    EXPECT_TRUE(handover->PanoramaGoP);
    EXPECT_FALSE(control->KeepsRequest());
    control->EnterCoarse();
    EXPECT_DOUBLE_EQ(board->SCClockFreq, 2000);  // kept until the window closes
    EXPECT_FALSE(handover->PanoramaGoP);
    ASSERT_EQ(control->EnterWaterfall(1004000, 1006000), std::nullopt);
    EXPECT_TRUE(control->KeepsRequest());
    EXPECT_EQ(control->UsredNew_T, 2);
}

TEST_F(PanoramaControlTest, WorkingModeChangeWhileOpenResizesThePointsAndNeverOverrunsThem) {
    board->DemMode = kDemModeIf70;
    ASSERT_TRUE(control->Open());
    const std::vector<std::byte> buffer(32768 * 4);
    control->TakeCoarse(buffer);
    EXPECT_EQ(control->CoarseX().size(), 8192u);
    board->DemMode = kDemModeIf140;
    control->TakeCoarse(buffer);
    EXPECT_EQ(control->CoarseX().size(), 16384u);
    EXPECT_EQ(control->CoarseY().size(), 16384u);
    EXPECT_TRUE(control->TakeGeometryChange());
    EXPECT_FALSE(control->TakeGeometryChange());
    EXPECT_DOUBLE_EQ(control->CoarseX().front(), 93333.3359375);
    // The settings dialog's flag: the mode is read again (to L-band, retuned to the centre).
    board->DemMode = kDemModeLBand;
    control->NeedUpdate = true;
    control->TakeCoarse(buffer);
    EXPECT_FALSE(control->NeedUpdate);
    EXPECT_EQ(control->CoarseX().size(), kLBandPoints);
    EXPECT_NEAR(control->CoarseX()[kLBandCentreBin - kLBandFirstBin], 1200000, 0.05);
    EXPECT_THROW(control->TakeCoarse(std::vector<std::byte>(100)), std::runtime_error);
}

// What the board's ADC sees of a carrier at each working mode's input shows at the carrier's
// frequency: the IF carriers (the 140 MHz one as the ADC's alias of it) and, in L-band, a carrier
// beside the centre that the opening tuned the convertor to.
TEST_F(PanoramaControlTest, EachWorkingModeShowsACarrierAtItsInputAtItsFrequency) {
    constexpr double kBin = program_test::kAdcKHz / 32768;
    settings.UsredNew = 1;
    settings.CentrFreq = 1000000;
    const struct {
        uint8_t mode;
        double adcKHz;  // what the ADC sees
        double carrier;
        size_t points;
    } cases[] = {
        {kDemModeIf70, 70000, 70000, 8192},
        {kDemModeIf140, program_test::kAdcKHz - 140000, 140000, 16384},
        {kDemModeLBand, program_test::kAdcKHz / 4 + 12500, 1012500, kLBandPoints},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.carrier);
        board->DemMode = c.mode;
        ASSERT_TRUE(control->Open());
        if (c.mode == kDemModeLBand) {
            EXPECT_EQ(Written(DemBase + reg::kCarrierNco), CarrierNcoWord(1000000)) << "the convertor at the centre";
        }
        control->TakeCoarse(AdcTone(c.adcKHz));
        const auto x = control->CoarseX();
        const auto y = control->CoarseY();
        ASSERT_EQ(x.size(), c.points);
        EXPECT_NEAR(x[size_t(std::max_element(y.begin(), y.end()) - y.begin())], c.carrier, kBin);
        control->Close();
    }
}

TEST_F(PanoramaControlTest, EveryOpeningStartsTheCoarseAverageAfresh) {
    settings.UsredNew = 8;
    board->DemMode = kDemModeIf70;
    std::vector<std::byte> tone(32768 * 4);
    for (size_t w = 0; w < 32768; ++w) {
        const uint32_t word = (w % 2 ? 0x40004000u : 0xC000C000u);  // a square wave at fs/4
        std::memcpy(tone.data() + 4 * w, &word, 4);
    }
    ASSERT_TRUE(control->Open());
    control->TakeCoarse(tone);
    const std::vector<double> first(control->CoarseY().begin(), control->CoarseY().end());
    for (int i = 0; i < 5; ++i) control->TakeCoarse(tone);
    control->Close();
    ASSERT_TRUE(control->Open());
    control->TakeCoarse(tone);
    EXPECT_EQ(std::vector<double>(control->CoarseY().begin(), control->CoarseY().end()), first);
}

TEST_F(PanoramaControlTest, FineViewShowsAToneOnItsSideAndMarkersAroundItTakeIt) {
    ASSERT_TRUE(control->Open());
    ASSERT_EQ(control->EnterFine(1004000, 1006000), std::nullopt);
    // A carrier 300 kHz above the tuned centre lies at -300 kHz of the (inverted) IQ data.
    const double clock = board->SCClockFreq;
    control->TakeFine(IqTone(-300, 2 * clock), clock);
    ASSERT_EQ(control->FineY().size(), kFinePoints);
    const auto y = control->FineY();
    const size_t at = size_t(std::max_element(y.begin(), y.end()) - y.begin());
    const double x = control->FineX()[at];
    const double bin = 2 * clock / kFineSize;
    EXPECT_NEAR(x, 1005300, bin);
    EXPECT_EQ(control->SetFromMarkers(true, x - 50, x + 50), std::nullopt);
    control->Close();
    EXPECT_NEAR(board->SCCarrFreq, 1005300, bin);
    EXPECT_DOUBLE_EQ(board->SCClockFreq, 100);
}

TEST_F(PanoramaControlTest, FinePageAndWaterfallShowAToneAtItsLevelFromTheFirstBuffer) {
    // A tone of 8000 / 16384 at a bin centre reads that amplitude times the window's mean gain.
    double gain = 0;
    for (float w : BlackmanWindow(kFineSize)) gain += w;
    const double level = 20 * std::log10(8000.0 / 16384 * gain / kFineSize);
    ASSERT_TRUE(control->Open());
    ASSERT_EQ(control->EnterFine(1004000, 1006000), std::nullopt);  // averaging 8
    const double clock = board->SCClockFreq;
    const double tone = -1000 * 2 * clock / kFineSize;
    control->TakeFine(IqTone(tone, 2 * clock), clock);
    const auto y = control->FineY();
    EXPECT_NEAR(*std::max_element(y.begin(), y.end()), level, 0.1);
    control->EnterCoarse();
    ASSERT_EQ(control->EnterWaterfall(1004000, 1006000), std::nullopt);  // averaging 2
    control->TakeFine(IqTone(tone, 2 * clock), clock);
    const TWaterfallRing& ring = control->Waterfall();
    ASSERT_EQ(ring.Added(), 1u);
    const auto row = ring.Line((ring.Head() + ring.Rows() - 1) % ring.Rows());
    EXPECT_EQ(std::count(row.begin(), row.end(), ring.ColourOf(static_cast<float>(level))), 1);
}

TEST_F(PanoramaControlTest, WaterfallTakesOneRowPerBufferAndTheFinePageReplaysLaterBlocks) {
    ASSERT_TRUE(control->Open());
    ASSERT_EQ(control->EnterWaterfall(1000000, 1005200), std::nullopt);
    const auto buffer = IqTone(100, 2 * 5200);
    for (int i = 0; i < 5; ++i) control->TakeFine(buffer, 5200);
    EXPECT_EQ(control->Waterfall().Added(), 5u);
    EXPECT_FALSE(control->ReplayRunning());  // blocks of 1.6 ms: block 0 alone
    control->EnterCoarse();
    // A 100 kHz band: blocks of 82 ms, shown one a tick.
    ASSERT_EQ(control->EnterFine(1000000, 1000100), std::nullopt);
    const uint64_t frames = control->FineFrame();
    control->TakeFine(IqTone(10, 200), 100);
    EXPECT_EQ(control->FineFrame(), frames + 1);
    EXPECT_TRUE(control->ReplayRunning());
    EXPECT_EQ(control->ReplayIntervalMs(), 82);
    EXPECT_TRUE(control->ReplayTick());
    EXPECT_EQ(control->FineFrame(), frames + 2);
    EXPECT_FALSE(control->ReplayTick());
    EXPECT_EQ(control->Waterfall().Added(), 5u);  // the fine page draws no rows
    EXPECT_THROW(control->TakeFine(std::vector<std::byte>(1000), 100), std::runtime_error);
}

TEST_F(PanoramaControlTest, EditsClampAndRefuseAsTheWindowShowsThem) {
    ASSERT_TRUE(control->Open());
    TEditOutcome out = control->EnterCentre("955");
    EXPECT_EQ(out.Message, std::nullopt);
    EXPECT_EQ(out.Text, "960");
    EXPECT_DOUBLE_EQ(control->CentrFreq, 960000);
    EXPECT_DOUBLE_EQ(control->StartX, 960000);
    EXPECT_DOUBLE_EQ(settings.CentrFreq, 960000);
    out = control->EnterCentre("abc");
    EXPECT_EQ(out.Message, kMsgRealNumber);
    EXPECT_EQ(out.Text, "1000");
    EXPECT_DOUBLE_EQ(control->CentrFreq, 1000000);
    EXPECT_DOUBLE_EQ(control->StartX, 1000000);  // the plot follows the default the edit shows
    control->EnterCentre("2150");
    EXPECT_EQ(control->SpinCentre(true), "2150");
    out = control->EnterUsred("0");
    EXPECT_EQ(out.Text, "1");
    EXPECT_TRUE(control->NewFFT);
    EXPECT_EQ(settings.UsredNew, 1);
    EXPECT_EQ(control->EnterUsred("x").Message, kMsgIntegerRange);
    EXPECT_EQ(control->EnterOpora("-12,5").Message, std::nullopt);
    EXPECT_FLOAT_EQ(control->Reference, -12.5f);
    EXPECT_FLOAT_EQ(settings.Opora, -12.5f);
    EXPECT_EQ(control->EnterOpora("x").Message, kMsgRealNumber);
    // The largest level either way, as a file's Opora is held to it too; beyond it the plot
    // would have nothing to scale to.
    // A refused level says why (a number beyond the range says the range) and the edit shows
    // the level in force.
    for (const auto& [text, taken] : {std::pair{"3e38", true}, std::pair{"-3e38", true}, std::pair{"3,2e38", false},
                                      std::pair{"-3,00001e38", false}, std::pair{"3,4e38", false},
                                      std::pair{"1e39", false}}) {
        SCOPED_TRACE(text);
        const float before = settings.Opora;
        const TEditOutcome refused = control->EnterOpora(text);
        EXPECT_EQ(refused.Message, taken ? std::nullopt : std::optional<TMsg>(kMsgReferenceRange));
        if (!taken) {
            EXPECT_EQ(settings.Opora, before);
            EXPECT_EQ(refused.Text, FloatToStr(before));
        }
        EXPECT_TRUE(IsReferenceLevel(settings.Opora));
    }
    control->EnterOpora("-7");
    out = control->EnterOpora("x");
    EXPECT_EQ(out.Message, kMsgRealNumber);
    EXPECT_EQ(out.Text, "-7");
    EXPECT_FLOAT_EQ(control->Reference, -7.0f);
    control->EnterOpora("-12,5");
    // On the fine page the edits set the fine values; the coarse ones keep theirs.
    ASSERT_EQ(control->EnterFine(1000000, 1001000), std::nullopt);
    control->EnterUsred("300");
    EXPECT_EQ(control->UsredNew_T, 256);
    EXPECT_EQ(control->UsredNew, 1);
    control->EnterOpora("3");
    EXPECT_FLOAT_EQ(control->Reference_T, 3.0f);
    EXPECT_FLOAT_EQ(control->Opora, -12.5f);
    out = control->EnterOpora("4e38");
    EXPECT_EQ(out.Message, kMsgReferenceRange);
    EXPECT_EQ(out.Text, "3");  // the fine page's level in force
    EXPECT_FLOAT_EQ(control->Reference_T, 3.0f);
    control->SetSpeed(2);
    EXPECT_EQ(control->RefreshInterval(), 50);
    control->SetSpeed(7);
    EXPECT_EQ(control->RefreshInterval(), 50);
    EXPECT_EQ(settings.RefSpeed, 2);
}

// The first model M1 board: its convertor ends at 2100 MHz, and the library refuses a tuning
// above it. The register trace shows what the board was tuned to.
class PanoramaOnM1 : public PanoramaControlTest {
protected:
    TModelCase Model() const override { return kModelCases[1]; }
    void SetUp() override {
        traceRegisters = true;
        PanoramaControlTest::SetUp();
        if (HasFatalFailure()) return;
        trace->Mark();
    }
    std::vector<uint32_t> NcoWords() const { return TracedValues(DemBase + reg::kCarrierNco); }
};

TEST_F(PanoramaOnM1, TheCentreIsHeldToTheConvertorAndTheAxisMovesOnlyWithTheTuning) {
    settings.CentrFreq = 2140000;  // beyond the convertor, as an older file may hold it
    ASSERT_TRUE(control->Open());
    EXPECT_DOUBLE_EQ(control->CentreTop(), 2100000);
    EXPECT_DOUBLE_EQ(control->CentrFreq, 2100000);
    EXPECT_DOUBLE_EQ(control->StartX, 2100000);
    EXPECT_EQ(NcoWords(), std::vector<uint32_t>{CarrierNcoWord(2100000)});
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;

    // Typed and spun past the top: the centre stays at the top, with no refusal.
    struct {
        const char* typed;
        double centre;
    } const typed[] = {{"2110", 2100000}, {"2150", 2100000}, {"1995", 2000000}, {"2105", 2100000}};
    for (const auto& t : typed) {
        SCOPED_TRACE(t.typed);
        trace->Mark();
        const TEditOutcome out = control->EnterCentre(t.typed);
        EXPECT_EQ(out.Message, std::nullopt);
        EXPECT_EQ(out.Text, FloatToStr(t.centre / 1000));
        EXPECT_DOUBLE_EQ(control->CentrFreq, t.centre);
        EXPECT_DOUBLE_EQ(control->StartX, t.centre);
        EXPECT_DOUBLE_EQ(settings.CentrFreq, t.centre);
        EXPECT_EQ(NcoWords(), std::vector<uint32_t>{CarrierNcoWord(t.centre)});
    }
    trace->Mark();
    EXPECT_EQ(control->SpinCentre(true), "2100");
    EXPECT_EQ(control->SpinCentre(false), "2090");
    EXPECT_EQ(control->SpinCentre(true), "2100");
    EXPECT_EQ(control->SpinCentre(true), "2100");
    EXPECT_EQ(NcoWords(), (std::vector<uint32_t>{CarrierNcoWord(2100000), CarrierNcoWord(2090000),
                                                 CarrierNcoWord(2100000), CarrierNcoWord(2100000)}));
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;

    control->Close();
}

// Model E's library reads the L synthesizer's words back: one it refuses fails the tuning.
TEST_F(PanoramaControlTest, ACentreTheLibraryRefusesMovesNothing) {
    ASSERT_TRUE(control->Open());
    ASSERT_EQ(control->EnterCentre("2000").Text, "2000");
    // The edit, the axis and the settings keep the centre the board is on; the board says why.
    for (const bool spin : {false, true}) {
        SCOPED_TRACE(spin);
        dialogs.boxes.clear();
        const uint32_t words = Writes(DemBase + reg::kCarrierNco);
        ASSERT_TRUE(rivak::Devices::set_l_synthesizer_fault(Model().board, rivak::SynthesizerFault::RefusesN));
        const std::string shown = spin ? control->SpinCentre(false) : control->EnterCentre("1500").Text;
        ASSERT_TRUE(rivak::Devices::set_l_synthesizer_fault(Model().board, rivak::SynthesizerFault::None));
        EXPECT_EQ(shown, "2000");
        EXPECT_DOUBLE_EQ(control->CentrFreq, 2000000);
        EXPECT_DOUBLE_EQ(control->StartX, 2000000);
        EXPECT_DOUBLE_EQ(settings.CentrFreq, 2000000);
        EXPECT_EQ(Writes(DemBase + reg::kCarrierNco), words);
        EXPECT_EQ(dialogs.boxes.size(), 1u);
    }
    // A fine band the library refuses leaves the coarse page as it was.
    ASSERT_TRUE(rivak::Devices::set_l_synthesizer_fault(Model().board, rivak::SynthesizerFault::RefusesN));
    EXPECT_EQ(control->EnterFine(1504000, 1506000), kMsgCarrierNotTaken);
    ASSERT_TRUE(rivak::Devices::set_l_synthesizer_fault(Model().board, rivak::SynthesizerFault::None));
    EXPECT_EQ(control->Page(), TPanPage::Coarse);
    EXPECT_TRUE(handover->PanoramaGo);
    EXPECT_DOUBLE_EQ(board->SCCarrFreq, 1000000);
    EXPECT_DOUBLE_EQ(board->SCClockFreq, 1000);
    control->Close();
}

TEST_F(PanoramaOnM1, PagesAndMarkersRefuseACarrierTheBoardDoesNotTake) {
    settings.CentrFreq = 2100000;
    ASSERT_TRUE(control->Open());
    trace->Mark();
    // The view reaches 36 MHz above the centre: a band there is beyond the convertor.
    EXPECT_EQ(control->EnterFine(2120000, 2122000), kMsgCarrierNotTaken);
    EXPECT_EQ(control->EnterWaterfall(2120000, 2122000), kMsgCarrierNotTaken);
    EXPECT_EQ(control->Page(), TPanPage::Coarse);
    EXPECT_FALSE(control->WFallEnabled);
    EXPECT_TRUE(handover->PanoramaGo);
    EXPECT_EQ(board->ControlIQ.Format, 2);
    EXPECT_DOUBLE_EQ(board->SCCarrFreq, 1000000);
    EXPECT_DOUBLE_EQ(board->SCClockFreq, 1000);
    EXPECT_TRUE(NcoWords().empty());
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
    const std::string text = control->RefusalText(kMsgCarrierNotTaken);
    EXPECT_EQ(text, ProgramMessage(kMsgCarrierNotTaken) + "950000..2100000");
    // Within it the page tunes as before.
    ASSERT_EQ(control->EnterFine(2098000, 2100000), std::nullopt);
    EXPECT_DOUBLE_EQ(board->SCCarrFreq, 2099000);
    control->EnterCoarse();

    // Markers around a carrier the board would refuse are not kept.
    EXPECT_EQ(control->SetFromMarkers(true, 2119500, 2120500), kMsgCarrierNotTaken);
    EXPECT_FALSE(control->Setted);
    EXPECT_EQ(control->SetFromMarkers(true, 2100000, 2101000), kMsgCarrierNotTaken);
    EXPECT_FALSE(control->Setted);
    EXPECT_EQ(control->SetFromMarkers(true, 2099000, 2100000), std::nullopt);
    EXPECT_TRUE(control->Setted);
    control->Close();
    EXPECT_DOUBLE_EQ(board->SCCarrFreq, 2099500);
    EXPECT_DOUBLE_EQ(board->SCClockFreq, 1000);
    EXPECT_EQ(NcoWords().back(), CarrierNcoWord(2099500));
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
}

TEST_F(PanoramaControlTest, MarkersOutsideTheWorkingModesCarriersAreNotKept) {
    board->DemMode = kDemModeIf140;  // carriers 104000..176000 kHz
    ASSERT_TRUE(control->Open());
    EXPECT_EQ(control->SetFromMarkers(true, 175000, 177200), kMsgCarrierNotTaken);
    EXPECT_EQ(control->RefusalText(kMsgCarrierNotTaken), ProgramMessage(kMsgCarrierNotTaken) + "104000..176000");
    EXPECT_EQ(control->SetFromMarkers(true, 100000, 105000), kMsgCarrierNotTaken);
    EXPECT_FALSE(control->Setted);
    EXPECT_EQ(control->SetFromMarkers(true, 174000, 176000), std::nullopt);
    // The fine page may look below the mode's carriers: the board tunes there, and the close
    // puts the markers' carrier in force.
    ASSERT_EQ(control->EnterFine(100000, 102000), std::nullopt);
    EXPECT_DOUBLE_EQ(board->SCCarrFreq, 101000);
    control->Close();
    EXPECT_DOUBLE_EQ(board->SCCarrFreq, 175000);
    EXPECT_DOUBLE_EQ(board->SCClockFreq, 2000);
}

TEST_F(PanoramaControlTest, TheViewBandIsHeldToWhatTheViewShows) {
    for (const auto& [stored, shown] : {std::pair{72.0, 72.0}, std::pair{36.6, 36.6}, std::pair{0.0, 0.1},
                                        std::pair{-0.0, 0.1}, std::pair{-5.0, 0.1}, std::pair{1e300, 72.0}}) {
        SCOPED_TRACE(stored);
        settings.ViewBand = stored;
        ASSERT_TRUE(control->Open());
        EXPECT_EQ(control->ViewBand, shown);
        control->Close();
    }
}

}  // namespace
}  // namespace program_test
