// Every test process names its events in a session of its own (unless one is given), so that
// test programs running side by side never signal each other's events: the session holds the
// process number and random bits, so no two processes running at once (in any PID namespace)
// share one. The processes a test starts inherit the session and share the test's events; the
// process that made the session removes its table at exit, also what its children that died
// (death tests, killed tools) left in it.
#include <sys/random.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "../../platform/port/src/shared_events.h"

namespace {

char g_session[64];

void remove_session_table() { zport::detail::remove_unused_shared_events(g_session); }

[[maybe_unused]] const bool kSessionSet = [] {
    if (std::getenv("ZANDO_EVENT_SESSION") != nullptr) return false;
    uint64_t random = 0;
    if (::getrandom(&random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        random = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&random));  // at worst: ASLR bits
    }
    std::snprintf(g_session, sizeof g_session, "test-%d-%016llx", static_cast<int>(::getpid()),
                  static_cast<unsigned long long>(random));
    if (::setenv("ZANDO_EVENT_SESSION", g_session, 0) != 0) return false;
    // Registered before any use of the table, so it runs after the table's own leaving at exit.
    std::atexit(remove_session_table);
    return true;
}();

}  // namespace
