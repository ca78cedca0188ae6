/*
 * Ties the vector-diagram window to the board, the display hand-over and the capture. While the
 * window is open, VectTimer3 sets the request flag every 50 ms. Each buffer the hand-over passes
 * to TakeBuffer goes to DrawVector, which restarts the replay and draws block 0. VectTimer1 then
 * draws the later blocks. Each block updates the statistics, the points and the SNR text, and the
 * frame clock later calls PaintFrame to show the newest one. FormShow and FormClose bracket a
 * session: they take over and give back the capture and start and stop every timer.
 */
#include "displays/vectdiag/VectDiagUnit.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QShowEvent>

#include "displays/DisplayRefusal.h"
#include "displays/vectdiag/ConstellationWidget.h"
#include "displays/IQWordFormats.h"
#include "base/ProgramGlobals.h"
#include "text/StringsClassUnit.h"
#include "base/SystemDialogs.h"
#include "ui_VectDiagUnit.h"

namespace prog {

TfmVectDiag::TfmVectDiag(TZandoHWClass& board, TDisplayHandover& handover, TDisplayCapture& capture, QWidget* parent)
    : QWidget(parent),
      ui(std::make_unique<Ui::TfmVectDiag>()),
      board_(board),
      handover_(handover),
      capture_(capture),
      VectTimer1(this),
      VectTimer2(this),
      VectTimer3(this),
      frameClock_(this, [this] { PaintFrame(); }) {
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setMinimumSize(kVectMinWidth, kVectMinHeight);
    VectTimer1.setObjectName(QStringLiteral("VectTimer1"));
    VectTimer2.setObjectName(QStringLiteral("VectTimer2"));
    VectTimer3.setObjectName(QStringLiteral("VectTimer3"));
    // VectTimer1 gets no fixed interval here; DrawVector starts it with the interval the replay
    // asks for.
    VectTimer2.setInterval(1000);
    VectTimer3.setInterval(50);
    connect(&VectTimer1, &QTimer::timeout, this, [this] { Guarded([this] { VectTimer1Timer(); }); });
    connect(&VectTimer2, &QTimer::timeout, this, [this] { VectTimer2Timer(); });
    connect(&VectTimer3, &QTimer::timeout, this, [this] { VectTimer3Timer(); });
    connect(ui->cbQamGrid, &QCheckBox::clicked, this, [this] { Guarded([this] { cbQamGridClick(); }); });

    // The window sees the keys before its controls (Escape closes it wherever the focus is).
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);

    // FormCreate: the picture square, the client width following the height.
    FormResize();
    // Once attached, the hand-over delivers buffers through TakeBuffer. The registered close lets
    // the capture shut this window.
    handover_.Attach(TDisplayKind::VectDiag, this);
    capture_.Register(TDisplayKind::VectDiag, [this] { close(); });
}

TfmVectDiag::~TfmVectDiag() {
    // The window detaches from both before FormClose runs, so no buffer or close request reaches
    // it while it is being destroyed.
    handover_.Attach(TDisplayKind::VectDiag, nullptr);
    capture_.Register(TDisplayKind::VectDiag, nullptr);
    if (open_) FormClose();
}

TConstellationWidget& TfmVectDiag::Picture() { return *ui->PaintBox; }

void TfmVectDiag::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only a show the program asks for opens a session; a spontaneous show, such as restoring from
    // the taskbar, does not.
    if (!event->spontaneous()) Guarded([this] { FormShow(); });
}

void TfmVectDiag::closeEvent(QCloseEvent* event) {
    // FormClose returns at once when no session is open, so a window refused in FormShow closes
    // without giving back a capture it never took.
    Guarded([this] { FormClose(); });
    QWidget::closeEvent(event);
}

void TfmVectDiag::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TfmVectDiag::eventFilter(QObject* watched, QEvent* event) {
    // Every child carries this filter, so Escape closes the window even when a focused control
    // would otherwise consume the key.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TfmVectDiag::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize();
}

void TfmVectDiag::FormResize() {
    // The picture stays square: the client width follows the client height.
    const int side = height() - kVectPanelHeight;
    // For example, if height minus kVectPanelHeight is 400 and the width is 420, the window is
    // resized to width 400. When the side is below kVectMinWidth, the width is left as it is.
    if (side >= kVectMinWidth && width() != side) {
        resize(side, height());
        return;  // the resize comes back here
    }
    // SetGeometry redraws only when the side really changed.
    ui->PaintBox->SetGeometry(TVectGeometry::ForClientHeight(height()));
}

