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
