/*
 * Opens the file named by ZANDO_TRACE once per driver build and appends one formatted line per
 * traced register write. The descriptor is closed only when the last shared reference goes, so
 * writers holding a reference keep a valid descriptor across reloads.
 */
#include "driver/register_trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace rivak {

std::shared_ptr<const RegisterTrace> RegisterTrace::from_environment(std::string& error) {
    const char* path = std::getenv("ZANDO_TRACE");
    if (path == nullptr || *path == '\0') return nullptr;
    // Non-blocking, so that a FIFO nobody reads is refused (ENXIO) instead of hanging the load;
    // one with a reader takes the lines, written blocking as to a file.
    int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
    if (fd >= 0) {
        const int flags = ::fcntl(fd, F_GETFL);
        // Blocking mode is restored after the open, so later writes wait for a slow FIFO reader
        // instead of failing with EAGAIN. On failure the descriptor is closed, and errno is kept
        // for the message below.
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            const int err = errno;
            ::close(fd);
            fd = -1;
            errno = err;
        }
    }
    if (fd < 0) {
        char text[1024];
        std::snprintf(text, sizeof text, "rivak: register trace ZANDO_TRACE=%s: %s", path, std::strerror(errno));
        error = text;
        return nullptr;
    }
    return std::shared_ptr<const RegisterTrace>(new RegisterTrace(fd));
}

RegisterTrace::~RegisterTrace() { ::close(fd_); }

void RegisterTrace::record(uint32_t board, uint32_t address, uint32_t value) const {
    // 40 bytes fit the longest line: up to 10 decimal digits, two spaces, 16 hex digits and a
    // newline make 29 characters, plus the terminator.
    char line[40];
    const int n = std::snprintf(line, sizeof line, "%u %08X %08X\n", static_cast<unsigned>(board),
                                static_cast<unsigned>(address), static_cast<unsigned>(value));
    if (n <= 0) return;
    ssize_t written;
    do {
        written = ::write(fd_, line, static_cast<size_t>(n));
    } while (written < 0 && errno == EINTR);
}

}  // namespace rivak
