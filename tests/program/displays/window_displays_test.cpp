// The histogram and the vector diagram offscreen, fed by the IQ record thread from a simulated
// model M1 board tuned to the default scene's QPSK carrier (1005 MHz, 1 Msymbol/s, Eb/N0 12 dB):
// the constellation's four clusters and its figure, the histogram's counts on its charts, one
// display open at a time with the capture settings given back exactly, Escape, and the timers
// stopped on close. What the displays compute of a buffer is tested in core
// (core_display_*_test.cpp).
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>
#include <QtTest/QTest>
#include <qcustomplot.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "displays/vectdiag/ConstellationWidget.h"
#include "displays/DisplayCapture.h"
#include "base/ProgramGlobals.h"
#include "displays/histogram/HistogrammUnit.h"
#include "record/IQRWThreadUnit.h"
#include "base/QtGuiPoster.h"
#include "displays/vectdiag/VectDiagUnit.h"
#include "board/ZandoRegisterMap.h"
#include "board_wrapper_support.h"
#include "window_test_support.h"

namespace program_test {
namespace {

using prog::TDisplayKind;

class DisplayWindows : public LiveDisplayTest {
protected:
    void SetUp() override {
        BoardWrapperTest::SetUp();
        if (HasFatalFailure()) return;
        EnsureApplication();

        Open(kModelCases[1]);  // model M1, slot 4
        if (HasFatalFailure()) return;
        // QPSK on the default scene's QPSK carrier, from the bring-up on.
        board->SCModKind = 1;
        board->SCCarrFreq = 1005000;
        ASSERT_TRUE(board->InitializeHW());
        board->SNRKind = 1;  // Eb/No
        board->Cod1 = 1;
        board->Cod2 = 1;
        ASSERT_TRUE(WaitForLock());

        StartIQ(4);
        vect = std::make_unique<prog::TfmVectDiag>(*board, iq->Handover(), *capture);
        histo = std::make_unique<prog::TfmHistogramm>(*board, iq->Handover(), *capture);
    }
    void TearDown() override {
        StopIQ();
        vect.reset();
        histo.reset();
        LiveDisplayTest::TearDown();
    }

    // Runs the event loop until `done` holds (generous: the board runs in real time).
    static bool PumpUntil(const std::function<bool()>& done) { return QTest::qWaitFor(done, 30000); }

    void SetCapture(uint8_t master, uint8_t mode, uint8_t format, uint8_t musor) {
        board->ControlIQ.Master = master;
        board->ControlIQ.Mode = mode;
        board->ControlIQ.Format = format;
        board->ControlIQ.Musor = musor;
        board->SetIQControl();
    }
    uint32_t IQWord() const { return Written(prog::DemBase + prog::reg::kIQControl); }

    std::unique_ptr<prog::TfmVectDiag> vect;
    std::unique_ptr<prog::TfmHistogramm> histo;
};

// White pixels of a picture, by quadrant (0: I < 0, Q > 0 ... as the regions; -1 on an axis).
struct Cluster {
    double sx = 0, sy = 0, sxx = 0, syy = 0;
    int n = 0;
};

TEST_F(DisplayWindows, VectorDiagramShowsFourClustersAndTheCarriersEbN0) {
    iq->Resume();
    vect->show();
    QCheckBox* grid = vect->findChild<QCheckBox*>(QStringLiteral("cbQamGrid"));
    ASSERT_NE(grid, nullptr);
    QTest::mouseClick(grid, Qt::LeftButton);  // pause removal: the bursts' pauses are left out
    EXPECT_EQ(board->ControlIQ.Musor, 1);
    EXPECT_FALSE(settingsEnabled);
    EXPECT_TRUE(showEn);

    // Enough points in every region for a steady figure, then a frame painted after that.
    ASSERT_TRUE(PumpUntil([&] {
        const prog::TVectStats& st = vect->Stats();
        return vect->Figure().has_value() && st.count[0] > 1500 && st.count[1] > 1500 && st.count[2] > 1500 &&
               st.count[3] > 1500;
    }));
    const uint64_t painted = vect->FrameClock().Painted();
    ASSERT_TRUE(PumpUntil([&] { return vect->FrameClock().Painted() > painted; }));
    EXPECT_NEAR(*vect->Figure(), 12.0, 2.0);
    const std::string text = vect->findChild<QLineEdit*>(QStringLiteral("edSNR"))->text().toStdString();
    EXPECT_NE(text.find(" = "), std::string::npos) << text;

    // Four clusters: white pixels in every quadrant, each quadrant's tight about its mean, none
    // about the centre.
    const QImage& img = vect->Picture().Picture();
    const prog::TVectGeometry& g = vect->Picture().Geometry();
    Cluster q[4];
    int centre = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            if (img.pixel(x, y) != qRgb(255, 255, 255)) continue;
            const int dx = x - g.Center, dy = g.Center - y;
            if (std::hypot(dx, dy) < g.W * 0.05) ++centre;
            if (dx == 0 || dy == 0) continue;
            Cluster& c = q[(dx < 0 ? 0 : 2) + (dy > 0 ? 1 : 0)];
            c.sx += x, c.sy += y, c.sxx += double(x) * x, c.syy += double(y) * y, ++c.n;
        }
    for (const Cluster& c : q) {
        ASSERT_GT(c.n, 20);
        const double spread = std::sqrt((c.sxx / c.n - std::pow(c.sx / c.n, 2)) + (c.syy / c.n - std::pow(c.sy / c.n, 2)));
        const double mx = c.sx / c.n - g.Center, my = g.Center - c.sy / c.n;
        EXPECT_LT(spread, 0.5 * std::hypot(mx, my)) << "a cluster, not a cloud";
        EXPECT_NEAR(std::abs(mx), std::abs(my), 0.25 * std::hypot(mx, my)) << "on the diagonals";
    }
    EXPECT_LT(centre, 5);
    // The back buffer: a repaint of the widget shows the same points again.
    const QImage shown = vect->Picture().grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.copy(0, 0, img.width(), img.height()), img);
}

