// Bit fields and number texts.
#include <gtest/gtest.h>

#include <string>

#include "board/BitClassUnit.h"
#include "text/Conversions.h"

using prog::TBitClass;

namespace {

struct SetCase {
    uint8_t from, to;
    uint32_t word, value, expected;
};

TEST(ProgramBitClass, SetBitsWritesOnlyTheFieldAndCutsTheValueToItsWidth) {
    const TBitClass bits;
    const SetCase cases[] = {
        {5, 7, 0, 6, 0xC0},                       // value in its field
        {16, 20, 0, 0x3F, 0x1F0000},              // the sixth bit is cut
        {0, 31, 0x12345678, 0xCAFEBABE, 0xCAFEBABE},
        {4, 7, 0xFFFFFFFF, 0, 0xFFFFFF0F},        // bits outside kept
        {7, 5, 0xAA, 0xFF, 0xAA},                 // ToBit below FromBit: nothing
        {30, 40, 0, 0xFFFFFFFF, 0xC0000000},      // bits past 31 skipped
        {31, 31, 0, 1, 0x80000000},
    };
    for (const SetCase& c : cases) {
        uint32_t word = c.word;
        bits.SetBits(c.from, c.to, word, c.value);
        EXPECT_EQ(word, c.expected) << int(c.from) << ".." << int(c.to);
        auto signedWord = static_cast<int32_t>(c.word);
        bits.SetBitsInt(c.from, c.to, signedWord, static_cast<int32_t>(c.value));
        EXPECT_EQ(static_cast<uint32_t>(signedWord), c.expected);
    }
}

TEST(ProgramBitClass, GetBitsReadsFieldsAndSingleBits) {
    const TBitClass bits;
    EXPECT_TRUE(bits.GetBits(15, 0x8000));
    EXPECT_FALSE(bits.GetBits(14, 0x8000));
    EXPECT_FALSE(bits.GetBits(32, 0xFFFFFFFF));
    EXPECT_TRUE(bits.GetBits(31, 0x80000000));
    bool flag = false;
    bits.GetBits(3, 0x8, flag);
    EXPECT_TRUE(flag);
    bits.GetBits(200, 0xFFFFFFFF, flag);
    EXPECT_FALSE(flag);

    uint32_t field = 0xFFFF0000;
    bits.GetBits(16, 31, 0xABCD1234, field);  // low 16 bits replaced, the rest kept
    EXPECT_EQ(field, 0xFFFFABCD);
    field = 0x55;
    bits.GetBits(9, 8, 0xFFFFFFFF, field);
    EXPECT_EQ(field, 0x55u);
    field = 0;
    bits.GetBits(28, 40, 0xF0000000, field);  // source bits past 31 read as 0
    EXPECT_EQ(field, 0xFu);
}

TEST(ProgramBitClass, HexToDec) {
    const TBitClass bits;
    EXPECT_EQ(bits.MyHexToDec("FFFFFFFF"), -1);
    EXPECT_EQ(bits.MyHexToDec("1f"), 31);
    EXPECT_EQ(bits.MyHexToDec(""), 0);
    EXPECT_EQ(bits.MyHexToDec("7FFFFFFF"), 0x7FFFFFFF);
    EXPECT_EQ(bits.MyHexToDec("1x"), 0x11);          // x repeats the digit before it
    EXPECT_EQ(bits.MyHexToDec("x2"), 0x02);          // 0 at the start
    EXPECT_EQ(bits.MyHexToDec("123456789"), 0x23456789);  // only the low 32 bits
    EXPECT_EQ(bits.MyHexToDec("FFFFFFFFFFFFFFFFFFFF1"), -15);  // longer than 64 bits
}

TEST(ProgramBitClass, HexToBinKeepsLeadingZerosAndIsLimited) {
    const TBitClass bits;
    EXPECT_EQ(bits.MyHexToBin("0A"), "00001010");
    EXPECT_EQ(bits.MyHexToBin("F"), "1111");
    EXPECT_EQ(bits.MyHexToBin("1g"), "00010001");  // an unknown character repeats the one before
    EXPECT_EQ(bits.MyHexToBin("a1"), "0001");      // lower case is not a digit here; nothing at the start
    EXPECT_EQ(bits.MyHexToBin(""), "");
    EXPECT_EQ(bits.MyHexToBin(std::string(30, 'F')), std::string(80, '1'));
}

TEST(ProgramBitClass, BinToHexAndBinToDec) {
    const TBitClass bits;
    EXPECT_EQ(bits.MyBinToHex("101"), "5");
    EXPECT_EQ(bits.MyBinToHex("11111"), "1F");
    EXPECT_EQ(bits.MyBinToHex("10100101"), "A5");
    EXPECT_EQ(bits.MyBinToHex("1021"), "");  // a group that is not binary adds nothing
    EXPECT_EQ(bits.MyBinToHex(""), "");

    EXPECT_EQ(bits.MyBinToDec("101"), 5u);
    EXPECT_EQ(bits.MyBinToDec(std::string(32, '1')), 0xFFFFFFFFu);
    EXPECT_EQ(bits.MyBinToDec("1" + std::string(40, '0')), 0u);  // weights past 2^31 leave the word
    EXPECT_EQ(bits.MyBinToDec("21"), 5u);  // each character is taken as a digit
    EXPECT_THROW(bits.MyBinToDec("1a"), prog::EConvertError);
}

}  // namespace
