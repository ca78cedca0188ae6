// Windows-Cyrillic (code page 1251) text: the board libraries speak it at their boundary.
// 0x98 has no character in the code page; it decodes to U+FFFD (the replacement character), so
// that a stray byte shows as such instead of disappearing, and U+FFFD encodes back to '?'.
#include <array>
#include <cstring>
#include <string_view>

#include "zport/zport.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Code points of bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F (А..я) in order.
// clang-format off
constexpr std::array<char32_t, 64> kHighTable = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80 Ђ Ѓ ‚ ѓ „ … † ‡
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88 € ‰ Љ ‹ Њ Ќ Ћ Џ
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90 ђ ‘ ’ “ ” • – —
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98 (none) ™ љ › њ ќ ћ џ
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0 NBSP Ў ў Ј ¤ Ґ ¦ §
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8 Ё © Є « ¬ SHY ® Ї
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0 ° ± І і ґ µ ¶ ·
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8 ё № є » ј Ѕ ѕ ї
};
// clang-format on

constexpr char32_t decode_byte(unsigned char byte) noexcept {
    if (byte < 0x80) return byte;
    if (byte >= 0xC0) return 0x0410 + (byte - 0xC0);
    return kHighTable[byte - 0x80];
}

// '?' for characters the code page lacks.
constexpr unsigned char encode_char(char32_t cp) noexcept {
    if (cp < 0x80) return static_cast<unsigned char>(cp);
    if (cp >= 0x0410 && cp <= 0x044F) return static_cast<unsigned char>(0xC0 + (cp - 0x0410));
    if (cp == kReplacement) return '?';
    for (std::size_t i = 0; i < kHighTable.size(); ++i) {
        if (kHighTable[i] == cp) return static_cast<unsigned char>(0x80 + i);
    }
    return '?';
}

// UTF-8 bytes of cp into buffer; returns how many.
std::size_t encode_utf8(char32_t cp, std::array<char, 4>& buffer) noexcept {
    if (cp < 0x80) {
        buffer[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        buffer[0] = static_cast<char>(0xC0 | (cp >> 6));
        buffer[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    // Every character of the code page lies in the basic plane.
    buffer[0] = static_cast<char>(0xE0 | (cp >> 12));
    buffer[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    buffer[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
}

// Decodes one character at the start of `in` (non-empty). Invalid input (a stray continuation
// byte, an overlong form, a surrogate, a value above U+10FFFF or a cut sequence) yields U+FFFD
// and consumes its longest valid-looking prefix, at least one byte.
char32_t decode_utf8(std::string_view& in) noexcept {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(in[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t cp = 0;
    unsigned char low = 0x80;  // allowed range of the second byte
    unsigned char high = 0xBF;
    if (lead < 0x80) {
        in.remove_prefix(1);
        return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        in.remove_prefix(1);
        return kReplacement;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char lo = i == 1 ? low : 0x80;
        const unsigned char hi = i == 1 ? high : 0xBF;
        if (i >= in.size() || byte(i) < lo || byte(i) > hi) {
            in.remove_prefix(i);
            return kReplacement;
        }
        cp = (cp << 6) | (byte(i) & 0x3F);
    }
    in.remove_prefix(length);
    return cp;
}

// Appends whole characters while they fit (one byte kept for the NUL), counts all of them.
class BoundedWriter {
public:
    BoundedWriter(char* out, std::size_t capacity) noexcept
        : out_(capacity > 0 ? out : nullptr), room_(out_ != nullptr ? capacity - 1 : 0) {}

    void put(const char* bytes, std::size_t count) noexcept {
        if (!truncated_ && out_ != nullptr && written_ + count <= room_) {
            std::memcpy(out_ + written_, bytes, count);
            written_ += count;
        } else {
            truncated_ = true;  // later, shorter characters must not fill the gap
        }
        needed_ += count;
    }

    std::size_t finish() noexcept {
        if (out_ != nullptr) out_[written_] = '\0';
        return needed_;
    }

private:
    char* out_;
    std::size_t room_;
    std::size_t written_ = 0;
    std::size_t needed_ = 0;
    bool truncated_ = false;
};

}  // namespace

extern "C" {

ZP_API size_t zp_cp1251_to_utf8(const char* in, char* out, size_t capacity) {
    BoundedWriter writer(out, capacity);
    if (in != nullptr) {
        std::array<char, 4> buffer{};
        for (const char* p = in; *p != '\0'; ++p) {
            const std::size_t count =
                encode_utf8(decode_byte(static_cast<unsigned char>(*p)), buffer);
            writer.put(buffer.data(), count);
        }
    }
    return writer.finish();
}

ZP_API size_t zp_utf8_to_cp1251(const char* in, char* out, size_t capacity) {
    BoundedWriter writer(out, capacity);
    if (in != nullptr) {
        std::string_view rest(in);
        while (!rest.empty()) {
            const char byte = static_cast<char>(encode_char(decode_utf8(rest)));
            writer.put(&byte, 1);
        }
    }
    return writer.finish();
}
}
