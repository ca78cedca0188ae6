// Names compared without regard to case and the trims of blanks (zport/text.hpp), which the
// platform, the board library and the program share.
#include <gtest/gtest.h>

#include <string_view>

#include "zport/text.hpp"

namespace {

TEST(ZportNames, FoldTheLatinLettersOnly) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"Decoder", "decoder", true},   {"HELP.HTML", "Help.html", true}, {"", "", true},
        {"Decoder", "Decoder ", false}, {"Help.htm", "Help.html", false}, {"[", "{", false},
        {"@", "`", false},              {"Z", "z", true},                 {"Справка", "Справка", true},
        {"СПРАВКА", "справка", false},  // bytes of UTF-8 compare as they stand
        {"\xC0", "\xE0", false},        // nor is a code page's upper half folded
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zport::ascii_iequal(c.a, c.b), c.same) << c.a << " / " << c.b;
        EXPECT_EQ(zport::ascii_iequal(c.b, c.a), c.same) << c.b << " / " << c.a;
    }
    EXPECT_TRUE(zport::ascii_istarts_with("CARRIER12", "Carrier"));
    EXPECT_FALSE(zport::ascii_istarts_with("Carr", "Carrier"));
    EXPECT_TRUE(zport::ascii_iends_with("ZANDO.DLL", ".dll"));
    EXPECT_FALSE(zport::ascii_iends_with("dll", ".dll"));
    EXPECT_EQ(zport::ascii_lowered("GUID-{AB}-Я"), "guid-{ab}-Я");
}

TEST(ZportNames, TrimsTakeTheirOwnBlanks) {
    const struct {
        std::string_view text;
        std::string_view blanks;  // trim_blanks: spaces and tabs
        std::string_view line;    // trim_line: those and carriage returns
    } cases[] = {
        {" \t12,5\t ", "12,5", "12,5"},
        {"Key = a b\r", "Key = a b\r", "Key = a b"},
        {"\r\n", "\r\n", "\n"},  // a line is split at LF before it is trimmed
        {"", "", ""},
        {" \t ", "", ""},
        {"\x01x\x01", "\x01x\x01", "\x01x\x01"},  // a control character is no blank
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zport::trim_blanks(c.text), c.blanks);
        EXPECT_EQ(zport::trim_line(c.text), c.line);
    }
}

}  // namespace
