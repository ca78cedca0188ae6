// The spectrum window offscreen on the simulated board: the live board's buffers painted frame by
// frame; then, on buffers handed over as the IQ record thread hands them, F11 and F12 tuning
// carrier and clock to the lines shown and Escape giving the capture back, the controls' texts
// and boxes, zoom and markers, the estimates from markers, and a buffer shorter than the
// transform. What the spectrum computes of a buffer is tested in core
// (core_spectr_control_test.cpp, core_spectrum_*_test.cpp).
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest/QTest>

#include <qcustomplot.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "displays/DisplayCapture.h"
#include "record/IQRWThreadUnit.h"
#include "base/QtGuiPoster.h"
#include "displays/spectrum/SpectrUnit.h"
#include "displays/spectrum/SpectrTuning.h"
#include "text/StringsClassUnit.h"
#include "board_wrapper_support.h"
#include "displays/display_buffers.h"
#include "window_test_support.h"

namespace {

using program_test::HandOver;
using program_test::IqTone;
using program_test::kModelCases;
using program_test::SendMouse;

// The scene's QPSK carrier (bursts, 1 Msymbol/s), kHz.
constexpr double kQpskCarrier = 1005000;
constexpr double kSymbolRate = 1000;

class SpectrumWindowTest : public program_test::LiveDisplayTest {
protected:
    void SetUp() override {
        BoardWrapperTest::SetUp();
        if (HasFatalFailure()) return;
        program_test::EnsureApplication();
        strings.Language = prog::kLangEnglish;
        prog::StringsObject = &strings;
        Open(kModelCases[0]);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(board->InitializeHW());
        dialogs.boxes.clear();
        StartIQ(3);
        window = std::make_unique<prog::TfmSpectr>(*capture, iq->Handover(), [this] { ++updates; });
    }
    void TearDown() override {
        // The window goes before the record thread whose hand-over it is attached to.
        if (window) window->close();
        poster.Close();
        StopIQ();
        window.reset();
        prog::StringsObject = nullptr;
        LiveDisplayTest::TearDown();
    }

    template <class T>
    T* control(const char* objectName) {
        T* found = window->findChild<T*>(QString::fromLatin1(objectName));
        EXPECT_NE(found, nullptr) << objectName;
        return found;
    }
    // Waits (the event loop running) until `blocks` blocks went through the pipeline in force.
    bool WaitBlocks(uint64_t blocks) {
        return QTest::qWaitFor([&] { return window->Display().Pipeline().Blocks() >= blocks; }, 30000);
    }
    // Hands a buffer over at the board's clock and waits until its frame is painted.
    void ShowBuffer(const std::vector<std::byte>& buffer) {
        const uint64_t painted = window->Painted();
        const uint64_t serial = window->Display().Frame().Serial;
        ASSERT_TRUE(HandOver(iq->Handover(), buffer));
        ASSERT_GT(window->Display().Frame().Serial, serial);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->Painted() > painted; }, 30000));
    }
    // Tones at the board's clock (the sample rate is twice that): kHz of the transform, amplitude.
    std::vector<std::byte> Tones(std::initializer_list<std::pair<double, double>> tones) {
        std::vector<std::byte> sum(4 * program_test::kBufferWords);
        std::vector<int32_t> re(program_test::kBufferWords), im(program_test::kBufferWords);
        for (auto [khz, amplitude] : tones) {
            const auto tone = IqTone(khz, 2 * board->SCClockFreq, program_test::kBufferWords, amplitude);
            for (size_t n = 0; n < re.size(); ++n) {
                int16_t i = 0, q = 0;
                std::memcpy(&i, tone.data() + 4 * n, 2);
                std::memcpy(&q, tone.data() + 4 * n + 2, 2);
                re[n] += i;
                im[n] += q;
            }
        }
        for (size_t n = 0; n < re.size(); ++n) {
            const auto i = static_cast<int16_t>(re[n]), q = static_cast<int16_t>(im[n]);
            std::memcpy(sum.data() + 4 * n, &i, 2);
            std::memcpy(sum.data() + 4 * n + 2, &q, 2);
        }
        return sum;
    }
    void Enter(const char* edit, const char* text) {
        QLineEdit* e = control<QLineEdit>(edit);
        e->setText(QString::fromUtf8(text));
        QTest::keyClick(e, Qt::Key_Return);
    }

    prog::TStringsClass strings;
    std::unique_ptr<prog::TfmSpectr> window;
    int updates = 0;
};

