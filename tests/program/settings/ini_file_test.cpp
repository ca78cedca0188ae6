// Settings files: key-by-key reads with defaults, writes that keep the rest of the file, the
// encodings and line ends of files from the field, and saves that fail without losing the old file.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <malloc.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "settings/IniFile.h"

namespace fs = std::filesystem;
using prog::TIniEncoding;
using prog::TIniFile;

namespace {

class ProgramIniFile : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(::testing::TempDir()) /
               ("zando_ini_" + std::to_string(::getpid()) + "_" + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::permissions(dir_, fs::perms::owner_all, ec);
        fs::remove_all(dir_, ec);
    }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    static void Put(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Get(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Names in the folder, to see that no temporary file is left behind.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
        return names;
    }

    fs::path dir_;
};

// UTF-16 LE bytes of a text, with the byte-order mark.
std::string Utf16Le(std::u16string_view text) {
    std::string bytes = "\xFF\xFE";
    for (const char16_t u : text) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    return bytes;
}

TEST_F(ProgramIniFile, MissingFileGivesDefaultsAndAFirstSaveCreatesIt) {
    const std::string path = Path("Config0.ini");
    TIniFile ini(path);
    EXPECT_TRUE(ini.ReadError().empty());
    EXPECT_EQ(ini.ReadString("Demodulator", "RecFName", "none"), "none");
    EXPECT_EQ(ini.ReadInteger("Demodulator", "WriteDemDec", 4), 4);
    EXPECT_TRUE(ini.ReadBool("Demodulator", "LoadDecOnStart", true));
    EXPECT_EQ(ini.ReadFloat("Demodulator", "SCCarrFreq", 1000000, u','), 1000000);
    EXPECT_FALSE(ini.SectionExists("Demodulator"));
    EXPECT_TRUE(ini.ReadSections().empty());
    // Nothing written: nothing to save, no file made.
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_FALSE(fs::exists(path));

    // A parameter file written into an empty file: two sections, CR LF, UTF-8 without a mark.
    ini.WriteInteger("Demodulator", "SCModKind", 1);
    ini.WriteString("Demparametrs", "UW_Word", std::string(64, 'x'));
    ini.WriteInteger("Demparametrs", "UW_Word_Length", 64);
    ini.WriteInteger("Demparametrs", "Packet_Delay", 64);
    ini.WriteFloat("Demodulator", "SCPerStep", 0.1, u',');
    ini.WriteBool("Demodulator", "LoadDecOnStart", true);
    ini.WriteString("Options", "DBasePath", "/opt/Программа/Database/");
    EXPECT_TRUE(ini.Modified());
    std::string error;
    ASSERT_TRUE(ini.UpdateFile(&error)) << error;
    EXPECT_FALSE(ini.Modified());
    EXPECT_EQ(Get(path),
              "[Demodulator]\r\nSCModKind=1\r\nSCPerStep=0,1\r\nLoadDecOnStart=1\r\n"
              "[Demparametrs]\r\nUW_Word=" + std::string(64, 'x') + "\r\nUW_Word_Length=64\r\nPacket_Delay=64\r\n"
              "[Options]\r\nDBasePath=/opt/Программа/Database/\r\n");
    EXPECT_EQ(Names(), std::vector<std::string>{"Config0.ini"});

    const TIniFile again(path);
    EXPECT_EQ(again.Encoding(), TIniEncoding::Utf8);
    EXPECT_EQ(again.ReadSections(), (std::vector<std::string>{"Demodulator", "Demparametrs", "Options"}));
    EXPECT_EQ(again.ReadSection("Demparametrs"),
              (std::vector<std::string>{"UW_Word", "UW_Word_Length", "Packet_Delay"}));
    EXPECT_EQ(again.ReadFloat("Demodulator", "SCPerStep", 7, u'.'), 0.1);
    EXPECT_EQ(again.ReadString("Options", "DBasePath", ""), "/opt/Программа/Database/");
}

struct ValueCase {
    const char* text;
    int32_t integer;  // ReadInteger with default 77
    bool flag;        // ReadBool with default true
    double real;      // ReadFloat with default 1000000
};

TEST_F(ProgramIniFile, ValuesReadAsTheWindowsReaderTakesThem) {
    const ValueCase cases[] = {
        {"0x1F", 31, true, 1000000},
        {"0X1f", 31, true, 1000000},
        {"$1F", 31, true, 1000000},
        {"0xFFFFFFFF", -1, true, 1000000},  // a 32-bit field's pattern
        {"0x00000000FF", 255, true, 1000000},
        {"0x100000000", 77, true, 1000000},
        {"0x", 77, true, 1000000},
        {"0x-1", 77, true, 1000000},
        {"-0x1F", 77, true, 1000000},
        {"300", 300, true, 300},
        {"-5", -5, true, -5},
        {"+5", 5, true, 5},
        {"0", 0, false, 0},
        {"2147483647", 2147483647, true, 2147483647},
        {"-2147483648", INT32_MIN, true, -2147483648.0},
        {"2147483648", 77, true, 2147483648.0},
        {"4294967295", 77, true, 4294967295.0},
        {"True", 77, true, 1000000},
        {"abc", 77, true, 1000000},
        {"", 77, true, 1000000},
        {"12abc", 77, true, 1000000},
        {"1 2", 77, true, 1000000},
        {"\"42\"", 42, true, 42},
        {"'0'", 0, false, 0},
        {"  12  ", 12, true, 12},
        {"0,1", 77, true, 0.1},
        {"0.1", 77, true, 0.1},
        {"1E-5", 77, true, 1e-5},
        {"1e999", 77, true, 1000000},
        {"nan", 77, true, 1000000},
        {"inf", 77, true, 1000000},
        {"72 ; view band", 77, true, 1000000},  // no comments after a value
    };
    std::string text = "[T]\r\n";
    for (std::size_t k = 0; k < std::size(cases); ++k) text += "K" + std::to_string(k) + "=" + cases[k].text + "\r\n";
    const std::string path = Path("values.ini");
    Put(path, text);
    const TIniFile ini(path);
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const std::string key = "K" + std::to_string(k);
        const ValueCase& c = cases[k];
        EXPECT_EQ(ini.ReadInteger("T", key, 77), c.integer) << c.text;
        EXPECT_EQ(ini.ReadBool("T", key, true), c.flag) << c.text;
        EXPECT_EQ(ini.ReadFloat("T", key, 1000000, u','), c.real) << c.text;
        EXPECT_EQ(ini.ReadFloat("T", key, 1000000, u'.'), c.real) << c.text;
    }
    // A field of up to 32 bits also takes its pattern written unsigned, and hexadecimal unsigned.
    const std::pair<const char*, std::optional<int64_t>> wide[] = {
        {"4294967295", 4294967295LL}, {"2147483648", 2147483648LL}, {"-1", -1},
        {"-2147483648", INT32_MIN},   {"0xFFFFFFFF", 4294967295LL}, {" +7 ", 7},
        {"4294967296", std::nullopt}, {"-2147483649", std::nullopt}, {"99999999999999999999", std::nullopt},
        {"0x100000000", std::nullopt}, {"1e3", std::nullopt},       {"", std::nullopt},
    };
    for (const auto& [text, value] : wide) EXPECT_EQ(prog::IniStrToWide(text), value) << text;
    // "True" is no number, so a boolean takes its default either way.
    EXPECT_FALSE(ini.ReadBool("T", "K17", false));
    // The store cuts a value to its field: 300 in a byte field is 44.
    EXPECT_EQ(static_cast<uint8_t>(ini.ReadInteger("T", "K9", 0)), 44);
    // Text values: blanks around dropped, one pair of matching quotes dropped, nothing else.
    Put(path, "[T]\nA = \"a b\" \nB='x'\nC=\"a'\nD=\"\"\nE=C:\\Temp\\ ;x\nF=\n");
    const TIniFile strings(path);
    EXPECT_EQ(strings.ReadString("T", "A", "-"), "a b");
    EXPECT_EQ(strings.ReadString("T", "B", "-"), "x");
    EXPECT_EQ(strings.ReadString("T", "C", "-"), "\"a'");
    EXPECT_EQ(strings.ReadString("T", "D", "-"), "");
    EXPECT_EQ(strings.ReadString("T", "E", "-"), "C:\\Temp\\ ;x");
    EXPECT_EQ(strings.ReadString("T", "F", "-"), "");
    EXPECT_EQ(strings.ReadString("T", "G", "-"), "-");
}

