/*
 * Runs the panorama window on top of control_, which handles the capture, the requests, the data
 * and the page rules; the window holds the widgets, the timers and two TScopeChart charts, hard_
 * for the coarse page and soft_ for the fine one. Two TDisplay adapters plug the window into the
 * hand-over, one per kind, and route each buffer to control_. The timers only call into control_.
 * Painting runs on frameTimer_, which redraws a page's plot only when control_ reports a new
 * frame. Page switches, edits and the Set buttons go to control_, and the window applies what it
 * answers or shows its refusal.
 */
#include "displays/panorama/PanoramaUnit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QShowEvent>

#include "displays/DisplayRefusal.h"
#include "text/RealText.h"
#include "text/StringsClassUnit.h"
#include "base/SystemDialogs.h"
#include "base/FieldKeyFilter.h"
#include "ui_PanoramaUnit.h"

namespace prog {

namespace {
constexpr int kFrameMs = 40;
}  // namespace

// One of the window's two displays as the hand-over sees them: the coarse or the fine panorama.
class TfmPanorama::TDisplay final : public TIQDisplay {
public:
    // fine chooses which of the two hand-over kinds this adapter serves.
    TDisplay(TfmPanorama& window, bool fine) : window_(window), fine_(fine) {}
    // Counts as visible only while control_ is open too, so a shown window whose opening was
    // refused takes no buffers.
    bool DisplayVisible() const override { return window_.isVisible() && window_.control_.IsOpen(); }
    void TakeBuffer(std::span<const std::byte> buffer, const THandoverContext& context) override {
        if (!fine_) {
            // Coarse buffers are only handed to control_; frameTimer_ draws them.
            window_.control_.TakeCoarse(buffer);
            return;
        }
        window_.control_.TakeFine(buffer, context.SCClockFreq);
        // A fine buffer also starts its replay on timerFFTT_.
        window_.StartReplay();
    }
    // Only the fine display can keep its request, and only when control_ says so.
    bool KeepsRequest() const override { return fine_ && window_.control_.KeepsRequest(); }

private:
    TfmPanorama& window_;
    bool fine_;
};

TfmPanorama::TfmPanorama(TZandoHWClass& board, TDisplayHandover& handover, TDisplayCapture& capture,
                         TProgramSettings& settings, std::function<void()> updateSChannel, QWidget* parent)
    : QWidget(parent, Qt::Window),
      ui(std::make_unique<Ui::TfmPanorama>()),
      handover_(handover),
      capture_(capture),
      control_(board, handover, capture, settings, std::move(updateSChannel)),
      coarseDisplay_(std::make_unique<TDisplay>(*this, false)),
      fineDisplay_(std::make_unique<TDisplay>(*this, true)) {
    ui->setupUi(this);
    // Each chart is parented to its plot and deleted with it; these pointers are not owned here.
    hard_ = new TScopeChart(*ui->HardScope, hardScope_);
    soft_ = new TScopeChart(*ui->SoftScope, softScope_);
    hard_->SetAxisLabels(QStringLiteral("кГц"), QStringLiteral("дБ"));
    soft_->SetAxisLabels(QStringLiteral("кГц"), QStringLiteral("дБ"));
    // The waterfall draws from control_'s ring of rows.
    ui->ScopeWaterfall->SetRing(&control_.Waterfall());
    tabSize_ = width();
    // The fine request period, and a paint every 40 ms.
    timerRefreshT_.setInterval(kFineRequestMs);
    frameTimer_.setInterval(kFrameMs);
    Wire();
    handover_.Attach(TDisplayKind::Panorama, coarseDisplay_.get());
    handover_.Attach(TDisplayKind::PanoramaFine, fineDisplay_.get());
    // Only the Panorama kind gets the capture's close callback; PanoramaFine registers none.
    capture_.Register(TDisplayKind::Panorama, [this] { close(); });
}

// The adapters are detached before control_ closes, so no buffer reaches a closing control.
TfmPanorama::~TfmPanorama() {
    handover_.Attach(TDisplayKind::Panorama, nullptr);
    handover_.Attach(TDisplayKind::PanoramaFine, nullptr);
    capture_.Register(TDisplayKind::Panorama, nullptr);
    control_.Close();
}

void TfmPanorama::Wire() {
    // Wraps a handler so its body runs inside Guarded; each wrapper holds its own copy of the
    // lambda.
    auto guarded = [](auto fn) { return [fn]() { Guarded(fn); }; };
    connect(&timerRefresh_, &QTimer::timeout, this, guarded([this] { control_.RefreshTick(); }));
    connect(&timerRefreshT_, &QTimer::timeout, this, guarded([this] { control_.FineTick(); }));
    connect(&timerFFTT_, &QTimer::timeout, this, guarded([this] {
                // The replay timer stops when a tick reports false or the replay has ended.
                if (!control_.ReplayTick() || !control_.ReplayRunning()) timerFFTT_.stop();
            }));
    connect(&frameTimer_, &QTimer::timeout, this, guarded([this] { Frame(); }));
    // activated fires only on the operator's choice, not on setCurrentIndex, so FormShow's own
    // setting does not call SetSpeed.
    connect(ui->cbSpeed, &QComboBox::activated, this, [this](int item) {
        Guarded([&] {
            control_.SetSpeed(item);
            // The refresh period is read back after SetSpeed, so it follows the new speed.
            timerRefresh_.setInterval(control_.RefreshInterval());
        });
    });
    connect(ui->sbCarrFreqUp, &QToolButton::clicked, this,
            guarded([this] { ui->edCentrFreq->setText(QString::fromStdString(control_.SpinCentre(true))); }));
    connect(ui->sbCarrFreqDown, &QToolButton::clicked, this,
            guarded([this] { ui->edCentrFreq->setText(QString::fromStdString(control_.SpinCentre(false))); }));
    // Coarse toolbar.
    connect(ui->tbRefresh, &QToolButton::clicked, this, guarded([this] { hard_->ResetZoom(); }));
    // Factors passed to the chart's Zoom: 0.5 zooms in, 2.0 zooms out.
    connect(ui->tbZoomIn, &QToolButton::clicked, this, guarded([this] { hard_->Zoom(0.5); }));
    connect(ui->tbZoomOut, &QToolButton::clicked, this, guarded([this] { hard_->Zoom(2.0); }));
    // toggled also fires when the button is changed by code, so the mode follows the button's
    // state.
    connect(ui->tbZoomOrHand, &QToolButton::toggled, this, [this](bool down) { hard_->SetZoomMode(down); });
    connect(ui->tbUndo, &QToolButton::clicked, this, guarded([this] { hard_->Undo(); }));
    connect(ui->tbRedo, &QToolButton::clicked, this, guarded([this] { hard_->Redo(); }));
    connect(ui->tbSet, &QToolButton::clicked, this, guarded([this] { SetButton(); }));
    // ViewChanged comes for pans and zooms alike, so the width field follows every X move of the
    // coarse plot.
    connect(hard_, &TScopeChart::ViewChanged, this, [this] { ShowViewWidth(); });
    // Fine toolbar.
    connect(ui->ToolButton3, &QToolButton::clicked, this, guarded([this] { soft_->ResetZoom(); }));
    connect(ui->ToolButton5, &QToolButton::clicked, this, guarded([this] { soft_->Zoom(0.5); }));
    connect(ui->ToolButton6, &QToolButton::clicked, this, guarded([this] { soft_->Zoom(2.0); }));
    connect(ui->ToolButton8, &QToolButton::toggled, this, [this](bool down) { soft_->SetZoomMode(down); });
    connect(ui->ToolButton13, &QToolButton::clicked, this, guarded([this] { soft_->Undo(); }));
    connect(ui->ToolButton14, &QToolButton::clicked, this, guarded([this] { soft_->Redo(); }));
    connect(ui->ToolButton16, &QToolButton::clicked, this, guarded([this] { SetButton(); }));
    connect(ui->pgPan, &QTabWidget::currentChanged, this, [this](int index) { Guarded([&] { PageChanged(index); }); });
    // The window sees keys first (Escape, F11, the edits' filters).
    installEventFilter(this);
    // Each child gets the window's filter, so keys reach eventFilter before the focused control.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
    WatchEditKeys();
}

// ---- opening and closing ----

void TfmPanorama::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A show from the window system, or one while already open, keeps the running state.
    if (event->spontaneous() || control_.IsOpen()) return;
    Guarded([this] { FormShow(); });
}

