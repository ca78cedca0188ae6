// The histogram window: how the demodulated I and Q values (IQ capture format 0, one sample a
// symbol) are distributed, two charts of 256 bins, counted over every block replayed since the
// window was shown or the operator cleared them with a double click. It owns the IQ capture
// while it is open (see DisplayCapture.h), asks the IQ record thread for a buffer every 100 ms,
// replays each buffer in blocks and redraws the charts on its frame clock (40 ms).
#ifndef PROGRAM_UI_HISTOGRAMMUNIT_H
#define PROGRAM_UI_HISTOGRAMMUNIT_H

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "displays/DisplayCapture.h"
#include "displays/DisplayFrameClock.h"
#include "displays/DisplayHandover.h"
#include "displays/histogram/HistogramCore.h"
#include "displays/ReplayPacing.h"
#include "board/ZandoHWClass.h"

namespace Ui {
class TfmHistogramm;
}

class QCustomPlot;

namespace prog {

class TfmHistogramm : public QWidget, public TIQDisplay {
    Q_OBJECT

public:
    static constexpr int kWidth = 790;
    static constexpr int kHeight = 565;

    // The window plugs itself into `handover` and `capture` and takes itself out when destroyed;
    // all three outlive it.
    TfmHistogramm(TZandoHWClass& board, TDisplayHandover& handover, TDisplayCapture& capture, QWidget* parent = nullptr);
    ~TfmHistogramm() override;

    // ---- the hand-over (GUI thread) ----
    bool DisplayVisible() const override { return isVisible(); }
    void TakeBuffer(std::span<const std::byte> buffer, const THandoverContext& context) override;
    // Starts the buffer's replay and counts block 0 at once.
    void DrawHistogram(std::span<const std::byte> InputBuf, double F_Clock, uint8_t VModD);

    // ---- what the window shows ----
    const THistogram& Counts() const { return histogram_; }
    const TReplayPacing& Pacing() const { return replay_.Pacing(); }
    QCustomPlot& UpperChart();  // SLScope2, I
    QCustomPlot& LowerChart();  // SLScope1, Q
    TDisplayFrameClock& FrameClock() { return frameClock_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void FormClose();
    void Timer_HistoTimer();
    void TimerUpdateTimer();
    void ScopeDblClick();
    void DrawBlock(std::span<const std::byte> block);
    void PaintFrame();
    void SetUpChart(QCustomPlot& chart, const char* title);
    void ZoomOff(QCustomPlot& chart);

    std::unique_ptr<Ui::TfmHistogramm> ui;
    TZandoHWClass& board_;
    TDisplayHandover& handover_;
    TDisplayCapture& capture_;

    QTimer TimerUpdate;  // request flag, 100 ms
    QTimer Timer_Histo;  // replay
    TDisplayFrameClock frameClock_;

    double F_TI = 0;
    uint8_t vm = 0;
    TBufferReplay replay_;
    std::vector<uint32_t> words_;  // the block counted last
    THistogram histogram_;
    bool open_ = false;
};

}  // namespace prog

#endif
