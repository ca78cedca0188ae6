// The panorama offscreen on a simulated model E board: the live board's buffers painted on the
// coarse view; then, on buffers handed over as the IQ record thread hands them, each working
// mode's axis and controls, markers around a carrier tuning the demodulator to it when the window
// closes, the centre edit, the fine page showing a carrier on its side of the centre, and the
// waterfall taking a row for every buffer. What the panorama computes of a buffer is tested in
// core (core_panorama_*_test.cpp).
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <QtTest/QTest>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "displays/DisplayCapture.h"
#include "record/IQRWThreadUnit.h"
#include "displays/panorama/PanoramaUnit.h"
#include "settings/ProgramSettings.h"
#include "base/QtGuiPoster.h"
#include "base/ProgramGlobals.h"
#include "displays/panorama/WaterfallWidget.h"
#include "text/StringsClassUnit.h"
#include "board/ZandoRegisterMap.h"
#include "board_wrapper_support.h"
#include "displays/display_buffers.h"
#include "window_test_support.h"

namespace program_test {
namespace {

constexpr double kBin = kAdcKHz / 32768;  // kHz
// What the ADC sees of a carrier 12.5 MHz above the L-band centre.
const double kLBandTone = kAdcKHz / 4 + 12500;

class PanoramaWindow : public LiveDisplayTest {
protected:
    void SetUp() override {
        BoardWrapperTest::SetUp();
        if (HasFatalFailure()) return;
        EnsureApplication();

        Open(kModelCases[0]);  // model E, slot 3: both inputs reach the ADC
        if (HasFatalFailure()) return;
        ASSERT_TRUE(board->InitializeHW());
        StartIQ(3);
        settings.CentrFreq = 1000000;
        settings.RefSpeed = 2;  // 50 ms
        settings.UsredNew = 1;
        panorama = std::make_unique<prog::TfmPanorama>(*board, iq->Handover(), *capture, settings, [] {});
    }
    void TearDown() override {
        StopIQ();
        panorama.reset();
        LiveDisplayTest::TearDown();
    }

    static bool PumpUntil(const std::function<bool()>& done) { return QTest::qWaitFor(done, 30000); }

    // The window's control `name` (there is one).
    QWidget& Widget(const char* name) {
        QWidget* w = panorama->findChild<QWidget*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w ? *w : *panorama;
    }
    std::string EditText(const char* name) {
        const auto* edit = qobject_cast<QLineEdit*>(&Widget(name));
        return edit ? edit->text().toStdString() : std::string("<none>");
    }
    // Which of the page's controls take input: centre, speed, averaging, reference.
    std::vector<bool> Enabled() {
        return {Widget("edCentrFreq").isEnabled(), Widget("cbSpeed").isEnabled(), Widget("edUsred").isEnabled(),
                Widget("edOpora").isEnabled()};
    }
    QCPGraph& Painted(const char* plot) {
        return *panorama->findChild<QCustomPlot*>(QString::fromLatin1(plot))->graph(0);
    }
    // The X of the highest point a plot shows.
    static double PaintedPeak(const QCPGraph& graph) {
        const auto top = std::max_element(graph.data()->constBegin(), graph.data()->constEnd(),
                                          [](const QCPGraphData& a, const QCPGraphData& b) { return a.value < b.value; });
        return top->key;
    }
    // The point of the coarse plot at `kHz`, halfway up its axes.
    QPointF CoarseAt(double kHz) {
        const QCustomPlot& plot = *panorama->findChild<QCustomPlot*>(QStringLiteral("HardScope"));
        return {plot.xAxis->coordToPixel(kHz), double(plot.axisRect()->center().y())};
    }
    // Shows the window and hands it one buffer of what the ADC sees, then waits until the frame
    // clock painted the coarse view made of it.
    void ShowCoarse(double adcKHz = kLBandTone) {
        panorama->show();
        const uint64_t frame = panorama->Control().CoarseFrame();
        ASSERT_TRUE(HandOver(iq->Handover(), AdcTone(adcKHz)));
        ASSERT_EQ(panorama->Control().CoarseFrame(), frame + 1);
        ASSERT_TRUE(PumpUntil([&] {
            return Painted("HardScope").dataCount() == int(panorama->Control().CoarseX().size()) &&
                   Painted("HardScope").data()->constBegin()->key == panorama->Control().CoarseX().front();
        }));
    }

