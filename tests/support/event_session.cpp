// What each test process sets up for itself before any test runs, and takes away at its end.
//
// Every test process names its events in a session of its own (unless one is given), so that
// test programs running side by side never signal each other's events: the session holds the
// process number and random bits, so no two processes running at once (in any PID namespace)
// share one, and a later process of the same number never meets it. The processes a test starts
// inherit the session and share the test's events. The session's table is listed in the run's
// list (run_objects.h), and the process that made the session removes it at its end (with the
// user's table folder when that is left empty): a child that was killed (a death test's) leaves
// it behind otherwise.
//
// Every test process that finds no private temporary folder makes one (/tmp/zando-test-XXXXXX,
// mode 0711) and names it in TEST_TMPDIR and TMPDIR, which ::testing::TempDir() and
// std::filesystem::temp_directory_path() read: the files its tests and their children write there
// go with the folder at its end.
//
// The run folder of the simulated boards that ctest hands this process (ZANDO_TEST_RUN_FOLDER
// naming the same folder as ZANDO_SIM_RUN) is this process's alone: its boards' lock files and
// the folder go at its end.
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "run_objects.h"
#include "shared_events.h"

namespace {

pid_t g_owner = 0;           // the process that set the session up (not a forked child)
std::string g_session;       // the session set up here, whose table is removed at the end
std::string g_run_folder;    // the boards' run folder handed to this process, emptied at the end
std::string g_temp_folder;   // the private temporary folder made here, removed at the end

// Removes what nftw walks, deepest first, never following a link.
int remove_entry(const char* path, const struct stat*, int, FTW*) {
    ::remove(path);
    return 0;
}

// Makes the private temporary folder and names it for this process and its children.
void make_temp_folder() {
    char folder[] = "/tmp/zando-test-XXXXXX";
    if (::mkdtemp(folder) == nullptr) return;  // the tests then write into /tmp as before
    // Others may pass through (not list) it, as through /tmp: the tests that act as another user
    // reach the files made for them.
    ::chmod(folder, 0711);
    const std::string with_slash = std::string(folder) + "/";
    if (::setenv("TEST_TMPDIR", with_slash.c_str(), 1) != 0 || ::setenv("TMPDIR", folder, 1) != 0) {
        ::rmdir(folder);
        return;
    }
    g_temp_folder = folder;
    zando_test::note_run_object({-1, g_temp_folder});
}

// Removes the boards' lock files ("board-*.lock", plain files) in the folder, then the folder,
// never following a link.
void remove_run_folder(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        const size_t length = std::strlen(name);
        struct stat info {};
        if (length > 11 && std::strncmp(name, "board-", 6) == 0 && std::strcmp(name + length - 5, ".lock") == 0 &&
            ::fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
            ::unlinkat(fd, name, 0);
    }
    ::closedir(dir);
    ::rmdir(path.c_str());  // stays when it holds anything else
}

void at_end() {
    // A child forked without exec runs this too: the session and the folder are its parent's.
    if (::getpid() != g_owner) return;
    if (!g_session.empty()) zport::detail::remove_unused_shared_events(g_session);
    if (!g_run_folder.empty()) remove_run_folder(g_run_folder);
    if (!g_temp_folder.empty()) ::nftw(g_temp_folder.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

[[maybe_unused]] const bool kSetUp = [] {
    const char* run = std::getenv("ZANDO_SIM_RUN");
    const char* given = std::getenv("ZANDO_TEST_RUN_FOLDER");
    // Once only, by the process ctest started: its children inherit both and leave them alone.
    const bool folder_ours = run != nullptr && given != nullptr && run[0] != '\0' && std::strcmp(run, given) == 0;
    if (folder_ours) {
        g_run_folder = run;
        ::unsetenv("ZANDO_TEST_RUN_FOLDER");
    }
    if (std::getenv("ZANDO_EVENT_SESSION") == nullptr) {
        uint64_t random = 0;
        if (::getrandom(&random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random))
            random = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&random));  // at worst: ASLR bits
        char session[64];
        std::snprintf(session, sizeof session, "test-%d-%016llx", static_cast<int>(::getpid()),
                      static_cast<unsigned long long>(random));
        if (::setenv("ZANDO_EVENT_SESSION", session, 0) == 0) {
            g_session = session;
            zando_test::note_run_object({-1, zport::detail::shared_events_path(session)});
        }
    }
    const char* temp = std::getenv("TEST_TMPDIR");
    if (temp == nullptr || temp[0] == '\0') make_temp_folder();
    if (g_session.empty() && g_run_folder.empty() && g_temp_folder.empty()) return false;
    g_owner = ::getpid();
    return std::atexit(at_end) == 0;
}();

}  // namespace
