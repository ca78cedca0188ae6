/*
 * Reads whole files for the table and filter loads: read_whole checks the size, allocates a byte
 * vector and fills it, and both readers build on it. The number reader parses those bytes with
 * strtod_l under one shared C locale, and ReadWordTable packs them into little-endian 32-bit
 * words.
 */
#include "files/file_data.h"

#include <locale.h>
#include <stdlib.h>

#include <cstddef>
#include <exception>

namespace zando {

namespace {

// One "C" locale for the whole process: numbers in filter files use a point whatever the
// caller's locale says.
locale_t c_locale() {
    // newlocale runs once, on the first call, and its result is kept for the process; if it fails,
    // every later call also sees null, which ReadAll reports as NoMemory.
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// These are the six characters the C locale's isspace takes, tested without consulting any locale.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

FileRead read_whole(RawFile& file, uint64_t max_bytes, std::vector<uint8_t>& out) {
    out.clear();
    if (!file.IsOpen()) return FileRead::OpenFailed;
    // The size is checked before allocating, so an oversized file allocates nothing.
    if (file.Size() > max_bytes) return FileRead::TooLarge;
    try {
        out.assign(static_cast<std::size_t>(file.Size()), 0);
    } catch (const std::exception&) {
        out = {};
        return FileRead::NoMemory;
    }
    if (!file.Read(std::as_writable_bytes(std::span<uint8_t>(out)))) {
        out = {};
        return FileRead::ReadFailed;
    }
    return FileRead::Done;
}

}  // namespace

FileRead cFileData<unsigned char>::ReadAll(uint64_t max_bytes, std::vector<uint8_t>& out) {
    return read_whole(file_, max_bytes, out);
}

cFileData<double>::Numbers cFileData<double>::ReadAll(std::span<double> out) {
    Numbers result;
    std::vector<uint8_t> text;
    result.status = read_whole(file_, kMaxTextBytes, text);
    if (result.status != FileRead::Done) return result;
    const locale_t loc = c_locale();
    if (loc == static_cast<locale_t>(nullptr)) {
        result.status = FileRead::NoMemory;
        return result;
    }
    try {
        text.push_back(0);  // strtod needs a terminated text; a NUL in the file ends the numbers
    } catch (const std::exception&) {
        result.status = FileRead::NoMemory;
        return result;
    }
    const char* p = reinterpret_cast<const char*>(text.data());
    for (;;) {
        while (is_blank(*p)) ++p;
        if (*p == '\0') break;
        char* end = nullptr;
        const double value = strtod_l(p, &end, loc);
        // For example, "1.5 2\nx 3" yields 1.5 and 2 and stops at x; the 3 is never read.
        if (end == p) break;  // not a number: the reading stops
        // This is checked only after a number has parsed, so a file with exactly out.size() values
        // ends without overflow.
        if (result.count == out.size()) {
            result.overflow = true;
            break;
        }
        out[result.count++] = value;
        p = end;
    }
    return result;
}

FileRead ReadWordTable(const char* path, uint64_t max_bytes, std::vector<uint32_t>& words, uint64_t& size) {
    words.clear();
    cFileData<unsigned char> file(path);
    size = file.Size();
    std::vector<uint8_t> bytes;
    const FileRead r = file.ReadAll(max_bytes, bytes);
    if (r != FileRead::Done) return r;
    try {
        // Bytes past the last whole word are dropped: a 10-byte file gives 2 words.
        words.resize(bytes.size() / 4);
    } catch (const std::exception&) {
        return FileRead::NoMemory;
    }
    for (std::size_t i = 0; i < words.size(); ++i) {
        const uint8_t* b = &bytes[4 * i];
        // Bytes 01 02 03 04 give 0x04030201 whatever the host's byte order.
        words[i] = uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
    }
    return FileRead::Done;
}

}  // namespace zando
