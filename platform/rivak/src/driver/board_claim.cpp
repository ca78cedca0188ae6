#include "driver/board_claim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace rivak {

namespace {

const char* variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// FNV-1a: the device path names the board, and a path holds characters no file name should.
uint64_t path_hash(std::string_view path) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : path) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// Makes the run folder when missing: whichever process comes first makes it, the others find it.
bool make_folder(const std::string& folder, std::string& reason) {
    if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) return true;
    reason = folder + ": " + std::strerror(errno);
    return false;
}

}  // namespace

std::string BoardClaim::run_folder() {
    if (const char* run = variable("ZANDO_SIM_RUN")) return run;
    if (const char* runtime = variable("XDG_RUNTIME_DIR")) return std::string(runtime) + "/zando-rivak";
    char folder[64];
    std::snprintf(folder, sizeof folder, "/tmp/zando-rivak-%u", static_cast<unsigned>(::geteuid()));
    return folder;
}

std::string BoardClaim::lock_path(std::string_view device_path) {
    char name[40];
    std::snprintf(name, sizeof name, "/board-%016llx.lock", static_cast<unsigned long long>(path_hash(device_path)));
    return run_folder() + name;
}

std::unique_ptr<BoardClaim> BoardClaim::take(std::string_view device_path, Outcome& outcome, std::string& reason) {
    const std::string folder = run_folder();
    const std::string path = lock_path(device_path);
    if (!make_folder(folder, reason)) {
        outcome = Outcome::Failed;
        return nullptr;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        reason = path + ": " + std::strerror(errno);
        outcome = Outcome::Failed;
        return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) {
            outcome = Outcome::Busy;
        } else {
            reason = path + ": " + std::strerror(err);
            outcome = Outcome::Failed;
        }
        return nullptr;
    }
    outcome = Outcome::Held;
    return std::unique_ptr<BoardClaim>(new BoardClaim(fd));
}

bool BoardClaim::may_take(const std::vector<std::string>& device_paths, std::string& reason) {
    const std::string folder = run_folder();
    // take() makes the folder; made here too, so that what is asked is what the open meets.
    if (!make_folder(folder, reason)) return false;
    struct stat info{};
    if (::stat(folder.c_str(), &info) != 0) {
        reason = folder + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        reason = folder + ": " + std::strerror(ENOTDIR);
        return false;
    }
    // The effective user, as open(2) checks it.
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        reason = folder + ": " + std::strerror(errno);
        return false;
    }
    for (const std::string& device_path : device_paths) {
        const std::string path = lock_path(device_path);
        if (::lstat(path.c_str(), &info) != 0) {
            if (errno == ENOENT) continue;  // made at the open, in a folder we may write
            reason = path + ": " + std::strerror(errno);
            return false;
        }
        // take() opens with O_NOFOLLOW: a link or a folder there fails it.
        if (!S_ISREG(info.st_mode)) {
            reason = path + ": " + std::strerror(S_ISDIR(info.st_mode) ? EISDIR : ELOOP);
            return false;
        }
        if (::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) != 0) {
            reason = path + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

BoardClaim::~BoardClaim() { ::close(fd_); }

}  // namespace rivak
