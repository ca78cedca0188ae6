// The system dialogs' own texts: the title of a box without caption, by its icon, and the text of
// each button, in the interface's language (StringsObject's; Russian while there is none) or in a
// given one (a language without a table: Russian, as ProgramMessage); and the box whose text has a
// language of its own.
#ifndef PROGRAM_CORE_DIALOGTEXTS_H
#define PROGRAM_CORE_DIALOGTEXTS_H

#include <cstdint>
#include <string>
#include <string_view>

#include "base/SystemDialogs.h"

namespace prog {

std::string BoxTitle(TMsgIcon icon);
std::string BoxButtonText(TMsgAnswer button);
std::string BoxTitle(TMsgIcon icon, uint8_t language);
std::string BoxButtonText(TMsgAnswer button, uint8_t language);

// A box whose text is in `language` whatever the interface's (a fixed text, a text read before
// the interface has a language): its title and buttons speak `language` too.
TMsgAnswer MessageBoxIn(uint8_t language, std::string_view text, TMsgIcon icon, TMsgButtons buttons);
inline void ErrorBoxIn(uint8_t language, std::string_view text) {
    MessageBoxIn(language, text, TMsgIcon::Error, TMsgButtons::Ok);
}

}  // namespace prog

#endif
