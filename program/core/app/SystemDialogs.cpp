#include "app/SystemDialogs.h"

#include <cstdint>
#include <cstdio>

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

TMsgAnswer TStderrDialogs::MessageBox(std::string_view text, std::string_view caption, TMsgIcon icon,
                                      TMsgButtons buttons) {
    std::fprintf(stderr, "%s: %.*s\n", who_.c_str(), static_cast<int>(text.size()), text.data());
    return TSilentDialogs::MessageBox(text, caption, icon, buttons);
}

namespace {

TSilentDialogs g_silent;
TSystemDialogs* g_dialogs = nullptr;

}  // namespace

TSystemDialogs& Dialogs() { return g_dialogs ? *g_dialogs : g_silent; }

void SetDialogs(TSystemDialogs* dialogs) { g_dialogs = dialogs; }

void ShowException(const std::exception* e) noexcept {
    try {
        ErrorBox(e ? e->what() : "Unknown exception");
    } catch (...) {
        // The box itself failed: the console is the last place left to say it.
        std::fprintf(stderr, "ZANDO_TDMA_1CH: %s\n", e ? e->what() : "Unknown exception");
    }
}

}  // namespace prog
