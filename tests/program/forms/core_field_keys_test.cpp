// Which key presses a number or hex field judges: printable characters only, never an editing
// key or a shortcut.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "forms/FieldKeys.h"

namespace {

using prog::JudgedChar;

// One key press: the text it typed, whether a command modifier was held, the character expected
// back or none, and a label for the failure message.
struct JudgedCase {
    std::u32string text;
    bool command;
    std::optional<char32_t> judged;
    const char* what;
};

// The first character of the typed text is judged unless the text is empty, its character is a C0
// control, Delete or a C1 control, or a command modifier is held. Latin-1 letters, blanks and
// characters above the basic plane all count as printable.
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

// The text's length minus the selected characters is compared with the limit. 5 - 1 = 4 < 5 leaves
// room, while 6 - 1 = 5 does not, and a limit of 0 always leaves room.
TEST(FieldKeys, TheTypingLimitCountsTheSelectionAsReplaced) {
    EXPECT_TRUE(prog::TypingRoom(4, 0, 5));
    EXPECT_FALSE(prog::TypingRoom(5, 0, 5));
    EXPECT_TRUE(prog::TypingRoom(5, 1, 5));
    EXPECT_FALSE(prog::TypingRoom(6, 1, 5));  // a longer value from a file: no more typing
    EXPECT_TRUE(prog::TypingRoom(100, 0, 0));  // no limit
}

}  // namespace
