// A second process for the tests of named events: it opens an event by name and acts on it.
//   event_tool set <name>         signals the event; 0 done, 1 no such event
//   event_tool leave-set <name>   makes the event, signals it and ends without closing it
//   event_tool wait <name> <ms> [fork]
//                                 makes or opens the event (then, with "fork", lets a child forked
//                                 without exec end by exit()), writes "ready\n", waits on it;
//                                 0 taken, 2 timed out, 3 the wait failed
// A leading "--session <text>" runs it in that named-event session.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zport/zport.h"

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--session") == 0) {
        if (::setenv("ZANDO_EVENT_SESSION", argv[2], 1) != 0) return 64;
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
        return woke == ZP_WAIT_OBJECT_0 ? 0 : woke == ZP_WAIT_TIMEOUT ? 2 : 3;
    }
    return 64;
}
