// Every window of the program, created once, in the program's order, and wired together.
#ifndef PROGRAM_UI_PROGRAMWINDOWS_H
#define PROGRAM_UI_PROGRAMWINDOWS_H

#include <memory>

#include "DevParam.h"
#include "Main.h"
#include "RunUnit.h"

namespace prog {

struct TProgramWindows {
    TProgramWindows();

    // Destroyed in reverse: the main window goes last.
    std::unique_ptr<TfmMain> fmMain;
    std::unique_ptr<TfmRun> fmRun;
    std::unique_ptr<TfmDevParam> fmDevParam;
};

}  // namespace prog

#endif
