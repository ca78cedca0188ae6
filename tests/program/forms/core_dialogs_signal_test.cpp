// The signal-parameter dialog's unique-word grids (typing and cursor rules) and its apply to a
// simulated board: the words and values reach the board object and its tables, and a word that
// is not 64 symbols is not applied.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "base/ProgramGlobals.h"
#include "forms/UniqueWordGrid.h"
#include "board/ZandoRegisterMap.h"
#include "board_wrapper_support.h"
#include "register_trace.h"

using namespace prog;
using program_test::BoardWrapperTest;
using program_test::kModelCases;

namespace {

// A 64-symbol word that IsValidUniqueWord accepts. The grid tests fill it in so that every column
// starts with a symbol, and the apply tests use it as the good word.
const std::string kAllX(64, 'x');

// Parts joined into one text (one append after another: GCC 12 warns falsely about
// std::string(n, c) + "...").
std::string Join(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const std::string_view part : parts) text.append(part);
    return text;
}

// Presses the keys one after another with the same flag, so the caller sees the flag as the last
// press left it.
void Type(TUniqueWordGrid& grid, std::u32string_view keys, int& flag) {
    for (const char32_t key : keys) grid.KeyPress(key, flag);
}

// Typing a symbol writes the cursor's column and moves the cursor on. From column 0, "0123" fills
// columns 0 to 3 and leaves the cursor at 4. The flag stays 0 for symbols the grid takes.
TEST(UniqueWordGrid, SymbolsFillColumnsAndMoveTheCursorOn) {
    TUniqueWordGrid grid;
    grid.Fill(kAllX);
    int flag = 0;
    Type(grid, U"0123", flag);
    // Only the first six symbols are checked: the four typed, then two of the untouched x's.
    EXPECT_EQ(grid.Word().substr(0, 6), "0123xx");
    EXPECT_EQ(grid.Column(), 4);
    EXPECT_EQ(flag, 0);
    // Column 63 is the last of 64, so the press after it wraps to column 0 instead of running past
    // the word.
    grid.SetColumn(63);
    Type(grid, U"X", flag);
    EXPECT_EQ(grid.Cell(63), "X");
    EXPECT_EQ(grid.Column(), 0) << "from the last column back to the first";
}

// Keys the grid does not take leave the word and the cursor as they were and set the flag to 1.
// These are other digits, lower-case letters, a blank, a Cyrillic letter and carriage return (13).
TEST(UniqueWordGrid, OtherKeysChangeNothingButRaiseTheEntryFlag) {
    TUniqueWordGrid grid;
    grid.Fill(kAllX);
    grid.SetColumn(5);
    for (const char32_t key : {U'7', U'a', U'y', U' ', U'4', U'Ж', char32_t{13}}) {
        // A fresh flag for each key, so every key has to raise it on its own.
        int flag = 0;
        grid.KeyPress(key, flag);
        EXPECT_EQ(flag, 1) << static_cast<uint32_t>(key);
        EXPECT_EQ(grid.Word(), kAllX);
        EXPECT_EQ(grid.Column(), 5);
    }
}

// Backspace (code 8) empties the cell under the cursor and keeps the cursor there. The empty cell
// adds nothing to Word, so 64 symbols become 63 and column 10 is the first bad one. Typing a
// symbol into it clears that and moves the cursor to 11.
TEST(UniqueWordGrid, BackspaceEmptiesTheCellWithoutMovingOn) {
    TUniqueWordGrid grid;
    grid.Fill(kAllX);
    grid.SetColumn(10);
    int flag = 0;
    grid.KeyPress(8, flag);
    EXPECT_EQ(grid.Cell(10), "");
    EXPECT_EQ(grid.Column(), 10);
    EXPECT_EQ(grid.Word().size(), 63u);
    EXPECT_EQ(grid.FirstBadColumn(), 10);
    grid.KeyPress('2', flag);
    EXPECT_EQ(grid.FirstBadColumn(), std::nullopt);
    EXPECT_EQ(grid.Column(), 11);
}

