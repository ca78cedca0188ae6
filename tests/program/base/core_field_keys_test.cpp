// Which key presses a number or hex field judges: printable characters only, never an editing
// key or a shortcut.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/FieldKeys.h"

namespace {

using prog::JudgedChar;

struct JudgedCase {
    std::u32string text;
    bool command;
    std::optional<char32_t> judged;
    const char* what;
};

TEST(FieldKeys, OnlyPrintableCharactersWithoutCommandModifiersAreJudged) {
    const JudgedCase cases[] = {
        {U"a", false, U'a', "a letter"},
        {U"7", false, U'7', "a digit"},
        {U" ", false, U' ', "a blank"},
        {U"Ж", false, U'Ж', "a Cyrillic letter"},
        {U"\u00A0", false, U'\u00A0', "a no-break space"},
        {U"\U0001F600", false, U'\U0001F600', "a character above the basic plane"},
        {U"ab", false, U'a', "a key typing two characters: the first"},
        {U"", false, std::nullopt, "arrows, Home, End"},
        {U"\x7F", false, std::nullopt, "Delete"},
        {U"\t", false, std::nullopt, "Tab"},
        {U"\x1B", false, std::nullopt, "Escape"},
        {U"\b", false, std::nullopt, "Backspace"},
        {U"\r", false, std::nullopt, "Enter"},
        {U"\x01", false, std::nullopt, "Ctrl+A as text"},
        {U"\x16", false, std::nullopt, "Ctrl+V as text"},
        {U"\x85", false, std::nullopt, "a C1 control"},
        {U"a", true, std::nullopt, "Ctrl+A with its letter"},
        {U"v", true, std::nullopt, "Ctrl+V with its letter"},
    };
    for (const JudgedCase& c : cases) EXPECT_EQ(JudgedChar(c.text, c.command), c.judged) << c.what;
}

// Each step is what happened to the field (the program set its text, or the operator's edit left
// it so long), then whether a character typed into it (over the selection) goes in.
struct RoomStep {
    enum class TBy { Program, Operator } by;
    int length;    // the text's length after the step
    int selected;  // then selected
    bool takes;    // a typed character goes in
    const char* what;
};

TEST(FieldKeys, TypingNeverLengthensTheTextPastBothTheLimitAndWhatTheFieldHeld) {
    using enum RoomStep::TBy;
    const RoomStep steps[] = {
        {Program, 3, 0, true, "a short value: typing goes on"},
        {Operator, 5, 0, false, "up to the limit"},
        {Operator, 5, 1, true, "a selected digit is replaced at the limit"},
        {Program, 6, 1, true, "a longer value (123456 in a field that types 5): its last digit is replaced"},
        {Program, 6, 0, false, "nothing added to it"},
        {Operator, 5, 0, true, "after a Backspace the digit is typed again"},
        {Operator, 6, 0, false, "but no digit past what the field held"},
        {Operator, 6, 6, true, "the whole text selected: typing starts it anew"},
        {Operator, 1, 0, true, "and the new text may grow again"},
        {Operator, 6, 0, false, "up to what the field held"},
        {Operator, 9, 0, false, "a paste is not judged (nothing typed on it)"},
        {Operator, 8, 0, true, "what was deleted from the pasted text is typed again"},
        {Program, 2, 0, true, "the program sets a short value: the pasted length no longer counts"},
        {Operator, 5, 0, false, "the limit binds again"},
        {Operator, 5, 7, true, "a selection longer than the text counts as the text"},
    };
    prog::TTypingRoom room(5);
    for (const RoomStep& step : steps) {
        if (step.by == Program)
            room.Set(step.length);
        else
            room.Held(step.length);
        EXPECT_EQ(room.Takes(step.length, step.selected), step.takes) << step.what;
    }
}

TEST(FieldKeys, AFieldWithoutALimitTakesEveryCharacterAndAReplacementAlwaysFits) {
    const prog::TTypingRoom unlimited;
    EXPECT_TRUE(unlimited.Takes(100000, 0));
    // A room that never heard of the text (a value it missed) still lets a selection be replaced.
    const prog::TTypingRoom limited(5);
    EXPECT_TRUE(limited.Takes(8, 1));
    EXPECT_FALSE(limited.Takes(8, 0));
    EXPECT_TRUE(limited.Takes(4, 0));
}

}  // namespace
