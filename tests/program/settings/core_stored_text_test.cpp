// The rule for texts a settings file keeps: which texts pass as they are, what a typed or chosen
// text keeps, and how a warning shows what it could not keep.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "limits/StoredText.h"
#include "settings/IniFile.h"

using namespace prog;

namespace {

struct TTextCase {
    std::string text;
    bool storable;
    std::string kept;   // StorableText
    std::string shown;  // ShownText
};

const TTextCase kTextCases[] = {
    {"", true, "", ""},
    {"/data/запись 1.bin", true, "/data/запись 1.bin", "/data/запись 1.bin"},
    {"C:\\Просмотр\\bits.exe", true, "C:\\Просмотр\\bits.exe", "C:\\Просмотр\\bits.exe"},
    {"/data/日本/𝄞", true, "/data/日本/𝄞", "/data/日本/𝄞"},
    {"sim\rfile.dat", false, "simfile.dat", "sim\\x0Dfile.dat"},
    {"a\nb", false, "ab", "a\\x0Ab"},
    {std::string("a\0b", 3), false, "ab", "a\\x00b"},
    {"\ta\x7F" "b\x1F", false, "ab", "\\x09a\\x7Fb\\x1F"},
    {"a\xC2\x85" "b", false, "ab", "a\\xC2\\x85b"},                 // U+0085, a C1 control
    {"a\xC2\xA0" "b", true, "a\xC2\xA0" "b", "a\xC2\xA0" "b"},      // U+00A0 is no control
    {"a\xEF\xBF\xBD" "b", false, "ab", "a\xEF\xBF\xBD" "b"},        // U+FFFD: bytes a reader lost
    {"a\xFF\xC0\xAF" "b", false, "ab", "a\\xFF\\xC0\\xAFb"},        // malformed and overlong
    {"a\xED\xA0\x80" "b", false, "ab", "a\\xED\\xA0\\x80b"},        // an encoded surrogate
    {"ab\xE6\x97", false, "ab", "ab\\xE6\\x97"},                    // cut off
    {" /data/x ", false, "/data/x", " /data/x "},
    {" \r\n ", false, "", " \\x0D\\x0A "},
};

TEST(StoredText, KeepsWhatAFileCanHoldAndShowsTheRestByItsCodes) {
    for (const TTextCase& c : kTextCases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(IsStorableText(c.text), c.storable);
        EXPECT_EQ(StorableText(c.text), c.kept);
        EXPECT_TRUE(IsStorableText(StorableText(c.text)));
        EXPECT_EQ(ShownText(c.text), c.shown);
    }
}

// What the rule keeps is exactly what a settings file gives back: written, then read again.
TEST(StoredText, AKeptTextReadsBackAsWritten) {
    const std::string path = ::testing::TempDir() + "stored_text_" + std::to_string(::getpid()) + ".ini";
    for (const TTextCase& c : kTextCases) {
        SCOPED_TRACE(c.shown);
        std::remove(path.c_str());
        TIniFile ini(path);
        const std::string kept = StorableText(c.text);
        ASSERT_TRUE(ini.WriteString("Options", "SignalPath", kept));
        ASSERT_TRUE(ini.UpdateFile());
        EXPECT_EQ(TIniFile(path).ReadString("Options", "SignalPath", "none"), kept.empty() ? "" : kept);
    }
    std::remove(path.c_str());
}

}  // namespace
