/*
 * Runs the histogram window's life: a show by the program claims the IQ capture and starts the
 * timers, and a close gives the capture back and stops them. Buffers come from the hand-over
 * through TakeBuffer; replay_ plays each one back in blocks, block 0 at once and the rest on
 * Timer_Histo, and every block is added to histogram_. Painting is separate: the frame clock calls
 * PaintFrame, which writes the counts into the two graphs, so any number of blocks between two
 * ticks costs one repaint. open_ keeps FormShow and FormClose from running twice.
 */
#include "displays/histogram/HistogrammUnit.h"

#include <algorithm>

#include <QCloseEvent>
#include <QKeyEvent>
#include <QShowEvent>
#include <qcustomplot.h>

#include "displays/DisplayRefusal.h"
#include "displays/IQWordFormats.h"
#include "base/SystemDialogs.h"
#include "ui_HistogrammUnit.h"

namespace prog {

namespace {
// The full view runs from kHistoFirstEdge over kHistoBins-1 bin widths; with 256 bins that is 255
// widths.
constexpr double kFullLow = kHistoFirstEdge;
constexpr double kFullHigh = kHistoFirstEdge + kHistoBinWidth * (kHistoBins - 1);
}  // namespace

TfmHistogramm::TfmHistogramm(TZandoHWClass& board, TDisplayHandover& handover, TDisplayCapture& capture,
                             QWidget* parent)
    : QWidget(parent),
      ui(std::make_unique<Ui::TfmHistogramm>()),
      board_(board),
      handover_(handover),
      capture_(capture),
      TimerUpdate(this),
      Timer_Histo(this),
      frameClock_(this, [this] { PaintFrame(); }) {
    ui->setupUi(this);
    // No maximize button; with the fixed size below, the window cannot be resized.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(kWidth, kHeight);
    // SLScope2 is the upper chart and shows I; SLScope1, the lower, shows Q.
    SetUpChart(*ui->SLScope2, "I-channel");
    SetUpChart(*ui->SLScope1, "Q-channel");

    TimerUpdate.setObjectName(QStringLiteral("TimerUpdate"));
    Timer_Histo.setObjectName(QStringLiteral("Timer_Histo"));
    TimerUpdate.setInterval(100);
    connect(&TimerUpdate, &QTimer::timeout, this, [this] { TimerUpdateTimer(); });
    // The replay tick runs inside Guarded; the request tick only sets a flag.
    connect(&Timer_Histo, &QTimer::timeout, this, [this] { Guarded([this] { Timer_HistoTimer(); }); });
    connect(ui->SLScope1, &QCustomPlot::mouseDoubleClick, this, [this] { ScopeDblClick(); });
    connect(ui->SLScope2, &QCustomPlot::mouseDoubleClick, this, [this] { ScopeDblClick(); });

    // The window sees the keys before its controls (Escape closes it wherever the focus is).
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);

    // From here the hand-over may call TakeBuffer and the capture may close the window through the
    // callback.
    handover_.Attach(TDisplayKind::Histo, this);
    capture_.Register(TDisplayKind::Histo, [this] { close(); });
}

TfmHistogramm::~TfmHistogramm() {
    // Detaching first means no buffer or close request arrives during teardown; FormClose then
    // gives the capture back if the window was still open.
    handover_.Attach(TDisplayKind::Histo, nullptr);
    capture_.Register(TDisplayKind::Histo, nullptr);
    if (open_) FormClose();
}

QCustomPlot& TfmHistogramm::UpperChart() { return *ui->SLScope2; }
QCustomPlot& TfmHistogramm::LowerChart() { return *ui->SLScope1; }

void TfmHistogramm::SetUpChart(QCustomPlot& chart, const char* title) {
    // The new row 0 above the axis rectangle holds the chart's title.
    chart.plotLayout()->insertRow(0);
    chart.plotLayout()->addElement(0, 0, new QCPTextElement(&chart, QString::fromUtf8(title)));
    QCPGraph* graph = chart.addGraph();
    graph->setPen(QPen(Qt::blue));
    QVector<double> x(kHistoBins), y(kHistoBins, 0.0);
    for (int k = 0; k < kHistoBins; ++k) x[k] = HistogramBinX(k);
    // The bins' X are set once here; PaintFrame only overwrites the values in place, so the graph
    // keeps exactly kHistoBins points.
    graph->setData(x, y, true);
    chart.legend->setVisible(false);
    // Zoom and drag along X only.
    chart.setInteractions(QCP::iRangeZoom | QCP::iRangeDrag);
    chart.axisRect()->setRangeZoom(Qt::Horizontal);
    chart.axisRect()->setRangeDrag(Qt::Horizontal);
    // Y starts at 0 to 100 until the first paint scales it to the counts.
    chart.yAxis->setRange(0, 100);
    ZoomOff(chart);
}

void TfmHistogramm::ZoomOff(QCustomPlot& chart) {
    chart.xAxis->setRange(kFullLow, kFullHigh);
    chart.replot(QCustomPlot::rpQueuedReplot);
}

