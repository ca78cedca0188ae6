// The main window's menus apart from the exit command: configuration, demodulator-parameter and
// decoder files through file dialogs that open in ProgramDir + "Userconfig"; the displays and
// dialogs of the view, mode and help menus; the database menu, which stays disabled.
//
// Each file command acts only when the operator confirms its dialog. Loading a configuration or
// demodulator parameters first closes the open displays and stops a running recording (with a
// box); a loaded configuration is brought into the hardware, retranslates the windows and
// refreshes an open settings dialog. A loaded decoder file is applied at once.
//
// GUI thread only. The form, board, store, settings and the two tabs must outlive the object.
#ifndef PROGRAM_UI_MAINMENUS_H
#define PROGRAM_UI_MAINMENUS_H

#include <QObject>

#include <functional>
#include <string>

namespace Ui {
class TfmMain;
}

namespace prog {

class TZandoHWClass;
class TStoregeClass;
struct TProgramSettings;
class TMainRecordTab;
class TMainDecoderTab;

// What the menus open or ask of the main window. An empty hook leaves its menu item disabled.
struct TMenuHooks {
    std::function<void()> OpenVectDiag, OpenPanorama, OpenSpectr, OpenHistogramm;  // F5..F8
    std::function<void()> OpenSettings;   // mConfig: TfmOptions, modeless
    std::function<void()> OpenSimulator;  // N8: TfmImit
    std::function<void()> OpenAbout;      // mAbout: TfmVerInf
    // Closes every open display window (before settings are loaded).
    std::function<void()> CloseDisplays;
    // UpdateSChannel of the main window (demodulator and record tabs from the board object).
    std::function<void()> UpdateSChannel;
    // After a configuration load: the windows' texts in the loaded language, and an open
    // settings dialog's controls from the loaded values.
    std::function<void()> Retranslate;
    std::function<void()> RefreshSettingsDialog;
    // The board could not be brought up with a loaded configuration (the reason has been
    // shown): the program must end, writing nothing more to the board.
    std::function<void()> BringUpFailed;
};

class TMainMenus final : public QObject {
public:
    // Sets the shortcuts, enables the file and help items, the view and mode items whose hooks
    // are given, and connects them; the database menu stays disabled.
    TMainMenus(Ui::TfmMain& ui, TZandoHWClass& board, TStoregeClass& store, TProgramSettings& settings,
               TMainRecordTab& recordTab, TMainDecoderTab& decoderTab, TMenuHooks hooks);

    // Replaces the hooks and enables the items again accordingly.
    void SetHooks(TMenuHooks hooks);

    void mOpenConfClick();
    void mSaveConfClick();
    void N7Click();  // load demodulator parameters
    void N6Click();  // save demodulator parameters
    void mOpenDecClick();
    void mSaveDecClick();
    void mHelpClick();

private:
    void EnableItems();
    // Before a load: displays closed, a recording stopped.
    void PrepareLoad();
    static void Call(const std::function<void()>& hook) {
        if (hook) hook();
    }

    Ui::TfmMain& ui_;
    TZandoHWClass& board_;
    TStoregeClass& store_;
    TProgramSettings& settings_;
    TMainRecordTab& recordTab_;
    TMainDecoderTab& decoderTab_;
    TMenuHooks hooks_;
};

// The file dialogs' folder and filters.
std::string UserConfigFolder();  // ProgramDir + "Userconfig"
// The preselected filter comes first: configurations (.cfg) or demodulator parameters (.prm).
inline constexpr const char* kConfigFilter = "Configuration (*.cfg);;Dem parametrs (*.prm)";
inline constexpr const char* kDemparamFilter = "Dem parametrs (*.prm);;Configuration (*.cfg)";
inline constexpr const char* kConfigSaveFilter = "Cofiguration (*.cfg);;Dem parametrs (*.prm)";
inline constexpr const char* kDemparamSaveFilter = "Dem parametrs (*.prm);;Cofiguration (*.cfg)";
// The chosen name with `extension` (".cfg") added when it has none.
std::string WithDefaultExtension(const std::string& path, const char* extension);

}  // namespace prog

#endif
