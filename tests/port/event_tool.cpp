// A second process for the tests of named events: it opens an event by name and acts on it.
//   event_tool set <name>         signals the event; 0 done, 1 no such event
//   event_tool leave-set <name>   makes the event, signals it and ends without closing it
//   event_tool wait <name> <ms> [fork]
//                                 makes or opens the event (then, with "fork", lets a child forked
//                                 without exec end by exit()), writes "ready\n", waits on it;
//                                 0 taken, 2 timed out, 3 the wait failed
//   event_tool wait-detached <name> <ms>
//                                 as wait, but the main thread ends (pthread_exit) once the
//                                 waiting thread runs; the process ends with the wait's code
//   event_tool probe <name>       0 when the shared table can be had and locked, else 1
//   event_tool mark-and-die <name>
//                                 marks the event signalled under the table's lock and dies
//                                 holding it, before waking any wait
// Leading options: "--session <text>" runs it in that named-event session, "--runtime <dir>"
// with that XDG_RUNTIME_DIR ("" unsets it), "--home <dir>" with that HOME (which the table's place
// never reads), "--user <uid>" as that user and group (from root),
// "--pid-namespace -" as the first process of a PID namespace of its own (from root; 65 when
// the system refuses one).
#include <grp.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shared_events.h"
#include "zport/zport.h"

namespace {

using zport::detail::SharedEvents;

int code_of(uint32_t woke) { return woke == ZP_WAIT_OBJECT_0 ? 0 : woke == ZP_WAIT_TIMEOUT ? 2 : 3; }

struct Detached {
    zp_event* event;
    uint32_t ms;
};

void* wait_and_end(void* argument) {
    const Detached* detached = static_cast<const Detached*>(argument);
    std::exit(code_of(zp_wait_one(detached->event, detached->ms)));
}

bool become(const char* uid_text) {
    const auto id = static_cast<uid_t>(std::strtoul(uid_text, nullptr, 10));
    return ::setgroups(0, nullptr) == 0 && ::setresgid(id, id, id) == 0 && ::setresuid(id, id, id) == 0;
}

// Forks the rest of the tool into a new PID namespace, where it is process 1, and ends with it.
bool into_pid_namespace() {
    if (::unshare(CLONE_NEWPID) != 0) std::_Exit(65);  // not allowed here: the test skips
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) return ::prctl(PR_SET_PDEATHSIG, SIGKILL) == 0;  // killed with the tool
    int status = 0;
    if (::waitpid(child, &status, 0) != child) std::_Exit(3);
    std::_Exit(WIFEXITED(status) ? WEXITSTATUS(status) : 3);
}

}  // namespace

int main(int argc, char** argv) {
    while (argc >= 3 && std::strncmp(argv[1], "--", 2) == 0) {
        const bool done = std::strcmp(argv[1], "--session") == 0   ? ::setenv("ZANDO_EVENT_SESSION", argv[2], 1) == 0
                          : std::strcmp(argv[1], "--runtime") == 0 ? (argv[2][0] != '\0'
                                                                          ? ::setenv("XDG_RUNTIME_DIR", argv[2], 1) == 0
                                                                          : ::unsetenv("XDG_RUNTIME_DIR") == 0)
                          : std::strcmp(argv[1], "--home") == 0    ? ::setenv("HOME", argv[2], 1) == 0
                          : std::strcmp(argv[1], "--user") == 0    ? become(argv[2])
                          : std::strcmp(argv[1], "--pid-namespace") == 0 ? into_pid_namespace()
                                                                         : false;
        if (!done) return 64;
        argc -= 2;
        argv += 2;
    }
    if (argc < 3) return 64;
    const char* what = argv[1];
    const char* name = argv[2];
    if (std::strcmp(what, "set") == 0) {
        zp_event* event = zp_event_open(name);
        if (event == nullptr) return 1;
        const int done = zp_event_set(event);
        zp_event_close(event);
        return done == 1 ? 0 : 3;
    }
    if (std::strcmp(what, "leave-set") == 0) {
        zp_event* event = zp_event_create(name, ZP_EVENT_AUTO_RESET, 0);
        if (event == nullptr || zp_event_set(event) != 1) return 3;
        ::_exit(0);  // as a process that dies would: nothing closed
    }
    if (std::strcmp(what, "wait") == 0 && (argc == 4 || (argc == 5 && std::strcmp(argv[4], "fork") == 0))) {
        zp_event* event = zp_event_create(name, ZP_EVENT_AUTO_RESET, 0);
        if (event == nullptr) return 3;
        if (argc == 5) {
            const pid_t child = ::fork();
            if (child < 0) return 3;
            if (child == 0) std::exit(0);  // its exit handlers run
            int status = 0;
            if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 3;
        }
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        const uint32_t woke = zp_wait_one(event, static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)));
        zp_event_close(event);
        return code_of(woke);
    }
    if (std::strcmp(what, "wait-detached") == 0 && argc == 4) {
        static Detached detached{zp_event_create(name, ZP_EVENT_AUTO_RESET, 0),
                                 static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10))};
        if (detached.event == nullptr) return 3;
        pthread_t thread;
        if (::pthread_create(&thread, nullptr, wait_and_end, &detached) != 0) return 3;
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        ::pthread_exit(nullptr);
    }
    if (std::strcmp(what, "probe") == 0) {
        SharedEvents* shared = SharedEvents::instance();
        if (shared == nullptr) return 1;
        const SharedEvents::Lock lock(*shared);
        return lock ? 0 : 1;
    }
    if (std::strcmp(what, "mark-and-die") == 0) {
        SharedEvents* shared = SharedEvents::instance();
        if (shared == nullptr) return 1;
        const SharedEvents::Lock lock(*shared);
        if (!lock) return 1;
        const SharedEvents::Ref event = shared->find(name);
        if (!event.valid() || !shared->mark(event)) return 1;
        ::_exit(0);  // as a setter killed between marking and waking: the lock dies with it
    }
    return 64;
}