void TfmPanorama::FormShow() {
    // The fine timers stop before the page is reset, whether or not the opening succeeds.
    timerRefreshT_.stop();
    timerFFTT_.stop();
    // pageGuard_ makes PageChanged ignore this switch, so the coarse page becomes current without
    // asking control_.
    pageGuard_ = true;
    ui->pgPan->setCurrentIndex(0);
    pageGuard_ = false;
    page_ = 0;
    // Refused: the timers stay stopped and the window closes once its show is over.
    if (!control_.Open()) {
        CloseRefused(*this);
        return;
    }
    for (QWidget* w : {static_cast<QWidget*>(ui->cbSpeed), static_cast<QWidget*>(ui->edUsred),
                       static_cast<QWidget*>(ui->edOpora), static_cast<QWidget*>(ui->edCentrFreq),
                       static_cast<QWidget*>(ui->sbCarrFreq)})
        w->setEnabled(true);
    ui->edUsred->setText(QString::number(control_.UsredNew));
    ui->edOpora->setText(QString::fromStdString(ShortestSingleToStr(control_.Reference)));
    // A speed above 2 selects no item: RefSpeed 3 leaves the box blank.
    ui->cbSpeed->setCurrentIndex(control_.RefSpeed <= 2 ? control_.RefSpeed : -1);
    ui->edViewBand->setText(QString::fromStdString(FloatToStr(control_.ViewBand)));
    // The centre is shown divided by 1000: 1550000 is written as FloatToStr(1550).
    ui->edCentrFreq->setText(QString::fromStdString(FloatToStr(control_.CentrFreq / 1000)));
    ShowLBandControls(control_.Geometry().LBand);
    // A drag the window closed in is over; markers and zoom stay as they were.
    hard_->EndDrag();
    soft_->EndDrag();
    // The coarse frame already at hand counts as drawn, so the plot redraws on the next new one.
    coarseDrawn_ = control_.CoarseFrame();
    timerRefresh_.setInterval(control_.RefreshInterval());
    timerRefresh_.start();
    frameTimer_.start();
    // The coarse plot takes the focus, ready for its mouse and key gestures.
    ui->HardScope->setFocus();
}

