/*
 * Builds dialog links whose lambdas read the program-wide object pointers at each call, not at
 * creation.
 */
#include "forms/DialogLinks.h"

#include "settings/ProgramSettings.h"
#include "text/StringsClassUnit.h"
#include "board/ZandoHWClass.h"

namespace prog {

TDialogLinks ProgramDialogLinks() {
    return {[] { return ZandoHWObject; }, [] { return ProgramSettingsObject; }, [] { return StringsObject; }};
}

}  // namespace prog
