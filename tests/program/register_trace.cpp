/*
 * Parses the driver's register-write trace into TTraceWrite records and turns one board's writes
 * into golden-file text. ParseTrace takes each complete line to ParseLine, which reads the three
 * fields with ParseDecimal and ParseHex8; ValuesAt and SummariseTrace then filter the parsed list
 * by board. TTraceFile deletes any old trace file and points ZANDO_TRACE at its path while it
 * lives. Mark stores the file's current size, and Read parses only the bytes after it.
 */
#include "register_trace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace program_test {

namespace {

// Longest address period SummariseTrace tries before it gives up on a stretch.
constexpr std::size_t kMaxPeriod = 12;

// Takes exactly eight upper-case hex digits, so lower case fails; eight digits fill 32 bits, so v
// cannot overflow.
bool ParseHex8(std::string_view text, uint32_t& out) {
    if (text.size() != 8) return false;
    uint32_t v = 0;
    for (char c : text) {
        uint32_t d = 0;
        if (c >= '0' && c <= '9')
            d = static_cast<uint32_t>(c - '0');
        else if (c >= 'A' && c <= 'F')
            d = static_cast<uint32_t>(c - 'A' + 10);
        else
            return false;
        v = v << 4 | d;
    }
    out = v;
    return true;
}

bool ParseDecimal(std::string_view text, uint32_t& out) {
    // At most nine digits keeps the value below 10^9, so v never overflows uint32_t.
    if (text.empty() || text.size() > 9) return false;
    uint32_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<uint32_t>(c - '0');
    }
    out = v;
    return true;
}

// The first two spaces split the fields, so any extra space leaves a field that fails to parse.
std::optional<TTraceWrite> ParseLine(std::string_view line) {
    const auto first = line.find(' ');
    if (first == std::string_view::npos) return std::nullopt;
    const auto second = line.find(' ', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    TTraceWrite w{};
    if (!ParseDecimal(line.substr(0, first), w.board) ||
        !ParseHex8(line.substr(first + 1, second - first - 1), w.address) ||
        !ParseHex8(line.substr(second + 1), w.value))
        return std::nullopt;
    return w;
}

}  // namespace

std::optional<std::vector<TTraceWrite>> ParseTrace(std::string_view text, std::size_t* bad) {
    std::vector<TTraceWrite> out;
    std::size_t number = 0;
    while (!text.empty()) {
        // Counts lines from 1, the number reported through *bad.
        ++number;
        const auto end = text.find('\n');
        // A last line without its line end is still being written: not taken yet.
        if (end == std::string_view::npos) break;
        const auto write = ParseLine(text.substr(0, end));
        if (!write) {
            if (bad) *bad = number;
            return std::nullopt;
        }
        out.push_back(*write);
        text.remove_prefix(end + 1);
    }
    return out;
}

std::vector<uint32_t> ValuesAt(const std::vector<TTraceWrite>& trace, uint32_t board, uint32_t index) {
    std::vector<uint32_t> out;
    for (const TTraceWrite& w : trace)
        if (w.board == board && w.address == index * 4) out.push_back(w.value);
    return out;
}

std::string SummariseTrace(const std::vector<TTraceWrite>& trace, uint32_t board, std::size_t minRun) {
    std::vector<TTraceWrite> own;
    for (const TTraceWrite& w : trace)
        if (w.board == board) own.push_back(w);
    std::string out;
    char line[160];
    for (std::size_t i = 0; i < own.size();) {
        // The shortest period of addresses that repeats over at least minRun writes.
        std::size_t period = 0, periods = 0;
        // k runs on while each address equals the one p writes earlier; for addresses A B A B A B
        // A B A and p = 2, k - i is 9, so whole is 4.
        for (std::size_t p = 1; p <= kMaxPeriod && i + p <= own.size(); ++p) {
            std::size_t k = i + p;
            while (k < own.size() && own[k].address == own[k - p].address) ++k;
            const std::size_t whole = (k - i) / p;
            // The first p that qualifies wins, so the shortest period is taken; a partial period
            // left over starts the next round.
            if (whole >= 4 && whole * p >= minRun) {
                period = p;
                periods = whole;
                break;
            }
        }
        if (period == 0) {
            std::snprintf(line, sizeof line, "%08X %08X\n", own[i].address, own[i].value);
            out += line;
            ++i;
            continue;
        }
        // 32-bit FNV-1a offset basis and prime, hashing each value's four bytes lowest first.
        uint32_t hash = 2166136261u;
        for (std::size_t k = i; k < i + period * periods; ++k)
            for (int b = 0; b < 4; ++b) {
                hash ^= (own[k].value >> (8 * b)) & 0xFF;
                hash *= 16777619u;
            }
        std::string addresses;
        for (std::size_t k = i; k < i + period; ++k) {
            char a[12];
            std::snprintf(a, sizeof a, "%s%08X", k == i ? "" : "/", own[k].address);
            addresses += a;
        }
        std::snprintf(line, sizeof line, "%s x%zu fnv1a=%08X\n", addresses.c_str(), periods, hash);
        out += line;
        // Skips exactly the writes the summary line stands for.
        i += period * periods;
    }
    return out;
}

TTraceFile::TTraceFile(const std::filesystem::path& dir) : path_(dir / "registers.trace") {
    std::error_code ec;
    // Removing the file keeps an old run's writes out of this test; a missing file only sets ec.
    std::filesystem::remove(path_, ec);
    ::setenv("ZANDO_TRACE", path_.c_str(), 1);
}

TTraceFile::~TTraceFile() { ::unsetenv("ZANDO_TRACE"); }

std::vector<TTraceWrite> TTraceFile::Read() const {
    std::ifstream in(path_, std::ios::binary);
    if (!in) {
        // The driver creates the file when it takes the setting, before any write.
        ADD_FAILURE() << "the driver writes no register trace (ZANDO_TRACE=" << path_.string() << ")";
        return {};
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // If the file is now shorter than the mark, the whole text is parsed.
    if (mark_ <= text.size()) text.erase(0, mark_);
    std::size_t bad = 0;
    auto parsed = ParseTrace(text, &bad);
    if (!parsed) {
        ADD_FAILURE() << "register trace line " << bad << " is not of the form \"<board> <address> <value>\"";
        return {};
    }
    return *parsed;
}

void TTraceFile::Mark() {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path_, ec);
    if (ec) ADD_FAILURE() << "the driver writes no register trace (ZANDO_TRACE=" << path_.string() << ")";
    // On failure the mark is reset to 0, so a later Read takes the whole file.
    mark_ = ec ? 0 : static_cast<std::size_t>(size);
}

}  // namespace program_test
