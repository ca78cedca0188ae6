#include "displays/spectrum/SpectrUnit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShowEvent>
#include <QSignalBlocker>

#include <qcustomplot.h>

#include "base/FieldKeyFilter.h"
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

    // The window sees keys before its controls, and the markers take the right button before
    // the plot's own mouse handling.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
    WatchNumberKeys();
    SetupScope();

    capture_.Register(TDisplayKind::Spectr, [this] { close(); });
    handover_.Attach(TDisplayKind::Spectr, this);
}

TfmSpectr::~TfmSpectr() {
    handover_.Attach(TDisplayKind::Spectr, nullptr);
    capture_.Register(TDisplayKind::Spectr, nullptr);
}

QCustomPlot* TfmSpectr::Scope() const {
    return ui->SpectrScope;
}

void TfmSpectr::SetupScope() {
    QCustomPlot* scope = ui->SpectrScope;
    graph_ = scope->addGraph();
    graph_->setAdaptiveSampling(true);
    SetAxisLabels(QStringLiteral("кГц"), QStringLiteral("дБ"));
    scope->setNoAntialiasingOnDrag(true);
    scope->axisRect()->setRangeDrag(Qt::Horizontal);
    scope->axisRect()->setRangeZoom(Qt::Horizontal);
    scope->axisRect()->setRangeDragAxes(scope->xAxis, nullptr);
    scope->axisRect()->setRangeZoomAxes(scope->xAxis, nullptr);
    tbZoomOrHandClick();
    markerItems_ = std::make_unique<TPlotMarkerItems>(*scope, Qt::red, Qt::blue, Qt::darkGray);

    connect(scope->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, [this] {
        if (!settingView_) viewMoved_ = true;
    });
    const auto record = [this] {
        if (viewMoved_) zoom_.Push(View());
        viewMoved_ = false;
    };
    connect(scope, &QCustomPlot::mouseRelease, this, [this, record] { QTimer::singleShot(0, this, record); });
    connect(scope, &QCustomPlot::mouseWheel, this, [this, record] { QTimer::singleShot(0, this, record); });
    full_ = FullView();
    zoom_.Reset(full_);
}

void TfmSpectr::SetAxisLabels(const QString& x, const QString& y) {
    ui->SpectrScope->xAxis->setLabel(x);
    ui->SpectrScope->yAxis->setLabel(y);
    ui->SpectrScope->replot(QCustomPlot::rpQueuedReplot);
}

// ---- opening and closing ----

void TfmSpectr::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;
    Guarded([this] {
        display_.Markers.Dragging = false;
        ui->SpectrScope->setFocus();
        display_.Open([this] {
            repaint();
            TimerRefresh.start();
            TimerPaint.start();
        });
    });
}

void TfmSpectr::closeEvent(QCloseEvent* event) {
    Guarded([this] {
        display_.Close([this] { TimerRefresh.stop(); });
        TimerRefresh.stop();
        TimerFFT.stop();
        TimerPaint.stop();
        // Nobody is left to serve, so the record thread need not copy buffers for it.
        handover_.SpectrGo = false;
    });
    event->accept();
}

// ---- keys ----

bool TfmSpectr::WindowKey(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        return true;
    case Qt::Key_F11:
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
    Guarded([&] {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            handled = WindowKey(key);
            return;
        }
        if (watched != ui->SpectrScope) return;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            ScopeMousePress(mouse);
            handled = mouse->button() == Qt::RightButton;
            break;
        }
        case QEvent::MouseMove:
            if (display_.Markers.Dragging) {
                auto* mouse = static_cast<QMouseEvent*>(event);
                ScopeMouseMove(mouse);
                handled = (mouse->buttons() & Qt::RightButton) != 0;
            }
            break;
        case QEvent::MouseButtonRelease:
            handled = static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
            ScopeMouseRelease();
            break;
        default:
            break;
        }
    });
    return handled || QWidget::eventFilter(watched, event);
}

// ---- markers ----

std::optional<double> TfmSpectr::AxisX(const QMouseEvent* event) const {
    const QCustomPlot* scope = ui->SpectrScope;
    const QPoint pos = event->position().toPoint();
    if (!scope->axisRect()->rect().contains(pos)) return std::nullopt;
    return SnapToPoints(display_.Frame().X, scope->xAxis->pixelToCoord(pos.x()));
}

void TfmSpectr::ScopeMousePress(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        display_.Markers.RightPress(AxisX(event));
        ShowMarkers();
    } else if (event->button() == Qt::LeftButton && !(event->modifiers() & Qt::ShiftModifier)) {
        display_.Markers.LeftPress(AxisX(event));
        ShowMarkers();
    }
}

void TfmSpectr::ScopeMouseMove(QMouseEvent* event) {
    display_.Markers.Move(AxisX(event));
    ShowMarkers();
}

void TfmSpectr::ScopeMouseRelease() {
    display_.Markers.Release();
}

void TfmSpectr::ShowMarkers() {
    markerItems_->Show(display_.Markers);
    ui->SpectrScope->replot(QCustomPlot::rpQueuedReplot);
}

// ---- buffers and painting ----

void TfmSpectr::TakeBuffer(std::span<const std::byte> buffer, const THandoverContext& context) {
    FFT(buffer, static_cast<float>(2.0 * context.SCClockFreq));
}

void TfmSpectr::FFT(std::span<const std::byte> buffer, float Fdis) {
    const TSpectrControl::TTaken taken = display_.TakeBuffer(buffer, Fdis / 2.0);
    if (taken.IntervalMs > 0)
        TimerFFT.start(taken.IntervalMs);
    else
        TimerFFT.stop();
    if (taken.SizeFellBack) {
        // The transform is made anew already, so the replay may run while the box is up.
        const QSignalBlocker blocker(ui->cbSizeFFT);
        ui->cbSizeFFT->setCurrentIndex(0);
        ErrorBox(ProgramMessage(kMsgBufferTooShort));
    }
}

