// Every test process names its events in a session of its own (unless one is given), so that
// test programs running side by side as one user never signal each other's events. The
// processes a test starts inherit the session and share the test's events.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

[[maybe_unused]] const bool kSessionSet = [] {
    if (std::getenv("ZANDO_EVENT_SESSION") != nullptr) return false;
    char session[48];
    std::snprintf(session, sizeof session, "test-%d", static_cast<int>(::getpid()));
    return ::setenv("ZANDO_EVENT_SESSION", session, 0) == 0;
}();

}  // namespace
