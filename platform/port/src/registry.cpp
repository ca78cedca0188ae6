// The registry view: the .reg export file named by ZANDO_REGISTRY, read anew on every query so
// that a test or an operator can change it while the process runs.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "c_boundary.h"
#include "reg_file.h"
#include "zport/zport.h"

namespace {

using zport::detail::at_c_boundary;

// Real exports of a service's parameters are a few kilobytes; anything this large is not ours.
constexpr off_t kMaxFileBytes = 16 * 1024 * 1024;

class Fd {
public:
    explicit Fd(int fd) noexcept : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const noexcept { return fd_; }

private:
    int fd_;
};

// The file's bytes; nothing when the variable is unset or empty or the file cannot be read.
std::optional<std::vector<unsigned char>> read_registry_file() {
    const char* path = std::getenv("ZANDO_REGISTRY");
    if (path == nullptr || path[0] == '\0') return std::nullopt;
    const Fd fd(zp_open_regular_file(path));  // a FIFO or a device there never blocks the query
    if (fd.get() < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || info.st_size > kMaxFileBytes) {
        return std::nullopt;
    }
    std::vector<unsigned char> bytes(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;  // the file shrank meanwhile: use what is there
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return bytes;
}

zport::reg::Hive load_hive() {
    const auto bytes = read_registry_file();
    if (!bytes) return {};
    return zport::reg::Hive::parse(std::span<const unsigned char>(bytes->data(), bytes->size()));
}

}  // namespace

extern "C" {

ZP_API uint32_t zp_reg_query(const char* key, const char* name, uint32_t* type, void* data,
                             uint32_t* size) {
    if (size == nullptr) return ZP_ERROR_INVALID_PARAMETER;
    if (key == nullptr) return ZP_ERROR_FILE_NOT_FOUND;
    return at_c_boundary<uint32_t>(ZP_ERROR_NOT_ENOUGH_MEMORY, [&]() -> uint32_t {
        const zport::reg::Hive hive = load_hive();
        const zport::reg::Value* value = hive.find(key, name == nullptr ? "" : name);
        if (value == nullptr) return ZP_ERROR_FILE_NOT_FOUND;
        if (type != nullptr) *type = value->type;
        const uint32_t needed = static_cast<uint32_t>(value->data.size());
        const uint32_t capacity = data == nullptr ? 0 : *size;
        *size = needed;
        if (needed > capacity) return ZP_ERROR_MORE_DATA;
        if (needed > 0) std::memcpy(data, value->data.data(), needed);
        return ZP_ERROR_SUCCESS;
    });
}

ZP_API uint32_t zp_reg_key_exists(const char* key) {
    if (key == nullptr) return ZP_ERROR_FILE_NOT_FOUND;
    return at_c_boundary<uint32_t>(ZP_ERROR_NOT_ENOUGH_MEMORY, [&]() -> uint32_t {
        return load_hive().key_exists(key) ? ZP_ERROR_SUCCESS : ZP_ERROR_FILE_NOT_FOUND;
    });
}
}
