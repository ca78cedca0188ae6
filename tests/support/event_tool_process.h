// Another process acting on named events, for the tests that one process's set reaches another's wait.
#ifndef ZANDO_TESTS_EVENT_TOOL_PROCESS_H
#define ZANDO_TESTS_EVENT_TOOL_PROCESS_H

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <vector>

extern char** environ;

namespace zando_test {

// The second process of the named-event tests (tests/port/event_tool.cpp, at ZPORT_EVENT_TOOL),
// its standard output on a pipe. Killed and reaped with the object if still running.
class EventTool {
public:
    explicit EventTool(std::vector<std::string> args) {
        int out[2] = {-1, -1};
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        args.insert(args.begin(), ZPORT_EVENT_TOOL);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&pid_, ZPORT_EVENT_TOOL, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        out_ = out[0];
    }
    ~EventTool() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            exit_code();
        }
        if (out_ >= 0) ::close(out_);
    }
    EventTool(const EventTool&) = delete;
    EventTool& operator=(const EventTool&) = delete;

    bool started() const { return pid_ > 0; }
    // Blocks until the tool wrote "ready" (false when it ended first).
    bool ready() {
        char text[6] = {};
        std::size_t got = 0;
        while (got < 6) {
            const ssize_t n = ::read(out_, text + got, 6 - got);
            if (n <= 0) return false;
            got += static_cast<std::size_t>(n);
        }
        return std::string(text, 6) == "ready\n";
    }
    // Waits for the tool to end: its exit code, -1 when killed.
    int exit_code() {
        int status = 0;
        if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_) {
            pid_ = -1;
            code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return code_;
    }
    // Whether it has ended (its code is kept for exit_code()); never blocks.
    bool ended() {
        int status = 0;
        if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return pid_ <= 0;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int code_ = -1;
};

}  // namespace zando_test

#endif
