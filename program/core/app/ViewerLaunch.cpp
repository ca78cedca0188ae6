/*
 * Guards the start of the record tab's viewers, and finds and opens the help document. The
 * launcher remembers the viewer paths that a loaded configuration brought in. Launch asks about
 * such a path once and then forgets it. FindHelpDocument picks the file that OpenHelp hands to
 * xdg-open.
 */
#include "app/ViewerLaunch.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>
#include <vector>

#include "record/RecordControl.h"
#include "text/StringsClassUnit.h"
#include "base/SystemDialogs.h"
#include "zport/text.hpp"

namespace prog {

// Only a non-empty path that differs from its earlier value is marked; a path the load left
// unchanged adds nothing.
void TViewerLauncher::ConfigurationLoaded(const std::string& signalBefore, const std::string& bitFlowBefore,
                                          const std::string& signalNow, const std::string& bitFlowNow) {
    if (!signalNow.empty() && signalNow != signalBefore) unconfirmed_.insert(signalNow);
    if (!bitFlowNow.empty() && bitFlowNow != bitFlowBefore) unconfirmed_.insert(bitFlowNow);
}

bool TViewerLauncher::Launch(TViewer which, const std::string& path, const std::string& recordFile) {
    std::error_code ec;
    // The error_code form does not throw, so a path whose status cannot be read counts as missing.
    if (path.empty() || !std::filesystem::is_regular_file(std::filesystem::path(path), ec)) {
        ErrorBox(ProgramMessage(which == TViewer::Signal ? kMsgSignalViewerMissing : kMsgBitFlowViewerMissing));
        return false;
    }
    if (AwaitsConfirmation(path)) {
        const TMsgAnswer answer =
            Dialogs().MessageBox(ProgramMessage(kMsgViewerConfirm) + "\n" + path, {}, TMsgIcon::Question, TMsgButtons::YesNo);
        if (answer != TMsgAnswer::Yes) return false;
        // Erased after the Yes, so later launches of the same path start without asking.
        unconfirmed_.erase(path);
    }
    if (!Dialogs().StartProcess(path, {recordFile})) {
        ErrorBox(ProgramMessage(kMsgViewerStartFailed) + " " + path);
        return false;
    }
    return true;
}

std::optional<std::string> FindHelpDocument(const std::string& programDir) {
    const std::filesystem::path folder = std::filesystem::path(programDir) / "Help";
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    // A missing folder sets ec and ends the loop with files empty, and an entry whose type cannot
    // be read is skipped.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_regular_file(typeError)) files.push_back(it->path());
    }
    if (files.empty()) return std::nullopt;
    // Names are tried in preference order over all files: with b.txt, HELP.PDF and index.html,
    // index.html wins. With none of the names, the sort makes the fallback the first file by name.
    std::sort(files.begin(), files.end());
    static constexpr std::array<std::string_view, 5> kPreferred = {"Help.html", "index.html", "Help.pdf", "Help.htm",
                                                                   "Help.txt"};
    for (std::string_view name : kPreferred)
        for (const auto& file : files)
            if (zport::ascii_iequal(file.filename().string(), name)) return file.string();
    return files.front().string();
}

bool OpenHelp(const std::string& programDir) {
    const auto document = FindHelpDocument(programDir);
    if (!document) {
        Dialogs().MessageBox(ProgramMessage(kMsgNoHelp) + " " + (std::filesystem::path(programDir) / "Help").string(), {},
                             TMsgIcon::Information, TMsgButtons::Ok);
        return false;
    }
    if (Dialogs().StartProcess("xdg-open", {*document})) return true;
    ErrorBox(ProgramMessage(kMsgViewerStartFailed) + " xdg-open " + *document);
    return false;
}

}  // namespace prog
