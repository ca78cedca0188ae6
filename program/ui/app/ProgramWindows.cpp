#include "app/ProgramWindows.h"

#include <QAction>

#include "forms/DialogLinks.h"
#include "text/StringsClassUnit.h"
#include "base/SystemDialogs.h"
#include "text/Translator.h"
#include "displays/panorama/WaterfallWidget.h"
#include "ui_Main.h"

namespace prog {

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
    fmOptions->OnWorkingModeChanged = [this] {
        fmMain->UpdateSChannel();
        if (fmPanorama) fmPanorama->SetNeedUpdate();  // its axes follow the working mode
        if (fmImit->isVisible()) fmImit->ShowSettings();  // its carrier was held to the new mode
    };
    fmMain->Hooks.ThreadsStarted = [this] { CreateDisplays(); };
    fmMain->Hooks.ThreadsStopping = [this] { DestroyDisplays(); };
    fmMain->Hooks.CloseDisplays = [this] { CloseDisplays(); };
    fmMain->Hooks.CloseDialogs = [this] { CloseDialogs(); };
    TMenuHooks& menu = fmMain->Hooks.Menu;
    menu.OpenVectDiag = [this] { OpenDisplay(fmVectDiag.get()); };
    menu.OpenHistogramm = [this] { OpenDisplay(fmHistogramm.get()); };
    menu.OpenPanorama = [this] { OpenDisplay(fmPanorama.get()); };
    menu.OpenSpectr = [this] { OpenDisplay(fmSpectr.get()); };
    menu.OpenSettings = [this] { fmOptions->ShowDialog(); };
    menu.OpenSimulator = [this] { fmImit->ShowDialog(); };
    menu.OpenAbout = [this] { fmVerInf->ShowDialog(); };
    menu.CloseDisplays = [this] { CloseDisplays(); };
    // A loaded configuration shows in an open settings dialog, whose close then keeps it.
    menu.RefreshSettingsDialog = [this] {
        if (!fmOptions->isVisible()) return;
        fmOptions->hide();  // shown again, it reads its values anew
        fmOptions->ShowDialog();
    };
    fmOptions->OnCloseButton = [this] {
        fmMain->UpdateNotebooks();
        fmMain->UpdateSChannel();
    };
}

TProgramWindows::~TProgramWindows() { fmMain->Shutdown(true); }

void TProgramWindows::CreateDisplays() {
    TZandoHWClass* board = fmMain->Board();
    TRWThread_IQ* iq = fmMain->IQRWThreadObj();
    if (!board || !iq || capture) return;
    TDisplayHost host;
    host.Settle = [this, board] {
        fmMain->repaint();
        board->SettleForCapture();
    };
    host.SettingsEnabled = [this](bool enabled) { fmMain->Form().mConfig->setEnabled(enabled); };
    host.SetShowEn = [this](bool open) {
        fmMain->ShowEn = open;
        // While a display owns the capture its settings stay as they are.
        fmOptions->SetCaptureOwned(open);
    };
    capture = std::make_unique<TDisplayCapture>(*board, std::move(host));
    fmVectDiag = std::make_unique<TfmVectDiag>(*board, iq->Handover(), *capture);
    fmPanorama = std::make_unique<TfmPanorama>(*board, iq->Handover(), *capture, *ProgramSettingsObject,
                                               [this] { fmMain->UpdateSChannel(); });
    // The waterfall draws its labels itself.
    TWaterfallWidget* waterfall = fmPanorama->findChild<TWaterfallWidget*>(QStringLiteral("ScopeWaterfall"));
    if (waterfall)
        RegisterPlotTexts(*waterfall, {[waterfall](TTextProperty p, const QString& t) {
                                           if (p == TTextProperty::YAxis) waterfall->SetLabels(t, waterfall->LevelsLabel());
                                           else if (p == TTextProperty::Levels) waterfall->SetLabels(waterfall->AxisLabel(), t);
                                       },
                                       [waterfall](TTextProperty p) {
                                           return p == TTextProperty::YAxis    ? waterfall->AxisLabel()
                                                  : p == TTextProperty::Levels ? waterfall->LevelsLabel()
                                                                               : QString();
                                       }});
    fmSpectr = std::make_unique<TfmSpectr>(*capture, iq->Handover(), [this] { fmMain->UpdateSChannel(); });
    fmHistogramm = std::make_unique<TfmHistogramm>(*board, iq->Handover(), *capture);
    // Made after the windows were translated at start-up: in the language of the moment.
    if (StringsObject)
        for (QWidget* display : Displays()) TranslateWindow(*display, StringsObject->Language);
}

void TProgramWindows::DestroyDisplays() {
    CloseDisplays();
    for (QAction* item : {fmMain->Form().mVectDiag, fmMain->Form().mPanorama, fmMain->Form().mSpectr, fmMain->Form().mHistogramm})
        item->setEnabled(false);
    fmHistogramm.reset();
    fmSpectr.reset();
    fmPanorama.reset();
    fmVectDiag.reset();
    capture.reset();
    fmOptions->SetCaptureOwned(false);
}

std::vector<QWidget*> TProgramWindows::Displays() const {
    std::vector<QWidget*> displays;
    for (QWidget* w : std::initializer_list<QWidget*>{fmVectDiag.get(), fmPanorama.get(), fmSpectr.get(), fmHistogramm.get()})
        if (w) displays.push_back(w);
    return displays;
}

void TProgramWindows::CloseDisplays() {
    // The panorama's close also puts back the tuning it changed, before the configuration is saved.
    if (fmPanorama) fmPanorama->CloseForShutdown();
    for (QWidget* display : Displays())
        if (display->isVisible()) display->close();
}

void TProgramWindows::CloseDialogs() {
    // The start menu is hidden once the main window runs; its close would end the program anew.
    for (QWidget* dialog : std::initializer_list<QWidget*>{fmSignalP.get(), fmOptions.get(), fmImit.get(),
                                                           fmVerInf.get(), fmDevParam.get()})
        if (dialog->isVisible()) dialog->close();
}

void TProgramWindows::OpenDisplay(QWidget* display) {
    if (!display) return;
    if (fmMain->RecordingIQ()) {
        // The format recorded would change mid-file.
        Dialogs().MessageBox(ProgramMessage(kMsgDisplayOpenIQ), {},
                             TMsgIcon::Information, TMsgButtons::Ok);
        return;
    }
    // Refused here, so that the window never appears; its own opening would refuse too.
    if (capture && !capture->CaptureAvailable()) return;
    display->show();
    display->raise();
    display->activateWindow();
}

}  // namespace prog
