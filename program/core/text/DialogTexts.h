// The system dialogs' own texts in the interface's language (StringsObject's; Russian while there
// is none): the title of a box without caption, by its icon, and the text of each button.
#ifndef PROGRAM_CORE_DIALOGTEXTS_H
#define PROGRAM_CORE_DIALOGTEXTS_H

#include <string>

#include "base/SystemDialogs.h"

namespace prog {

std::string BoxTitle(TMsgIcon icon);
std::string BoxButtonText(TMsgAnswer button);

}  // namespace prog

#endif
