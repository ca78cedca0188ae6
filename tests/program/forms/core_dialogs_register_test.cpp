// The settings dialog's register page on each simulated board: what it writes reads back, the
// texts it shows, and indexes outside the board's register window refused before they reach
// the board (an index of 0x40000000 would otherwise wrap to byte address 0).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/RegisterPage.h"
#include "text/StringsClassUnit.h"
#include "board_wrapper_support.h"
#include "rivak/control.h"

using namespace prog;
using program_test::BoardWrapperTest;
using program_test::kModelCases;
using program_test::TModelCase;

namespace {

TEST(RegisterTexts, SingleReadShowsHexAndBinary) {
    // A single read shows eight upper-case hex digits and all 32 bits in binary.
    EXPECT_EQ(SingleReadText(0xA5F0), "HEX : 0000A5F0\nBIN : 00000000000000001010010111110000");
    EXPECT_EQ(SingleReadText(0xFFFFFFFF), "HEX : FFFFFFFF\nBIN : 11111111111111111111111111111111");
    EXPECT_EQ(PollLineText(0x1F), "0000001F");
}

TEST(RegisterTexts, HexValueIsStrict) {
    const struct {
        const char* text;
        std::optional<uint32_t> value;
    } cases[] = {{"", 0u},          {"0", 0u},          {"a5f0", 0xA5F0u},   {"00000000FFFFFFFF", 0xFFFFFFFFu},
                 {"100000000", {}}, {"12G", {}},        {" 1", {}},          {"-1", {}}};
    for (const auto& c : cases) EXPECT_EQ(HexValue(c.text), c.value) << c.text;
}

TEST(RegisterTexts, EditsTakeHexDigits) {
    for (const char32_t key : {U'0', U'9', U'A', U'F', U'a', U'f'})
        EXPECT_EQ(RegisterKey(key), TKeyVerdict::Take) << static_cast<uint32_t>(key);
    // Any key that is not a hex digit is dropped, without a refusal.
    for (const char32_t key : {U'G', U'g', U'x', U' ', U'-', U'Ф'})
        EXPECT_EQ(RegisterKey(key), TKeyVerdict::Drop) << static_cast<uint32_t>(key);
}

class RegisterPageTest : public BoardWrapperTest, public ::testing::WithParamInterface<TModelCase> {
protected:
    void SetUp() override {
        BoardWrapperTest::SetUp();
        if (HasFatalFailure()) return;
        Open(GetParam());
        if (HasFatalFailure()) return;
        strings.Language = kLangEnglish;
        StringsObject = &strings;
    }
    void TearDown() override {
        StringsObject = nullptr;
        BoardWrapperTest::TearDown();
    }
    // Hex prints upper case without leading zeros, like an address typed into the page.
    std::string Hex(uint32_t v) {
        char text[16];
        std::snprintf(text, sizeof text, "%X", v);
        return text;
    }
    TStringsClass strings;
};

TEST_P(RegisterPageTest, WhatIsWrittenReadsBack) {
    TRegisterPage page(*board, GetParam().model);
    // The last index inside the board's register window is the highest one the page accepts.
    const uint32_t last = RegisterWindowIndexes(GetParam().model) - 1;
    ASSERT_TRUE(page.Write(Hex(last), "a5f01234"));
    EXPECT_EQ(Written(last), 0xA5F01234u);
    EXPECT_EQ(page.Read(Hex(last)), 0xA5F01234u);
    // An empty value writes 0; an empty write address is index 0, an empty read address reads nothing.
    const uint32_t writes = Writes(last);
    // An empty value still makes a real write of 0, so the write count goes up by one.
    ASSERT_TRUE(page.Write(Hex(last), ""));
    EXPECT_EQ(Writes(last), writes + 1);
    EXPECT_EQ(Written(last), 0u);
    EXPECT_EQ(page.Read(Hex(last)), 0u);
    EXPECT_EQ(page.Read(""), std::nullopt);
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
}

TEST_P(RegisterPageTest, AnIndexOutsideTheWindowIsRefusedBeforeItReachesTheBoard) {
    TRegisterPage page(*board, GetParam().model);
    const uint32_t window = RegisterWindowIndexes(GetParam().model);
    // Not even a call the driver would refuse: the driver counts every call made.
    const uint32_t writeCalls = rivak::Control::calls(GetParam().board, rivak::Call::Write);
    const uint32_t readCalls = rivak::Control::calls(GetParam().board, rivak::Call::Read);
    // The addresses are the first index past the window, the values around 0x40000000 that would
    // wrap the byte address, the top 32-bit value, and two texts that are not valid addresses.
    for (const std::string& address : {Hex(window), std::string("40000000"), std::string("40000001"),
                                       std::string("FFFFFFFF"), std::string("100000000"), std::string("1G")}) {
        SCOPED_TRACE(address);
        dialogs.boxes.clear();
        EXPECT_FALSE(page.Write(address, "1"));
        EXPECT_EQ(page.Read(address), std::nullopt);
        // Each address gives two boxes, one for the write and one for the read. The first is
        // message 11 followed by the window's range, with an error icon.
        ASSERT_EQ(dialogs.boxes.size(), 2u);
        char range[32];
        std::snprintf(range, sizeof range, " (0..%X)", window - 1);
        EXPECT_EQ(dialogs.boxes[0].text, std::string(MessageText(kLangEnglish, 11)) + range);
        EXPECT_EQ(dialogs.boxes[0].icon, TMsgIcon::Error);
    }
    // The driver counts every call, so unchanged counts show that no refused address reached it.
    EXPECT_EQ(rivak::Control::calls(GetParam().board, rivak::Call::Write), writeCalls);
    EXPECT_EQ(rivak::Control::calls(GetParam().board, rivak::Call::Read), readCalls);
}

TEST_P(RegisterPageTest, AValueThatIsNotHexadecimalWritesNothing) {
    TRegisterPage page(*board, GetParam().model);
    const uint32_t last = RegisterWindowIndexes(GetParam().model) - 1;
    const uint32_t writes = Writes(last);
    // A value with a non-hex digit is refused with message 46 and is not written.
    EXPECT_FALSE(page.Write(Hex(last), "12X4"));
    EXPECT_EQ(Writes(last), writes);
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{std::string(MessageText(kLangEnglish, 46))});
    // Past eight digits only the low 32 bits count.
    ASSERT_TRUE(page.Write(Hex(last), "1234567890"));
    EXPECT_EQ(Written(last), 0x34567890u);
}

