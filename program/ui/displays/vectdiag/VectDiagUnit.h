// The vector diagram window: the constellation of the demodulated signal (IQ capture format 0,
// one sample a symbol) as white points on a black square, with the running per-region statistics
// and the signal-to-noise figure above it. It owns the IQ capture while it is open (see
// DisplayCapture.h), asks the IQ record thread for a buffer every 50 ms, replays each buffer in
// blocks on its replay timer and paints the newest block on its frame clock (40 ms).
#ifndef PROGRAM_UI_VECTDIAGUNIT_H
#define PROGRAM_UI_VECTDIAGUNIT_H

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "displays/DisplayCapture.h"
#include "displays/DisplayFrameClock.h"
#include "displays/DisplayHandover.h"
#include "displays/ReplayPacing.h"
#include "displays/vectdiag/VectDiagCore.h"
#include "board/ZandoHWClass.h"

namespace Ui {
class TfmVectDiag;
}

namespace prog {

class TConstellationWidget;

class TfmVectDiag : public QWidget, public TIQDisplay {
    Q_OBJECT

public:
    // The window plugs itself into `handover` and `capture` and takes itself out when destroyed;
    // all three outlive it.
    TfmVectDiag(TZandoHWClass& board, TDisplayHandover& handover, TDisplayCapture& capture, QWidget* parent = nullptr);
    ~TfmVectDiag() override;

    // ---- the hand-over (GUI thread) ----
    bool DisplayVisible() const override { return isVisible(); }
    void TakeBuffer(std::span<const std::byte> buffer, const THandoverContext& context) override;
    // Starts the buffer's replay and draws block 0 at once.
    void DrawVector(std::span<const std::byte> BufF, double ClkFreq, uint8_t ModulKind);

    // ---- what the window shows ----
    const TVectStats& Stats() const { return stats_; }
    // The figure of the last block drawn; nullopt before any (or for a kind without regions).
    std::optional<double> Figure() const { return figure_; }
    const TReplayPacing& Pacing() const { return replay_.Pacing(); }
    TConstellationWidget& Picture();
    TDisplayFrameClock& FrameClock() { return frameClock_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void FormClose();
    void FormResize();
    void VectTimer1Timer();
    void VectTimer2Timer();
    void VectTimer3Timer();
    void cbQamGridClick();
    void DrawBlock(std::span<const std::byte> block);
    void PaintFrame();
    void ResetStatistics() { stats_.Reset(); }

    std::unique_ptr<Ui::TfmVectDiag> ui;
    TZandoHWClass& board_;
    TDisplayHandover& handover_;
    TDisplayCapture& capture_;

    QTimer VectTimer1;  // replay
    QTimer VectTimer2;  // statistics reset, 1000 ms
    QTimer VectTimer3;  // request flag, 50 ms
    TDisplayFrameClock frameClock_;

    double ClockFreq = 0;
    uint8_t ModKind = 0;
    TBufferReplay replay_;
    std::vector<uint32_t> words_;  // the block drawn last
    TVectStats stats_;
    std::vector<TIQSample> points_;  // the newest block's points
    std::optional<double> figure_;
    std::string figureText_;
    bool open_ = false;
};

}  // namespace prog

#endif
