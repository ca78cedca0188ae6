// The main window's record tab: source and destination lists, the record file name and its
// dialog, start and stop, the size display and the two outside viewers. The work is done by
// TRecordControl and TViewerLauncher; this class wires the form's controls to them and is the
// record threads' view (TRecordView): pass it as TRecordChannel::TSetup::View.
//
// GUI thread only. The form, board and settings must outlive the object.
#ifndef PROGRAM_UI_MAINRECORDTAB_H
#define PROGRAM_UI_MAINRECORDTAB_H

#include <QObject>

#include <cstdint>
#include <functional>
#include <string>

#include "record/RecordChannel.h"
#include "record/RecordControl.h"
#include "app/ViewerLaunch.h"

namespace Ui {
class TfmMain;
}

namespace prog {

class TZandoHWClass;
struct TProgramSettings;

class TMainRecordTab final : public QObject, public TRecordView {
public:
    // Enables the tab's controls (Stop disabled until a recording starts) and connects them.
    // hooks: ShowEn of the window, and HWTimer5 on/off.
    TMainRecordTab(Ui::TfmMain& ui, TZandoHWClass& board, TProgramSettings& settings, TRecordHooks hooks);
    ~TMainRecordTab() override;

    // The record threads (null while missing); call again with nulls before they go.
    void SetThreads(TRecordChannel* iq, TRecordChannel* dmd) { control_.SetThreads(iq, dmd); }
    void SetDevNum(uint8_t devNum) { control_.SetDevNum(devNum); }

    // Shows RecFName, WriteDemDec and MemOrFile in the file edit and the two lists (the record
    // tab's part of UpdateSChannel).
    void ShowRecordSettings();
    // Shows RecFName in the file edit.
    void ShowRecordFileName();

    // The handlers of the tab, as the controls call them.
    void bRecFeleNameClick();
    void bRecStartClick();
    void bRecStopClick();
    void bSignalClick();
    void bBitFlowClick();

    // A recording of an IQ source runs: a display must not take the capture (kMsgDisplayOpenIQ).
    bool RecordingIQ() const { return control_.RecordingIQ(); }
    bool Recording() const { return control_.Recording(); }
    // Stops a running recording with a box saying that settings are being loaded.
    void StopForLoad();

    TRecordControl& Control() { return control_; }
    TViewerLauncher& Viewers() { return viewers_; }

    // ---- TRecordView ----
    void ShowRecordStatus(uint32_t channel, const TRecordStatus& status) override;
    void RecordStopped(uint32_t channel, const std::string& message) override;
    void ShowError(const std::string& message) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Idle: Start and both lists enabled, Stop disabled; recording: the reverse.
    void ShowState();

    Ui::TfmMain& ui_;
    TZandoHWClass& board_;
    TProgramSettings& settings_;
    TRecordControl control_;
    TViewerLauncher viewers_;
    bool updating_ = false;
};

}  // namespace prog

#endif
