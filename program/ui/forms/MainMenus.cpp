/*
 * Implements the main window's file, view, mode and help menus: items run a member handler or a
 * TMenuHooks hook, and EnableItems disables those whose hook is empty. A file load runs in a fixed
 * order: dialog, existence check, PrepareLoad, the store's load, then the loaded values are
 * written to the board and the tabs redrawn. A save adds a default extension when the chosen name
 * has none.
 */
#include "forms/MainMenus.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

#include <filesystem>

#include "board/DecoderUnit.h"
#include "forms/MainDecoderTab.h"
#include "forms/MainRecordTab.h"
#include "settings/ProgramSettings.h"
#include "base/ProgramGlobals.h"
#include "settings/StorClassUnit.h"
#include "base/SystemDialogs.h"
#include "app/ViewerLaunch.h"
#include "board/ZandoHWClass.h"
#include "ui_Main.h"

namespace prog {

namespace {

// The error_code overload does not throw: any filesystem error, or a directory, reads as absent
// and the caller returns without loading.
bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::path(path), ec);
}

}  // namespace

// ProgramDir is joined as a plain string, so it must end with a separator.
std::string UserConfigFolder() { return ProgramDir + "Userconfig"; }

// An empty name is returned as is, and has_extension looks at the last component only: "set"
// becomes "set.cfg", while "set.prm" keeps its own extension.
std::string WithDefaultExtension(const std::string& path, const char* extension) {
    if (path.empty() || std::filesystem::path(path).has_extension()) return path;
    return path + extension;
}

