// The panorama window: the spectrum of the whole band the board sees (coarse page), a closer
// look at a band chosen on it (fine page) and that band as a waterfall. The work is the core's
// (PanoramaControl.h); this window wires the controls, timers and hand-overs to it and paints
// what it produces on a 40 ms frame clock.
#ifndef PROGRAM_UI_PANORAMAUNIT_H
#define PROGRAM_UI_PANORAMAUNIT_H

#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

#include "displays/DisplayCapture.h"
#include "displays/DisplayHandover.h"
#include "displays/panorama/PanoramaControl.h"
#include "displays/ScopeChart.h"
#include "settings/ProgramSettings.h"
#include "base/SystemDialogs.h"
#include "board/ZandoHWClass.h"

namespace Ui {
class TfmPanorama;
}

namespace prog {

class TfmPanorama : public QWidget {
    Q_OBJECT

public:
    // The references outlive the window. The window plugs itself into `handover` (coarse and
    // fine panorama) and registers its close with `capture`. updateSChannel: the main window's
    // demodulator tab refresh.
    TfmPanorama(TZandoHWClass& board, TDisplayHandover& handover, TDisplayCapture& capture,
                TProgramSettings& settings, std::function<void()> updateSChannel, QWidget* parent = nullptr);
    ~TfmPanorama() override;

    // The settings dialog changed the working mode: it is re-read (axes, L-band controls) at the
    // next buffer, or at the next opening.
    void SetNeedUpdate() { control_.NeedUpdate = true; }
    // Program shutdown: when open, closes as the operator would, so that the capture, tracking,
    // carrier and clock the window changed are back before the configuration is saved.
    void CloseForShutdown();

    TPanoramaControl& Control() { return control_; }
    TScopeChart& HardScope() { return *hard_; }
    TScopeChart& SoftScope() { return *soft_; }
    // Paints what the core produced since the last frame (the frame timer's work).
    void Frame();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class TDisplay;
    void Wire();
    void FormShow();
    void FormClose();
    void PageChanged(int index);
    void ShowMessage(TMsg number, TMsgIcon icon);
    // Enter in an edit: its text read by the panorama's rules. Its characters go through the
    // edits' TFieldKeyFilter (WatchEditKeys).
    bool EditKey(QObject* watched, int key, const QString& text);
    void WatchEditKeys();
    TPanEdit EditOf(const QObject* watched) const;
    void ShowViewWidth();
    void ShowLBandControls(bool shown);
    void SetButton();
    void StartReplay();

    std::unique_ptr<Ui::TfmPanorama> ui;
    TDisplayHandover& handover_;
    TDisplayCapture& capture_;
    TPanoramaControl control_;
    std::unique_ptr<TDisplay> coarseDisplay_;
    std::unique_ptr<TDisplay> fineDisplay_;
    TPlotScope hardScope_;  // the coarse and the fine plot as the operator moves about them
    TPlotScope softScope_;
    TScopeChart* hard_ = nullptr;  // owned by their plots
    TScopeChart* soft_ = nullptr;
    QTimer timerRefresh_;
    QTimer timerRefreshT_;
    QTimer timerFFTT_;
    QTimer frameTimer_;
    uint64_t coarseDrawn_ = 0;
    uint64_t fineDrawn_ = 0;
    uint64_t rowsDrawn_ = 0;
    int tabSize_ = 0;
    int page_ = 0;          // the page the window shows (the refused change goes back to it)
    bool pageGuard_ = false;
    bool closing_ = false;
};

}  // namespace prog

#endif