void TfmVectDiag::FormShow() {
    if (open_) return;
    // A refused open leaves open_ false, so the close that follows gives nothing back.
    if (!capture_.BeginOpen(TDisplayKind::VectDiag)) {
        CloseRefused(*this);
        return;
    }
    // open_ is set before cbQamGridClick, which does nothing while the window is closed.
    open_ = true;
    capture_.TakeOver(TDisplayKind::VectDiag, TCaptureRequest{1, 0, 0, std::nullopt, 0});
    cbQamGridClick();
    ResetStatistics();
    // Figure() reads nullopt until the first block of this session is drawn.
    figure_.reset();
    VectTimer2.start();
    VectTimer3.start();
    frameClock_.Start();
    capture_.Opened(TDisplayKind::VectDiag);
}

void TfmVectDiag::FormClose() {
    if (!open_) return;
    open_ = false;
    VectTimer2.stop();
    VectTimer3.stop();
    // The replay and the frame clock stop too: a closed window draws nothing more.
    VectTimer1.stop();
    replay_.Stop();
    frameClock_.Stop();
    capture_.GiveBack(TDisplayKind::VectDiag, 0);
    capture_.Closed(TDisplayKind::VectDiag);
}

void TfmVectDiag::cbQamGridClick() {
    if (!open_) return;
    // The check box state becomes Musor (1 when checked) and reaches the board through
    // SetIQControl.
    board_.ControlIQ.Musor = ui->cbQamGrid->isChecked() ? 1 : 0;
    board_.SetIQControl();
}

void TfmVectDiag::VectTimer2Timer() { ResetStatistics(); }

void TfmVectDiag::VectTimer3Timer() {
    // The flag is written only when it is clear, and the release store pairs with an acquire on
    // the reading side.
    if (!handover_.VectDiagGo.load(std::memory_order_acquire)) handover_.VectDiagGo.store(true, std::memory_order_release);
}

void TfmVectDiag::TakeBuffer(std::span<const std::byte> buffer, const THandoverContext& context) {
    DrawVector(buffer, context.SCClockFreq, context.SCModKind);
}

void TfmVectDiag::DrawVector(std::span<const std::byte> BufF, double ClkFreq, uint8_t ModulKind) {
    ClockFreq = ClkFreq;
    ModKind = ModulKind;
    // A new buffer replaces any replay still running, so blocks from two buffers never interleave.
    VectTimer1.stop();
    // The pacing comes from the buffer size and clock frequency. Start returns the first block,
    // which is drawn at once.
    if (const auto block = replay_.Start(BufF, PaceFormat0(BufF.size(), ClockFreq))) DrawBlock(*block);
    // A zero interval leaves VectTimer1 stopped, so nothing more is replayed from this buffer.
    if (const int ms = replay_.TimerMs()) VectTimer1.start(ms);
}

void TfmVectDiag::VectTimer1Timer() {
    if (const auto block = replay_.Next()) DrawBlock(*block);
    if (!replay_.Running()) VectTimer1.stop();
}

void TfmVectDiag::DrawBlock(std::span<const std::byte> block) {
    CopyWords(block, words_);
    // The modulation kind comes from the buffer's context; the other settings are the board's
    // current values.
    const TVectSettings settings{ModKind, board_.SCModKind, board_.SNRKind, board_.Cod1, board_.Cod2};
    // This accumulates into stats_, which VectTimer2 clears every second, and replaces points_.
    figure_ = DrawVectBlock(words_, settings, stats_, points_);
    figureText_ = figure_ ? SnrText(*figure_, ProgramMessage(kMsgSnr), ProgramMessage(kMsgDb), DecimalSep) : std::string();
    // Drawing happens only on the frame clock, so when several blocks arrive between ticks, only
    // the newest is shown.
    frameClock_.FrameReady();
}

void TfmVectDiag::PaintFrame() {
    ui->PaintBox->DrawFrame(points_);
    ui->edSNR->setText(QString::fromStdString(figureText_));
}

}  // namespace prog
