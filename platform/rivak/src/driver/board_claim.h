// A board's hold across processes: an exclusive flock(2) on the board's lock file in the
// simulator's run folder, taken with the process's first open handle of the board and dropped
// with its last. The system drops the lock with the process, so a program that dies never leaves
// a board held.
//
// The run folder and its lock files are used only when no other user can have made or changed
// them: the folder is a real folder (no link) of the effective user that neither group nor others
// may write, and a lock file is a plain file (no link) of that user that neither group nor others
// may open. Anything else is refused, never waited on.
#ifndef RIVAK_SRC_BOARD_CLAIM_H
#define RIVAK_SRC_BOARD_CLAIM_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rivak {

class BoardClaim {
public:
    ~BoardClaim();
    BoardClaim(const BoardClaim&) = delete;
    BoardClaim& operator=(const BoardClaim&) = delete;

    enum class Outcome {
        Held,     // this process holds the board now
        Busy,     // another process holds it
        Failed,   // the run folder or the lock file cannot be used; *reason says why
    };
    // Takes the hold of the board that registers `device_path`, never waiting; makes the run
    // folder (0700) when it is missing. On Failed, *reason names the folder or the lock file and
    // why ("its run folder /x belongs to user 65534, ...").
    static std::unique_ptr<BoardClaim> take(std::string_view device_path, Outcome& outcome, std::string& reason);

    // Whether take() would pass its checks for at least one of these boards (a board another
    // process holds counts: that is no matter of rights): the run folder is usable (or missing
    // and can be made), and the board's lock file is usable (or missing and can be made there).
    // With no boards, the run folder alone answers. Creates nothing and takes no hold. false with
    // *reason naming the first folder or file that bars a board.
    static bool may_take(const std::vector<std::string>& device_paths, std::string& reason);

    // ZANDO_SIM_RUN, else $XDG_RUNTIME_DIR/zando-rivak, else /tmp/zando-rivak-<euid> (an empty
    // variable counts as absent).
    static std::string run_folder();
    // The board's lock file there: one name per device path.
    static std::string lock_path(std::string_view device_path);

private:
    explicit BoardClaim(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace rivak

#endif