    prog::TProgramSettings settings;
    std::unique_ptr<prog::TfmPanorama> panorama;
};

// The one test of the live board's buffers: the record thread's buffers reach the coarse view and
// are painted, the scene's L-band carriers standing above the floor.
TEST_F(PanoramaWindow, CoarseViewPaintsTheBoardsBuffers) {
    board->DemMode = prog::kDemModeLBand;
    settings.Opora = 0.1f;  // as a reference of 0.1 loads
    iq->Resume();
    panorama->show();
    // The single-precision level in its shortest text, as typed, not 0.100000001490116.
    EXPECT_TRUE(EditText("edOpora") == "0.1" || EditText("edOpora") == "0,1") << EditText("edOpora");
    ASSERT_TRUE(PumpUntil([&] {
        return panorama->Control().CoarseFrame() >= 2 && Painted("HardScope").dataCount() == int(prog::kLBandPoints);
    }));
    // The highest point lies within one of the scene's carriers (1000, 1005 MHz, 1 Msymbol/s, and
    // 1012.5 MHz, 256 ksymbol/s).
    const double peak = PaintedPeak(Painted("HardScope"));
    EXPECT_TRUE(std::abs(peak - 1000000) <= 500 || std::abs(peak - 1005000) <= 500 || std::abs(peak - 1012500) <= 128)
        << peak;
    EXPECT_FALSE(panorama->findChild<QLineEdit*>(QStringLiteral("edCentrFreq"))->isHidden());
    EXPECT_EQ(panorama->findChild<QLineEdit*>(QStringLiteral("Edit1"))->text().toStdString().substr(0, 3), "71.");
    panorama->close();
    EXPECT_TRUE(view.errors.empty());
}

TEST_F(PanoramaWindow, EachWorkingModeShowsItsAxisAndTheLBandControlsOnlyInLBand) {
    const struct {
        uint8_t mode;
        double adcKHz;  // what the ADC sees of the mode's carrier
        double carrier;
        size_t points;
    } cases[] = {{prog::kDemModeIf70, 70000, 70000, 8192},
                 {prog::kDemModeIf140, kAdcKHz - 140000, 140000, 16384},
                 {prog::kDemModeLBand, kLBandTone, 1012500, prog::kLBandPoints}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.carrier);
        board->DemMode = c.mode;
        ASSERT_NO_FATAL_FAILURE(ShowCoarse(c.adcKHz));
        EXPECT_EQ(Painted("HardScope").dataCount(), int(c.points));
        EXPECT_NEAR(PaintedPeak(Painted("HardScope")), c.carrier, kBin);
        EXPECT_EQ(panorama->findChild<QLineEdit*>(QStringLiteral("edCentrFreq"))->isHidden(),
                  c.mode != prog::kDemModeLBand);
        panorama->close();
    }
}

TEST_F(PanoramaWindow, TwoMarkersAroundACarrierTuneTheDemodulatorToItWhenTheWindowCloses) {
    board->DemMode = prog::kDemModeLBand;
    board->SCCarrFreq = 1000000;
    board->SCClockFreq = 1000;
    ASSERT_NO_FATAL_FAILURE(ShowCoarse());
    panorama->HardScope().PlaceMarkers(1012000, 1013000);
    QTest::keyClick(panorama.get(), Qt::Key_F11);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(panorama->Control().Setted);
    EXPECT_DOUBLE_EQ(board->SCCarrFreq, 1000000);  // applied only at close
    QTest::keyClick(panorama.get(), Qt::Key_Escape);
    EXPECT_FALSE(panorama->isVisible());
    EXPECT_NEAR(board->SCCarrFreq, 1012500, kBin);
    EXPECT_NEAR(board->SCClockFreq, 1000, kBin);
    // What the board was told: the carrier word of the new carrier, and the capture given back.
    EXPECT_EQ(Written(prog::DemBase + prog::reg::kCarrierNco), prog::CarrierNcoWord(board->SCCarrFreq));
    EXPECT_EQ(board->ControlIQ.SingleMode, 0);
    // Without markers the window gives back the carrier it found.
    const double before = board->SCCarrFreq;
    ASSERT_NO_FATAL_FAILURE(ShowCoarse());
    panorama->HardScope().HideMarkers();
    QTest::keyClick(panorama.get(), Qt::Key_F11);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].icon, prog::TMsgIcon::Information);
    panorama->CloseForShutdown();
    EXPECT_FALSE(panorama->isVisible());
    EXPECT_DOUBLE_EQ(board->SCCarrFreq, before);
}

