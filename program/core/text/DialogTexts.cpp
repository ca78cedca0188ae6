#include "text/DialogTexts.h"

#include "text/StringsClassUnit.h"

namespace prog {

namespace {

// The box's texts come from the table its message text comes from (ProgramMessage's), so that a
// language without a table gives a Russian box, never one with empty title and buttons.
std::string Text(uint8_t language, int32_t number) {
    TStringsClass strings;
    strings.Language = language;
    return ProgramMessage(&strings, number);
}

uint8_t InterfaceLanguage() { return StringsObject ? StringsObject->Language : kLangRussian; }

}  // namespace

std::string BoxTitle(TMsgIcon icon, uint8_t language) {
    switch (icon) {
    case TMsgIcon::Error: return Text(language, 240);
    case TMsgIcon::Warning: return Text(language, 241);
    case TMsgIcon::Information: return Text(language, 242);
    case TMsgIcon::Question: return Text(language, 243);
    }
    return {};
}

std::string BoxButtonText(TMsgAnswer button, uint8_t language) {
    switch (button) {
    case TMsgAnswer::Ok: return Text(language, 244);
    case TMsgAnswer::Cancel: return Text(language, 245);
    case TMsgAnswer::Yes: return Text(language, 246);
    case TMsgAnswer::No: return Text(language, 247);
    }
    return {};
}

std::string BoxTitle(TMsgIcon icon) { return BoxTitle(icon, InterfaceLanguage()); }

std::string BoxButtonText(TMsgAnswer button) { return BoxButtonText(button, InterfaceLanguage()); }

TMsgAnswer MessageBoxIn(uint8_t language, std::string_view text, TMsgIcon icon, TMsgButtons buttons) {
    return Dialogs().MessageBoxIn(language, text, BoxTitle(icon, language), icon, buttons);
}

}  // namespace prog
