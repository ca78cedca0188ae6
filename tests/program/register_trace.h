// The simulated driver's register trace (ZANDO_TRACE=<file>): one line per register write of
// every board, "<board> <address> <value>" with the board index in decimal and the byte address
// and value as 8 upper-case hexadecimal digits. Tests read it to see the words the program wrote,
// in order, and compare whole sequences with a golden file.
#ifndef TESTS_PROGRAM_REGISTER_TRACE_H
#define TESTS_PROGRAM_REGISTER_TRACE_H

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace program_test {

struct TTraceWrite {
    uint32_t board;
    uint32_t address;  // byte address
    uint32_t value;
    bool operator==(const TTraceWrite&) const = default;
};

// Parses trace text; nothing when a line is not of the trace's form (the line's number in *bad).
std::optional<std::vector<TTraceWrite>> ParseTrace(std::string_view text, std::size_t* bad = nullptr);

// The writes of one board at one register index, in order.
std::vector<uint32_t> ValuesAt(const std::vector<TTraceWrite>& trace, uint32_t board, uint32_t index);

// The board's writes as golden-file text: one "AAAAAAAA VVVVVVVV" line per write, except that a
// stretch of at least `minRun` writes whose addresses repeat with a period of up to 12 (an image
// to one port, a table through an address and a data port, DMA descriptors), four times or more,
// becomes one line "AAAAAAAA[/BBBBBBBB...] x<periods> fnv1a=<FNV-1a of the values' bytes>".
std::string SummariseTrace(const std::vector<TTraceWrite>& trace, uint32_t board, std::size_t minRun = 32);

// A trace file in `dir` for the driver: sets ZANDO_TRACE while it lives.
class TTraceFile {
public:
    explicit TTraceFile(const std::filesystem::path& dir);
    ~TTraceFile();
    TTraceFile(const TTraceFile&) = delete;
    TTraceFile& operator=(const TTraceFile&) = delete;

    // Everything written since the last Mark. A driver that writes no trace file is a failure
    // of the test (an empty list then), never a pass.
    std::vector<TTraceWrite> Read() const;
    // Forgets what was written so far (later reads start after it).
    void Mark();
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
    std::size_t mark_ = 0;  // bytes of the file already taken
};

}  // namespace program_test

#endif