void TfmPanorama::closeEvent(QCloseEvent* event) {
    Guarded([this] { FormClose(); });
    QWidget::closeEvent(event);
}

void TfmPanorama::FormClose() {
    // All four timers stop before control_ closes, so no tick reaches a closed control.
    timerRefresh_.stop();
    timerRefreshT_.stop();
    timerFFTT_.stop();
    frameTimer_.stop();
    control_.Close();
}

void TfmPanorama::CloseForShutdown() {
    // A visible window closes through closeEvent; a hidden one has FormClose run directly.
    if (isVisible())
        close();
    else
        Guarded([this] { FormClose(); });
}

// ---- painting on the frame clock ----

void TfmPanorama::Frame() {
    // A geometry change resets the coarse plot: a coarseDrawn_ of 0 lets the current coarse frame
    // draw on this same tick unless its count is 0, and the zoom returns to the data.
    if (control_.TakeGeometryChange()) {
        ShowLBandControls(control_.Geometry().LBand);
        coarseDrawn_ = 0;
        hard_->ResetZoom();
    }
    // A held plot is skipped without updating coarseDrawn_, so the newest frame draws on the first
    // tick after the release.
    if (control_.Page() == TPanPage::Coarse && control_.CoarseFrame() != coarseDrawn_ && !hard_->Held()) {
        coarseDrawn_ = control_.CoarseFrame();
        hard_->SetPoints(control_.CoarseX(), control_.CoarseY());
        ShowViewWidth();
    }
    if (control_.Page() == TPanPage::Fine && control_.FineFrame() != fineDrawn_ && !soft_->Held()) {
        fineDrawn_ = control_.FineFrame();
        soft_->SetPoints(control_.FineX(), control_.FineY());
    }
    // The waterfall repaints only when its row count changed since the last paint.
    if (control_.Page() == TPanPage::Waterfall && control_.Waterfall().Added() != rowsDrawn_) {
        rowsDrawn_ = control_.Waterfall().Added();
        ui->ScopeWaterfall->update();
    }
}

