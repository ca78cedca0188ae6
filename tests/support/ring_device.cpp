#include "ring_device.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "quosset/reader.h"
#include "run_objects.h"

namespace zando_test {
namespace {

std::string lock_name(uint32_t device) {
    char name[32];
    std::snprintf(name, sizeof name, "%u.lock", static_cast<unsigned>(device));
    return name;
}

// Opens the folder, making it when it is missing; -1 when it went meanwhile (the last holder
// took it away: try again). Throws when it is not this user's private folder.
int open_folder() {
    const std::string path = ring_lock_folder();
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot make the test rings' lock folder " + path + ": " + std::strerror(errno));
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return -1;
        throw std::runtime_error("cannot open the test rings' lock folder " + path + ": " + std::strerror(errno));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) {
        char text[64];
        std::snprintf(text, sizeof text, " (owner %u, mode %04o)", static_cast<unsigned>(info.st_uid),
                      static_cast<unsigned>(info.st_mode & 07777));
        ::close(fd);
        throw std::runtime_error("the test rings' lock folder " + path + " is not this user's private folder" + text +
                                 ": not used; remove it");
    }
    return fd;
}

enum class Take { Taken, Passed, FolderGone };

// Tries number `device`: its lock file's descriptor, locked, in *fd.
Take try_take(int folder, uint32_t device, int* fd) {
    const std::string name = lock_name(device);
    const int file = ::openat(folder, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file < 0) return errno == ENOENT ? Take::FolderGone : Take::Passed;
    struct stat opened {};
    struct stat named {};
    if (::fstat(file, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_uid != ::geteuid() ||
        ::flock(file, LOCK_EX | LOCK_NB) != 0) {
        ::close(file);
        return Take::Passed;
    }
    // Its last holder may have removed the file between our open and our lock.
    if (::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_ino != opened.st_ino ||
        named.st_dev != opened.st_dev) {
        ::close(file);
        return Take::Passed;
    }
    // A segment under the number already (another program's, or one a killed holder left): not
    // this test's to use or to remove. A lock file that names a run is a killed holder's: kept
    // for that run's check.
    struct stat segment {};
    if (::lstat(ring_segment_path(device).c_str(), &segment) == 0 || errno != ENOENT) {
        if (opened.st_size == 0) ::unlinkat(folder, name.c_str(), 0);
        ::close(file);
        return Take::Passed;
    }
    // The holder's run, for the check of a run whose holder is killed (ring_left_by_run).
    const char* list = std::getenv(kRunObjectsVariable);
    const std::string run = list != nullptr ? list : "";
    if (::ftruncate(file, 0) != 0 || ::pwrite(file, run.data(), run.size(), 0) != static_cast<ssize_t>(run.size())) {
        ::unlinkat(folder, name.c_str(), 0);
        ::close(file);
        return Take::Passed;
    }
    *fd = file;
    return Take::Taken;
}

}  // namespace

std::string ring_lock_folder() {
    char path[64];
    std::snprintf(path, sizeof path, "/tmp/zando-test-rings-%u", static_cast<unsigned>(::geteuid()));
    return path;
}

std::string ring_segment_path(uint32_t device) { return "/dev/shm" + quosset::segment_name(device); }

RingDevice::RingDevice() {
    // Each process starts at a number of its own, so that processes starting together seldom
    // try the same ones.
    const uint32_t start = static_cast<uint32_t>(::getpid()) % kTestRings;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const int folder = open_folder();
        if (folder < 0) continue;
        bool gone = false;
        for (uint32_t i = 0; i < kTestRings && !gone; ++i) {
            const uint32_t device = kFirstTestRing + (start + i) % kTestRings;
            int fd = -1;
            const Take take = try_take(folder, device, &fd);
            if (take == Take::Taken) {
                ::close(folder);
                lock_fd_ = fd;
                number_ = device;
                note_run_object({static_cast<int32_t>(device), ring_segment_path(device)});
                return;
            }
            gone = take == Take::FolderGone;
        }
        ::close(folder);
        if (!gone) break;
    }
    char text[96];
    std::snprintf(text, sizeof text, "no test ring number of %u..%u is free", static_cast<unsigned>(kFirstTestRing),
                  static_cast<unsigned>(kFirstTestRing + kTestRings - 1));
    throw std::runtime_error(text + std::string(" (lock folder ") + ring_lock_folder() + ")");
}

RingDevice::~RingDevice() {
    if (lock_fd_ < 0) return;
    // Nobody made a segment under the number since it was taken but this test (or its children).
    const std::string segment = ring_segment_path(number_);
    struct stat info {};
    if (::lstat(segment.c_str(), &info) == 0 && info.st_uid == ::geteuid())
        ::shm_unlink(quosset::segment_name(number_).c_str());
    // Removed while still held: see the header.
    const std::string folder = ring_lock_folder();
    ::unlink((folder + "/" + lock_name(number_)).c_str());
    ::close(lock_fd_);
    ::rmdir(folder.c_str());  // fails while other numbers are held
}

bool remove_stale_ring_lock(uint32_t device) {
    const int folder = open_folder();
    if (folder < 0) return true;
    const std::string name = lock_name(device);
    const int file = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    bool gone = file < 0 && errno == ENOENT;
    if (file >= 0) {
        struct stat opened {};
        struct stat named {};
        // As a holder lets a number go: removed only while locked, and only the file locked.
        if (::flock(file, LOCK_EX | LOCK_NB) == 0 && ::fstat(file, &opened) == 0 &&
            ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == opened.st_ino &&
            named.st_dev == opened.st_dev)
            gone = ::unlinkat(folder, name.c_str(), 0) == 0;
        ::close(file);
    }
    ::close(folder);
    ::rmdir(ring_lock_folder().c_str());  // fails while other numbers are held
    return gone;
}

bool ring_left_by_run(uint32_t device, const std::string& list) {
    // Only a file in this user's private folder tells anything: no other user can make one there.
    struct stat folder {};
    if (::lstat(ring_lock_folder().c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode) || folder.st_uid != ::geteuid() ||
        (folder.st_mode & 077) != 0)
        return false;
    const int fd = ::open((ring_lock_folder() + "/" + lock_name(device)).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;  // let go as it should be: whatever lies under the number now is not the run's
    bool left = false;
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {  // held: another test process has the number now
        char run[4096];
        const ssize_t got = ::pread(fd, run, sizeof run, 0);
        left = got >= 0 && std::string(run, static_cast<size_t>(got)) == list;
    }
    ::close(fd);
    return left;
}

}  // namespace zando_test
