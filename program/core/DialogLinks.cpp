/*
 * Gives the dialogs getters for the ZandoHWObject, ProgramSettingsObject and StringsObject
 * globals, read at each call rather than when the links are made.
 */
#include "DialogLinks.h"

#include "ProgramSettings.h"
#include "StringsClassUnit.h"
#include "ZandoHWClass.h"

namespace prog {

TDialogLinks ProgramDialogLinks() {
    return {[] { return ZandoHWObject; }, [] { return ProgramSettingsObject; }, [] { return StringsObject; }};
}

}  // namespace prog
