// Every window of the program, created once, in the program's order, and wired together.
#ifndef PROGRAM_UI_PROGRAMWINDOWS_H
#define PROGRAM_UI_PROGRAMWINDOWS_H

#include <memory>

#include "DevParam.h"
#include "ImitUnit.h"
#include "Main.h"
#include "Options.h"
#include "RunUnit.h"
#include "Sigpunit.h"
#include "VerInfUnit.h"

namespace prog {

struct TProgramWindows {
    TProgramWindows();

    // Destroyed in reverse: the main window goes last.
    std::unique_ptr<TfmMain> fmMain;
    std::unique_ptr<TfmOptions> fmOptions;
    std::unique_ptr<TfmVerInf> fmVerInf;
    std::unique_ptr<TfmSignalP> fmSignalP;
    std::unique_ptr<TfmImit> fmImit;
    std::unique_ptr<TfmRun> fmRun;
    std::unique_ptr<TfmDevParam> fmDevParam;
};

}  // namespace prog

#endif
