// The panorama offscreen, fed by the IQ record thread from a simulated model E board with the
// default scene: the coarse view shows the L-band and IF carriers where they are, markers around
// a carrier tune the demodulator to it when the window closes, the fine page shows a carrier on
// its side of the centre, and the waterfall takes a row for every buffer.
#include <QApplication>
#include <QElapsedTimer>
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
#include "app/QtGuiPoster.h"
#include "board/RunUnitHWFunctions.h"
#include "displays/panorama/WaterfallWidget.h"
#include "board/ZandoRegisterMap.h"
#include "board_wrapper_support.h"
#include "window_test_support.h"

namespace program_test {
namespace {

constexpr double kBin = 186666.666666 / 32768;  // kHz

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
        settings.UsredNew = 48;  // a steady average of the modulated carriers
        panorama = std::make_unique<prog::TfmPanorama>(*board, iq->Handover(), *capture, settings, [] {});
        iq->Resume();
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

    // Shows the window and waits for `frames` coarse frames after the average filled.
    void ShowAndWait(uint64_t frames) {
        panorama->show();
        const uint64_t start = panorama->Control().CoarseFrame();
        ASSERT_TRUE(PumpUntil([&] { return panorama->Control().CoarseFrame() >= start + frames; }));
        QTest::qWait(60);  // one more frame of the frame clock
    }

    // The centre of the power (linear) of the points within `half` kHz of `near`.
    static double Centroid(std::span<const double> x, std::span<const double> y, double near, double half) {
        double floor = 1e300;
        for (size_t i = 0; i < x.size(); ++i)
            if (std::fabs(x[i] - near) <= half) floor = std::min(floor, y[i]);
        double sum = 0, moment = 0;
        for (size_t i = 0; i < x.size(); ++i) {
            if (std::fabs(x[i] - near) > half) continue;
            const double p = std::pow(10.0, (y[i] - floor) / 10) - 1;
            sum += p;
            moment += p * x[i];
        }
        return sum > 0 ? moment / sum : 0;
    }

    prog::TProgramSettings settings;
    std::unique_ptr<prog::TfmPanorama> panorama;
};

TEST_F(PanoramaWindow, CoarseLBandViewShowsTheSceneCarriersAtTheirFrequencies) {
    board->DemMode = prog::kDemModeLBand;
    ShowAndWait(52);
    const prog::TPanoramaControl& c = panorama->Control();
    ASSERT_EQ(c.CoarseX().size(), prog::kLBandPoints);
    // The centres of the carriers' main lobes (their symbol rate either side).
    EXPECT_NEAR(Centroid(c.CoarseX(), c.CoarseY(), 1012500, 256), 1012500, kBin);
    EXPECT_NEAR(Centroid(c.CoarseX(), c.CoarseY(), 1005000, 1000), 1005000, kBin);
    EXPECT_NEAR(Centroid(c.CoarseX(), c.CoarseY(), 1000000, 1000), 1000000, kBin);
    EXPECT_FALSE(panorama->findChild<QLineEdit*>(QStringLiteral("edCentrFreq"))->isHidden());
    EXPECT_EQ(panorama->findChild<QLineEdit*>(QStringLiteral("Edit1"))->text().toStdString().substr(0, 3), "71.");
    panorama->close();
    EXPECT_TRUE(view.errors.empty());
}

TEST_F(PanoramaWindow, IntermediateFrequencyViewsShowTheIfCarriers) {
    struct {
        uint8_t mode;
        double carrier;
        size_t points;
    } const cases[] = {{prog::kDemModeIf70, 70000, 8192}, {prog::kDemModeIf140, 140000, 16384}};
    for (const auto& m : cases) {
        SCOPED_TRACE(m.carrier);
        board->DemMode = m.mode;
        ShowAndWait(52);
        const prog::TPanoramaControl& c = panorama->Control();
        ASSERT_EQ(c.CoarseX().size(), m.points);
        EXPECT_NEAR(Centroid(c.CoarseX(), c.CoarseY(), m.carrier, 1000), m.carrier, kBin);
        EXPECT_TRUE(panorama->findChild<QLineEdit*>(QStringLiteral("edCentrFreq"))->isHidden());
        panorama->close();
    }
}

TEST_F(PanoramaWindow, TwoMarkersAroundACarrierTuneTheDemodulatorToItWhenTheWindowCloses) {
    board->DemMode = prog::kDemModeLBand;
    board->SCCarrFreq = 1000000;
    board->SCClockFreq = 1000;
    ShowAndWait(2);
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
    ShowAndWait(1);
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
    ShowAndWait(1);
    auto* plot = panorama->findChild<QCustomPlot*>(QStringLiteral("HardScope"));
    ASSERT_NE(plot, nullptr);
    const double y = plot->axisRect()->center().y();
    const QPointF from(plot->xAxis->coordToPixel(1004000), y), to(plot->xAxis->coordToPixel(1006000), y);
    auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, plot->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(plot, &e);
    };
    prog::TPanoramaScope& scope = panorama->HardScope();
    send(QEvent::MouseButtonPress, from, Qt::RightButton, Qt::RightButton);
    EXPECT_TRUE(scope.Marker1Visible());
    EXPECT_FALSE(scope.TwoMarkers());
    EXPECT_TRUE(scope.Held());  // the picture waits while marking
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::RightButton);
    send(QEvent::MouseButtonRelease, to, Qt::RightButton, Qt::NoButton);
    EXPECT_FALSE(scope.Held());
    ASSERT_TRUE(scope.TwoMarkers());
    // Each marker sits on a point of the plot, near where the pointer was.
    const auto xs = panorama->Control().CoarseX();
    for (double m : {scope.Marker1(), scope.Marker2()})
        EXPECT_TRUE(std::find(xs.begin(), xs.end(), m) != xs.end()) << m;
    EXPECT_NEAR(scope.Marker1(), 1006000, 100);
    EXPECT_NEAR(scope.Marker2(), 1004000, 100);
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, from, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(scope.Marker1Visible());
    EXPECT_FALSE(scope.TwoMarkers());
    panorama->close();
}

