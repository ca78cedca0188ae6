// A board's hold across processes: an exclusive flock(2) on the board's lock file in the
// simulator's run folder, taken with the process's first open handle of the board and dropped
// with its last. The system drops the lock with the process, so a program that dies never leaves
// a board held.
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
        Failed,   // the lock file cannot be had; *reason says why
    };
    // Takes the hold of the board that registers `device_path`, never waiting.
    static std::unique_ptr<BoardClaim> take(std::string_view device_path, Outcome& outcome, std::string& reason);

    // Whether this process may take the holds of the boards with these device paths: the run
    // folder is (or can be made) a folder this user can create files in, and each lock file
    // there is a plain file this user can read and write. Takes no hold. false with *reason
    // naming the first folder or file that bars it.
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
