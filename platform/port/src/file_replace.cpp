#include "zport/file_replace.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>

namespace zport {

namespace {

std::string ErrorText(int error) { return std::generic_category().message(error); }

// The temporary file: closed when it goes, and removed unless it was renamed into place.
class TTemporaryFile {
public:
    TTemporaryFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;
    ~TTemporaryFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!placed_) ::unlink(path_.c_str());
    }
    int Fd() const { return fd_; }
    const std::string& Path() const { return path_; }
    // Closes now and reports close's own failure (a delayed write error shows there).
    bool Close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0;
    }
    void Placed() { placed_ = true; }

private:
    std::string path_;
    int fd_;
    bool placed_ = false;
};

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

std::string replace_file(const std::filesystem::path& file, std::string_view bytes) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path target(file);
    if (fs::is_symlink(fs::symlink_status(target, ec))) {
        const fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec) target = resolved;
    }
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists) {
        if (S_ISDIR(old.st_mode)) return ErrorText(EISDIR);
        if (::access(target.c_str(), W_OK) != 0) return ErrorText(errno);
    }
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");

    // A name of our own beside the file: the process and a counter, O_EXCL against any other.
    static std::atomic<unsigned> counter{0};
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".tmp%ld.%u", static_cast<long>(::getpid()), counter.fetch_add(1));
        temporary = (folder / ("." + target.filename().string() + suffix)).string();
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return ErrorText(errno);
    }
    if (fd < 0) return ErrorText(EEXIST);
    TTemporaryFile temp(temporary, fd);
    if (exists) {
        // Owner first: a change of owner may clear set-id bits that the mode then restores.
        if (::fchown(temp.Fd(), old.st_uid, old.st_gid) != 0) { /* not ours to give: keep ours */ }
        if (::fchmod(temp.Fd(), old.st_mode & 07777) != 0) return ErrorText(errno);
    }
    if (!WriteAll(temp.Fd(), bytes)) return ErrorText(errno);
    if (::fsync(temp.Fd()) != 0) return ErrorText(errno);
    if (!temp.Close()) return ErrorText(errno);
    if (::rename(temp.Path().c_str(), target.c_str()) != 0) return ErrorText(errno);
    temp.Placed();
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return "";
}

}  // namespace zport