// The one test of the live board's buffers: tuned 30 kHz below the scene's QPSK carrier, the record
// thread's buffers are painted frame by frame, the carrier's band the highest part of the view.
TEST_F(SpectrumWindowTest, PaintsTheBoardsBuffersFrameByFrame) {
    board->SCCarrFreq = kQpskCarrier - 30;
    board->SetCarrierFreq(board->SCCarrFreq);
    iq->Resume();
    window->show();
    EXPECT_TRUE(window->TimerRefreshActive());
    ASSERT_TRUE(WaitBlocks(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Painted() >= 2; }, 30000));
    const prog::TSpectrumFrame& frame = window->Display().Frame();
    EXPECT_NEAR(frame.X.front(), -kSymbolRate, 1);  // twice the clock of samples
    EXPECT_NEAR(frame.X.back(), kSymbolRate, 1);
    // The carrier lies 30 kHz right of the centre, its band 1000 kHz wide.
    const auto peak = prog::FindPeakInView(frame, frame.X.front(), frame.X.back());
    ASSERT_TRUE(peak);
    EXPECT_NEAR(*peak, 30, kSymbolRate / 2);
    QTest::keyClick(window->Scope(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(view.errors.empty());
}

TEST_F(SpectrumWindowTest, F11AndF12TuneCarrierAndClockToTheShownLinesAndEscapeGivesTheCaptureBack) {
    board->SCCarrFreq = kQpskCarrier - 30;
    board->SetCarrierFreq(board->SCCarrFreq);
    Enter("edUsred", "1");
    window->show();
    EXPECT_TRUE(window->TimerRefreshActive());
    EXPECT_EQ(board->SCCarrMon, 1);  // tracking off

    // A line 30 kHz above the tuned carrier (at -30 kHz of the inverted IQ data): F11 without
    // markers tunes onto it.
    ASSERT_NO_FATAL_FAILURE(ShowBuffer(Tones({{-30, 8000}})));
    QTest::keyClick(window.get(), Qt::Key_F11);
    EXPECT_NEAR(board->SCCarrFreq, kQpskCarrier, 0.5);
    EXPECT_GE(updates, 1);
    EXPECT_TRUE(dialogs.boxes.empty());

    // At a clock wider than the signal, lines a symbol rate either side: F12 takes the clock.
    board->SCClockFreq = 1500;
    board->SetClockFreq(board->SCClockFreq);
    ASSERT_NO_FATAL_FAILURE(ShowBuffer(Tones({{-kSymbolRate, 4000}, {kSymbolRate, 4000}})));
    ASSERT_FLOAT_EQ(window->Display().FClock(), 3000);
    QTest::keyClick(window.get(), Qt::Key_F12);
    EXPECT_NEAR(board->SCClockFreq, kSymbolRate, 1);

    // Escape closes the window and gives the capture and tracking back.
    QTest::keyClick(window->Scope(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->TimerRefreshActive());
    EXPECT_EQ(board->ControlIQ.Master, 0);
    EXPECT_EQ(board->SCCarrMon, 0);
    EXPECT_FALSE(board->ARU2Spectr);
    EXPECT_TRUE(view.errors.empty());
}

TEST_F(SpectrumWindowTest, TheControlsFilterKeysAndReportBadTexts) {
    QLineEdit* usred = control<QLineEdit>("edUsred");
    QLineEdit* ref = control<QLineEdit>("edRef");
    EXPECT_EQ(usred->text(), "20");
    EXPECT_EQ(ref->text(), "0");
    EXPECT_EQ(control<QComboBox>("cbSizeFFT")->currentText(), "16384");
    EXPECT_EQ(control<QComboBox>("cbHarm")->count(), prog::kHarmItems);
    EXPECT_TRUE(control<QToolButton>("tbZoomOrHand")->isChecked());

    usred->clear();
    QTest::keyClicks(usred, "3+-0");
    EXPECT_EQ(usred->text(), "30");
    EXPECT_TRUE(dialogs.boxes.empty());
    QTest::keyClicks(usred, "x");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, strings.GetStringByNum(10));
    EXPECT_EQ(dialogs.boxes[0].icon, prog::TMsgIcon::Warning);
    EXPECT_EQ(usred->text(), "30");
    usred->setText("300");
    QTest::keyClick(usred, Qt::Key_Return);
    EXPECT_EQ(usred->text(), "256");
    EXPECT_EQ(window->Display().UsredNew, 256);
    usred->setText("");
    QTest::keyClick(usred, Qt::Key_Return);
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[1].text, strings.GetStringByNum(44));

    ref->clear();
    QTest::keyClicks(ref, "+-5");
    EXPECT_EQ(ref->text(), "-5");
    QTest::keyClick(ref, Qt::Key_Return);
    EXPECT_FLOAT_EQ(window->Display().Reference, -5.0f);
    ref->setText("-");
    QTest::keyClick(ref, Qt::Key_Return);
    ASSERT_EQ(dialogs.boxes.size(), 3u);
    EXPECT_EQ(dialogs.boxes[2].text, strings.GetStringByNum(43));
    EXPECT_EQ(ref->text(), "-5");  // the level in force
    // A level beyond what the plot can show (3.1e38 in digits) says the range.
    ref->clear();
    QTest::keyClicks(ref, QString::fromStdString("31" + std::string(37, '0')));
    QTest::keyClick(ref, Qt::Key_Return);
    ASSERT_EQ(dialogs.boxes.size(), 4u);
    EXPECT_EQ(dialogs.boxes[3].text, prog::ProgramMessage(prog::kMsgReferenceRange));
    EXPECT_EQ(ref->text(), "-5");
    EXPECT_FLOAT_EQ(window->Display().Reference, -5.0f);

    QComboBox* harm = control<QComboBox>("cbHarm");
    harm->setCurrentIndex(3);
    EXPECT_EQ(window->Display().Harm, 7);
    harm->setCurrentIndex(prog::kHarmSeparator);
    EXPECT_EQ(harm->currentIndex(), 0);
    EXPECT_EQ(window->Display().Harm, 0);
}

