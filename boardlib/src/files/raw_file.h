// A firmware or table file read whole as raw bytes. Only a regular file opens: a directory, a
// FIFO or a device is a failed open (and never blocks the caller); sizes are 64-bit; a read that
// brings fewer bytes than the file held when it was opened is a failure, not a shorter table.
#ifndef ZANDO_RAW_FILE_H
#define ZANDO_RAW_FILE_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <vector>

namespace zando {

class RawFile {
public:
    explicit RawFile(const char* path);
    ~RawFile();
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    // Length in bytes when opened.
    uint64_t Size() const { return size_; }
    // Reads the first Size() bytes into out (at least that long); false on an error or when the
    // file turned out shorter.
    bool Read(std::span<std::byte> out);

private:
    int fd_ = -1;
    uint64_t size_ = 0;
};

enum class FileLoad { Done, OpenFailed, TooLarge, NoMemory, ReadFailed };

struct FileLoadResult {
    FileLoad status = FileLoad::Done;
    uint64_t bytes = 0;  // the room the file needed (what a NoMemory text names); TooLarge: its size
};

// Largest files the loaders take: an FPGA image, and the demodulator's RAM table.
inline constexpr uint64_t kMaxImageBytes = uint64_t{64} << 20;
inline constexpr uint64_t kMaxRamTableBytes = uint64_t{1} << 20;

// Reads the whole file into out as elements of T (little-endian words), the last element
// zero-padded; the file is closed again before this returns. A file over max_bytes is TooLarge
// and nothing is allocated. Leaves out empty on a failure.
template <class T>
FileLoadResult LoadWhole(const char* path, std::vector<T>& out, uint64_t max_bytes) {
    static_assert(std::endian::native == std::endian::little, "file words are little-endian");
    out.clear();
    RawFile file(path);
    if (!file.IsOpen()) return {FileLoad::OpenFailed, 0};
    if (file.Size() > max_bytes) return {FileLoad::TooLarge, file.Size()};
    const uint64_t count = file.Size() / sizeof(T) + (file.Size() % sizeof(T) != 0 ? 1 : 0);
    const uint64_t bytes = count * sizeof(T);
    try {
        out.assign(static_cast<std::size_t>(count), T{});
    } catch (const std::exception&) {  // bad_alloc, or more than a vector can hold
        out = std::vector<T>();
        return {FileLoad::NoMemory, bytes};
    }
    if (!file.Read(std::as_writable_bytes(std::span<T>(out)))) {
        out = std::vector<T>();
        return {FileLoad::ReadFailed, bytes};
    }
    return {FileLoad::Done, bytes};
}

}  // namespace zando

#endif
