// Every window of the program, created once, in the program's order, and wired together.
#ifndef PROGRAM_UI_PROGRAMWINDOWS_H
#define PROGRAM_UI_PROGRAMWINDOWS_H

#include <memory>
#include <vector>

#include "forms/DevParam.h"
#include "displays/DisplayCapture.h"
#include "displays/histogram/HistogrammUnit.h"
#include "displays/panorama/PanoramaUnit.h"
#include "displays/spectrum/SpectrUnit.h"
#include "displays/vectdiag/VectDiagUnit.h"
#include "forms/ImitUnit.h"
#include "forms/Main.h"
#include "forms/Options.h"
#include "forms/RunUnit.h"
#include "forms/Sigpunit.h"
#include "forms/VerInfUnit.h"

namespace prog {

struct TProgramWindows {
    TProgramWindows();
    // Runs the main window's shutdown first, while every window its hooks reach still exists.
    ~TProgramWindows();
    TProgramWindows(const TProgramWindows&) = delete;
    TProgramWindows& operator=(const TProgramWindows&) = delete;

    // The signal displays exist while the board is up and the IQ record thread runs (they show its
    // buffers and own the board's capture settings while open); before and after, null. Opening one
    // is refused with kMsgDisplayOpenIQ while an IQ source records, and with kMsgDisplayNoChannel
    // when the board's driver lacks the IQ channel (TDisplayCapture::CaptureAvailable).
    void OpenDisplay(QWidget* display);
    // Closes the display that is open (its own close steps give the capture back).
    void CloseDisplays();
    // Any display that exists now.
    std::vector<QWidget*> Displays() const;
    // Closes the dialogs that are open (settings, signal parameters, simulator, About, board
    // parameters), each with its own close steps.
    void CloseDialogs();

    // Destroyed in reverse: the main window goes last.
    std::unique_ptr<TfmMain> fmMain;
    std::unique_ptr<TfmOptions> fmOptions;
    std::unique_ptr<TDisplayCapture> capture;
    std::unique_ptr<TfmVectDiag> fmVectDiag;
    std::unique_ptr<TfmPanorama> fmPanorama;
    std::unique_ptr<TfmSpectr> fmSpectr;
    std::unique_ptr<TfmHistogramm> fmHistogramm;
    std::unique_ptr<TfmVerInf> fmVerInf;
    std::unique_ptr<TfmSignalP> fmSignalP;
    std::unique_ptr<TfmImit> fmImit;
    std::unique_ptr<TfmRun> fmRun;
    std::unique_ptr<TfmDevParam> fmDevParam;

private:
    void CreateDisplays();
    void DestroyDisplays();
};

}  // namespace prog

#endif