TEST_F(ProgramIniFile, StoreEdgeCasesReadAndWriteBack) {
    const std::string path = Path("Config1.ini");
    Put(path,
        "[Demodulator]\r\nSCFilter=300\r\nSCCarrFreq=abc\r\nLoadDecOnStart=True\r\n"
        "[Decoder]\r\nUWord_1.ADD_SCR_IQ_Pol=0x1F\r\n");
    TIniFile ini(path);
    EXPECT_EQ(static_cast<uint8_t>(ini.ReadInteger("Demodulator", "SCFilter", 0)), 44);
    EXPECT_EQ(ini.ReadFloat("Demodulator", "SCCarrFreq", 1000000, u','), 1000000);
    EXPECT_TRUE(ini.ReadBool("Demodulator", "LoadDecOnStart", true));
    EXPECT_EQ(ini.ReadInteger("Decoder", "DVB_RCS.Speed", 1), 1);
    const int32_t pol = ini.ReadInteger("Decoder", "UWord_1.ADD_SCR_IQ_Pol", 0);
    EXPECT_EQ(pol, 31);
    ini.WriteInteger("Decoder", "UWord_1.ADD_SCR_IQ_Pol", pol);
    ini.WriteInteger("Decoder", "UWord_1.Inf_SCR_Pol", static_cast<int32_t>(0x80000001u));
    ini.WriteFloat("Decoder", "CentrFreq", 1e-5, u',');
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(Get(path),
              "[Demodulator]\r\nSCFilter=300\r\nSCCarrFreq=abc\r\nLoadDecOnStart=True\r\n"
              "[Decoder]\r\nUWord_1.ADD_SCR_IQ_Pol=31\r\nUWord_1.Inf_SCR_Pol=-2147483647\r\nCentrFreq=1E-5\r\n");
    const TIniFile again(path);
    EXPECT_EQ(static_cast<uint32_t>(again.ReadInteger("Decoder", "UWord_1.Inf_SCR_Pol", 0)), 0x80000001u);
    EXPECT_EQ(again.ReadFloat("Decoder", "CentrFreq", 0, u'.'), 1e-5);
}

