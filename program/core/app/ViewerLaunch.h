// The two outside viewers of the record tab (signal and bit stream) and the help document.
//
// A viewer is the program file the settings name (SignalPath, BitFlowPath); it is started
// detached, without a shell, with one argument: the record file name. A viewer path that an
// opened configuration file brought in is shown to the operator and confirmed before it runs for
// the first time, so that opening a file never starts a program the operator did not see.
//
// Boxes and process starts go through Dialogs() with the message table's texts (StringsObject).
// GUI thread only.
#ifndef PROGRAM_CORE_VIEWERLAUNCH_H
#define PROGRAM_CORE_VIEWERLAUNCH_H

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "text/MessageNumbers.h"

namespace prog {

enum class TViewer : uint8_t { Signal, BitFlow };

class TViewerLauncher {
public:
    // The settings' viewer paths before and after the operator opened a configuration file: a
    // path the file changed must be confirmed before its first start.
    void ConfigurationLoaded(const std::string& signalBefore, const std::string& bitFlowBefore,
                             const std::string& signalNow, const std::string& bitFlowNow);

    // Starts viewer `which` at `path` on `recordFile`. A path that is not an existing file shows
    // kMsgSignalViewerMissing (signal) or kMsgBitFlowViewerMissing (bit stream); a path awaiting
    // confirmation asks first (a "No" starts nothing and keeps asking next time); a failed start
    // shows kMsgViewerStartFailed with the path. True when the process was started.
    bool Launch(TViewer which, const std::string& path, const std::string& recordFile);

    bool AwaitsConfirmation(const std::string& path) const { return unconfirmed_.count(path) != 0; }

private:
    std::set<std::string> unconfirmed_;
};

// The help document in programDir + "Help/": "Help.html", "index.html", "Help.pdf", "Help.htm" or
// "Help.txt" (in this order, names compared without regard to case), else the first regular
// file by name; nothing when there is none (or no folder).
std::optional<std::string> FindHelpDocument(const std::string& programDir);

// Opens the help document with the desktop's viewer ("xdg-open" with the document as its one
// argument); without one an information box (kMsgNoHelp) names the folder. True when started.
bool OpenHelp(const std::string& programDir);

}  // namespace prog

#endif