TEST_F(PanoramaWindow, RightDragLeavesTwoMarkersOnPointsAndALeftClickHidesThem) {
    board->DemMode = prog::kDemModeLBand;
    ASSERT_NO_FATAL_FAILURE(ShowCoarse());
    QCustomPlot& plot = *panorama->findChild<QCustomPlot*>(QStringLiteral("HardScope"));
    const QPointF from = CoarseAt(1004000), to = CoarseAt(1006000);
    prog::TScopeChart& scope = panorama->HardScope();
    SendMouse(plot, QEvent::MouseButtonPress, from, Qt::RightButton, Qt::RightButton);
    EXPECT_TRUE(scope.Marker1Visible());
    EXPECT_FALSE(scope.TwoMarkers());
    EXPECT_TRUE(scope.Held());  // the picture waits while marking
    SendMouse(plot, QEvent::MouseMove, to, Qt::NoButton, Qt::RightButton);
    SendMouse(plot, QEvent::MouseButtonRelease, to, Qt::RightButton, Qt::NoButton);
    EXPECT_FALSE(scope.Held());
    ASSERT_TRUE(scope.TwoMarkers());
    // Each marker sits on a point of the plot, near where the pointer was.
    const auto xs = panorama->Control().CoarseX();
    for (double m : {scope.Marker1(), scope.Marker2()})
        EXPECT_TRUE(std::find(xs.begin(), xs.end(), m) != xs.end()) << m;
    EXPECT_NEAR(scope.Marker1(), 1006000, 100);
    EXPECT_NEAR(scope.Marker2(), 1004000, 100);
    SendMouse(plot, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    SendMouse(plot, QEvent::MouseButtonRelease, from, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(scope.Marker1Visible());
    EXPECT_FALSE(scope.TwoMarkers());
    panorama->close();
}

TEST_F(PanoramaWindow, AMarkerDragEndsOnTheReleaseOfAnyButton) {
    board->DemMode = prog::kDemModeLBand;
    ASSERT_NO_FATAL_FAILURE(ShowCoarse());
    QCustomPlot& plot = *panorama->findChild<QCustomPlot*>(QStringLiteral("HardScope"));
    const QPointF from = CoarseAt(1004000), to = CoarseAt(1006000);
    prog::TScopeChart& scope = panorama->HardScope();
    // Each drag ends with another button; the carrier handed over next is painted at once.
    const struct {
        Qt::MouseButton button;
        double carrier;  // L-band kHz
    } cases[] = {{Qt::LeftButton, 1005000}, {Qt::MiddleButton, 1012500}, {Qt::RightButton, 1005000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        SendMouse(plot, QEvent::MouseButtonPress, from, Qt::RightButton, Qt::RightButton);
        SendMouse(plot, QEvent::MouseMove, to, Qt::NoButton, Qt::RightButton);
        ASSERT_TRUE(scope.Held());
        ASSERT_TRUE(scope.TwoMarkers());
        const double x1 = scope.Marker1(), x2 = scope.Marker2();
        SendMouse(plot, QEvent::MouseButtonRelease, to, c.button, Qt::MouseButtons(Qt::RightButton) & ~Qt::MouseButtons(c.button));
        ASSERT_FALSE(scope.Held());
        EXPECT_TRUE(scope.TwoMarkers());
        EXPECT_EQ(scope.Marker1(), x1);
        EXPECT_EQ(scope.Marker2(), x2);
        ASSERT_TRUE(HandOver(iq->Handover(), AdcTone(kAdcKHz / 4 + c.carrier - 1000000)));
        ASSERT_TRUE(PumpUntil([&] { return std::abs(PaintedPeak(Painted("HardScope")) - c.carrier) <= kBin; }));
        SendMouse(plot, QEvent::MouseButtonRelease, to, Qt::RightButton, Qt::NoButton);
    }
    panorama->close();
}

TEST_F(PanoramaWindow, CentreEditTakesDigitsAndTunesTheRoundedCentreOnEnter) {
    board->DemMode = prog::kDemModeLBand;
    panorama->show();
    auto* edit = panorama->findChild<QLineEdit*>(QStringLiteral("edCentrFreq"));
    ASSERT_NE(edit, nullptr);
    edit->clear();
    QTest::keyClicks(edit, "9-5+5");  // signs are swallowed
    EXPECT_EQ(edit->text().toStdString(), "955");
    EXPECT_TRUE(dialogs.boxes.empty());
    QTest::keyClick(edit, Qt::Key_A);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].icon, prog::TMsgIcon::Warning);
    EXPECT_EQ(edit->text().toStdString(), "955");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(edit->text().toStdString(), "960");
    EXPECT_DOUBLE_EQ(settings.CentrFreq, 960000);
    EXPECT_EQ(Written(prog::DemBase + prog::reg::kCarrierNco), prog::CarrierNcoWord(960000));
    panorama->close();
}

// A reference beyond what the plot can show (3.1e38 dB, typed in digits) is refused with the range
// the plot takes, and the edit shows the level in force again.
TEST_F(PanoramaWindow, AReferenceOutOfRangeSaysTheRangeAndTheEditShowsTheLevelInForce) {
    board->DemMode = prog::kDemModeLBand;
    panorama->show();
    auto* edit = qobject_cast<QLineEdit*>(&Widget("edOpora"));
    ASSERT_NE(edit, nullptr);
    edit->clear();
    QTest::keyClicks(edit, "-15");
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
    edit->clear();
    QTest::keyClicks(edit, QString::fromStdString("31" + std::string(37, '0')));
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].icon, prog::TMsgIcon::Error);
    EXPECT_EQ(dialogs.boxes[0].text, prog::ProgramMessage(prog::kMsgReferenceRange));
    EXPECT_EQ(edit->text().toStdString(), "-15");
    EXPECT_FLOAT_EQ(settings.Opora, -15.0f);
    panorama->close();
}

