#include "text/DialogTexts.h"

#include "text/MessageNumbers.h"
#include "text/StringsClassUnit.h"

namespace prog {

namespace {

// The box's texts come from the table its message text comes from (ProgramMessage's), so that a
// language without a table gives a Russian box, never one with empty title and buttons.
std::string Text(uint8_t language, TMsg number) {
    TStringsClass strings;
    strings.Language = language;
    return ProgramMessage(&strings, number);
}

uint8_t InterfaceLanguage() { return StringsObject ? StringsObject->Language : kLangRussian; }

}  // namespace

std::string BoxTitle(TMsgIcon icon, uint8_t language) {
    switch (icon) {
    case TMsgIcon::Error: return Text(language, kMsgTitleError);
    case TMsgIcon::Warning: return Text(language, kMsgTitleWarning);
    case TMsgIcon::Information: return Text(language, kMsgTitleInformation);
    case TMsgIcon::Question: return Text(language, kMsgTitleConfirm);
    }
    return {};
}

std::string BoxButtonText(TMsgAnswer button, uint8_t language) {
    switch (button) {
    case TMsgAnswer::Ok: return Text(language, kMsgButtonOk);
    case TMsgAnswer::Cancel: return Text(language, kMsgButtonCancel);
    case TMsgAnswer::Yes: return Text(language, kMsgButtonYes);
    case TMsgAnswer::No: return Text(language, kMsgButtonNo);
    }
    return {};
}

std::string BoxTitle(TMsgIcon icon) { return BoxTitle(icon, InterfaceLanguage()); }

std::string BoxButtonText(TMsgAnswer button) { return BoxButtonText(button, InterfaceLanguage()); }

TMsgAnswer MessageBoxIn(uint8_t language, std::string_view text, TMsgIcon icon, TMsgButtons buttons) {
    return Dialogs().MessageBoxIn(language, text, BoxTitle(icon, language), icon, buttons);
}

}  // namespace prog