// Filling with a 10-symbol word fills columns 0 to 9 and leaves column 10 onwards empty, so column
// 10 is the first bad one.
TEST(UniqueWordGrid, AShortWordLeavesTheCellsPastItsEndEmpty) {
    TUniqueWordGrid grid;
    grid.Fill("0123012301");
    EXPECT_EQ(grid.Cell(9), "1");
    EXPECT_EQ(grid.Cell(10), "");
    EXPECT_EQ(grid.FirstBadColumn(), 10);
    grid.Fill(Join({kAllX, "0"}));  // past 64 nothing is shown
    EXPECT_EQ(grid.Word(), kAllX);
}

// A valid word has exactly 64 symbols, all of them ones the grid accepts. A word of 63 or 65
// fails, one '4' among x's fails, and the empty word fails.
TEST(UniqueWordGrid, ValidWords) {
    EXPECT_TRUE(IsValidUniqueWord(kAllX));
    // 32 + 16 + 16 = 64 symbols, mixing '0', '3' and 'X'.
    EXPECT_TRUE(IsValidUniqueWord(Join({std::string(32, '0'), std::string(16, '3'), std::string(16, 'X')})));
    EXPECT_FALSE(IsValidUniqueWord(std::string(63, 'x')));
    EXPECT_FALSE(IsValidUniqueWord(std::string(65, 'x')));
    EXPECT_FALSE(IsValidUniqueWord(Join({std::string(63, 'x'), "4"})));
    EXPECT_FALSE(IsValidUniqueWord(""));
}

// Apply tests on a simulated board opened as the second model case.
class SignalApply : public BoardWrapperTest {
protected:
    void SetUp() override {
        BoardWrapperTest::SetUp();
        // Stops when the base setup has already failed fatally, so Open never runs on a board the
        // base could not prepare.
        if (HasFatalFailure()) return;
        Open(kModelCases[1]);
    }
};

// The tests that read the words written from the register trace.
class SignalApplyTraced : public SignalApply {
protected:
    // Set in the constructor because gtest builds the fixture before calling SetUp. The flag is
    // therefore already on when BoardWrapperTest::SetUp and Open run.
    SignalApplyTraced() { traceRegisters = true; }

    // The indexes the trace wrote to, in order, with runs of one index folded to one entry.
    std::vector<uint32_t> IndexRuns() {
        std::vector<uint32_t> out;
        for (const auto& w : trace->Read()) {
            // Only writes to board 1 count.
            if (w.board != 1) continue;
            // The byte address divided by 4 is a register index. Subtracting DemBase numbers it
            // like the reg:: constants the tests compare with.
            const uint32_t index = w.address / 4 - DemBase;
            // Only neighbouring repeats fold: writes to A, A, A, B, A give A, B, A. A table
            // written in many words thus shows once per run.
            if (out.empty() || out.back() != index) out.push_back(index);
        }
        return out;
    }
};

// Reading the board into TBurstParams holds each value to its range. A Length of 0 reads as 1,
// FiOpt 9 as 7, PacketDelay 300 as 64 and TimeHigh 6 as 5, while TimeLow 5 is kept.
TEST_F(SignalApply, ReadingHoldsEachValueToItsRange) {
    board->UWord.Length = 0;
    board->UWord.FiOpt = 9;
    board->PacketDelay = 300;
    board->ARU2.TimeHigh = 6;
    board->ARU2.TimeLow = 5;
    const TBurstParams p = ReadBurstParams(*board);
    EXPECT_EQ(p.Length, 1);
    EXPECT_EQ(p.FiOpt, 7);
    EXPECT_EQ(p.PacketDelay, 64);
    EXPECT_EQ(p.TimeHigh, 5);
    EXPECT_EQ(p.TimeLow, 5);
}

// The board as opened asks for no warning. An alternate word of 10 symbols does, and so does one
// of 64 that ends in a '7'.
TEST_F(SignalApply, WordsOfTheWrongLengthOrSymbolsAskForAWarning) {
    EXPECT_FALSE(SignalWordsNeedWarning(*board));
    board->UWord.UWAlt = std::string(10, 'x');
    EXPECT_TRUE(SignalWordsNeedWarning(*board));
    board->UWord.UWAlt = Join({std::string(63, 'x'), "7"});
    EXPECT_TRUE(SignalWordsNeedWarning(*board));
}

