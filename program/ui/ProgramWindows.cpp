/*
 * Creates every window once and wires them together: the run window reaches the device-parameter
 * window through a signal, and the settings dialog's callbacks translate and then redraw the main
 * window.
 */
#include "ProgramWindows.h"

#include "StringsClassUnit.h"
#include "DialogLinks.h"
#include "SystemDialogs.h"
#include "Translator.h"

namespace prog {

// Members are built in declaration order, so the main window exists before the run window that
// takes it, and the run window exists before the device-parameter window.
TProgramWindows::TProgramWindows()
    : fmMain(std::make_unique<TfmMain>()),
      fmOptions(std::make_unique<TfmOptions>(ProgramDialogLinks())),
      fmVerInf(std::make_unique<TfmVerInf>()),
      fmSignalP(std::make_unique<TfmSignalP>(ProgramDialogLinks())),
      fmImit(std::make_unique<TfmImit>(ProgramDialogLinks())),
      fmRun(std::make_unique<TfmRun>(*fmMain)),
      fmDevParam(std::make_unique<TfmDevParam>(*fmRun)) {
    QObject::connect(fmRun.get(), &TfmRun::DeviceParametersRequested, fmDevParam.get(),
                     [this] { Guarded([this] { fmDevParam->ShowParameters(); }); });
    // Reads StringsObject at call time; while it is null, before start-up or after close, a
    // language change does nothing.
    fmMain->Hooks.SetLang = [] {
        if (StringsObject) SetLang(StringsObject->Language);
    };
    fmMain->Hooks.ShowSignalParams = [this] { fmSignalP->ShowDialog(); };
    // The settings dialog: a language change translates every window, a working-mode change
    // retunes (the dialog did) and redraws, its close redraws.
    fmOptions->OnLanguageChanged = [this] {
        fmMain->Hooks.SetLang();
        fmMain->UpdateNotebooks();
        fmMain->UpdateSChannel();
        fmMain->UpdateDecoder();
    };
    fmOptions->OnWorkingModeChanged = [this] { fmMain->UpdateSChannel(); };
    fmOptions->OnCloseButton = [this] {
        fmMain->UpdateNotebooks();
        fmMain->UpdateSChannel();
    };
}

}  // namespace prog