// Each edit's keys as its rule judges them: signs dropped or taken, anything else refused with
// the warning; on the fine page the reference refuses the minus sign the coarse page takes.
TEST_F(PanoramaWindow, EachEditKeepsItsOwnKeys) {
    board->DemMode = prog::kDemModeLBand;
    panorama->show();
    const struct {
        const char* edit;
        const char* typed;
        const char* shown;
        size_t warnings;
    } cases[] = {
        {"edUsred", "1-2+3", "123", 0},     {"edUsred", "4a,5", "45", 2},
        {"edOpora", "-1+2", "-12", 0},      {"edOpora", "3.5x", "35", 2},
        {"edCentrFreq", "9-5+5", "955", 0}, {"edCentrFreq", "1e3", "13", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.edit) + " <- " + c.typed);
        auto* edit = qobject_cast<QLineEdit*>(&Widget(c.edit));
        ASSERT_NE(edit, nullptr);
        dialogs.boxes.clear();
        edit->clear();
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit->text().toStdString(), c.shown);
        ASSERT_EQ(dialogs.boxes.size(), c.warnings);
        for (const auto& box : dialogs.boxes) {
            EXPECT_EQ(box.icon, prog::TMsgIcon::Warning);
            EXPECT_EQ(box.text, prog::ProgramMessage(prog::kMsgOnlyNumbers));
        }
    }
    panorama->close();
}

