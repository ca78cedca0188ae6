/*
 * Names the demodulator's filter files, turns a tap value into its 16-bit coefficient field, and
 * reads the first 64 numbers of a filter file. ReadFilterFile reads at most a megabyte, splits it
 * on white space and parses each token with ParseReal, so one bad or missing token rejects the
 * whole file.
 */
#include "board/FilterFile.h"

#include <charconv>
#include <cmath>
#include <sstream>

#include "board/Rounding.h"
#include "zport/file.hpp"

namespace prog {

namespace {

constexpr std::size_t kFilterTextBytes = std::size_t{1} << 20;

std::optional<double> ParseReal(std::string_view token) {
    // from_chars takes no leading '+', so it is dropped; "+-1" keeps it and then fails.
    if (token.size() > 1 && token.front() == '+' && token[1] != '-') token.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    // The whole token must parse: "1.5x" is refused, and so are infinities and NaN.
    if (ec != std::errc() || end != token.data() + token.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

std::string_view FilterFileName(uint8_t choice) {
    static constexpr std::string_view kNames[] = {"ibsd_8.dat", "n20d_8.dat",  "n25d_8.dat",  "n30d_8.dat",
                                                  "n40d_8.dat", "n50d_8.dat",  "n60d_8.dat",  "nf40d_8.dat",
                                                  "nf60d_8.dat", "wded_8.dat"};
    return choice < std::size(kNames) ? kNames[choice] : std::string_view();
}

// 0.5 gives 1024, and -0.5 gives -1024, kept as 0xFC00 in the low 16 bits.
uint16_t FilterTapCoefficient(double x) { return static_cast<uint16_t>(RoundEven(x * 2048.0) & 0xFFFF); }

std::optional<std::array<double, kFilterTaps>> ReadFilterFile(const std::string& path) {
    // Only a regular file is read (a FIFO never blocks); 64 taps are far less than a megabyte.
    zport::RegularFile file(path.c_str());
    bool cut = false;
    auto text = file.read(kFilterTextBytes, &cut);
    if (!text) return std::nullopt;
    // A cut text loses its trailing partial token. With no white space at all, npos + 1 is 0 and
    // everything is erased, so the read fails.
    if (cut) text->erase(text->find_last_of(" \t\r\n\f\v") + 1);  // no token cut in two
    std::istringstream in(std::move(*text));
    std::array<double, kFilterTaps> taps{};
    std::string token;
    for (double& tap : taps) {
        if (!(in >> token)) return std::nullopt;
        const auto value = ParseReal(token);
        if (!value) return std::nullopt;
        tap = *value;
    }
    return taps;
}

}  // namespace prog
