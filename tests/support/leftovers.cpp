// zando_test_leftovers start|check <list>: the first and the last test of a ctest run.
//
// start makes the run's list of what its tests make in /dev/shm (run_objects.h) empty. check
// reads it and fails (exit code 1) naming each listed object that is still there, then removes
// it, so that one run's leftovers never trouble the next. A ring segment counts only when a
// holder of this run was killed holding its number (ring_device.h): once the number was let go,
// whatever lies under it belongs to whoever made it since. Exit code 2 when the list cannot be made or read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "ring_device.h"
#include "run_objects.h"

namespace {

int start(const char* list) {
    // Made anew: never through a link, and only this user's own file is emptied.
    const int fd = ::open(list, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
        ::ftruncate(fd, 0) != 0) {
        std::fprintf(stderr, "zando_test_leftovers: cannot make the run's list %s: %s\n", list,
                     fd < 0 ? std::strerror(errno) : "not this user's plain file");
        if (fd >= 0) ::close(fd);
        return 2;
    }
    ::close(fd);
    return 0;
}

int check(const char* list) {
    std::vector<zando_test::RunObject> objects;
    std::string why;
    if (!zando_test::read_run_objects(list, objects, why)) {
        std::fprintf(stderr, "zando_test_leftovers: %s\n", why.c_str());
        return 2;
    }
    size_t left = 0;
    for (const auto& object : objects) {
        if (object.ring_device >= 0) {
            const auto device = static_cast<uint32_t>(object.ring_device);
            // A number let go or held now: what lies under it is not the run's.
            if (!zando_test::ring_left_by_run(device, list)) continue;
            // A holder of the run was killed: its lock file goes as the holder would take it away.
            try {
                zando_test::remove_stale_ring_lock(device);
            } catch (const std::exception& e) {
                std::printf("%s\n", e.what());
                ++left;
            }
        }
        struct stat info {};
        if (::lstat(object.path.c_str(), &info) != 0) continue;
        ++left;
        const bool removed = info.st_uid == ::geteuid() && S_ISREG(info.st_mode) && ::unlink(object.path.c_str()) == 0;
        std::printf("left behind by the run: %s (%lld bytes)%s\n", object.path.c_str(),
                    static_cast<long long>(info.st_size), removed ? ", now removed" : "");
    }
    std::printf("%zu of the %zu objects the run made (in /dev/shm, temporary folders) left behind\n", left, objects.size());
    return left == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "start") == 0) return start(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "check") == 0) return check(argv[2]);
    std::fprintf(stderr, "usage: zando_test_leftovers start|check <list>\n");
    return 2;
}
