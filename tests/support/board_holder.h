// Another process holding a simulated board: rivak_board_holder (tests/simulated_board/rivak/board_holder.cpp)
// started with this process's environment, so that it shares the run folder of the boards' holds.
#ifndef ZANDO_TESTS_BOARD_HOLDER_H
#define ZANDO_TESTS_BOARD_HOLDER_H

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

extern char** environ;

namespace zando_test {

class BoardHolder {
public:
    // Starts the holder on board `index` and waits for its answer (answer()).
    explicit BoardHolder(uint32_t index) {
        int in[2];
        int out[2];
        if (::pipe2(in, O_CLOEXEC) != 0) return;
        if (::pipe2(out, O_CLOEXEC) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        const std::string program = std::string(ZANDO_BIN_DIR) + "/rivak_board_holder";
        std::string number = std::to_string(index);
        std::vector<char*> argv{const_cast<char*>(program.c_str()), number.data(), nullptr};
        if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        stdin_ = in[1];
        char c = 0;
        while (pid_ > 0 && ::read(out[0], &c, 1) == 1 && c != '\n') answer_ += c;
        ::close(out[0]);
    }
    ~BoardHolder() {
        release();
        kill();
    }
    BoardHolder(const BoardHolder&) = delete;
    BoardHolder& operator=(const BoardHolder&) = delete;

    // "held", or "refused <last error>"; empty when it could not be started.
    const std::string& answer() const { return answer_; }
    bool held() const { return answer_ == "held"; }

    // Lets the holder close the board and end; its exit status.
    int release() {
        if (stdin_ >= 0) ::close(stdin_);
        stdin_ = -1;
        return wait();
    }
    // Ends the holder as a crash would: the board is never closed.
    void kill() {
        if (pid_ > 0) ::kill(pid_, SIGKILL);
        wait();
    }

private:
    int wait() {
        if (pid_ <= 0) return status_;
        int status = 0;
        if (::waitpid(pid_, &status, 0) == pid_) status_ = status;
        pid_ = -1;
        return status_;
    }

    pid_t pid_ = -1;
    int stdin_ = -1;
    int status_ = -1;
    std::string answer_;
};

}  // namespace zando_test

#endif
