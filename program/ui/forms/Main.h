// The main window. Showing it (once in a run) has the start-up (app/ProgramStartup.h) open the
// board named by DevNum, create the program-wide objects (board, decoder, configuration store,
// message table) and bring the board up, then wires the tabs and menus to them, creates the bit
// helper and starts the two record threads and the status timers. Closing it takes all of
// that down again in a fixed order (Shutdown). Between the two it polls the board and shows lock
// lamps, measured frequencies, gains, the packet counter and the decoder's error rate.
//
// GUI thread only, except where a member says otherwise.
#ifndef PROGRAM_UI_MAIN_H
#define PROGRAM_UI_MAIN_H

#include <QMainWindow>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/BitClassUnit.h"
#include "record/DMDRWThreadUnit.h"
#include "board/DecoderUnit.h"
#include "forms/MainStatusPoll.h"
#include "record/IQRWThreadUnit.h"
#include "forms/MainMenus.h"
#include "settings/ProgramSettings.h"
#include "settings/StorClassUnit.h"
#include "text/StringsClassUnit.h"
#include "board/ZandoHWClass.h"

namespace Ui {
class TfmMain;
}

namespace prog {

class TMainDemodControls;
class TMainDecoderTab;
class TMainRecordTab;
class TQtGuiPoster;

class TfmMain : public QMainWindow, private TRecordView {
    Q_OBJECT

public:
    explicit TfmMain(QWidget* parent = nullptr);
    ~TfmMain() override;

    uint8_t DevNum = 0;   // enumeration index of the board (a command-line number until start-up)
    uint8_t SlotNum = 0;  // low byte of the board's slot number
    bool ShowEn = false;  // a display window is open (the displays set and clear it)

    // What the other windows plug in; each may stay empty.
    struct THooks {
        std::function<void()> CloseDisplays;     // shutdown: close any open display (its own close steps)
        std::function<void()> CloseDialogs;      // shutdown: close every other open window (its own close steps)
        std::function<void()> ShowSignalParams;  // bSigParams
        std::function<void()> SetLang;           // translate every window
        std::function<void()> ThreadsStarted;    // the record threads exist (displays attach)
        std::function<void()> ThreadsStopping;   // they are about to go (displays detach)
        // The menus' windows and dialogs (UpdateSChannel and Retranslate are filled here).
        TMenuHooks Menu;
    };
    THooks Hooks;

    // The board object exists: it owns the open device until the window closes.
    bool DeviceOpen() const { return board_ != nullptr; }
    TZandoHWClass* Board() const { return board_.get(); }
    TDecoderClass* Decoder() const { return decoder_.get(); }
    TStoregeClass* Store() const { return store_.get(); }
    TRWThread_IQ* IQRWThreadObj() const { return iqThread_.get(); }
    TRWThread_DMD* DMDRWThreadObj() const { return dmdThread_.get(); }
    Ui::TfmMain& Form() { return *ui; }
    // True from the end of a complete start-up until the shutdown.
    bool Running() const { return running_; }

    // Refreshes the demodulator and record tabs from the board object.
    void UpdateSChannel();
    // Kept for its callers; has nothing to do.
    void UpdateNotebooks() {}
    // True while a recording of an IQ or ADC source runs.
    bool RecordingIQ() const;
    // Refreshes the decoder tab.
    void UpdateDecoder();
    TMainDecoderTab* DecoderTab() const { return decoderTab_.get(); }
    void StartThreads();
    void StopThreads();
    // The decoder status and error-rate timers (every decoder apply starts them), and the
    // capture re-arm of a one-shot ADC recording.
    void StartDecoderTimers();
    void SetRearm(bool on);
    QTimer& Timer(int number);

    // Takes everything down in order: the displays and dialogs left open closed first (their own
    // close steps run while the board and the store still exist), then the threads, the
    // configuration written, the board released. The second and later calls do nothing.
    // `unattended`: no one is there to answer a box (a signal, the session's end), so what the
    // sequence has to report goes to stderr only.
    void Shutdown(bool unattended = false);
    // True once a shutdown could not write the board's configuration (its failure has been
    // said): the program then ends with exit code 1, however it was ended.
    bool ConfigurationUnsaved() const { return configurationUnsaved_; }
    // The desktop session ends: the window closes itself unattended (see closeEvent). While a box
    // is open, the handler that opened it is still under way: then every event loop is ended
    // first and the shutdown is left to the program's end (main), after the handler has returned.
    void EndSessionQuery();

protected:
    void showEvent(QShowEvent* event) override;
    // Leaving the main window (File > Exit, its close box, the session's end) runs the shutdown
    // and ends the program with every other window: the event loop returns with exit code 0, 1
    // when the configuration could not be written (after its box), or the code an earlier
    // failure asked for.
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    // Start-up cannot go on: the boxes in order, then EndFailed.
    void StartupFailed(const std::vector<std::string>& texts);
    // The board could not be brought up (at start-up or with a loaded configuration; the reason
    // has been shown): nothing polls it any more, and the program ends with exit code 1 without
    // writing the board's configuration (the shutdown runs as the event loop has returned).
    void EndFailed();
    void StopTimers();

    void HWTimer1Timer();
    void HWTimer2Timer();
    void HWTimer3Timer();
    void HWTimer4Timer();
    void HWTimer5Timer();
    void MainPageControlChange(int index);
    // Runs tick `source` (the timer's number) unless another tick is under way (its error box is
    // open): polls never pile up boxes. A tick that reports errors shows its readouts unknown, and
    // a fault's box only when it is new (TPollFaults); before that box every running tick's
    // readouts read unknown, since none of them is read again until the box is closed.
    template <class Tick>
    void Poll(int source, Tick&& tick);
    // Tick `source`'s lamps and readouts read "unknown".
    void ShowUnknown(int source);
    void ShowGains(const TGainTexts& gains);

    // TRecordView
    void ShowRecordStatus(uint32_t channel, const TRecordStatus& status) override;
    void RecordStopped(uint32_t channel, const std::string& message) override;
    void ShowError(const std::string& message) override;

    std::unique_ptr<Ui::TfmMain> ui;
    QTimer HWTimer1, HWTimer2, HWTimer3, HWTimer4, HWTimer5;
    std::unique_ptr<TStringsClass> strings_;
    std::unique_ptr<TZandoHWClass> board_;
    std::unique_ptr<TDecoderClass> decoder_;
    std::unique_ptr<TProgramSettings> settings_;
    std::unique_ptr<TStoregeClass> store_;
    std::unique_ptr<TBitClass> bits_;
    std::unique_ptr<TQtGuiPoster> poster_;
    std::unique_ptr<TRWThread_IQ> iqThread_;
    std::unique_ptr<TRWThread_DMD> dmdThread_;
    std::unique_ptr<TMainDemodControls> demod_;
    std::unique_ptr<TMainRecordTab> recordTab_;
    std::unique_ptr<TMainDecoderTab> decoderTab_;
    std::unique_ptr<TMainMenus> menus_;
    bool shown_ = false;
    bool running_ = false;
    bool shutDown_ = false;
    bool configurationUnsaved_ = false;
    bool sessionEnding_ = false;  // the shutdown runs unattended whoever calls it
    bool polling_ = false;
    TLampState lampVN_, lampTH_;
    TPollFaults faults_;
};

}  // namespace prog

#endif
