// How the settings, signal-parameter and simulator dialogs reach the objects they edit. The
// dialogs are created at program start, before the main window opens the board and reads the
// configuration, so they ask for each object when they need it; nullptr means there is none yet
// (a dialog then shows and changes nothing of it).
#ifndef PROGRAM_CORE_DIALOGLINKS_H
#define PROGRAM_CORE_DIALOGLINKS_H

#include <functional>

namespace prog {

class TZandoHWClass;
class TStringsClass;
struct TProgramSettings;

struct TDialogLinks {
    std::function<TZandoHWClass*()> Board;
    std::function<TProgramSettings*()> Settings;
    std::function<TStringsClass*()> Strings;
};

// Links to the program-wide objects the main window keeps (ZandoHWObject, ProgramSettingsObject,
// StringsObject), read at each use.
TDialogLinks ProgramDialogLinks();

}  // namespace prog

#endif
