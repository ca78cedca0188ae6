#include "driver/board_claim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zport/text.hpp"

namespace rivak {

namespace {

const char* variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// The device path names the board, and a path holds characters no file name should: its hash.
std::string lock_name(std::string_view device_path) {
    char name[40];
    std::snprintf(name, sizeof name, "board-%016llx.lock",
                  static_cast<unsigned long long>(zport::fnv1a_64(device_path)));
    return name;
}

class ClaimFd {
public:
    explicit ClaimFd(int fd = -1) noexcept : fd_(fd) {}
    ClaimFd(const ClaimFd&) = delete;
    ClaimFd& operator=(const ClaimFd&) = delete;
    ~ClaimFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const noexcept { return fd_; }
    void reset(int fd) noexcept {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    int release() noexcept {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

std::string with_errno(const std::string& what, int err) { return what + ": " + std::strerror(err); }

std::string run_folder_text(const std::string& folder) { return "its run folder " + folder; }
std::string lock_file_text(const std::string& folder, const std::string& name) {
    return "its lock file " + folder + "/" + name;
}

// Why another user could have made or could change this run folder; empty when it is ours alone.
std::string folder_fault(const struct stat& info) {
    char text[96];
    if (S_ISLNK(info.st_mode)) return "is a link, not a folder";
    if (!S_ISDIR(info.st_mode)) return "is no folder";
    if (info.st_uid != ::geteuid()) {
        std::snprintf(text, sizeof text, "belongs to user %u, not to this user (%u)",
                      static_cast<unsigned>(info.st_uid), static_cast<unsigned>(::geteuid()));
        return text;
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        std::snprintf(text, sizeof text, "may be written by group or others (mode %04o)",
                      static_cast<unsigned>(info.st_mode & 07777));
        return text;
    }
    return {};
}

// Why a lock file could be held or swapped by another user; empty when it is ours alone.
std::string lock_fault(const struct stat& info) {
    char text[96];
    if (S_ISLNK(info.st_mode)) return "is a link, not a plain file";
    if (!S_ISREG(info.st_mode)) return "is no plain file";
    if (info.st_uid != ::geteuid()) {
        std::snprintf(text, sizeof text, "belongs to user %u, not to this user (%u)",
                      static_cast<unsigned>(info.st_uid), static_cast<unsigned>(::geteuid()));
        return text;
    }
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        std::snprintf(text, sizeof text, "may be opened by group or others (mode %04o)",
                      static_cast<unsigned>(info.st_mode & 07777));
        return text;
    }
    return {};
}

enum class FolderState { Usable, Missing, Refused };

// Opens the run folder as a path descriptor (enough to make and open files in it, whatever its
// read permission) without following a link, and checks what it is. Missing only when it does
// not exist.
FolderState open_folder(const std::string& folder, ClaimFd& dir, std::string& reason) {
    ClaimFd fd(::open(folder.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT) return FolderState::Missing;
        reason = with_errno(run_folder_text(folder), errno);
        return FolderState::Refused;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        reason = with_errno(run_folder_text(folder), errno);
        return FolderState::Refused;
    }
    if (const std::string fault = folder_fault(info); !fault.empty()) {
        reason = run_folder_text(folder) + " " + fault;
        return FolderState::Refused;
    }
    dir.reset(fd.release());
    return FolderState::Usable;
}

// The folder a missing run folder would be made in.
std::string parent_folder(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    const size_t slash = folder.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : folder.substr(0, slash);
}

// Whether the effective user may make and open files in `folder`, as open(2) judges it.
bool may_create_in(const std::string& folder) {
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// What take() would meet at one board's lock file, asked without making or opening it: empty
// when it would open.
std::string lock_verdict(int dir, const std::string& folder, const std::string& name, bool can_create) {
    struct stat info {};
    if (::fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        const int err = errno;
        if (err == ENOENT && can_create) return {};
        return with_errno(lock_file_text(folder, name), err == ENOENT ? EACCES : err);
    }
    if (const std::string fault = lock_fault(info); !fault.empty()) return lock_file_text(folder, name) + " " + fault;
    if (::faccessat(dir, name.c_str(), R_OK | W_OK, AT_EACCESS) != 0)
        return with_errno(lock_file_text(folder, name), errno);
    return {};
}

}  // namespace

std::string BoardClaim::run_folder() {
    if (const char* run = variable("ZANDO_SIM_RUN")) return run;
    if (const char* runtime = variable("XDG_RUNTIME_DIR")) return std::string(runtime) + "/zando-rivak";
    char folder[64];
    std::snprintf(folder, sizeof folder, "/tmp/zando-rivak-%u", static_cast<unsigned>(::geteuid()));
    return folder;
}

std::string BoardClaim::lock_path(std::string_view device_path) { return run_folder() + "/" + lock_name(device_path); }

std::unique_ptr<BoardClaim> BoardClaim::take(std::string_view device_path, Outcome& outcome, std::string& reason) {
    outcome = Outcome::Failed;
    const std::string folder = run_folder();
    ClaimFd dir;
    FolderState state = open_folder(folder, dir, reason);
    if (state == FolderState::Missing) {
        // Whichever process comes first makes it; the checks below judge whatever is there then,
        // so a folder another user made first is refused.
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            reason = with_errno(run_folder_text(folder) + " cannot be made", errno);
            return nullptr;
        }
        state = open_folder(folder, dir, reason);
        if (state == FolderState::Missing) reason = with_errno(run_folder_text(folder), ENOENT);
    }
    if (state != FolderState::Usable) return nullptr;

    const std::string name = lock_name(device_path);
    // Nothing but a plain file is opened: a device or a FIFO there is refused before its open.
    struct stat info {};
    if (::fstatat(dir.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (const std::string fault = lock_fault(info); !fault.empty()) {
            reason = lock_file_text(folder, name) + " " + fault;
            return nullptr;
        }
    }
    constexpr int kFlags = O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    ClaimFd fd(::openat(dir.get(), name.c_str(), kFlags, 0600));
    if (fd.get() < 0) {
        reason = with_errno(lock_file_text(folder, name), errno);
        return nullptr;
    }
    if (::fstat(fd.get(), &info) != 0) {
        reason = with_errno(lock_file_text(folder, name), errno);
        return nullptr;
    }
    if (const std::string fault = lock_fault(info); !fault.empty()) {
        reason = lock_file_text(folder, name) + " " + fault;
        return nullptr;
    }
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            outcome = Outcome::Busy;
        } else {
            reason = with_errno(lock_file_text(folder, name), errno);
        }
        return nullptr;
    }
    outcome = Outcome::Held;
    return std::unique_ptr<BoardClaim>(new BoardClaim(fd.release()));
}

bool BoardClaim::may_take(const std::vector<std::string>& device_paths, std::string& reason) {
    const std::string folder = run_folder();
    ClaimFd dir;
    switch (open_folder(folder, dir, reason)) {
    case FolderState::Refused: return false;
    case FolderState::Missing: {
        // take() makes it, 0700 and empty: every board's lock file can then be made.
        const std::string parent = parent_folder(folder);
        if (may_create_in(parent)) return true;
        reason = with_errno(run_folder_text(folder) + " cannot be made in " + parent, errno);
        return false;
    }
    case FolderState::Usable: break;
    }
    if (device_paths.empty()) return true;
    const bool can_create = may_create_in(folder);
    std::string first;
    for (const std::string& device_path : device_paths) {
        const std::string verdict = lock_verdict(dir.get(), folder, lock_name(device_path), can_create);
        if (verdict.empty()) return true;
        if (first.empty()) first = verdict;
    }
    reason = first;
    return false;
}

BoardClaim::~BoardClaim() { ::close(fd_); }

}  // namespace rivak
