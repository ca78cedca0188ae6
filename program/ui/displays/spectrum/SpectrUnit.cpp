/*
 * The spectrum window: each handed-over buffer goes to the core (display_), and the core's frames
 * are painted on the chart by a paint timer. Three timers drive it. The refresh timer ticks the
 * core and sets handover_.SpectrGo. The FFT timer replays at the interval the core asks for. The
 * paint timer draws a frame only when its serial has changed. Every connected handler runs inside
 * Guarded. Opening starts the timers only once the core's Open calls back; closing stops them and
 * clears SpectrGo. Zoom buttons act on the chart, while estimates, combo boxes and edits go to the
 * core, with its confirmations and refusals shown as dialogs.
 */
#include "displays/spectrum/SpectrUnit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QShowEvent>
#include <QSignalBlocker>

#include <qcustomplot.h>

#include "displays/DisplayRefusal.h"
#include "base/FieldKeyFilter.h"
#include "text/RealText.h"
#include "text/StringsClassUnit.h"
#include "base/SystemDialogs.h"
#include "ui_SpectrUnit.h"

namespace prog {

TfmSpectr::TfmSpectr(TDisplayCapture& capture, TDisplayHandover& handover, std::function<void()> updateSChannel,
                     QWidget* parent)
    : QWidget(parent),
      ui(std::make_unique<Ui::TfmSpectr>()),
      capture_(capture),
      handover_(handover),
      display_(capture, std::move(updateSChannel)) {
    ui->setupUi(this);
    setWindowFlags(Qt::Window);
    TimerRefresh.setInterval(kRefreshMs);
    TimerPaint.setInterval(kPaintMs);
    connect(&TimerRefresh, &QTimer::timeout, this, [this] { Guarded([this] { TimerRefreshTimer(); }); });
    connect(&TimerFFT, &QTimer::timeout, this, [this] { Guarded([this] { TimerFFTTimer(); }); });
    connect(&TimerPaint, &QTimer::timeout, this, [this] { Guarded([this] { PaintFrame(); }); });

    // Wraps a member handler in a Guarded slot, so every button gets the same handling of
    // failures.
    const auto click = [this](QToolButton* button, void (TfmSpectr::*handler)()) {
        connect(button, &QToolButton::clicked, this, [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
    };
    click(ui->tbRefresh, &TfmSpectr::tbRefreshClick);
    click(ui->tbZoomIn, &TfmSpectr::tbZoomInClick);
    click(ui->tbZoomOut, &TfmSpectr::tbZoomOutClick);
    click(ui->tbZoomOrHand, &TfmSpectr::tbZoomOrHandClick);
    click(ui->tbUndo, &TfmSpectr::tbUndoClick);
    click(ui->tbRedo, &TfmSpectr::tbRedoClick);
    click(ui->tbMaxVN, &TfmSpectr::tbMaxVNClick);
    click(ui->tbMaxTI, &TfmSpectr::tbMaxTIClick);
    connect(ui->cbHarm, &QComboBox::currentIndexChanged, this, [this] { Guarded([this] { cbHarmChange(); }); });
    connect(ui->cbSizeFFT, &QComboBox::currentIndexChanged, this, [this] { Guarded([this] { cbSizeFFTChange(); }); });
    connect(ui->edUsred, &QLineEdit::returnPressed, this, [this] { Guarded([this] { edUsredEnter(); }); });
    connect(ui->edRef, &QLineEdit::returnPressed, this, [this] { Guarded([this] { edRefEnter(); }); });

    // The window sees keys before its controls.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
    WatchNumberKeys();
    // Built on the form's plot and the core's Scope; it must exist before SetAxisLabels and
    // tbZoomOrHandClick, which both use it.
    chart_ = new TScopeChart(*ui->SpectrScope, display_.Scope);
    SetAxisLabels(QStringLiteral("кГц"), QStringLiteral("дБ"));
    // Applies the zoom button's initial checked state to the chart.
    tbZoomOrHandClick();

    // A close requested by the capture goes through closeEvent, as the operator's close does.
    capture_.Register(TDisplayKind::Spectr, [this] { close(); });
    handover_.Attach(TDisplayKind::Spectr, this);
}

TfmSpectr::~TfmSpectr() {
    // Unhooked first, so that neither the handover nor the capture reaches a destroyed window.
    handover_.Attach(TDisplayKind::Spectr, nullptr);
    capture_.Register(TDisplayKind::Spectr, nullptr);
}

QCustomPlot* TfmSpectr::Scope() const {
    return ui->SpectrScope;
}

void TfmSpectr::SetAxisLabels(const QString& x, const QString& y) {
    chart_->SetAxisLabels(x, y);
}

// ---- opening and closing ----

void TfmSpectr::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous show, such as a restore by the window system, does not reopen the core; only a
    // show from the program does.
    if (event->spontaneous()) return;
    Guarded([this] {
        chart_->EndDrag();
        ui->SpectrScope->setFocus();
        // The timers start in the callback, only once the core reports that it is open; if Open
        // returns false, CloseRefused closes the window.
        const bool opened = display_.Open([this] {
            repaint();
            TimerRefresh.start();
            TimerPaint.start();
        });
        if (!opened) CloseRefused(*this);
    });
}

void TfmSpectr::closeEvent(QCloseEvent* event) {
    Guarded([this] {
        // The core may stop the refresh timer through the callback; the stops below run in either
        // case.
        display_.Close([this] { TimerRefresh.stop(); });
        TimerRefresh.stop();
        TimerFFT.stop();
        TimerPaint.stop();
        // Nobody is left to serve, so the record thread need not copy buffers for it.
        handover_.SpectrGo = false;
    });
    // Accepted even when Guarded caught a failure, so the window still closes.
    event->accept();
}

// ---- keys ----

bool TfmSpectr::WindowKey(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        return true;
    case Qt::Key_F11:
        // F11 and F12 click the buttons, so the keys run the same guarded handlers as the mouse.
        ui->tbMaxVN->click();
        return true;
    case Qt::Key_F12:
        ui->tbMaxTI->click();
        return true;
    default:
        return false;
    }
}

void TfmSpectr::keyPressEvent(QKeyEvent* event) {
    if (!WindowKey(event)) QWidget::keyPressEvent(event);
}

void TfmSpectr::WatchNumberKeys() {
    // Installed after the window's own filter, so they judge the characters first; the window
    // still sees Escape, F11 and F12.
    const auto refused = [this] { Guarded([this] { WarningBox(ProgramMessage(kMsgOnlyNumbers)); }); };
    (new TFieldKeyFilter(this, UsredKey, refused))->Watch(ui->edUsred);
    (new TFieldKeyFilter(this, ReferenceKey, refused))->Watch(ui->edRef);
}

bool TfmSpectr::eventFilter(QObject* watched, QEvent* event) {
    bool handled = false;
    // Only key presses are judged; when WindowKey returns false, the control gets the key.
    if (event->type() == QEvent::KeyPress) Guarded([&] { handled = WindowKey(static_cast<QKeyEvent*>(event)); });
    return handled || QWidget::eventFilter(watched, event);
}

// ---- buffers and painting ----

void TfmSpectr::TakeBuffer(std::span<const std::byte> buffer, const THandoverContext& context) {
    // The sampling rate is passed as twice the clock, and FFT halves it again, e.g. a clock of 10
    // MHz gives Fdis 20, so the core receives 10.
    FFT(buffer, static_cast<float>(2.0 * context.SCClockFreq));
}

void TfmSpectr::FFT(std::span<const std::byte> buffer, float Fdis) {
    const TSpectrControl::TTaken taken = display_.TakeBuffer(buffer, Fdis / 2.0);
    // A positive interval means the core wants replay ticks; zero stops them.
    if (taken.IntervalMs > 0)
        TimerFFT.start(taken.IntervalMs);
    else
        TimerFFT.stop();
    if (taken.SizeFellBack) {
        // The transform is made anew already, so the replay may run while the box is up.
        const QSignalBlocker blocker(ui->cbSizeFFT);
        // The blocker keeps this change from calling cbSizeFFTChange and selecting a size a second
        // time.
        ui->cbSizeFFT->setCurrentIndex(0);
        ErrorBox(ProgramMessage(kMsgBufferTooShort));
    }
}

void TfmSpectr::TimerRefreshTimer() {
    display_.RequestTick();
    // Set again on every refresh, since closeEvent clears it.
    handover_.SpectrGo = true;
}

void TfmSpectr::TimerFFTTimer() {
    // Stops when a tick fails or the replay has ended.
    if (!display_.ReplayTick() || !display_.Replaying()) TimerFFT.stop();
}

TAxisRange TfmSpectr::View() const {
    return chart_->View();
}

void TfmSpectr::PaintFrame() {
    const TSpectrumFrame& frame = display_.Frame();
    // Held while the operator drags a marker: the frame waits.
    if (frame.Serial == paintedSerial_ || !chart_->SetPoints(frame.X, frame.Y)) return;
    // The serial is recorded only after SetPoints succeeds, so a held frame is tried again on the
    // next tick.
    paintedSerial_ = frame.Serial;
    ++painted_;
}

// ---- toolbar ----

void TfmSpectr::tbRefreshClick() {
    chart_->ResetZoom();
}

void TfmSpectr::tbZoomInClick() {
    chart_->Zoom(0.5);
}

void TfmSpectr::tbZoomOutClick() {
    chart_->Zoom(2.0);
}

void TfmSpectr::tbZoomOrHandClick() {
    chart_->SetZoomMode(ui->tbZoomOrHand->isChecked());
}

void TfmSpectr::tbUndoClick() {
    chart_->Undo();
}

void TfmSpectr::tbRedoClick() {
    chart_->Redo();
}

// ---- estimates ----

void TfmSpectr::tbMaxVNClick() {
    const std::optional<TSpectrControl::TProposal> p = display_.CarrierProposal(View());
    // No proposal for the current view: nothing changes.
    if (!p) return;
    if (p->Confirm) {
        const std::string text = p->Estimate.Text + " " + ProgramMessage(kMsgSetCarrier);
        if (Dialogs().MessageBox(text, {}, TMsgIcon::Question, TMsgButtons::OkCancel) != TMsgAnswer::Ok) return;
    }
    // A true result means the core refused: its text is shown and the zoom is kept.
    if (display_.ApplyCarrier(p->Estimate.Value)) {
        ErrorBox(display_.CarrierRefusalText());
        return;
    }
    chart_->ResetZoom();
}

void TfmSpectr::tbMaxTIClick() {
    const std::optional<TSpectrControl::TProposal> p = display_.ClockProposal(View());
    if (!p) return;
    if (p->Confirm) {
        const std::string text = p->Estimate.Text + " " + ProgramMessage(kMsgSetClock);
        if (Dialogs().MessageBox(text, {}, TMsgIcon::Question, TMsgButtons::OkCancel) != TMsgAnswer::Ok) return;
    }
    // The clock is applied without a refusal check, then the zoom is reset as for the carrier.
    display_.ApplyClock(p->Estimate.Value);
    chart_->ResetZoom();
}

// ---- settings ----

void TfmSpectr::cbHarmChange() {
    const int item = ui->cbHarm->currentIndex();
    const int shown = display_.SelectHarm(item);
    // The core may keep another harmonic; the box is set back to it without firing this handler
    // again.
    if (shown != item) {
        const QSignalBlocker blocker(ui->cbHarm);
        ui->cbHarm->setCurrentIndex(shown);
    }
}

void TfmSpectr::cbSizeFFTChange() {
    display_.SelectSize(ui->cbSizeFFT->currentIndex());
}

void TfmSpectr::edUsredEnter() {
    const std::optional<uint16_t> depth = display_.EnterUsred(ui->edUsred->text().toStdString());
    if (depth) {
        // The field is rewritten with the number the core took.
        ui->edUsred->setText(QString::number(*depth));
        return;
    }
    QApplication::beep();
    ErrorBox(ProgramMessage(kMsgIntegerRange));
    // A refused depth leaves an empty field after the beep and the error box.
    ui->edUsred->clear();
}

void TfmSpectr::edRefEnter() {
    const std::optional<TMsg> refused = display_.EnterReference(ui->edRef->text().toStdString());
    if (!refused) return;
    QApplication::beep();
    ErrorBox(ProgramMessage(*refused));
    // Nothing changed: the field shows the level in force.
    ui->edRef->setText(QString::fromStdString(FloatToStr(display_.Reference)));
}

}  // namespace prog
