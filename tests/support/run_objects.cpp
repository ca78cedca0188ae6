/*
 * Keeps the run's list of made objects as text lines of a ring device (or -1) and a path: each
 * test process appends one line per object it makes, and the check at the end of the run reads all
 * lines back, dropping repeats. A write that cannot be made ends the process instead of losing an
 * entry.
 */
#include "run_objects.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

namespace zando_test {

void note_run_object(const RunObject& object) {
    const char* list = std::getenv(kRunObjectsVariable);
    // An empty value is treated like an unset one: nothing is listed and the process goes on.
    if (list == nullptr || list[0] == '\0') return;
    char line[512];
    const int length =
        std::snprintf(line, sizeof line, "%d %s\n", static_cast<int>(object.ring_device), object.path.c_str());
    // The list was made by the run's first test (zando_test_leftovers start): never made here,
    // never a link. O_APPEND keeps each line whole among the run's processes.
    const int fd = ::open(list, O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    bool written = false;
    if (fd >= 0) {
        struct stat info {};
        // A length of 512 or more means snprintf cut the line, so a long path counts as not
        // written rather than listing a wrong name; the file must also be a regular file owned by
        // this user.
        written = length > 0 && static_cast<size_t>(length) < sizeof line && ::fstat(fd, &info) == 0 &&
                  S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
                  ::write(fd, line, static_cast<size_t>(length)) == length;
        ::close(fd);
    }
    if (!written) {
        std::fprintf(stderr, "cannot list %s in the run's list %s (%s): run the tests through ctest\n",
                     object.path.c_str(), list, std::strerror(errno));
        // std::_Exit ends at once, without running atexit handlers or static destructors.
        std::_Exit(3);
    }
}

bool read_run_objects(const std::string& list, std::vector<RunObject>& out, std::string& why) {
    std::ifstream in(list);
    if (!in) {
        why = "cannot read " + list + ": " + std::strerror(errno);
        return false;
    }
    std::set<std::string> seen;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        RunObject object;
        // Any line without an integer and then a path, a blank one included, fails the whole read,
        // which the check reports with exit code 2.
        if (!(fields >> object.ring_device) || !(fields >> object.path) || object.path.empty()) {
            why = list + " holds a line that is none of the run's objects: '" + line + "'";
            return false;
        }
        // Only a path's first line is kept: "130 /dev/shm/x" then "-1 /dev/shm/x" keeps device
        // 130.
        if (seen.insert(object.path).second) out.push_back(object);
    }
    return true;
}

}  // namespace zando_test