TEST_F(DisplayWindows, HistogramChartsShowTheHeldCarriersCounts) {
    SetCapture(0, 1, 1, 1);  // pause removal kept from before: the histogram does not touch it
    iq->Resume();
    histo->show();
    ASSERT_TRUE(PumpUntil([&] { return histo->Counts().Peak() > 200; }));
    // Either side of zero in I and Q: the held carrier's symbols, not a cloud about zero.
    for (const auto* counts : {&histo->Counts().CountsI(), &histo->Counts().CountsQ()}) {
        const auto& c = *counts;
        EXPECT_GT(*std::max_element(c.begin(), c.begin() + 127), c[127] + c[128]);
        EXPECT_GT(*std::max_element(c.begin() + 128, c.end()), c[127] + c[128]);
    }
    // The charts show the counts once a frame is painted.
    const uint64_t painted = histo->FrameClock().Painted();
    ASSERT_TRUE(PumpUntil([&] { return histo->FrameClock().Painted() > painted; }));
    QCPGraph* upper = histo->UpperChart().graph(0);
    EXPECT_EQ(upper->dataCount(), 256);
    EXPECT_DOUBLE_EQ(upper->data()->at(1)->key - upper->data()->at(0)->key, 256.0);
    EXPECT_GT(histo->UpperChart().yAxis->range().upper, 200.0);

    // A double click clears both histograms.
    QTest::mouseDClick(&histo->LowerChart(), Qt::LeftButton);
    EXPECT_LT(histo->Counts().Peak(), 200u);
}

TEST_F(DisplayWindows, OneDisplayAtATimeAndTheCaptureComesBackExactly) {
    iq->Resume();
    SetCapture(0, 1, 2, 0);
    const uint32_t before = IQWord();
    histo->show();
    EXPECT_EQ(board->ControlIQ.Format, 0);
    EXPECT_EQ(board->ControlIQ.Master, 1);
    ASSERT_TRUE(PumpUntil([&] { return histo->Counts().Peak() > 0; }));

    vect->show();  // closes the histogram first
    EXPECT_FALSE(histo->isVisible());
    EXPECT_EQ(capture->Open(), TDisplayKind::VectDiag);
    EXPECT_EQ(capture->Saved(TDisplayKind::VectDiag), (prog::TSavedCapture{0, 1, 2}));
    EXPECT_FALSE(histo->findChild<QTimer*>(QStringLiteral("TimerUpdate"))->isActive());
    EXPECT_FALSE(histo->findChild<QTimer*>(QStringLiteral("Timer_Histo"))->isActive());
    ASSERT_TRUE(PumpUntil([&] { return vect->Figure().has_value(); }));

    // Escape, wherever the focus is, closes the window and gives the capture back.
    QTest::keyClick(vect->findChild<QCheckBox*>(QStringLiteral("cbQamGrid")), Qt::Key_Escape);
    EXPECT_FALSE(vect->isVisible());
    EXPECT_FALSE(capture->Open().has_value());
    EXPECT_EQ(board->ControlIQ.Master, 0);
    EXPECT_EQ(board->ControlIQ.Mode, 1);
    EXPECT_EQ(board->ControlIQ.Format, 2);
    EXPECT_EQ(IQWord(), before);
    EXPECT_TRUE(settingsEnabled);
    EXPECT_FALSE(showEn);
    // Nothing of the closed window runs on.
    for (const char* timer : {"VectTimer1", "VectTimer2", "VectTimer3"})
        EXPECT_FALSE(vect->findChild<QTimer*>(QString::fromLatin1(timer))->isActive()) << timer;
    EXPECT_FALSE(vect->FrameClock().Running());
    EXPECT_TRUE(view.errors.empty());
}

TEST_F(DisplayWindows, GeometryFollowsTheHeight) {
    vect->show();
    vect->resize(300, 400);
    QCoreApplication::processEvents();
    EXPECT_EQ(vect->width(), 371);
    EXPECT_EQ(vect->Picture().Geometry().W, 371);
    EXPECT_EQ(vect->Picture().Geometry().CirclX0, 21);
    EXPECT_EQ(vect->minimumSize(), QSize(245, 300));
    EXPECT_EQ(histo->size(), QSize(790, 565));
}

}  // namespace
}  // namespace program_test
