#include "SystemDialogs.h"

#include <cstdio>

namespace prog {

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