// The span of the X axis the plot draws.
double PlottedXSpan(const QCustomPlot& plot) { return plot.xAxis->range().size(); }

TEST_F(SpectrumWindowTest, ZoomStepsAreUndoneAndRedoneAndMarkersHoldThePlot) {
    window->show();
    ASSERT_NO_FATAL_FAILURE(ShowBuffer(Tones({{-200, 8000}})));
    const prog::TAxisRange full = window->View();
    EXPECT_NEAR(full.Lower, -1000, 1);
    control<QToolButton>("tbZoomIn")->click();
    const prog::TAxisRange zoomed = window->View();
    EXPECT_NEAR(zoomed.Upper - zoomed.Lower, (full.Upper - full.Lower) / 2, 1e-6);
    control<QToolButton>("tbZoomIn")->click();
    control<QToolButton>("tbUndo")->click();
    EXPECT_EQ(window->View(), zoomed);
    control<QToolButton>("tbUndo")->click();
    EXPECT_EQ(window->View(), full);
    control<QToolButton>("tbRedo")->click();
    EXPECT_EQ(window->View(), zoomed);
    control<QToolButton>("tbRefresh")->click();
    EXPECT_EQ(window->View(), full);
    // Zooming in stops at a few bins: the plot never shows less (the line's bins stay drawn).
    const double bin = window->Display().Frame().X[1] - window->Display().Frame().X[0];
    for (int press = 0; press < 40; ++press) control<QToolButton>("tbZoomIn")->click();
    const prog::TAxisRange deepest = window->View();
    EXPECT_NEAR(deepest.Upper - deepest.Lower, prog::TPlotScope::kMinViewPoints * bin, bin * 1e-6);
    EXPECT_NEAR(PlottedXSpan(*window->Scope()), deepest.Upper - deepest.Lower, bin * 1e-6);
    control<QToolButton>("tbRefresh")->click();

    // A right press holds the picture while the spectra go on; the release lets it go.
    QCustomPlot* scope = window->Scope();
    const QPoint centre = scope->rect().center();
    QTest::mousePress(scope, Qt::RightButton, Qt::NoModifier, centre);
    EXPECT_TRUE(window->Display().Scope.Markers.One());
    const uint64_t serial = window->Display().Frame().Serial;
    const uint64_t blocks = window->Display().Pipeline().Blocks();
    ASSERT_TRUE(HandOver(iq->Handover(), Tones({{-200, 8000}})));
    ASSERT_TRUE(WaitBlocks(blocks + 1));
    EXPECT_EQ(window->Display().Frame().Serial, serial);
    QTest::mouseRelease(scope, Qt::RightButton, Qt::NoModifier, centre);
    ASSERT_TRUE(HandOver(iq->Handover(), Tones({{-200, 8000}})));
    EXPECT_GT(window->Display().Frame().Serial, serial);
    // A left press hides the markers.
    QTest::mouseClick(scope, Qt::LeftButton, Qt::NoModifier, centre);
    EXPECT_FALSE(window->Display().Scope.Markers.Visible1);
    // A right press off the axes (on the plot's margin) shows marker 1 again where it was.
    const double x1 = window->Display().Scope.Markers.X1;
    const QPoint margin(scope->axisRect()->rect().left() / 2, scope->axisRect()->rect().center().y());
    ASSERT_FALSE(scope->axisRect()->rect().contains(margin));
    QTest::mouseClick(scope, Qt::RightButton, Qt::NoModifier, margin);
    EXPECT_TRUE(window->Display().Scope.Markers.One());
    EXPECT_EQ(window->Display().Scope.Markers.X1, x1);
}

