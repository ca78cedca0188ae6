// Bit fields of 32-bit register words, and hexadecimal, binary and decimal texts.
#ifndef PROGRAM_CORE_BITCLASSUNIT_H
#define PROGRAM_CORE_BITCLASSUNIT_H

#include <cstdint>
#include <string>
#include <string_view>

namespace prog {

// Bits count from 0 (least significant); a range FromBit..ToBit includes both ends. Bits above
// 31 do not exist: they are skipped when written and read as 0.
class TBitClass {
public:
    // Bits FromBit..ToBit of DestVal := the low bits of SourceVal; the rest of DestVal is kept.
    // Nothing when ToBit < FromBit.
    void SetBits(uint8_t FromBit, uint8_t ToBit, uint32_t& DestVal, uint32_t SourceVal) const;
    void SetBitsInt(uint8_t FromBit, uint8_t ToBit, int32_t& DestVal, int32_t SourceVal) const;

    void GetBits(uint8_t Bit, uint32_t SourceVal, bool& DestVal) const;
    // The low bits of DestVal := bits FromBit..ToBit of SourceVal; the rest of DestVal is kept.
    void GetBits(uint8_t FromBit, uint8_t ToBit, uint32_t SourceVal, uint32_t& DestVal) const;
    bool GetBits(uint8_t Bit, uint32_t SourceVal) const;

    // Binary digits to a number; a character that is not a decimal digit raises EConvertError.
    uint32_t MyBinToDec(std::string_view str) const;
    // Four binary digits per hexadecimal digit ('0'-'9', 'A'-'F'); at most 80 digits.
    std::string MyHexToBin(std::string_view str) const;
    // Hexadecimal digits to a number, the low 32 bits read as signed.
    int32_t MyHexToDec(std::string_view str) const;
    // Binary digits to upper-case hexadecimal digits, padded on the left to whole groups of four.
    std::string MyBinToHex(std::string_view str) const;
};

}  // namespace prog

#endif
