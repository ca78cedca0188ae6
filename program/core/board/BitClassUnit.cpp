/*
 * Reads and writes bit fields of 32-bit words, and converts digit texts between binary,
 * hexadecimal and decimal. SetBits and GetBits copy one bit at a time through Bit and WithBit,
 * which treat positions 32 and above as absent, so a range reaching past bit 31 is clipped instead
 * of shifting out of range. The conversions weight each digit by its distance from the right end
 * of the text and drop weights that do not fit in 32 bits.
 */
#include "board/BitClassUnit.h"

#include "text/Conversions.h"

namespace prog {

namespace {

constexpr unsigned kWordBits = 32;
constexpr std::size_t kMaxBinaryDigits = 80;

// A position of 32 or more reads as 0, so the shift never reaches the word width.
constexpr uint32_t Bit(uint32_t word, unsigned n) { return n < kWordBits ? (word >> n) & 1u : 0u; }

constexpr uint32_t WithBit(uint32_t word, unsigned n, uint32_t value) {
    // A write past bit 31 leaves the word unchanged.
    if (n >= kWordBits) return word;
    return value ? word | (1u << n) : word & ~(1u << n);
}

// 'x' hexadecimal digit value, or -1.
int HexDigit(char c, bool lowerToo) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (lowerToo && c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

void TBitClass::SetBits(uint8_t FromBit, uint8_t ToBit, uint32_t& DestVal, uint32_t SourceVal) const {
    if (ToBit < FromBit) return;
    // Bit k of SourceVal goes to bit FromBit+k: FromBit 4, ToBit 6, SourceVal 0b101 sets bits 4
    // and 6 and clears bit 5.
    for (unsigned k = 0; k <= static_cast<unsigned>(ToBit - FromBit); ++k)
        DestVal = WithBit(DestVal, FromBit + k, Bit(SourceVal, k));
}

void TBitClass::SetBitsInt(uint8_t FromBit, uint8_t ToBit, int32_t& DestVal, int32_t SourceVal) const {
    // The signed word is edited through its unsigned bit pattern.
    auto word = static_cast<uint32_t>(DestVal);
    SetBits(FromBit, ToBit, word, static_cast<uint32_t>(SourceVal));
    DestVal = static_cast<int32_t>(word);
}

void TBitClass::GetBits(uint8_t BitNo, uint32_t SourceVal, bool& DestVal) const { DestVal = GetBits(BitNo, SourceVal); }

void TBitClass::GetBits(uint8_t FromBit, uint8_t ToBit, uint32_t SourceVal, uint32_t& DestVal) const {
    if (ToBit < FromBit) return;
    // The reverse direction: bit FromBit+k goes to bit k. FromBit 4, ToBit 7, SourceVal 0xA0 puts
    // 0xA in the low nibble, and DestVal's higher bits stay.
    for (unsigned k = 0; k <= static_cast<unsigned>(ToBit - FromBit); ++k)
        DestVal = WithBit(DestVal, k, Bit(SourceVal, FromBit + k));
}

bool TBitClass::GetBits(uint8_t BitNo, uint32_t SourceVal) const { return Bit(SourceVal, BitNo) != 0; }

uint32_t TBitClass::MyBinToDec(std::string_view str) const {
    // Weights of 2^32 and more vanish in the 32-bit sum.
    uint32_t sum = 0;
    const std::size_t n = str.size();
    for (std::size_t p = 0; p < n; ++p) {
        // Each character is converted alone, and a '1' weighs 2^(n-1-p): "101" gives 4 + 0 + 1 =
        // 5.
        const auto digit = static_cast<uint32_t>(StrToInt(str.substr(p, 1)));
        const std::size_t power = n - 1 - p;
        if (power < kWordBits) sum += digit << power;
    }
    return sum;
}

std::string TBitClass::MyHexToBin(std::string_view str) const {
    std::string bits;
    int value = -1;  // the digit before; nothing to repeat at the start
    for (const char c : str) {
        // A character that is not an upper-case hexadecimal digit repeats the previous digit's
        // four bits, and is skipped before the first digit: "A-3" gives 1010 1010 0011.
        if (const int d = HexDigit(c, false); d >= 0) value = d;
        if (value < 0) continue;
        for (int b = 3; b >= 0; --b) bits += ((value >> b) & 1) ? '1' : '0';
        // Each digit adds four bits, so the text stops at 20 digits: 21 digits still give 80 bits.
        if (bits.size() >= kMaxBinaryDigits) break;
    }
    if (bits.size() > kMaxBinaryDigits) bits.resize(kMaxBinaryDigits);
    return bits;
}

int32_t TBitClass::MyHexToDec(std::string_view str) const {
    // Only the last eight digits reach the low 32 bits of the sum.
    uint32_t sum = 0;
    uint32_t digit = 0;
    const std::size_t n = str.size();
    for (std::size_t p = 0; p < n; ++p) {
        // Lower case is accepted here. Any other character reuses the last digit (0 at the start)
        // and still takes a position: "1F" gives 16 + 15 = 31, and "FFFFFFFF" gives -1.
        if (const int d = HexDigit(str[p], true); d >= 0) digit = static_cast<uint32_t>(d);
        const std::size_t power = n - 1 - p;
        if (power < 8) sum += digit << (4 * power);
    }
    return static_cast<int32_t>(sum);
}

std::string TBitClass::MyBinToHex(std::string_view str) const {
    static constexpr const char* kPad[] = {"", "000", "00", "0"};
    // Pads the text to a multiple of four: "10110" has size 5, so it gets "000" and becomes
    // "00010110", which gives "16".
    std::string bits = kPad[str.size() % 4];
    bits += str;
    std::string hex;
    for (std::size_t g = 0; g + 4 <= bits.size(); g += 4) {
        unsigned value = 0;
        bool binary = true;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = bits[g + k];
            binary = binary && (c == '0' || c == '1');
            value = value * 2 + (c == '1' ? 1u : 0u);
        }
        // A group holding any character other than '0' or '1' yields no digit.
        if (binary) hex += "0123456789ABCDEF"[value];
    }
    return hex;
}

}  // namespace prog