TEST_F(PanoramaWindow, CentreEditTakesDigitsAndTunesTheRoundedCentreOnEnter) {
    board->DemMode = prog::kDemModeLBand;
    ShowAndWait(1);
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

TEST_F(PanoramaWindow, FinePageShowsACarrierOnItsSideOfTheCentre) {
    board->DemMode = prog::kDemModeLBand;
    ShowAndWait(2);
    // A 5 MHz view centred 1 MHz below the 1012.5 MHz carrier.
    panorama->HardScope().SetXRange(1009000, 1014000);
    auto* pages = panorama->findChild<QTabWidget*>(QStringLiteral("pgPan"));
    pages->setCurrentIndex(1);
    ASSERT_EQ(panorama->Control().Page(), prog::TPanPage::Fine);
    // The fine page's own averaging and reference; no centre or speed.
    EXPECT_EQ(Enabled(), (std::vector<bool>{false, false, true, true}));
    EXPECT_EQ(EditText("edUsred"), "8");
    EXPECT_NEAR(board->SCCarrFreq, 1011500, 1e-6);
    EXPECT_NEAR(board->SCClockFreq, 5000, 1e-6);
    const uint64_t start = panorama->Control().FineFrame();
    ASSERT_TRUE(PumpUntil([&] { return panorama->Control().FineFrame() >= start + 20; }));
    const prog::TPanoramaControl& c = panorama->Control();
    EXPECT_DOUBLE_EQ(c.FineX().front(), 1009000);
    // Right of the centre, where it is (a mirrored axis would put it at 1010.5 MHz).
    const double centre = Centroid(c.FineX(), c.FineY(), 1012500, 256);
    EXPECT_NEAR(centre, 1012500, kBin);
    // A view too narrow is refused and leaves the coarse page as it was.
    pages->setCurrentIndex(0);
    panorama->HardScope().SetXRange(1009000, 1009050);
    pages->setCurrentIndex(1);
    EXPECT_EQ(pages->currentIndex(), 0);
    ASSERT_FALSE(dialogs.boxes.empty());
    EXPECT_EQ(dialogs.boxes.back().icon, prog::TMsgIcon::Warning);
    EXPECT_EQ(panorama->Control().Page(), prog::TPanPage::Coarse);
    EXPECT_EQ(Enabled(), (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(EditText("edUsred"), "48");  // the coarse page's averaging again
    panorama->close();
}

TEST_F(PanoramaWindow, WaterfallTakesARowForEveryBufferAtTheTopRate) {
    board->DemMode = prog::kDemModeLBand;
    ShowAndWait(1);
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
    const uint64_t buffers = panorama->Control().FineBuffers();
    ASSERT_TRUE(PumpUntil([&] { return panorama->Control().Waterfall().Added() >= 50; }));
    EXPECT_TRUE(iq->Handover().PanoramaGoP);
    pages->setCurrentIndex(0);  // the flag is lowered: no more rows
    const uint64_t rows = panorama->Control().Waterfall().Added();
    EXPECT_EQ(rows, panorama->Control().FineBuffers() - buffers);
    QTest::qWait(50);
    EXPECT_EQ(panorama->Control().Waterfall().Added(), rows);
    // The frame clock painted the ring in its two stretches.
    EXPECT_GT(waterfall->PaintedRows(), 0u);
    panorama->close();
}

}  // namespace
}  // namespace program_test