void TfmSpectr::TimerRefreshTimer() {
    display_.RequestTick();
    handover_.SpectrGo = true;
}

void TfmSpectr::TimerFFTTimer() {
    if (!display_.ReplayTick() || !display_.Replaying()) TimerFFT.stop();
}

TAxisRange TfmSpectr::FullView() const {
    const TSpectrumFrame& frame = display_.Frame();
    if (frame.Empty()) return {-1, 1};
    return {frame.X.front(), frame.X.back()};
}

TAxisRange TfmSpectr::View() const {
    const QCPRange r = ui->SpectrScope->xAxis->range();
    return {r.lower, r.upper};
}

void TfmSpectr::SetView(const TAxisRange& range) {
    settingView_ = true;
    ui->SpectrScope->xAxis->setRange(range.Lower, range.Upper);
    settingView_ = false;
    RescaleY();
    ui->SpectrScope->replot(QCustomPlot::rpQueuedReplot);
}

void TfmSpectr::ResetZoom() {
    full_ = FullView();
    zoom_.Reset(full_);
    viewMoved_ = false;
    SetView(full_);
}

void TfmSpectr::RescaleY() {
    if (graph_->dataCount() > 0) graph_->rescaleValueAxis(false, true);
}

void TfmSpectr::PaintFrame() {
    if (viewMoved_ && QGuiApplication::mouseButtons() == Qt::NoButton) {
        zoom_.Push(View());
        viewMoved_ = false;
    }
    const TSpectrumFrame& frame = display_.Frame();
    if (display_.Markers.Dragging || frame.Serial == paintedSerial_) return;
    paintedSerial_ = frame.Serial;
    QSharedPointer<QCPGraphDataContainer> data = graph_->data();
    if (static_cast<size_t>(data->size()) == frame.Size()) {
        size_t i = 0;
        for (auto it = data->begin(); it != data->end(); ++it, ++i) {
            it->key = frame.X[i];
            it->value = frame.Y[i];
        }
    } else {
        QVector<QCPGraphData> points(static_cast<qsizetype>(frame.Size()));
        for (size_t i = 0; i < frame.Size(); ++i) points[static_cast<qsizetype>(i)] = {frame.X[i], frame.Y[i]};
        data->set(points, true);
    }
    // A new span (clock or length changed) shows whole unless the operator zoomed in.
    const TAxisRange full = FullView();
    if (!(full == full_)) {
        const bool zoomed = zoom_.Current() && !(*zoom_.Current() == full_);
        full_ = full;
        if (!zoomed) ResetZoom();
    }
    RescaleY();
    ui->SpectrScope->replot(QCustomPlot::rpQueuedReplot);
    ++painted_;
}

// ---- toolbar ----

void TfmSpectr::tbRefreshClick() {
    ResetZoom();
}

void TfmSpectr::tbZoomInClick() {
    SetView(ZoomRange(View(), 0.5));
    zoom_.Push(View());
}

void TfmSpectr::tbZoomOutClick() {
    SetView(ZoomRange(View(), 2.0));
    zoom_.Push(View());
}

void TfmSpectr::tbZoomOrHandClick() {
    QCustomPlot* scope = ui->SpectrScope;
    const bool zoom = ui->tbZoomOrHand->isChecked();
    scope->setSelectionRectMode(zoom ? QCP::srmZoom : QCP::srmNone);
    scope->setInteraction(QCP::iRangeDrag, !zoom);
    scope->setInteraction(QCP::iRangeZoom, true);
}

void TfmSpectr::tbUndoClick() {
    if (const std::optional<TAxisRange> r = zoom_.Undo()) SetView(*r);
}

void TfmSpectr::tbRedoClick() {
    if (const std::optional<TAxisRange> r = zoom_.Redo()) SetView(*r);
}

// ---- estimates ----

void TfmSpectr::tbMaxVNClick() {
    const std::optional<TSpectrControl::TProposal> p = display_.CarrierProposal(View());
    if (!p) return;
    if (p->Confirm) {
        const std::string text = p->Estimate.Text + " " + ProgramMessage(kMsgSetCarrier);
        if (Dialogs().MessageBox(text, {}, TMsgIcon::Question, TMsgButtons::OkCancel) != TMsgAnswer::Ok) return;
    }
    display_.ApplyCarrier(p->Estimate.Value);
    ResetZoom();
}

void TfmSpectr::tbMaxTIClick() {
    const std::optional<TSpectrControl::TProposal> p = display_.ClockProposal(View());
    if (!p) return;
    if (p->Confirm) {
        const std::string text = p->Estimate.Text + " " + ProgramMessage(kMsgSetClock);
        if (Dialogs().MessageBox(text, {}, TMsgIcon::Question, TMsgButtons::OkCancel) != TMsgAnswer::Ok) return;
    }
    display_.ApplyClock(p->Estimate.Value);
    ResetZoom();
}

// ---- settings ----

void TfmSpectr::cbHarmChange() {
    const int item = ui->cbHarm->currentIndex();
    const int shown = display_.SelectHarm(item);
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
        ui->edUsred->setText(QString::number(*depth));
        return;
    }
    QApplication::beep();
    ErrorBox(ProgramMessage(kMsgIntegerRange));
    ui->edUsred->clear();
}

void TfmSpectr::edRefEnter() {
    if (display_.EnterReference(ui->edRef->text().toStdString())) return;
    QApplication::beep();
    ErrorBox(ProgramMessage(kMsgRealNumber));
    ui->edRef->clear();
}

}  // namespace prog
