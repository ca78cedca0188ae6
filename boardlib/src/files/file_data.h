// cFileData: the two file readers of the table and filter loads. The byte reader reads a whole
// table file, bounded by what the table can hold; the number reader reads the real numbers of a
// filter file as the C locale writes them, whatever the process locale.
#ifndef ZANDO_FILE_DATA_H
#define ZANDO_FILE_DATA_H

#include <cstdint>
#include <span>
#include <vector>

#include "files/raw_file.h"

namespace zando {

template <class T>
class cFileData;

// Outcome of a whole-file read.
enum class FileRead { Done, OpenFailed, TooLarge, NoMemory, ReadFailed };

template <>
class cFileData<unsigned char> {
public:
    // Opens a regular file for reading (a directory, FIFO or device does not open).
    explicit cFileData(const char* path) : file_(path) {}
    virtual ~cFileData() = default;
    cFileData(const cFileData&) = delete;
    cFileData& operator=(const cFileData&) = delete;

    bool IsOpen() const { return file_.IsOpen(); }
    uint64_t Size() const { return file_.Size(); }
    // Reads the whole file into out; a file over max_bytes is TooLarge and nothing is
    // allocated, a file that ends before its size is ReadFailed. out is empty on a failure.
    FileRead ReadAll(uint64_t max_bytes, std::vector<uint8_t>& out);

private:
    RawFile file_;
};

template <>
class cFileData<double> {
public:
    // Files of numbers are small; a larger one is refused before it is read.
    static constexpr uint64_t kMaxTextBytes = 1u << 20;

    struct Numbers {
        FileRead status = FileRead::Done;
        uint32_t count = 0;     // values stored in out
        bool overflow = false;  // the file held more values than out takes
    };

    explicit cFileData(const char* path) : file_(path) {}
    virtual ~cFileData() = default;
    cFileData(const cFileData&) = delete;
    cFileData& operator=(const cFileData&) = delete;

    bool IsOpen() const { return file_.IsOpen(); }
    // Reads numbers separated by blanks or line ends into out until the end of the file or the
    // first token that is no number. Every value read counts, the last one too when no line end
    // follows it.
    Numbers ReadAll(std::span<double> out);

private:
    RawFile file_;
};

// Reads a table file of little-endian 32-bit words (trailing bytes beyond the last whole word
// are ignored); size receives the file's length. words is empty on a failure.
FileRead ReadWordTable(const char* path, uint64_t max_bytes, std::vector<uint32_t>& words, uint64_t& size);

}  // namespace zando

#endif