TEST_F(PanoramaWindow, FinePageShowsACarrierOnItsSideOfTheCentre) {
    board->DemMode = prog::kDemModeLBand;
    ASSERT_NO_FATAL_FAILURE(ShowCoarse());
    // A 5 MHz view centred 1 MHz below the 1012.5 MHz carrier.
    panorama->HardScope().SetXRange(1009000, 1014000);
    auto* pages = panorama->findChild<QTabWidget*>(QStringLiteral("pgPan"));
    pages->setCurrentIndex(1);
    ASSERT_EQ(panorama->Control().Page(), prog::TPanPage::Fine);
    // The fine page's own averaging and reference; no centre or speed.
    EXPECT_EQ(Enabled(), (std::vector<bool>{false, false, true, true}));
    EXPECT_EQ(EditText("edUsred"), "8");
    // The fine reference takes no minus sign: the warning, the text as it was.
    auto* reference = qobject_cast<QLineEdit*>(&Widget("edOpora"));
    ASSERT_NE(reference, nullptr);
    reference->clear();
    dialogs.boxes.clear();
    QTest::keyClicks(reference, "-5+");
    EXPECT_EQ(reference->text().toStdString(), "5");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, prog::ProgramMessage(prog::kMsgOnlyNumbers));
    dialogs.boxes.clear();
    EXPECT_NEAR(board->SCCarrFreq, 1011500, 1e-6);
    EXPECT_NEAR(board->SCClockFreq, 5000, 1e-6);
    // The carrier 1 MHz above the tuned centre lies at -1 MHz of the (inverted) IQ data.
    const uint64_t frame = panorama->Control().FineFrame();
    ASSERT_TRUE(HandOver(iq->Handover(), IqTone(-1000, 2 * board->SCClockFreq)));
    ASSERT_GT(panorama->Control().FineFrame(), frame);
    ASSERT_TRUE(PumpUntil([&] { return Painted("SoftScope").dataCount() == int(prog::kFinePoints); }));
    EXPECT_DOUBLE_EQ(Painted("SoftScope").data()->constBegin()->key, 1009000);
    // Right of the centre, where it is (a mirrored axis would put it at 1010.5 MHz).
    EXPECT_NEAR(PaintedPeak(Painted("SoftScope")), 1012500, kBin);
    // A view too narrow is refused and leaves the coarse page as it was.
    pages->setCurrentIndex(0);
    panorama->HardScope().SetXRange(1009000, 1009050);
    pages->setCurrentIndex(1);
    EXPECT_EQ(pages->currentIndex(), 0);
    ASSERT_FALSE(dialogs.boxes.empty());
    EXPECT_EQ(dialogs.boxes.back().icon, prog::TMsgIcon::Warning);
    EXPECT_EQ(panorama->Control().Page(), prog::TPanPage::Coarse);
    EXPECT_EQ(Enabled(), (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(EditText("edUsred"), "1");  // the coarse page's averaging again (the fixture's)
    panorama->close();
}

TEST_F(PanoramaWindow, WaterfallTakesARowForEveryBufferAtTheTopRate) {
    board->DemMode = prog::kDemModeLBand;
    ASSERT_NO_FATAL_FAILURE(ShowCoarse());
    panorama->HardScope().SetXRange(1000000, 1005200);
    auto* pages = panorama->findChild<QTabWidget*>(QStringLiteral("pgPan"));
    pages->setCurrentIndex(2);
    ASSERT_EQ(panorama->Control().Page(), prog::TPanPage::Waterfall);
    EXPECT_EQ(Enabled(), (std::vector<bool>{false, false, false, false}));
    auto* waterfall = panorama->findChild<prog::TWaterfallWidget*>(QStringLiteral("ScopeWaterfall"));
    ASSERT_NE(waterfall, nullptr);
    EXPECT_DOUBLE_EQ(waterfall->BandLow(), 1000);
    EXPECT_DOUBLE_EQ(waterfall->BandHigh(), 1005.2);
    // Every buffer handed over makes one row, and the request stays raised for the next.
    const auto buffer = IqTone(-1000, 2 * board->SCClockFreq);
    const uint64_t rows = panorama->Control().Waterfall().Added();
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(HandOver(iq->Handover(), buffer)) << i;
        EXPECT_TRUE(iq->Handover().PanoramaGoP) << i;
    }
    EXPECT_EQ(panorama->Control().Waterfall().Added(), rows + 5);
    // The frame clock paints the ring in its two stretches.
    ASSERT_TRUE(PumpUntil([&] { return waterfall->PaintedRows() > 0; }));
    // Back on the coarse page the flag is lowered: the next buffer goes there, not into a row.
    pages->setCurrentIndex(0);
    EXPECT_FALSE(iq->Handover().PanoramaGoP);
    const uint64_t frame = panorama->Control().CoarseFrame();
    ASSERT_TRUE(HandOver(iq->Handover(), AdcTone(kLBandTone)));
    EXPECT_EQ(panorama->Control().CoarseFrame(), frame + 1);
    EXPECT_EQ(panorama->Control().Waterfall().Added(), rows + 5);
    panorama->close();
}

}  // namespace
}  // namespace program_test