void TfmPanorama::ShowViewWidth() {
    ui->Edit1->setText(QString::fromStdString(FormatViewWidth(hard_->XMin(), hard_->XMax())));
}

void TfmPanorama::ShowLBandControls(bool shown) {
    for (QWidget* w : {static_cast<QWidget*>(ui->edCentrFreq), static_cast<QWidget*>(ui->Label4),
                       static_cast<QWidget*>(ui->sbCarrFreq), static_cast<QWidget*>(ui->edViewBand),
                       static_cast<QWidget*>(ui->Label5), static_cast<QWidget*>(ui->Splitter1),
                       static_cast<QWidget*>(ui->Splitter2)})
        w->setVisible(shown);
}

void TfmPanorama::StartReplay() {
    // An interval of 0 ms means no replay timer.
    if (const int ms = control_.ReplayIntervalMs())
        timerFFTT_.start(ms);
    else
        timerFFTT_.stop();
}

void TfmPanorama::resizeEvent(QResizeEvent* event) {
    // ToolButton2 takes the change of width (it stretches), so Edit1 stays at the right edge.
    QWidget::resizeEvent(event);
    // tabSize_ follows the window's width.
    tabSize_ = width();
}

// ---- pages ----

void TfmPanorama::PageChanged(int index) {
    // Ignores switches made with pageGuard_ set and indexes outside the pages; the tab widget
    // sends -1 when it has no current page.
    if (pageGuard_ || index < 0 || index >= kPanPages) return;
    // By page: the control that takes the focus, and what the page's plot starts from.
    const struct {
        QWidget* focus;
        std::function<void()> start;
    } pages[kPanPages] = {
        {ui->HardScope, [] {}},
        {ui->SoftScope,
         [this] {
             // The fine page starts each time with hidden markers and the view at its data's
             // extent.
             soft_->HideMarkers();
             soft_->ResetZoom();
         }},
        {ui->ScopeWaterfall,
         [this] {
             // The band limits go to the waterfall divided by 1000.
             ui->ScopeWaterfall->SetBand(control_.Band().Band1 / 1000, control_.Band().Band2 / 1000);
             // rowsDrawn_ of 0 makes Frame repaint the waterfall on its next tick unless no rows
             // were ever added.
             rowsDrawn_ = 0;
         }},
    };
    // The index serves as the TPanPage value and as the row of both pages and kPanPageControls.
    const auto page = static_cast<TPanPage>(index);
    pages[index].focus->setFocus();
    // The coarse view's X range goes with the request, whichever page is chosen.
    const TPageChange change = control_.ChangePage(page, hard_->XMin(), hard_->XMax());
    // Refused: the tab goes back to page_ under the guard, so no second PageChanged runs, and the
    // controls and timers stay as they were.
    if (change.Refusal) {
        ShowMessage(*change.Refusal, TMsgIcon::Warning);
        pageGuard_ = true;
        ui->pgPan->setCurrentIndex(page_);
        pageGuard_ = false;
        return;
    }
    // Each page's controls and requests come from its row of the table.
    const TPanPageControls& controls = kPanPageControls[index];
    ui->edCentrFreq->setEnabled(controls.CentreEnabled);
    ui->sbCarrFreq->setEnabled(controls.CentreEnabled);
    ui->cbSpeed->setEnabled(controls.SpeedEnabled);
    ui->edUsred->setEnabled(controls.EditsEnabled);
    ui->edOpora->setEnabled(controls.EditsEnabled);
    ui->edUsred->setText(QString::number(change.Usred));
    ui->edOpora->setText(QString::fromStdString(ShortestSingleToStr(change.Reference)));
    const auto run = [](QTimer& timer, bool runs) {
        if (runs)
            timer.start();
        else
            timer.stop();
    };
    // Each request timer runs only on the pages that make that request.
    run(timerRefresh_, controls.CoarseRequests);
    run(timerRefreshT_, controls.FineRequests);
    // The page change ended the replay of the page before.
    timerFFTT_.stop();
    // The page's start runs after its timers are set.
    pages[index].start();
    // page_ is updated only here, so a refusal always returns to the last page that was accepted.
    page_ = index;
}