void TfmHistogramm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, such as a restore from minimized; only a
    // show by the program opens the capture.
    if (!event->spontaneous()) Guarded([this] { FormShow(); });
}

void TfmHistogramm::closeEvent(QCloseEvent* event) {
    Guarded([this] { FormClose(); });
    QWidget::closeEvent(event);
}

void TfmHistogramm::keyPressEvent(QKeyEvent* event) {
    // Escape closes the window wherever the focus is: here for the window itself, in eventFilter
    // for its children.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TfmHistogramm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TfmHistogramm::FormShow() {
    // A second show while open changes nothing.
    if (open_) return;
    // Refused: nothing is started and open_ stays false.
    if (!capture_.BeginOpen(TDisplayKind::Histo)) {
        CloseRefused(*this);
        return;
    }
    open_ = true;
    // The counts start over with each opening.
    histogram_.Clear();
    capture_.TakeOver(TDisplayKind::Histo, TCaptureRequest{1, 0, 0, std::nullopt, std::nullopt});
    TimerUpdate.start();
    frameClock_.Start();
    capture_.Opened(TDisplayKind::Histo);
    // Each opening drops the zoom and Y scale of the last one.
    for (QCustomPlot* chart : {ui->SLScope1, ui->SLScope2}) {
        chart->yAxis->setRange(0, 100);
        ZoomOff(*chart);
    }
}

void TfmHistogramm::FormClose() {
    if (!open_) return;
    open_ = false;
    // The capture goes back first, then the timers, the replay and the frame clock stop, and
    // Closed is reported last.
    capture_.GiveBack(TDisplayKind::Histo);
    TimerUpdate.stop();
    Timer_Histo.stop();
    replay_.Stop();
    frameClock_.Stop();
    capture_.Closed(TDisplayKind::Histo);
}

void TfmHistogramm::TimerUpdateTimer() {
    // A tick sets the flag only when it reads false; a flag still set is left as it is.
    if (!handover_.HistoGo.load(std::memory_order_acquire)) handover_.HistoGo.store(true, std::memory_order_release);
}

void TfmHistogramm::ScopeDblClick() {
    histogram_.Clear();
    // The charts keep their picture until the next block is counted; the zoom goes at once.
    ZoomOff(*ui->SLScope1);
    ZoomOff(*ui->SLScope2);
}

void TfmHistogramm::TakeBuffer(std::span<const std::byte> buffer, const THandoverContext& context) {
    // Of the context, only the clock frequency and the modulation kind are used.
    DrawHistogram(buffer, context.SCClockFreq, context.SCModKind);
}

void TfmHistogramm::DrawHistogram(std::span<const std::byte> InputBuf, double F_Clock, uint8_t VModD) {
    F_TI = F_Clock;
    vm = VModD;
    // Stopping first keeps a tick of the previous buffer's replay from firing after the new one
    // starts.
    Timer_Histo.stop();
    // Block 0 is counted at once; a TimerMs of 0 leaves the replay timer off.
    if (const auto block = replay_.Start(InputBuf, PaceFormat0(InputBuf.size(), F_TI))) DrawBlock(*block);
    if (const int ms = replay_.TimerMs()) Timer_Histo.start(ms);
}

void TfmHistogramm::Timer_HistoTimer() {
    if (const auto block = replay_.Next()) DrawBlock(*block);
    // The timer stops once the replay is no longer running.
    if (!replay_.Running()) Timer_Histo.stop();
}

void TfmHistogramm::DrawBlock(std::span<const std::byte> block) {
    // words_ holds this block's words until the next block is copied.
    CopyWords(block, words_);
    // Q from word B follows the board's modulation kind at this moment.
    histogram_.CountBlock(words_, board_.SCModKind);
    // Only marks a frame as due; the paint comes on the clock's next tick.
    frameClock_.FrameReady();
}

void TfmHistogramm::PaintFrame() {
    const auto paint = [](QCustomPlot& chart, const THistogram::TCounts& counts) {
        // Each chart scales to its own peak: a peak of 2000 gives a Y axis of 0 to 2100, and
        // all-zero counts keep 0 to 100.
        const uint32_t peak = *std::max_element(counts.begin(), counts.end());
        QCPGraph* graph = chart.graph(0);
        QSharedPointer<QCPGraphDataContainer> data = graph->data();
        int k = 0;
        // k stops at kHistoBins even if the graph held more points.
        for (auto it = data->begin(); it != data->end() && k < kHistoBins; ++it, ++k)
            it->value = static_cast<double>(counts[static_cast<size_t>(k)]);
        // The Y axis follows the counts.
        chart.yAxis->setRange(0, peak > 0 ? peak * 1.05 : 100.0);
        chart.replot(QCustomPlot::rpQueuedReplot);
    };
    paint(*ui->SLScope2, histogram_.CountsI());
    paint(*ui->SLScope1, histogram_.CountsQ());
}

}  // namespace prog