TEST_F(SpectrumWindowTest, AMarkerDragEndsOnTheReleaseOfAnyButton) {
    window->show();
    ASSERT_NO_FATAL_FAILURE(ShowBuffer(Tones({{-200, 8000}})));
    QCustomPlot* scope = window->Scope();
    const QPointF from = scope->axisRect()->rect().center() - QPoint(100, 0);
    const QPointF to = scope->axisRect()->rect().center() + QPoint(100, 0);
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::MiddleButton, Qt::RightButton}) {
        SCOPED_TRACE(button);
        SendMouse(*scope, QEvent::MouseButtonPress, from, Qt::RightButton, Qt::RightButton);
        SendMouse(*scope, QEvent::MouseMove, to, Qt::NoButton, Qt::RightButton);
        ASSERT_TRUE(window->Display().Scope.Held());
        const prog::TPlotMarkers dragged = window->Display().Scope.Markers;
        ASSERT_TRUE(dragged.Two());
        SendMouse(*scope, QEvent::MouseButtonRelease, to, button, Qt::MouseButtons(Qt::RightButton) & ~Qt::MouseButtons(button));
        ASSERT_FALSE(window->Display().Scope.Held());
        // Both markers stay where the drag left them, and the spectra are painted again.
        EXPECT_TRUE(window->Display().Scope.Markers.Two());
        EXPECT_EQ(window->Display().Scope.Markers.X1, dragged.X1);
        EXPECT_EQ(window->Display().Scope.Markers.X2, dragged.X2);
        ASSERT_NO_FATAL_FAILURE(ShowBuffer(Tones({{-200, 8000}})));
        SendMouse(*scope, QEvent::MouseButtonRelease, to, Qt::RightButton, Qt::NoButton);
    }
}