// ---- markers ----

void TfmPanorama::SetButton() {
    // Every page but Fine takes the coarse chart's markers, the waterfall page included.
    const TScopeChart& scope = control_.Page() == TPanPage::Fine ? *soft_ : *hard_;
    const std::optional<TMsg> message = control_.SetFromMarkers(scope.TwoMarkers(), scope.Marker1(), scope.Marker2());
    // The two-markers notice is informational and any other message an error; with no message
    // nothing is shown.
    if (message == kMsgTwoMarkers)
        ShowMessage(*message, TMsgIcon::Information);
    else if (message)
        ShowMessage(*message, TMsgIcon::Error);
}

void TfmPanorama::ShowMessage(TMsg number, TMsgIcon icon) {
    Dialogs().MessageBox(control_.RefusalText(number), {}, icon, TMsgButtons::Ok);
}

// ---- keys ----

bool TfmPanorama::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses are looked at; everything else passes on.
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    if (key->key() == Qt::Key_F11) {
        // F11 clicks the page's Set button, so the press runs the button's own guarded handler; on
        // the waterfall page it is swallowed with no action.
        if (control_.Page() == TPanPage::Coarse)
            ui->tbSet->click();
        else if (control_.Page() == TPanPage::Fine)
            ui->ToolButton16->click();
        return true;
    }
    // Other keys in the three edits go to EditKey, which acts on Return and Enter only.
    if (watched == ui->edUsred || watched == ui->edOpora || watched == ui->edCentrFreq)
        return EditKey(watched, key->key(), key->text());
    return false;
}

TPanEdit TfmPanorama::EditOf(const QObject* watched) const {
    // edOpora maps to the fine or coarse reference by SoftVisible; any object that is neither
    // edUsred nor edCentrFreq also lands there.
    return watched == ui->edUsred        ? TPanEdit::Usred
           : watched == ui->edCentrFreq  ? TPanEdit::Centre
           : control_.SoftVisible        ? TPanEdit::OporaFine
                                         : TPanEdit::OporaCoarse;
}

void TfmPanorama::WatchEditKeys() {
    // Installed after the window's filter, so they judge the characters first; Escape, F11 and
    // Enter reach the window.
    for (QLineEdit* edit : {ui->edUsred, ui->edOpora, ui->edCentrFreq}) {
        // The edit's kind is judged at each key, so edOpora's rules change with SoftVisible; a
        // rejected character brings a warning.
        auto* keys = new TFieldKeyFilter(
            this,
            [this, edit](char32_t c) { return FilterPanoramaKey(EditOf(edit), c); },
            [this] { Guarded([this] { ShowMessage(kMsgOnlyNumbers, TMsgIcon::Warning); }); });
        keys->Watch(edit);
    }
}

bool TfmPanorama::EditKey(QObject* watched, int key, const QString&) {
    // Any other key goes on to the edit.
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    const TPanEdit edit = EditOf(watched);
    Guarded([&] {
        auto* line = static_cast<QLineEdit*>(watched);
        const std::string typed = line->text().toStdString();
        TEditOutcome out;
        if (edit == TPanEdit::Centre) {
            out = control_.EnterCentre(typed);
        } else if (edit == TPanEdit::Usred) {
            out = control_.EnterUsred(typed);
        } else {
            out = control_.EnterOpora(typed);
        }
        // The edit always shows what control_ returns, the accepted value or the text it restored.
        line->setText(QString::fromStdString(out.Text));
        if (out.Message) {
            // On an error, a beep and then the message box; a centre accepted moves the focus to
            // the coarse plot.
            QApplication::beep();
            ShowMessage(*out.Message, TMsgIcon::Error);
        } else if (edit == TPanEdit::Centre) {
            ui->HardScope->setFocus();
        }
    });
    // Enter is consumed whether the entry succeeded or failed.
    return true;
}

}  // namespace prog