TEST_F(ProgramIniFile, PartialSaveKeepsForeignKeysCommentsAndOrder) {
    const std::string path = Path("station.cfg");
    const std::string before =
        "; saved at the station\n"
        "stray=1\n"
        "\n"
        "[Demodulator]\n"
        "  SCFilter = 5\n"
        "Foreign=keep me\n"
        "; a comment inside\n"
        "garbage line\n"
        "SCModKind=0\n"
        "\n"
        "; the decoder follows\n"
        "[Decoder]\n"
        "DecoderType=2\n"
        "CentrFreq=1500000\n"
        "[Other]\n"
        "X=1\n"
        "[decoder]\n"
        "ABBA=1\n"
        "DecoderType=9\n";
    Put(path, before);
    TIniFile ini(path);
    // A repeated section reads as one; its first value of a key wins.
    EXPECT_EQ(ini.ReadInteger("Decoder", "DecoderType", 0), 2);
    EXPECT_EQ(ini.ReadInteger("Decoder", "ABBA", 0), 1);
    EXPECT_EQ(ini.ReadSection("Decoder"), (std::vector<std::string>{"DecoderType", "CentrFreq", "ABBA"}));
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Demodulator", "Decoder", "Other"}));
    EXPECT_EQ(ini.ReadInteger("", "stray", 0), 0);  // keys before any section are not read

    ini.WriteInteger("Demodulator", "SCFilter", 7);   // changed in place, its spacing kept
    ini.WriteInteger("Demodulator", "SCModKind", 0);  // same value: nothing changes
    ini.WriteInteger("Demodulator", "APCH", 1);       // new: after the section's last key
    ini.WriteInteger("Decoder", "ABBA", 0);           // found in the repeated section
    ini.WriteInteger("Decoder", "SpectrInv", 1);      // new: in the section's first occurrence
    ini.WriteInteger("Options", "Lan", 0);            // new section at the end
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(Get(path),
              "; saved at the station\n"
              "stray=1\n"
              "\n"
              "[Demodulator]\n"
              "  SCFilter = 7\n"
              "Foreign=keep me\n"
              "; a comment inside\n"
              "garbage line\n"
              "SCModKind=0\n"
              "APCH=1\n"
              "\n"
              "; the decoder follows\n"
              "[Decoder]\n"
              "DecoderType=2\n"
              "CentrFreq=1500000\n"
              "SpectrInv=1\n"
              "[Other]\n"
              "X=1\n"
              "[decoder]\n"
              "ABBA=0\n"
              "DecoderType=9\n"
              "[Options]\n"
              "Lan=0\n");

    // Writing back what the file holds leaves it untouched.
    TIniFile same(path);
    same.WriteInteger("Demodulator", "SCFilter", 7);
    same.WriteString("Demodulator", "Foreign", "keep me");
    EXPECT_FALSE(same.Modified());
}

