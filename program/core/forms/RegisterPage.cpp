/*
 * Checks the register page's texts and carries its reads, writes and polls to the board object.
 * Every address text goes through Index, which parses it as hexadecimal and checks it against the
 * model's window before any board call. The only state kept between calls is the polling flag, and
 * a failed tick clears it.
 */
#include "forms/RegisterPage.h"

#include <cstdio>

#include "board/BitClassUnit.h"
#include "base/ErrorBoxBatch.h"
#include "base/ProgramGlobals.h"
#include "text/StringsClassUnit.h"
#include "board/ZandoHWClass.h"

namespace prog {

namespace {

int HexDigitOf(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string Hex8(uint32_t value) {
    char text[16];
    // Upper case, padded with zeros to 8 digits: 0x2A gives "0000002A".
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
    return text;
}

}  // namespace

uint32_t RegisterWindowIndexes(uint8_t model) {
    // The byte sizes of the boards' register windows (0x10000, 0x8000, 0x1000) in registers.
    switch (model) {
    case kModelE: return 0x4000;
    case kModelM1: return 0x2000;
    case kModelM: return 0x400;
    default: return 0;
    }
}

TKeyVerdict RegisterKey(char32_t key) {
    return IsHexDigitChar(key) ? TKeyVerdict::Take : TKeyVerdict::Drop;
}

std::optional<uint32_t> HexValue(std::string_view text) {
    uint64_t value = 0;
    for (const char c : text) {
        const int d = HexDigitOf(c);
        if (d < 0) return std::nullopt;
        value = value * 16 + static_cast<uint64_t>(d);
        // The value is checked after each digit, in 64 bits. So "100000000" fails, while
        // "000000001" is read as 1.
        if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

std::string SingleReadText(uint32_t value) {
    const std::string hex = Hex8(value);
    return "HEX : " + hex + "\nBIN : " + TBitClass().MyHexToBin(hex);
}

std::string PollLineText(uint32_t value) { return Hex8(value); }

std::optional<uint32_t> TRegisterPage::Index(std::string_view address) const {
    const uint32_t window = RegisterWindowIndexes(model_);
    const auto index = HexValue(address);
    if (index && *index < window) return index;
    char range[48];
    // For model M the window is 0x400 and the message ends " (0..3FF)". An unknown model has
    // window 0, so every index is refused and the message shows " (0..0)".
    std::snprintf(range, sizeof range, " (0..%X)", static_cast<unsigned>(window == 0 ? 0 : window - 1));
    ReportError(ProgramMessage(kMsgInadmissible) + range);
    return std::nullopt;
}

bool TRegisterPage::Write(std::string_view address, std::string_view value) {
    const auto index = Index(address);
    if (!index) return false;
    // Every character is checked before any parsing, so a bad character is reported as kMsgHexOnly
    // rather than as an out-of-range value.
    for (const char c : value) {
        if (HexDigitOf(c) < 0) {
            ReportError(ProgramMessage(kMsgHexOnly));
            return false;
        }
    }
    // Only the low 32 bits of a longer text count, as the edit's digits are read.
    const auto word = HexValue(value.size() > 8 ? value.substr(value.size() - 8) : value);
    // HexValue always has a value here, because at most 8 hexadecimal digits fit 32 bits. For
    // example, "123456789" writes 0x23456789.
    board_.WritePort(*index, *word);
    return true;
}

std::optional<uint32_t> TRegisterPage::Read(std::string_view address) {
    // This check comes before Index, which would read an empty text as index 0.
    if (address.empty()) return std::nullopt;
    const auto index = Index(address);
    if (!index) return std::nullopt;
    return board_.TryReadPort(*index);
}

std::optional<std::string> TRegisterPage::PollTick(std::string_view address) {
    if (!polling_ || address.empty()) return std::nullopt;
    const auto value = Read(address);
    if (!value) {
        polling_ = false;
        return std::nullopt;
    }
    return PollLineText(*value);
}

}  // namespace prog