TEST_P(RegisterPageTest, PollingStopsAtAFailureInsteadOfReportingItTenTimesASecond) {
    TRegisterPage page(*board, GetParam().model);
    const uint32_t last = RegisterWindowIndexes(GetParam().model) - 1;
    // The register is set directly, so the poll has a known value to show.
    board->WritePort(last, 0x1F);
    EXPECT_EQ(page.PollTick(Hex(last)), std::nullopt) << "not polling yet";
    ASSERT_TRUE(page.TogglePoll());
    EXPECT_EQ(page.PollTick(""), std::nullopt);
    EXPECT_TRUE(page.Polling()) << "an empty address only skips the tick";
    EXPECT_EQ(page.PollTick(Hex(last)), "0000001F");
    // After the injected read fault, the tick returns nothing and polling switches itself off with
    // one message instead of failing on every tick.
    rivak::Control::set_fault(GetParam().board, rivak::Call::Read, {1, 31, -1});
    EXPECT_EQ(page.PollTick(Hex(last)), std::nullopt);
    EXPECT_FALSE(page.Polling());
    EXPECT_EQ(dialogs.boxes.size(), 1u);
    rivak::Control::clear_faults(GetParam().board);
    // Once the fault is cleared, TogglePoll starts polling again and returns true.
    EXPECT_TRUE(page.TogglePoll()) << "a new poll can start";
}

// Each model case runs every test of the suite, named by ModelCaseName.
INSTANTIATE_TEST_SUITE_P(Models, RegisterPageTest, ::testing::ValuesIn(kModelCases), program_test::ModelCaseName);

}  // namespace
