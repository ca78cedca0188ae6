// C++ helpers over zp_open_regular_file of zport.h: a whole file that a setting names, read
// without ever blocking on a FIFO or opening a device.
#ifndef ZPORT_FILE_HPP
#define ZPORT_FILE_HPP

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>

#include "zport/zport.h"

namespace zport {

/** A descriptor of zp_open_regular_file, closed with the object. */
class RegularFile {
public:
    explicit RegularFile(const char* path) noexcept : fd_(zp_open_regular_file(path)), error_(fd_ < 0 ? errno : 0) {}
    ~RegularFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    bool is_open() const noexcept { return fd_ >= 0; }
    int fd() const noexcept { return fd_; }
    /** errno of a failed open (0 when open). */
    int error() const noexcept { return error_; }

    /**
     * Reads from the current position to the end of the file, or up to `limit` bytes when the file
     * is longer: *cut (when given) then says so. nullopt with error() set on a read error.
     */
    std::optional<std::string> read(std::size_t limit, bool* cut = nullptr) {
        if (cut != nullptr) *cut = false;
        if (fd_ < 0) return std::nullopt;
        std::string bytes;
        char chunk[16384];
        for (;;) {
            const std::size_t room = limit - bytes.size();
            const std::size_t ask = room < sizeof chunk ? room + 1 : sizeof chunk;  // +1: sees a longer file
            const ssize_t got = ::read(fd_, chunk, ask);
            if (got < 0) {
                if (errno == EINTR) continue;
                error_ = errno;
                return std::nullopt;
            }
            if (got == 0) return bytes;
            const std::size_t taken = static_cast<std::size_t>(got) > room ? room : static_cast<std::size_t>(got);
            bytes.append(chunk, taken);
            if (taken < static_cast<std::size_t>(got)) {
                if (cut != nullptr) *cut = true;
                return bytes;
            }
        }
    }

private:
    int fd_;
    int error_;
};

/**
 * The whole of a regular file (zp_open_regular_file) of at most max_bytes. nullopt when it cannot
 * be had, with *error (when given) the errno: the open's (EISDIR for a folder, EINVAL for a FIFO,
 * a device or a socket), a read's, or EFBIG for a longer file.
 */
inline std::optional<std::string> read_regular_file(const char* path, std::size_t max_bytes, int* error = nullptr) {
    RegularFile file(path);
    bool cut = false;
    auto bytes = file.read(max_bytes, &cut);
    int err = file.error();
    if (bytes && cut) {
        bytes.reset();
        err = EFBIG;
    }
    if (error != nullptr) *error = bytes ? 0 : err;
    return bytes;
}

/** What a failure of read_regular_file or RegularFile says, for messages: "is a folder", "is no
 *  regular file", or the system's text. */
inline std::string file_error_text(int error) {
    if (error == EISDIR) return "is a folder";
    if (error == EINVAL) return "is no regular file";
    return std::strerror(error);
}

}  // namespace zport

#endif