TEST_F(ProgramIniFile, SectionAndKeyCaseIsIgnoredForLatinAndCyrillic) {
    const std::string path = Path("case.ini");
    Put(path, "[demodulator]\r\nscfilter=3\r\n[Настройки Ёлки]\r\nКлюч=да\r\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("DEMODULATOR", "SCFilter", 0), 3);
    EXPECT_EQ(ini.ReadString("НАСТРОЙКИ ёЛКИ", "ключ", "нет"), "да");
    EXPECT_TRUE(ini.ValueExists(" Demodulator ", " SCFILTER "));
    EXPECT_FALSE(ini.ValueExists("Demodulator", "SCFilte"));
    ini.WriteInteger("Demodulator", "SCFILTER", 9);
    ini.WriteString("настройки ЁЛКИ", "КЛЮЧ", "нет");
    ASSERT_TRUE(ini.UpdateFile());
    // The file keeps its own spelling of the names.
    EXPECT_EQ(Get(path), "[demodulator]\r\nscfilter=9\r\n[Настройки Ёлки]\r\nКлюч=нет\r\n");
}

TEST_F(ProgramIniFile, LineEndsOfTheFileAreKept) {
    struct Case {
        std::string before, after;
    };
    const Case cases[] = {
        {"[A]\r\nx=1\r\n", "[A]\r\nx=2\r\ny=3\r\n[B]\r\nz=4\r\n"},
        {"[A]\nx=1\n", "[A]\nx=2\ny=3\n[B]\nz=4\n"},
        {"[A]\r\nx=1", "[A]\r\nx=2\r\ny=3\r\n[B]\r\nz=4\r\n"},  // the last line gets its end
        {"[A]\nx=1\r\n", "[A]\nx=2\r\ny=3\n[B]\nz=4\n"},       // mixed: new lines follow the first
        {"[A]", "[A]\r\ny=3\r\n[B]\r\nz=4\r\n"},                  // no line end at all: CR LF
        {"", "[A]\r\ny=3\r\n[B]\r\nz=4\r\n"},
    };
    for (const Case& c : cases) {
        const std::string path = Path("ends.ini");
        Put(path, c.before);
        TIniFile ini(path);
        if (ini.ValueExists("A", "x")) ini.WriteInteger("A", "x", 2);
        ini.WriteInteger("A", "y", 3);
        ini.WriteInteger("B", "z", 4);
        ASSERT_TRUE(ini.UpdateFile());
        EXPECT_EQ(Get(path), c.after) << c.before;
    }
}

TEST_F(ProgramIniFile, CyrillicCodePageFileIsReadAndWrittenBackInItsCodePage) {
    const std::string path = Path("Config2.ini");
    // "C:\База\" and a comment in CP1251.
    const std::string before = "; \xCA\xEE\xED\xF4\xE8\xE3\r\n[Options]\r\nDBasePath=C:\\\xC1\xE0\xE7\xE0\\\r\n";
    Put(path, before);
    TIniFile ini(path);
    EXPECT_EQ(ini.Encoding(), TIniEncoding::Cp1251);
    EXPECT_EQ(ini.ReadString("Options", "DBasePath", ""), "C:\\База\\");
    ini.WriteString("Options", "SignalPath", "Путь");
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(Get(path), before + "SignalPath=\xCF\xF3\xF2\xFC\r\n");

    // A value the code page cannot hold: the whole file turns to UTF-8 rather than lose it.
    TIniFile wide(path);
    wide.WriteString("Options", "BitFlowPath", "/data/日本");
    ASSERT_TRUE(wide.UpdateFile());
    EXPECT_EQ(Get(path),
              "; Конфиг\r\n[Options]\r\nDBasePath=C:\\База\\\r\nSignalPath=Путь\r\nBitFlowPath=/data/日本\r\n");
    const TIniFile again(path);
    EXPECT_EQ(again.Encoding(), TIniEncoding::Utf8);
    EXPECT_EQ(again.ReadString("Options", "BitFlowPath", ""), "/data/日本");
}

// Bytes that are no character of the file's encoding read as one U+FFFD per broken sequence; a
// value written in the place of a broken one is saved and read back whole.
struct MalformedCase {
    const char* what;
    std::string bytes;
    const char* key;
    std::string value;  // as read
    bool malformed;
};

TEST_F(ProgramIniFile, BrokenBytesReadAsOneReplacementEachAndAValueWrittenInTheirPlaceIsKept) {
    const std::string fffd = "\xEF\xBF\xBD";
    const std::string marked = "\xEF\xBB\xBF[A]\nbad=a\xE2\x82" "b\ngood=ok" + fffd + "\nk\x80y=v\n";
    const std::string wide = Utf16Le(u"[A]\r\nbad=x\xD800y\r\ngood=z\r\n");
    const std::string codePage = "[A]\r\nbad=\x98\xC0\r\ngood=\xC0\r\n";
    const MalformedCase cases[] = {
        {"UTF-8: a cut character", marked, "bad", "a" + fffd + "b", true},
        {"UTF-8: U+FFFD of the file's own", marked, "good", "ok" + fffd, false},
        {"UTF-8: broken key name, clean value", marked, "k\xEF\xBF\xBDy", "v", false},
        {"UTF-8: missing key", marked, "none", "-", false},
        {"UTF-16: a lone surrogate", wide, "bad", "x" + fffd + "y", true},
        {"UTF-16: clean", wide, "good", "z", false},
        {"CP1251: the byte without a character", codePage, "bad", fffd + "А", true},
        {"CP1251: clean", codePage, "good", "А", false},
    };
    const std::string path = Path("broken.ini");
    for (const MalformedCase& c : cases) {
        Put(path, c.bytes);
        TIniFile ini(path);
        EXPECT_EQ(ini.ReadString("A", c.key, "-"), c.value) << c.what;
        if (!c.malformed) continue;
        ASSERT_TRUE(ini.WriteString("A", c.key, "fixed")) << c.what;
        ASSERT_TRUE(ini.UpdateFile()) << c.what;
        const TIniFile saved(path);
        EXPECT_EQ(saved.ReadString("A", c.key, ""), "fixed") << c.what;
    }
}

// A code page file whose only bytes outside ASCII that are no UTF-8 sit in the value replaced:
// after the save the rest of its text still reads as it did (its bytes alone would now pass for
// UTF-8, and "ВЁ" would read as "¨").
TEST_F(ProgramIniFile, ASaveNeverChangesHowTheRestOfACodePageFileReads) {
    const std::string path = Path("Config4.ini");
    struct TCase {
        const char* what;
        std::string value;  // the new RecFName
    };
    const TCase cases[] = {
        {"an ASCII value", "/data/rec.dat"},
        {"a value whose code page bytes are valid UTF-8", "/data/ВЁ"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // RecFName "/data/запись" and SignalPath "/opt/ВЁ/viewer" in CP1251.
        Put(path, "[Demodulator]\r\nRecFName=/data/\xE7\xE0\xEF\xE8\xF1\xFC\r\n[Options]\r\nSignalPath=/opt/\xC2\xA8/viewer\r\n");
        TIniFile ini(path);
        ASSERT_EQ(ini.Encoding(), TIniEncoding::Cp1251);
        ASSERT_EQ(ini.ReadString("Options", "SignalPath", ""), "/opt/ВЁ/viewer");
        ASSERT_TRUE(ini.WriteString("Demodulator", "RecFName", c.value));
        ASSERT_TRUE(ini.UpdateFile());
        EXPECT_EQ(ini.ReadString("Options", "SignalPath", ""), "/opt/ВЁ/viewer");
        const TIniFile again(path);
        EXPECT_EQ(again.ReadString("Options", "SignalPath", ""), "/opt/ВЁ/viewer");
        EXPECT_EQ(again.ReadString("Demodulator", "RecFName", ""), c.value);
        EXPECT_EQ(again.Encoding(), TIniEncoding::Utf8);
    }
    // A code page file that stays outside UTF-8 keeps its code page ("/opt/ВЁ/запись").
    const std::string stays = "[Options]\r\nSignalPath=/opt/\xC2\xA8/\xE7\xE0\xEF\xE8\xF1\xFC\r\n";
    Put(path, "[Demodulator]\r\nRecFName=a\r\n" + stays);
    TIniFile ini(path);
    ASSERT_TRUE(ini.WriteString("Demodulator", "RecFName", "b"));
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(Get(path), "[Demodulator]\r\nRecFName=b\r\n" + stays);
}

// Files without a mark whose bytes are neither all UTF-8 nor plainly the code page: Russian text
// in either encoding with stray bytes reads in the encoding of the text, each stray sequence as
// U+FFFD; a save keeps the encoding and every line not written byte for byte. A file that holds
// about as much of either is in doubt: it reads, but is never written.
TEST_F(ProgramIniFile, RussianTextWithStrayBytesReadsInItsOwnEncodingAndIsNeverRewrittenOnAGuess) {
    const std::string fffd = "\xEF\xBF\xBD";
    const std::string recUtf8 = "запись оператора";
    const std::string recCp1251 = "\xE7\xE0\xEF\xE8\xF1\xFC \xEE\xEF\xE5\xF0\xE0\xF2\xEE\xF0\xE0";
    struct TCase {
        const char* what;
        std::string bytes;
        TIniEncoding encoding;
        bool inDoubt;
        std::string rec, path;  // RecFName and BitFlowPath as read
    };
    const TCase cases[] = {
        {"UTF-8, one stray byte", "[Demodulator]\nRecFName=" + recUtf8 + "\n[Options]\nBitFlowPath=/opt/\xFF/bv\n",
         TIniEncoding::Utf8, false, recUtf8, "/opt/" + fffd + "/bv"},
        {"UTF-8, a code page letter", "[Demodulator]\nRecFName=" + recUtf8 + "\n[Options]\nBitFlowPath=/opt/\xC1\n",
         TIniEncoding::Utf8, false, recUtf8, "/opt/" + fffd},
        {"code page, a UTF-8 letter and its byte without a character",
         "[Demodulator]\nRecFName=" + recCp1251 + "\n[Options]\nBitFlowPath=/\xD0\xB8\x98\n", TIniEncoding::Cp1251,
         false, "запись оператора", "/Рё" + fffd},
        {"half of each", "[Demodulator]\nRecFName=\xE7\xE0\xEF\n[Options]\nBitFlowPath=/опц\n",
         TIniEncoding::Cp1251, true, "зап", "/РѕРїС†"},
    };
    const std::string path = Path("Config0.ini");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        Put(path, c.bytes);
        TIniFile ini(path);
        EXPECT_EQ(ini.Encoding(), c.encoding);
        EXPECT_EQ(ini.EncodingInDoubt(), c.inDoubt);
        EXPECT_EQ(ini.ReadString("Demodulator", "RecFName", ""), c.rec);
        EXPECT_EQ(ini.ReadString("Options", "BitFlowPath", ""), c.path);
        ASSERT_TRUE(ini.WriteString("Options", "SignalPath", "sv"));
        std::string error;
        if (c.inDoubt) {
            EXPECT_FALSE(ini.UpdateFile(&error));
            EXPECT_EQ(error, path + ": " + prog::kEncodingInDoubt);
            EXPECT_EQ(Get(path), c.bytes);
            continue;
        }
        ASSERT_TRUE(ini.UpdateFile(&error)) << error;
        EXPECT_EQ(Get(path), c.bytes + "SignalPath=sv\n");
        const TIniFile again(path);
        EXPECT_EQ(again.Encoding(), c.encoding);
        EXPECT_EQ(again.ReadString("Demodulator", "RecFName", ""), c.rec);
    }
}

// Reading takes memory near the file's size, whatever its lines are: a run of blank or comment
// lines is held as one.
TEST_F(ProgramIniFile, MemoryStaysNearTheFileSize) {
    const std::string path = Path("Config5.ini");
    constexpr std::size_t kSize = 4u << 20;
    for (const std::string line : {"\n", "\r\n", "  \r\n", "; note\r\n"}) {
        SCOPED_TRACE(::testing::PrintToString(line));
        std::string bytes;
        bytes.reserve(kSize + 64);
        while (bytes.size() + line.size() <= kSize) bytes += line;
        bytes += "[Options]\r\nLan=0\r\n";
        Put(path, bytes);
        bytes = std::string();
        const struct mallinfo2 before = ::mallinfo2();
        TIniFile ini(path);
        const struct mallinfo2 after = ::mallinfo2();
        const auto used = static_cast<long long>(after.uordblks + after.hblkhd) -
                          static_cast<long long>(before.uordblks + before.hblkhd);
        EXPECT_LT(used, static_cast<long long>(2 * kSize));
        EXPECT_EQ(ini.ReadInteger("Options", "Lan", 1), 0);
        // A save writes every line back as it was.
        ASSERT_TRUE(ini.WriteInteger("Options", "Lan", 1));
        ASSERT_TRUE(ini.UpdateFile());
        EXPECT_EQ(fs::file_size(path), kSize - kSize % line.size() + std::string("[Options]\r\nLan=1\r\n").size());
    }
}

TEST_F(ProgramIniFile, Utf16AndMarkedUtf8FilesAreWrittenBackInTheirEncoding) {
    const std::string path = Path("Config3.ini");
    Put(path, Utf16Le(u"[Options]\r\nDBasePath=C:\\База\\\r\nLan=0\r\n"));
    TIniFile ini(path);
    EXPECT_EQ(ini.Encoding(), TIniEncoding::Utf16LE);
    EXPECT_EQ(ini.ReadString("Options", "DBasePath", ""), "C:\\База\\");
    EXPECT_EQ(ini.ReadInteger("options", "LAN", 1), 0);
    ini.WriteInteger("Options", "Lan", 1);
    ini.WriteString("Decoder", "Имя", "𝄞 знак");  // outside the basic plane: a surrogate pair
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(Get(path), Utf16Le(u"[Options]\r\nDBasePath=C:\\База\\\r\nLan=1\r\n[Decoder]\r\nИмя=𝄞 знак\r\n"));
    EXPECT_EQ(TIniFile(path).ReadString("DECODER", "имя", ""), "𝄞 знак");

    const std::string marked = Path("marked.ini");
    Put(marked, "\xEF\xBB\xBF[A]\nk=значение\n");
    TIniFile utf8(marked);
    EXPECT_EQ(utf8.Encoding(), TIniEncoding::Utf8Bom);
    EXPECT_EQ(utf8.ReadString("A", "k", ""), "значение");
    utf8.WriteString("A", "n", "ещё");
    ASSERT_TRUE(utf8.UpdateFile());
    EXPECT_EQ(Get(marked), "\xEF\xBB\xBF[A]\nk=значение\nn=ещё\n");
}

TEST_F(ProgramIniFile, OddFilesReadWhatTheyCanAndKeepTheirBytes) {
    // Binary bytes, NULs, a lone CR, a header without its bracket, a key without a name, a
    // long line, an invalid UTF-8 tail (so the file reads as CP1251).
    static const char head[] = "\x00\x01\x02\xFF\xFE\x00\r[Broken\n=novalue\n[A]\nk=1\x00z\nv=\r\r\n";
    std::string junk(head, sizeof head - 1);
    junk.append(100000, 'q');
    junk += "\n\xC3\x28\x80";
    const std::string path = Path("odd.ini");
    Put(path, junk);
    TIniFile ini(path);
    EXPECT_TRUE(ini.ReadError().empty());
    EXPECT_EQ(ini.ReadInteger("Broken", "k", 5), 5);
    EXPECT_EQ(ini.ReadString("A", "v", "-"), "");
    EXPECT_EQ(ini.ReadInteger("A", "k", 5), 5);  // "1\0z" is no number
    ini.WriteInteger("B", "n", 1);
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(Get(path), junk + "\n[B]\nn=1\n");  // line ends as the first line's
    EXPECT_EQ(TIniFile(path).ReadInteger("B", "n", 0), 1);

    // A UTF-16 file cut in the middle of a unit, and one holding only its mark.
    for (const std::string& bytes : {Utf16Le(u"[A]\r\nk=7\r\n") + "\x41", std::string("\xFF\xFE")}) {
        Put(path, bytes);
        TIniFile wide(path);
        EXPECT_EQ(wide.Encoding(), TIniEncoding::Utf16LE);
        wide.WriteInteger("A", "k", 8);
        ASSERT_TRUE(wide.UpdateFile());
        EXPECT_EQ(TIniFile(path).ReadInteger("A", "k", 0), 8);
    }
}

TEST_F(ProgramIniFile, WritesThatWouldBreakTheFileAreRefused) {
    const std::string path = Path("refused.ini");
    Put(path, "[A]\nk=1\n");
    TIniFile ini(path);
    EXPECT_FALSE(ini.WriteString("A]", "k", "v"));
    EXPECT_FALSE(ini.WriteString("", "k", "v"));
    EXPECT_FALSE(ini.WriteString("A", "k=2", "v"));
    EXPECT_FALSE(ini.WriteString("A", ";k", "v"));
    EXPECT_FALSE(ini.WriteString("A", "[k", "v"));
    EXPECT_FALSE(ini.WriteString("A", " ", "v"));
    EXPECT_FALSE(ini.WriteString("A", "k", "line\n[B]\nx=1"));
    EXPECT_FALSE(ini.WriteString("A", "k", std::string("a\0b", 3)));
    EXPECT_FALSE(ini.WriteString("A\rB", "k", "v"));
    EXPECT_FALSE(ini.WriteString("A", "k\nx", "v"));
    EXPECT_FALSE(ini.Modified());
    EXPECT_EQ(ini.ReadInteger("A", "k", 0), 1);
}

TEST_F(ProgramIniFile, ManyWritesSaveOnceAndKeysAndSectionsCanBeRemoved) {
    const std::string path = Path("batch.ini");
    TIniFile ini(path);
    for (int k = 0; k < 100; ++k) ini.WriteInteger(k % 2 ? "Odd" : "Even", "Key" + std::to_string(k), k);
    EXPECT_FALSE(fs::exists(path));  // nothing on disk until the save
    ASSERT_TRUE(ini.UpdateFile());
    TIniFile back(path);
    for (int k = 0; k < 100; ++k) EXPECT_EQ(back.ReadInteger(k % 2 ? "odd" : "even", "key" + std::to_string(k), -1), k);
    back.DeleteKey("Even", "KEY0");
    back.EraseSection("odd");
    ASSERT_TRUE(back.UpdateFile());
    const TIniFile after(path);
    EXPECT_EQ(after.ReadSections(), std::vector<std::string>{"Even"});
    EXPECT_FALSE(after.ValueExists("Even", "Key0"));
    EXPECT_EQ(after.ReadSection("Even").size(), 49u);
}

// Tries to save a change in a child process without root's power over permissions, so that
// the folder's and the file's modes count even when the tests run as root. Reports the result
// and the error text.
bool SaveAsOrdinaryUser(const std::string& path, std::string& error) {
    auto attempt = [&](std::string& text) {
        TIniFile ini(path);
        ini.WriteInteger("Options", "Lan", 0);
        ini.WriteString("Options", "New", "value");
        return ini.UpdateFile(&text);
    };
    if (::geteuid() != 0) return attempt(error);
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return true;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        std::string text;
        const bool ok = ::setgid(65534) == 0 && ::setuid(65534) == 0 && attempt(text);
        const bool reported = ::write(pipeEnds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::_exit(ok ? 0 : reported ? 1 : 2);
    }
    ::close(pipeEnds[1]);
    char buffer[512];
    ssize_t n = 0;
    while ((n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) error.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(ProgramIniFile, ReadOnlyFolderOrFileReportsTheFileAndKeepsTheOldOne) {
    const std::string old = "[Options]\r\nLan=1\r\n";
    const std::string folderFile = Path("Config0.ini");
    Put(folderFile, old);
    ::chmod(folderFile.c_str(), 0666);  // the file itself may be written: the folder refuses
    ::chmod(dir_.c_str(), 0555);
    std::string error;
    EXPECT_FALSE(SaveAsOrdinaryUser(folderFile, error));
    EXPECT_EQ(error, folderFile + ": Permission denied");
    EXPECT_EQ(Get(folderFile), old);
    EXPECT_EQ(Names(), std::vector<std::string>{"Config0.ini"});

    // A write-protected file in a writable folder is not replaced either.
    ::chmod(dir_.c_str(), 0777);
    ::chmod(folderFile.c_str(), 0444);
    error.clear();
    EXPECT_FALSE(SaveAsOrdinaryUser(folderFile, error));
    EXPECT_EQ(error, folderFile + ": Permission denied");
    EXPECT_EQ(Get(folderFile), old);
    EXPECT_EQ(Names(), std::vector<std::string>{"Config0.ini"});

    // Once the folder may be written, the same changes save.
    ::chmod(folderFile.c_str(), 0644);
    TIniFile ini(folderFile);
    ini.WriteInteger("Options", "Lan", 0);
    ASSERT_TRUE(ini.UpdateFile(&error)) << error;
    EXPECT_EQ(Get(folderFile), "[Options]\r\nLan=0\r\n");
}

TEST_F(ProgramIniFile, FailedSaveKeepsTheChangesForALaterTryAndNamesTheFile) {
    // A folder that does not exist.
    const std::string nowhere = Path("missing/Config0.ini");
    TIniFile lost(nowhere);
    lost.WriteInteger("Options", "Lan", 0);
    std::string error;
    EXPECT_FALSE(lost.UpdateFile(&error));
    EXPECT_EQ(error, nowhere + ": No such file or directory");
    EXPECT_TRUE(lost.Modified());
    fs::create_directory(dir_ / "missing");
    ASSERT_TRUE(lost.UpdateFile(&error)) << error;
    EXPECT_EQ(Get(nowhere), "[Options]\r\nLan=0\r\n");

    // A full disk, as the file size limit makes it for the temporary file.
    const std::string path = Path("Config1.ini");
    const std::string old = "[Options]\r\nLan=1\r\n";
    Put(path, old);
    TIniFile big(path);
    big.WriteString("Options", "Big", std::string(8192, 'b'));
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 4096;
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved_ok = big.UpdateFile(&error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(saved_ok);
    EXPECT_EQ(error, path + ": File too large");
    EXPECT_EQ(Get(path), old);
    for (const std::string& name : Names()) EXPECT_NE(name.front(), '.') << "left behind: " << name;
    ASSERT_TRUE(big.UpdateFile(&error)) << error;
    EXPECT_EQ(TIniFile(path).ReadString("Options", "Big", "").size(), 8192u);
}

TEST_F(ProgramIniFile, UnreadableFileReadsAsEmptyAndIsNeverOverwritten) {
    // A folder in place of the file.
    const std::string path = Path("Config0.ini");
    fs::create_directory(path);
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadError(), path + ": Is a directory");
    EXPECT_EQ(ini.ReadInteger("Options", "Lan", 1), 1);
    ini.WriteInteger("Options", "Lan", 0);
    std::string error;
    EXPECT_FALSE(ini.UpdateFile(&error));
    EXPECT_NE(error.find(path + ": Is a directory"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_directory(path));
}

TEST_F(ProgramIniFile, SaveThroughALinkReplacesTheLinkedFile) {
    const std::string real = Path("real.ini"), link = Path("link.ini");
    Put(real, "[A]\nk=1\n");
    fs::create_symlink(real, link);
    TIniFile ini(link);
    ini.WriteInteger("A", "k", 2);
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Get(real), "[A]\nk=2\n");
}

TEST(ProgramIniValues, IntegerTextAsTheReaderTakesIt) {
    EXPECT_EQ(prog::IniStrToInt(" 0x1F "), 31);
    EXPECT_EQ(prog::IniStrToInt("$ff"), 255);
    EXPECT_EQ(prog::IniStrToInt("-0"), 0);
    EXPECT_FALSE(prog::IniStrToInt("$").has_value());
    EXPECT_FALSE(prog::IniStrToInt("++1").has_value());
    EXPECT_FALSE(prog::IniStrToInt("+-1").has_value());
    EXPECT_FALSE(prog::IniStrToInt("1.0").has_value());
    EXPECT_FALSE(prog::IniStrToInt("0x1G").has_value());
}

}  // namespace
