#include "SystemDialogs.h"

#include <cstdio>

namespace prog {

namespace {

// Stands in while no implementation is installed: nothing is shown, every question is denied.
class TSilentDialogs final : public TSystemDialogs {
public:
    TMsgAnswer MessageBox(std::string_view, std::string_view, TMsgIcon, TMsgButtons buttons) override {
        return buttons == TMsgButtons::Ok ? TMsgAnswer::Ok
               : buttons == TMsgButtons::OkCancel ? TMsgAnswer::Cancel
                                                   : TMsgAnswer::No;
    }
    std::optional<std::string> OpenFileName(std::string_view, std::string_view, std::string_view) override {
        return std::nullopt;
    }
    std::optional<std::string> SaveFileName(std::string_view, std::string_view, std::string_view) override {
        return std::nullopt;
    }
    std::optional<std::string> BrowseFolder(std::string_view, std::string_view) override { return std::nullopt; }
    bool StartProcess(std::string_view, const std::vector<std::string>&) override { return false; }
    void Terminate(int) override {}
};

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
