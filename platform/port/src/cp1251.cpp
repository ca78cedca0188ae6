// Windows-Cyrillic (code page 1251) text: the board libraries speak it at their boundary.
// 0x98 has no character in the code page; it decodes to U+FFFD (the replacement character), so
// that a stray byte shows as such instead of disappearing, and U+FFFD encodes back to '?'.
#include <array>
#include <cstring>
#include <string_view>

#include "zport/utf8.hpp"
#include "zport/zport.h"

namespace {

constexpr char32_t kReplacement = zport::replacement_character;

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
                zport::encode_utf8(decode_byte(static_cast<unsigned char>(*p)), buffer);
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
            // A malformed sequence decodes to U+FFFD, which encodes as '?'.
            const zport::utf8_char c = zport::decode_utf8_char(rest);
            rest.remove_prefix(c.length);
            const char byte = static_cast<char>(encode_char(c.code_point));
            writer.put(&byte, 1);
        }
    }
    return writer.finish();
}
}
