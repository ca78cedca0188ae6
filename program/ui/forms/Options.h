// The settings dialog: language, clock inversion, second-gain limit, working mode, the board's
// identity and temperatures, decoder autoload, signal-to-noise kind, the viewer paths and the
// database folder, and a hidden register page (shown by pressing Ctrl+Shift+R three times).
// Settings chosen from a list or entered with Enter take effect in the board object at once; the
// paths are taken over when the dialog closes. Modeless; created once at program start.
#ifndef PROGRAM_UI_OPTIONS_H
#define PROGRAM_UI_OPTIONS_H

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "forms/DialogLinks.h"
#include "forms/OptionsActions.h"
#include "forms/RegisterPage.h"

namespace Ui {
class TfmOptions;
}

namespace prog {

class TfmOptions : public QWidget {
    Q_OBJECT

public:
    explicit TfmOptions(TDialogLinks links, QWidget* parent = nullptr);
    ~TfmOptions() override;

    // Shows the dialog without making it modal (brought to the front when already shown).
    void ShowDialog();

    // While a display owns the IQ capture, the working mode and the clock inversion cannot be
    // changed (their lists are disabled), so that the display's data keeps its meaning.
    void SetCaptureOwned(bool owned);

    // Sets the four lists to the settings held now (clock inversion, working mode, signal-to-noise
    // kind, language).
    void UpdtFace();

    // Called after the language was set in the translation object: every window is to be
    // translated and the main window's tabs refreshed.
    std::function<void()> OnLanguageChanged;
    // Called after the working mode changed the carrier: the main window's demodulator tab and
    // the panorama are to take the new mode.
    std::function<void()> OnWorkingModeChanged;
    // Called when the close button (or Escape) closed the dialog: the main window refreshes its
    // demodulator tabs.
    std::function<void()> OnCloseButton;

    // The timers' ticks: temperatures (every 1000 ms while shown) and register poll (every
    // 100 ms while polling).
    void TempTimerTimer();
    void TimerRegTimer();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void FormCloseQuery();
    void cbLangChange(int index);
    void cbInverseChange(int index);
    void cbDemModeChange(int index);
    void cbSNRKindChange(int index);
    void cbLoadDecoderClick(bool checked);
    void edMaxARU2Enter();
    void bPathClick();
    void bPath2Click();
    void bPath3Click();
    void bWriteRegClick();
    void bReadRegClick();
    void BitBtn1Click();
    // Key preview: the dialog sees every key before its controls. True when the key was taken.
    bool PreviewKey(QObject* watched, QKeyEvent* key);
    void ShowRegisterPage();
    void SetPollCaption();

    std::unique_ptr<Ui::TfmOptions> ui;
    TDialogLinks links_;
    QTimer TempTimer;
    QTimer TimerReg;
    TGestureCounter gesture_;
    std::optional<TRegisterPage> regs_;
    bool captureOwned_ = false;
    // The key event previewed last and the control it came to (compared, never dereferenced).
    const QEvent* lastKey_ = nullptr;
    QPointer<QWidget> lastKeyTarget_;
};

}  // namespace prog

#endif