TMainMenus::TMainMenus(Ui::TfmMain& ui, TZandoHWClass& board, TStoregeClass& store, TProgramSettings& settings,
                       TMainRecordTab& recordTab, TMainDecoderTab& decoderTab, TMenuHooks hooks)
    : ui_(ui), board_(board), store_(store), settings_(settings), recordTab_(recordTab), decoderTab_(decoderTab),
      hooks_(std::move(hooks)) {
    ui_.mOpenConf->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    ui_.mSaveConf->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    ui_.mOpenDec->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    ui_.mSaveDec->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    ui_.mVectDiag->setShortcut(QKeySequence(Qt::Key_F5));
    ui_.mPanorama->setShortcut(QKeySequence(Qt::Key_F6));
    ui_.mSpectr->setShortcut(QKeySequence(Qt::Key_F7));
    ui_.mHistogramm->setShortcut(QKeySequence(Qt::Key_F8));
    ui_.mHelp->setShortcut(QKeySequence(Qt::Key_F1));

    // on binds an action to a member handler, run inside Guarded.
    auto on = [this](QAction* action, void (TMainMenus::*handler)()) {
        connect(action, &QAction::triggered, this,
                [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
    };
    on(ui_.mOpenConf, &TMainMenus::mOpenConfClick);
    on(ui_.mSaveConf, &TMainMenus::mSaveConfClick);
    on(ui_.N7, &TMainMenus::N7Click);
    on(ui_.N6, &TMainMenus::N6Click);
    on(ui_.mOpenDec, &TMainMenus::mOpenDecClick);
    on(ui_.mSaveDec, &TMainMenus::mSaveDecClick);
    on(ui_.mHelp, &TMainMenus::mHelpClick);
    // The member pointer, not the function, is captured, so each trigger reads hooks_ anew and a
    // later SetHooks takes effect without reconnecting.
    auto hook = [this](QAction* action, std::function<void()> TMenuHooks::*member) {
        connect(action, &QAction::triggered, this,
                [this, member] { Guarded([this, member] { Call(hooks_.*member); }); });
    };
    hook(ui_.mVectDiag, &TMenuHooks::OpenVectDiag);
    hook(ui_.mPanorama, &TMenuHooks::OpenPanorama);
    hook(ui_.mSpectr, &TMenuHooks::OpenSpectr);
    hook(ui_.mHistogramm, &TMenuHooks::OpenHistogramm);
    hook(ui_.mConfig, &TMenuHooks::OpenSettings);
    hook(ui_.N8, &TMenuHooks::OpenSimulator);
    hook(ui_.mAbout, &TMenuHooks::OpenAbout);
    EnableItems();
}

void TMainMenus::SetHooks(TMenuHooks hooks) {
    // Only the enabled states need redoing; the connections already read hooks_ at each trigger.
    hooks_ = std::move(hooks);
    EnableItems();
}

void TMainMenus::EnableItems() {
    for (QAction* a : {ui_.mOpenConf, ui_.mSaveConf, ui_.N7, ui_.N6, ui_.mOpenDec, ui_.mSaveDec, ui_.mHelp})
        a->setEnabled(true);
    // Each view or mode item is enabled only while its hook holds a target.
    ui_.mVectDiag->setEnabled(static_cast<bool>(hooks_.OpenVectDiag));
    ui_.mPanorama->setEnabled(static_cast<bool>(hooks_.OpenPanorama));
    ui_.mSpectr->setEnabled(static_cast<bool>(hooks_.OpenSpectr));
    ui_.mHistogramm->setEnabled(static_cast<bool>(hooks_.OpenHistogramm));
    ui_.mConfig->setEnabled(static_cast<bool>(hooks_.OpenSettings));
    ui_.N8->setEnabled(static_cast<bool>(hooks_.OpenSimulator));
    ui_.mAbout->setEnabled(static_cast<bool>(hooks_.OpenAbout));
    // No database is part of the system: the menu's items can never be chosen.
    ui_.mDBOpen->setEnabled(false);
    ui_.mSaveCur->setEnabled(false);
    ui_.N4->setEnabled(false);
}

void TMainMenus::PrepareLoad() {
    // Displays are closed before the recording stops; both happen even when the load that follows
    // fails.
    Call(hooks_.CloseDisplays);
    recordTab_.StopForLoad();
}

void TMainMenus::mOpenConfClick() {
    const auto chosen = Dialogs().OpenFileName({}, UserConfigFolder(), kConfigFilter);
    if (!chosen || !FileExists(*chosen)) return;
    PrepareLoad();
    // The paths in force before the load are kept so ConfigurationLoaded can compare them with the
    // loaded ones.
    const std::string signalBefore = settings_.SignalPath;
    const std::string bitFlowBefore = settings_.BitFlowPath;
    if (!store_.LoadConfig(*chosen)) return;
    recordTab_.Viewers().ConfigurationLoaded(signalBefore, bitFlowBefore, settings_.SignalPath, settings_.BitFlowPath);
    Call(hooks_.UpdateSChannel);
    decoderTab_.UpdateDecoder();
    // On a failed bring-up BringUpFailed is the last call: language and settings dialog are not
    // refreshed.
    if (!board_.InitializeHW()) return Call(hooks_.BringUpFailed);
    Call(hooks_.Retranslate);
    Call(hooks_.RefreshSettingsDialog);
}

void TMainMenus::mSaveConfClick() {
    const auto chosen = Dialogs().SaveFileName({}, UserConfigFolder(), kConfigSaveFilter);
    // An empty name counts as a cancel.
    if (!chosen || chosen->empty()) return;
    store_.SaveConfig(WithDefaultExtension(*chosen, ".cfg"));
}

void TMainMenus::N7Click() {
    const auto chosen = Dialogs().OpenFileName({}, UserConfigFolder(), kDemparamFilter);
    if (!chosen || !FileExists(*chosen)) return;
    PrepareLoad();
    // Unlike a configuration load, no InitializeHW runs: the loaded values go to the board through
    // the separate writes, and the tabs are redrawn last.
    if (!store_.LoadDemparamConfig(*chosen)) return;
    board_.WriteAmpl();
    board_.WritePhase();
    board_.LoadCorrelator();
    // The frequency table follows the unique-word length and the tracking setting loaded; after
    // the correlator, which takes the length as loaded (WriteFreq raises a short one).
    board_.WriteFreq();
    board_.SetARU2();
    board_.SetKindOFModulation();
    Call(hooks_.UpdateSChannel);
}

void TMainMenus::N6Click() {
    const auto chosen = Dialogs().SaveFileName({}, UserConfigFolder(), kDemparamSaveFilter);
    if (!chosen || chosen->empty()) return;
    store_.SaveDemparamConfig(WithDefaultExtension(*chosen, ".prm"));
}

void TMainMenus::mOpenDecClick() {
    // A decoder load does not call PrepareLoad: displays and a running recording stay as they are.
    const auto chosen = Dialogs().OpenFileName({}, UserConfigFolder(), kConfigFilter);
    if (!chosen || !FileExists(*chosen)) return;
    if (!store_.LoadDecoderConfig(*chosen)) return;
    decoderTab_.UpdateDecoder();
    decoderTab_.bDecLoadClick();
}

void TMainMenus::mSaveDecClick() {
    const auto chosen = Dialogs().SaveFileName({}, UserConfigFolder(), kConfigSaveFilter);
    if (!chosen || chosen->empty()) return;
    store_.SaveDecoderConfig(WithDefaultExtension(*chosen, ".cfg"));
}

// Help is opened from ProgramDir.
void TMainMenus::mHelpClick() { OpenHelp(ProgramDir); }

}  // namespace prog
