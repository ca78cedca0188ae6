/*
 * Gives each box icon and button its title or text from the message table, writes boxes to stderr
 * for the stderr variant, and keeps the process-wide dialogs, falling back to a silent object when
 * none is installed. ShowException is the last resort for errors and reports to stderr when even
 * the box throws.
 */
#include "app/SystemDialogs.h"

#include <cstdint>
#include <cstdio>

#include "text/StringsClassUnit.h"

namespace prog {

// Each icon has its own title, and Question takes the confirm title. A value outside the four
// gives an empty title.
std::string BoxTitle(TMsgIcon icon) {
    switch (icon) {
    case TMsgIcon::Error: return ProgramMessage(kMsgTitleError);
    case TMsgIcon::Warning: return ProgramMessage(kMsgTitleWarning);
    case TMsgIcon::Information: return ProgramMessage(kMsgTitleInformation);
    case TMsgIcon::Question: return ProgramMessage(kMsgTitleConfirm);
    }
    return {};
}

std::string BoxButtonText(TMsgAnswer button) {
    switch (button) {
    case TMsgAnswer::Ok: return ProgramMessage(kMsgButtonOk);
    case TMsgAnswer::Cancel: return ProgramMessage(kMsgButtonCancel);
    case TMsgAnswer::Yes: return ProgramMessage(kMsgButtonYes);
    case TMsgAnswer::No: return ProgramMessage(kMsgButtonNo);
    }
    return {};
}

TMsgAnswer TStderrDialogs::MessageBox(std::string_view text, std::string_view caption, TMsgIcon icon,
                                      TMsgButtons buttons) {
    std::fprintf(stderr, "%s: %.*s\n", who_.c_str(), static_cast<int>(text.size()), text.data());
    return TSilentDialogs::MessageBox(text, caption, icon, buttons);
}

namespace {

// Serves Dialogs() while g_dialogs is null, so callers never get a null reference.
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