TEST_F(SpectrumWindowTest, EstimatesFromMarkersAskFirstAndApplyOnlyOnOk) {
    board->SCCarrFreq = kQpskCarrier;
    board->SetCarrierFreq(board->SCCarrFreq);
    window->show();
    ASSERT_NO_FATAL_FAILURE(ShowBuffer(Tones({{-250, 8000}, {250, 8000}})));
    QCustomPlot* scope = window->Scope();
    const QPoint left = scope->axisRect()->rect().center() - QPoint(100, 0);
    const QPoint right = scope->axisRect()->rect().center() + QPoint(100, 0);

    // One marker: kMsgSetCarrier with the proposed carrier; Cancel changes nothing.
    QTest::mouseClick(scope, Qt::RightButton, Qt::NoModifier, right);
    ASSERT_TRUE(window->Display().Scope.Markers.One());
    const double x = window->Display().Scope.Markers.X1;
    QTest::keyClick(window.get(), Qt::Key_F11);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    const std::string proposed = prog::FixedEstimate(kQpskCarrier + x).Text;
    EXPECT_EQ(dialogs.boxes[0].text, proposed + " " + strings.GetStringByNum(42));
    EXPECT_EQ(dialogs.boxes[0].buttons, prog::TMsgButtons::OkCancel);
    EXPECT_DOUBLE_EQ(board->SCCarrFreq, kQpskCarrier);
    dialogs.answers.push_back(prog::TMsgAnswer::Ok);
    QTest::keyClick(window.get(), Qt::Key_F11);
    EXPECT_NEAR(board->SCCarrFreq, kQpskCarrier + x, 1e-3);

    // Two markers (a right drag): kMsgSetClock with the clock from the peaks near them.
    QTest::mousePress(scope, Qt::RightButton, Qt::NoModifier, left);
    SendMouse(*scope, QEvent::MouseMove, QPointF(right), Qt::NoButton, Qt::RightButton);
    QTest::mouseRelease(scope, Qt::RightButton, Qt::NoModifier, right);
    ASSERT_TRUE(window->Display().Scope.Markers.Two());
    const double clock = board->SCClockFreq;
    dialogs.boxes.clear();
    QTest::keyClick(window.get(), Qt::Key_F12);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_NE(dialogs.boxes[0].text.find(strings.GetStringByNum(41)), std::string::npos);
    EXPECT_DOUBLE_EQ(board->SCClockFreq, clock);  // declined
}

TEST_F(SpectrumWindowTest, ABufferShorterThanTheTransformShowsMessage45AfterTheTransformIsMadeAnew) {
    control<QComboBox>("cbSizeFFT")->setCurrentIndex(5);  // 32768
    const std::vector<std::byte> shortBuffer(4 * 16384);
    // The box comes up with the transform already made anew at 1024 points.
    struct TSeeingDialogs final : prog::TSilentDialogs {
        std::function<void(std::string_view)> seen;
        prog::TMsgAnswer MessageBox(std::string_view text, std::string_view caption, prog::TMsgIcon icon,
                                    prog::TMsgButtons buttons) override {
            seen(text);
            return prog::TSilentDialogs::MessageBox(text, caption, icon, buttons);
        }
    } seeing;
    std::vector<std::pair<std::string, uint32_t>> boxes;
    seeing.seen = [&](std::string_view text) { boxes.emplace_back(text, window->Display().Pipeline().Size()); };
    prog::SetDialogs(&seeing);
    window->FFT(shortBuffer, 2000);
    prog::SetDialogs(&dialogs);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].first, strings.GetStringByNum(45));
    EXPECT_EQ(boxes[0].second, 1024u);
    EXPECT_EQ(control<QComboBox>("cbSizeFFT")->currentIndex(), 0);
    EXPECT_FALSE(window->Display().NewFFT);
    // The zero buffer is drawn at the floor from its first spectrum, every point finite.
    for (double y : window->Display().Frame().Y) ASSERT_NEAR(y, -200.0, 1e-3);
}

}  // namespace
