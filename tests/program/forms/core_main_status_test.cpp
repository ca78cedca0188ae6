// The main window's status polls without the window: which bit says an FPGA is cool on each
// model, and the texts of the packet counter, the measured frequencies, the gains and the error
// rate.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "forms/MainStatusPoll.h"
#include "text/RealText.h"
#include "base/ProgramGlobals.h"
#include "text/StringsClassUnit.h"

using namespace prog;

namespace {

// Installs its own strings object and a comma decimal separator for the text tests. TearDown puts
// back no strings object and the saved separator, so neither global carries over into other tests.
class MainStatusTexts : public ::testing::Test {
protected:
    void SetUp() override {
        StringsObject = &strings;
        savedSep = DecimalSep;
        DecimalSep = u',';
    }
    void TearDown() override {
        StringsObject = nullptr;
        DecimalSep = savedSep;
    }
    TStringsClass strings;
    char16_t savedSep = u'.';
};

// Model 18 reads index 0x1000 bit 1, and models 19 and 16 read index 4 bit 18. A set bit means
// cool, and the same word with only that bit clear means overheat.
TEST(MainStatusBits, EachModelReadsItsOwnStatusBitAndAFailedBitMeansOverheat) {
    struct Case {
        uint8_t model;
        uint32_t index;
        uint8_t bit;
    };
    for (const Case c : {Case{18, 0x1000, 1}, Case{19, 4, 18}, Case{16, 4, 18}}) {
        const TStatusBit status = DemStatusBit(c.model);
        EXPECT_EQ(status.Index, c.index) << int(c.model);
        EXPECT_EQ(status.Bit, c.bit) << int(c.model);
        EXPECT_FALSE(Overheated(status, 1u << c.bit)) << int(c.model);
        EXPECT_TRUE(Overheated(status, ~(1u << c.bit))) << int(c.model);
    }
    // The decoder and RS status words sit one index above the base passed in, so 0x2800 gives
    // 0x2801.
    EXPECT_EQ(DecStatusBit(0x2800).Index, 0x2801u);
    EXPECT_EQ(RSStatusBit(0x280).Index, 0x281u);
    // The decoder's bit is bit 7: 0x7F has it clear and overheats, 0x80 has it set.
    EXPECT_TRUE(Overheated(DecStatusBit(0x200), 0x7F));
    EXPECT_FALSE(Overheated(DecStatusBit(0x200), 0x80));
    // Of the three models, only model 16 has the RS FPGA.
    EXPECT_TRUE(HasRSFPGA(16));
    EXPECT_FALSE(HasRSFPGA(18));
    EXPECT_FALSE(HasRSFPGA(19));
}

// The counter is the register's high 16 bits in decimal, so 0xFFFF0000 shows 65535. 0x0001FFFF
// shows 1, because its low half is ignored.
TEST(MainStatusBits, PacketCounterIsTheHighHalfOfItsRegister) {
    EXPECT_EQ(PacketCounterText(0xFFFF'0000u), "65535");
    EXPECT_EQ(PacketCounterText(0x0001'FFFFu), "1");
    EXPECT_EQ(PacketCounterText(0), "0");
}

// Hertz are divided by 1000 and shown with the comma separator and four decimals, so 1e9 Hz is
// 1000000,0000 kHz.
TEST_F(MainStatusTexts, MeasuredFrequenciesInKilohertzWithFourDecimals) {
    EXPECT_EQ(MeasuredKHzText(1000000000.0), "1000000,0000");
    EXPECT_EQ(MeasuredKHzText(-1234.5), "-1,2345");
    // 1000123,456789 kHz keeps nine significant digits, 1000123,46, and is then padded to four
    // decimals.
    EXPECT_EQ(MeasuredKHzText(1000123456.789), "1000123,4600");  // nine significant digits
    EXPECT_EQ(MeasuredKHzText(0), "0,0000");
}

// Kind 0 shows the hard gain in whole decibels plus the soft count. Kind 1 shows the new gain with
// one decimal (12.26 as 12,3) and no soft text, and kind 4 shows no first-stage texts. A 1 in the
// third or fourth argument switches the first or second stage's label to its manual name.
TEST_F(MainStatusTexts, GainTextsByConvertorKindAndMode) {
    TARUValue r;
    r.ARU1OlddB = 24;
    r.ARU1OldSoft = 17;
    r.ARU1NewdB = 12.26;
    r.ARU2dB = 20.04;
    TGainTexts kind0 = GainTexts(r, 0, 0, 0);
    EXPECT_EQ(kind0.Aru1Hard, "АРУ1 = 24 дБ");
    EXPECT_EQ(kind0.Aru1Soft, "17");
    EXPECT_EQ(kind0.Aru2, "АРУ2 = 20,0 дБ");
    TGainTexts kind1Manual = GainTexts(r, 1, 1, 1);
    EXPECT_EQ(kind1Manual.Aru1Hard, "РРУ1 = 12,3 дБ");
    EXPECT_FALSE(kind1Manual.Aru1Soft.has_value());
    EXPECT_EQ(kind1Manual.Aru2, "РРУ2 = 20,0 дБ");
    TGainTexts otherKind = GainTexts(r, 4, 0, 0);
    EXPECT_FALSE(otherKind.Aru1Hard.has_value());
    EXPECT_FALSE(otherKind.Aru1Soft.has_value());
    // With English, both the manual first-stage label and the unit change language.
    strings.Language = kLangEnglish;
    EXPECT_EQ(GainTexts(r, 0, 1, 0).Aru1Hard, "MGC1 = 24 dB");
}

// Two digits after the point and a signed two-digit exponent, with the comma separator; zero reads
// as 0,00E+00.
TEST_F(MainStatusTexts, ErrorRateInExponentForm) {
    EXPECT_EQ(DecErrorsText(1.234e-5), "1,23E-05");
    EXPECT_EQ(DecErrorsText(0), "0,00E+00");
    EXPECT_EQ(DecErrorsText(0.5), "5,00E-01");
}

}  // namespace
