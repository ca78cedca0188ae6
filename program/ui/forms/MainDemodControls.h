// The demodulator tab and the manual gain controls of the main window's status panel, wired to
// the board object: every control stores its value in the board's field and has the board put it
// into the hardware (a typed value on Enter). The input rules themselves are MainDemodInput's.
// GUI thread only.
#ifndef PROGRAM_UI_MAINDEMODCONTROLS_H
#define PROGRAM_UI_MAINDEMODCONTROLS_H

#include <QObject>

#include <cstdint>
#include <functional>

class QKeyEvent;
class QLineEdit;
class QWidget;

namespace Ui {
class TfmMain;
}

namespace prog {

class TZandoHWClass;

class TMainDemodControls final : public QObject {
    Q_OBJECT

public:
    struct THooks {
        std::function<void()> UpdateSChannel;    // redraws the tabs from the board object
        std::function<void()> ShowSignalParams;  // bSigParams; empty: the button does nothing
    };

    // Connects the controls of `ui` to `board`; both must outlive this object.
    TMainDemodControls(Ui::TfmMain& ui, TZandoHWClass& board, THooks hooks, QObject* parent = nullptr);

    // Which first-gain part the gain spin button changes (kHardSoftHard or kHardSoftSoft).
    uint8_t HardSoft = 0;

    // The gain texts' colours and weights after the manual modes or HardSoft changed.
    void ShowGainEmphasis();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ConnectLists();
    void ConnectSwitches();
    void ConnectFrequencies();
    void ConnectGains();
    // Enter in a frequency edit stores its value: true when the key is consumed here. The edits'
    // other keys go through their TFieldKeyFilter.
    bool EnterKey(QLineEdit& edit, const QKeyEvent& key);
    void ApplyCarrier();
    void ApplyClock();
    void ApplyStep();
    void CarrierSpin(bool up);
    void ClockSpin(bool up);
    void Gain1Mode(bool checked);
    void Gain2Mode(bool checked);
    void Gain1Spin(bool up);
    void Gain2Spin(bool up);
    void Update();

    Ui::TfmMain& ui_;
    TZandoHWClass& board_;
    THooks hooks_;
};

}  // namespace prog

#endif
