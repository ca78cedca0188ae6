// The spectrum window: the averaged spectrum of the demodulator's baseband (optionally of the
// signal raised to a power, so that a modulated carrier shows a line), the operator's markers,
// zoom and pan, and the carrier (F11) and clock (F12) estimates. The window wires and paints;
// the work is TSpectrControl's.
//
// Buffers come from the IQ record thread's hand-over (the window attaches itself as the spectrum
// display); each is replayed block by block on TimerFFT into the newest frame, which a 40 ms
// timer paints. The window registers its close with the display capture, so opening another
// display closes it first.
#ifndef PROGRAM_UI_SPECTRUNIT_H
#define PROGRAM_UI_SPECTRUNIT_H

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "displays/DisplayCapture.h"
#include "displays/DisplayHandover.h"
#include "displays/ScopeChart.h"
#include "displays/spectrum/SpectrControl.h"

class QCustomPlot;

namespace Ui {
class TfmSpectr;
}

namespace prog {

class TfmSpectr : public QWidget, public TIQDisplay {
    Q_OBJECT

public:
    // `capture` and `handover` outlive the window; `updateSChannel` refreshes the main window's
    // demodulator page (may be empty).
    TfmSpectr(TDisplayCapture& capture, TDisplayHandover& handover, std::function<void()> updateSChannel,
              QWidget* parent = nullptr);
    ~TfmSpectr() override;

    // ---- the hand-over (TIQDisplay) ----
    bool DisplayVisible() const override { return isVisible(); }
    void TakeBuffer(std::span<const std::byte> buffer, const THandoverContext& context) override;
    // Takes a buffer of 16-bit IQ words at sample rate `Fdis` kHz (twice the channel clock).
    void FFT(std::span<const std::byte> buffer, float Fdis);

    // ---- event handlers, named as the window's events ----
    void TimerRefreshTimer();
    void TimerFFTTimer();
    // The frame clock: paints the newest frame unless the plot is held.
    void PaintFrame();
    void tbRefreshClick();
    void tbZoomInClick();
    void tbZoomOutClick();
    void tbZoomOrHandClick();
    void tbUndoClick();
    void tbRedoClick();
    void tbMaxVNClick();
    void tbMaxTIClick();
    void cbHarmChange();
    void cbSizeFFTChange();
    void edUsredEnter();
    void edRefEnter();

    // The plot's axis labels (kHz, dB) in the language the translation sets.
    void SetAxisLabels(const QString& x, const QString& y);

    TSpectrControl& Display() { return display_; }
    QCustomPlot* Scope() const;
    // The X range the plot shows.
    TAxisRange View() const;
    bool TimerRefreshActive() const { return TimerRefresh.isActive(); }
    // Frames painted so far.
    uint64_t Painted() const { return painted_; }

    static constexpr int kRefreshMs = 100;
    static constexpr int kPaintMs = 40;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Escape, F11 and F12 for the window and every control; true when handled.
    bool WindowKey(QKeyEvent* event);
    // The number fields' key filters (TFieldKeyFilter with the averaging and reference rules).
    void WatchNumberKeys();

    std::unique_ptr<Ui::TfmSpectr> ui;
    TDisplayCapture& capture_;
    TDisplayHandover& handover_;
    TSpectrControl display_;
    QTimer TimerRefresh;
    QTimer TimerFFT;
    QTimer TimerPaint;
    TScopeChart* chart_ = nullptr;  // owned by the plot
    uint64_t paintedSerial_ = 0;
    uint64_t painted_ = 0;
};

}  // namespace prog

#endif