// Applying writes every value to the board object and to the demodulator's registers in a fixed
// order.
TEST_F(SignalApplyTraced, ValuesReachTheBoardAndItsTablesInOrder) {
    TBurstParams p;
    p.UWStr = Join({"0123", std::string(60, 'x')});
    p.UWAlt = std::string(64, '3');
    p.Length = 32;
    p.FiOpt = 2;
    p.PacketDelay = 10;
    p.TimeHigh = 3;
    p.TimeLow = 4;
    board->APCH = 1;  // the frequency table then holds the length's slopes
    // Marks the trace so the reads below see only what the apply writes.
    trace->Mark();
    ASSERT_TRUE(ApplyBurstParams(*board, p));
    EXPECT_EQ(board->UWord.UWStr, p.UWStr);
    EXPECT_EQ(board->UWord.UWAlt, p.UWAlt);
    EXPECT_EQ(board->UWord.Length, 32);
    EXPECT_EQ(board->UWord.FiOpt, 2);
    EXPECT_EQ(board->PacketDelay, 10);
    EXPECT_EQ(board->ARU2.TimeHigh, 3);
    EXPECT_EQ(board->ARU2.TimeLow, 4);
    // The correlator before the frequency table, which raises a short length for later tables.
    const std::vector<uint32_t> expected = {reg::kAmplTable,    reg::kPhaseTable,  reg::kCorrelator,
                                            reg::kPacketDelay,  reg::kFreqTable,   reg::kSecondGainLimit,
                                            reg::kSecondGainControl};
    // The whole order of runs must match, so a table written twice in separate runs would fail
    // here.
    EXPECT_EQ(IndexRuns(), expected);
    const auto trace_ = trace->Read();
    // The amplitude and frequency tables are written as 1024 words each, and the correlator as
    // 128.
    EXPECT_EQ(program_test::ValuesAt(trace_, 1, DemBase + reg::kAmplTable).size(), 1024u);
    EXPECT_EQ(program_test::ValuesAt(trace_, 1, DemBase + reg::kFreqTable).size(), 1024u);
    EXPECT_EQ(program_test::ValuesAt(trace_, 1, DemBase + reg::kCorrelator).size(), 128u);
    // TimeHigh sits in bits 24 to 26 and TimeLow in bits 28 to 30 of the second gain control word,
    // three bits each.
    EXPECT_EQ(Written(DemBase + reg::kSecondGainControl) >> 24 & 7u, 3u);
    EXPECT_EQ(Written(DemBase + reg::kSecondGainControl) >> 28 & 7u, 4u);
    // The amplitude table's entry 1 follows the length: Length x 0xF0000 / 64.
    EXPECT_EQ(program_test::ValuesAt(trace_, 1, DemBase + reg::kAmplTable)[1], (1u << 16) | 0xFFFFu);
    // Entry 512 likewise carries its own index in the high 16 bits, with 0x3C0 in the low 16.
    EXPECT_EQ(program_test::ValuesAt(trace_, 1, DemBase + reg::kAmplTable)[512], (512u << 16) | 0x3C0u);
    // The streamed text is built only when the expectation fails, so front() is read only when a
    // message box was raised.
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
}

// Each bad word is tried in the alternate field and then in the main one. Apply refuses both
// times, writes nothing, and leaves the board as SetUp opened it: Length 64 and the alternate word
// kAllX.
TEST_F(SignalApplyTraced, AWordThatIsNot64SymbolsIsNotApplied) {
    // Too short, a bad symbol in the 64th place, too long, and empty.
    const std::string bads[] = {std::string(63, 'x'), Join({std::string(63, 'x'), "5"}), std::string(65, '0'), {}};
    for (const std::string& bad : bads) {
        TBurstParams p;
        p.UWStr = kAllX;
        p.UWAlt = bad;
        p.Length = 20;
        // The mark is set once per bad word, so the empty trace below covers both refused applies.
        trace->Mark();
        EXPECT_FALSE(ApplyBurstParams(*board, p));
        // The bad word moves to UWStr and kAllX to UWAlt.
        std::swap(p.UWStr, p.UWAlt);
        EXPECT_FALSE(ApplyBurstParams(*board, p));
        EXPECT_TRUE(trace->Read().empty());
        EXPECT_EQ(board->UWord.Length, 64);
        EXPECT_EQ(board->UWord.UWAlt, kAllX);
    }
}

}  // namespace
