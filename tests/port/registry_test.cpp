// The registry view over a .reg export file named by ZANDO_REGISTRY.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "zport/zport.h"

namespace {

namespace fs = std::filesystem;

// The Parameters key that most tests write and query.
constexpr const char* kKey =
    "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\rivak\\Parameters";

// A registry file in a fresh folder, named by ZANDO_REGISTRY for the test's duration.
class ZportRegistry : public ::testing::Test {
protected:
    // Each test gets its own folder; registry.reg exists only once use_file writes it.
    void SetUp() override {
        std::string pattern = (fs::path(::testing::TempDir()) / "zport-reg-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        path_ = folder_ / "registry.reg";
    }
    // The variable is unset so the next test starts without a registry file.
    void TearDown() override {
        ::unsetenv("ZANDO_REGISTRY");
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // The temporary stream is flushed and closed at the end of its statement, before setenv, so a
    // query always sees the whole file; binary mode keeps CRLF and UTF-16 bytes unchanged.
    void use_file(std::string_view bytes) {
        std::ofstream(path_, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ::setenv("ZANDO_REGISTRY", path_.c_str(), 1);
    }

    // Lines joined with CRLF after the version header, as regedit writes them.
    void use_lines(std::initializer_list<std::string_view> lines) {
        // The header and a blank line come first, then each line ends in CRLF.
        std::string text = "Windows Registry Editor Version 5.00\r\n\r\n";
        for (std::string_view line : lines) {
            text += line;
            text += "\r\n";
        }
        use_file(text);
    }

    // Queries a value in two calls. The first passes a null buffer to learn the size, and either
    // MORE_DATA or SUCCESS counts as a size answer. The second must fill a buffer of exactly that
    // size. Any other first answer records a failure and returns an empty vector.
    static std::vector<unsigned char> query(const char* key, const char* name, uint32_t* type) {
        uint32_t size = 0;
        const uint32_t sized = zp_reg_query(key, name, type, nullptr, &size);
        if (sized != ZP_ERROR_MORE_DATA && sized != ZP_ERROR_SUCCESS) {
            ADD_FAILURE() << "no value " << (name ? name : "(default)") << ": " << sized;
            return {};
        }
        std::vector<unsigned char> data(size);
        EXPECT_EQ(zp_reg_query(key, name, type, data.data(), &size), ZP_ERROR_SUCCESS);
        EXPECT_EQ(size, data.size());
        return data;
    }

    fs::path folder_;
    fs::path path_;
};

// An unset variable, an empty one and a path to a file that does not exist all read as
// FILE_NOT_FOUND for keys and values alike.
TEST_F(ZportRegistry, WithoutTheVariableNoKeyExists) {
    ::unsetenv("ZANDO_REGISTRY");
    uint32_t size = 4;
    std::array<unsigned char, 4> data{};
    EXPECT_EQ(zp_reg_key_exists(kKey), ZP_ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(zp_reg_query(kKey, "X", nullptr, data.data(), &size), ZP_ERROR_FILE_NOT_FOUND);
    ::setenv("ZANDO_REGISTRY", "", 1);  // the test runner's empty variable means the same
    EXPECT_EQ(zp_reg_key_exists(kKey), ZP_ERROR_FILE_NOT_FOUND);
    ::setenv("ZANDO_REGISTRY", (folder_ / "missing.reg").c_str(), 1);
    EXPECT_EQ(zp_reg_key_exists(kKey), ZP_ERROR_FILE_NOT_FOUND);
}

// One value line and what a query must give back.
struct ValueCase {
    const char* label;
    const char* line;
    uint32_t type;
    std::vector<unsigned char> data;
};

// Lets gtest name a failing case by its label instead of printing its bytes.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.label; }

class ZportRegistryValue : public ZportRegistry, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ZportRegistryValue, ReadsTypeAndBytes) {
    const ValueCase& c = GetParam();
    use_lines(
        {"[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\rivak\\Parameters]", c.line});
    // 0xDEAD shows that the query writes the type rather than leaving it as it was.
    uint32_t type = 0xDEAD;
    EXPECT_EQ(query(kKey, "V", &type), c.data);
    EXPECT_EQ(type, c.type);
}

// The cases cover each value form. dword digits are hex and stored low byte first, so 12345678
// gives 78 56 34 12. hex: bytes come as written, and an empty list gives no bytes. hex(b) is read
// as a qword. Any other hex(n) keeps n as the type, here 2. A quoted string is unescaped and ends
// in a NUL. Blanks may sit around the = and the commas. A trailing backslash continues the bytes
// onto the next line.
INSTANTIATE_TEST_SUITE_P(
    Zport, ZportRegistryValue,
    ::testing::Values(
        ValueCase{"dword", "\"V\"=dword:0000000a", ZP_REG_DWORD, {0x0a, 0, 0, 0}},
        ValueCase{"dword_high", "\"V\"=dword:12345678", ZP_REG_DWORD, {0x78, 0x56, 0x34, 0x12}},
        ValueCase{"eight_bytes",
                  "\"V\"=hex:01,02,03,04,05,06,07,08",
                  ZP_REG_BINARY,
                  {1, 2, 3, 4, 5, 6, 7, 8}},
        ValueCase{"two_bytes", "\"V\"=hex:34,12", ZP_REG_BINARY, {0x34, 0x12}},
        ValueCase{"empty_binary", "\"V\"=hex:", ZP_REG_BINARY, {}},
        ValueCase{"qword",
                  "\"V\"=hex(b):ff,00,00,00,00,00,00,80",
                  ZP_REG_QWORD,
                  {0xff, 0, 0, 0, 0, 0, 0, 0x80}},
        ValueCase{"other_type", "\"V\"=hex(2):41,00,00,00", 2, {0x41, 0, 0, 0}},
        ValueCase{
            "string", R"("V"="a\\b \"q\"")", ZP_REG_SZ, {'a', '\\', 'b', ' ', '"', 'q', '"', 0}},
        ValueCase{"spaced", "\"V\" = hex: 01 , 02 ", ZP_REG_BINARY, {1, 2}},
        ValueCase{"continued",
                  "\"V\"=hex:01,02,\\\r\n  03,04,\\\r\n  05",
                  ZP_REG_BINARY,
                  {1, 2, 3, 4, 5}}),
    [](const auto& info) { return std::string(info.param.label); });

// The key path and the value name are both matched without regard to letter case.
TEST_F(ZportRegistry, NamesIgnoreLetterCase) {
    use_lines({"[hkey_local_machine\\system\\currentcontrolset\\services\\RIVAK\\parameters]",
               "\"DmaTimeout\"=dword:00000010"});
    uint32_t type = 0;
    EXPECT_EQ(query(kKey, "DMATIMEOUT", &type), (std::vector<unsigned char>{0x10, 0, 0, 0}));
    EXPECT_EQ(zp_reg_key_exists(
                  "HKEY_LOCAL_MACHINE\\SYSTEM\\CURRENTCONTROLSET\\SERVICES\\RIVAK\\PARAMETERS"),
              ZP_ERROR_SUCCESS);
}

// With a two-byte buffer the call asks for more, reports the 4 bytes needed and leaves the buffer
// untouched. A null buffer with size 0 asks the same way. An eight-byte buffer succeeds, the size
// drops to 4, and byte 0 is 0x04, the low byte of 01020304.
TEST_F(ZportRegistry, TooSmallBufferAsksForMoreAndLeavesItUntouched) {
    use_lines({std::string("[") + kKey + "]", "\"V\"=dword:01020304"});
    std::array<unsigned char, 2> data{0xAA, 0xBB};
    uint32_t size = static_cast<uint32_t>(data.size());
    uint32_t type = 0;
    EXPECT_EQ(zp_reg_query(kKey, "V", &type, data.data(), &size), ZP_ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(data, (std::array<unsigned char, 2>{0xAA, 0xBB}));
    size = 0;
    EXPECT_EQ(zp_reg_query(kKey, "V", nullptr, nullptr, &size), ZP_ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u);
    std::array<unsigned char, 8> large{};
    size = static_cast<uint32_t>(large.size());
    EXPECT_EQ(zp_reg_query(kKey, "V", nullptr, large.data(), &size), ZP_ERROR_SUCCESS);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(large[0], 0x04);
}

// The bytes are FF FE followed by each UTF-16 unit written low byte first; every character here
// fits in one unit.
TEST_F(ZportRegistry, ReadsUtf16LittleEndianExports) {
    const std::u16string text =
        u"Windows Registry Editor Version 5.00\r\n\r\n"
        u"[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\rivak\\Parameters]\r\n"
        u"\"Count\"=dword:00000003\r\n"
        u"\"Name\"=\"Плата\"\r\n";
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    use_file(bytes);
    uint32_t type = 0;
    EXPECT_EQ(query(kKey, "Count", &type), (std::vector<unsigned char>{3, 0, 0, 0}));
    const std::vector<unsigned char> name = query(kKey, "Name", &type);
    EXPECT_EQ(type, ZP_REG_SZ);
    const std::string_view utf8 = "Плата";  // strings come back in UTF-8
    EXPECT_EQ(std::string(name.begin(), name.end()), std::string(utf8) + '\0');
}

// The file uses the REGEDIT4 header after a UTF-8 BOM, with LF line ends. Orphan comes before any
// key, so it belongs to none. The comment's trailing backslash does not join it to the next line,
// so Good is read. Bad1 has nine hex digits, more than a dword holds, Bad2 has a g, Bad3 is
// unterminated, and qword: is no known form. =- deletes Gone, and values after [-key] are dropped.
TEST_F(ZportRegistry, ToleratesBomCommentsDefaultsAndBrokenLines) {
    use_file(
        "\xEF\xBB\xBFREGEDIT4\n"
        "\"Orphan\"=dword:00000001\n"  // before any key: belongs nowhere
        "[HKEY_CURRENT_USER\\Software\\Zando]\n"
        "@=\"default\"\n"
        "; a comment ending in a backslash does not continue \\\n"
        "\"Good\"=dword:00000007\n"
        "\"Bad1\"=dword:123456789\n"
        "\"Bad2\"=hex:1,2g\n"
        "\"Bad3\"=\"unterminated\n"
        "\"Bad4\"=qword:1\n"
        "garbage line\n"
        "\"Gone\"=dword:00000001\n"
        "\"Gone\"=-\n"
        "[-HKEY_CURRENT_USER\\Software\\Zando\\Removed]\n"
        "\"Lost\"=dword:00000001\n"
        "[HKEY_CURRENT_USER\\Software\\Zando\\Deep\\Child]\n");
    const char* key = "HKEY_CURRENT_USER\\Software\\Zando";
    uint32_t type = 0;
    const auto def = query(key, "", &type);
    // The default value comes back as "default" plus its NUL, eight bytes, whether it is asked for
    // by an empty name or by a null name.
    EXPECT_EQ(std::string(def.begin(), def.end()), std::string("default", 8));
    EXPECT_EQ(query(key, nullptr, &type), def);
    EXPECT_EQ(query(key, "Good", &type), (std::vector<unsigned char>{7, 0, 0, 0}));
    uint32_t size = 0;
    for (const char* name : {"Orphan", "Bad1", "Bad2", "Bad3", "Bad4", "Gone", "Lost"}) {
        EXPECT_EQ(zp_reg_query(key, name, nullptr, nullptr, &size), ZP_ERROR_FILE_NOT_FOUND)
            << name;
    }
    EXPECT_EQ(zp_reg_key_exists("HKEY_CURRENT_USER\\Software\\Zando\\Removed"),
              ZP_ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(zp_reg_key_exists("HKEY_CURRENT_USER\\Software\\Zando\\Deep\\Child"),
              ZP_ERROR_SUCCESS);
    // A key named only as a parent of Deep\Child still exists, while a shortened name is not a
    // key.
    EXPECT_EQ(zp_reg_key_exists("HKEY_CURRENT_USER\\Software\\Zando\\Deep"), ZP_ERROR_SUCCESS)
        << "a key's parents exist";
    EXPECT_EQ(zp_reg_key_exists("HKEY_CURRENT_USER\\Software\\Zan"), ZP_ERROR_FILE_NOT_FOUND)
        << "a name's prefix is not a key";
    EXPECT_EQ(zp_reg_key_exists("HKEY_CURRENT_USER\\Softwar"), ZP_ERROR_FILE_NOT_FOUND);
}

// The second write changes the value to 2, and the next query sees it, so nothing is cached
// between calls.
TEST_F(ZportRegistry, FileIsReadAnewOnEveryQuery) {
    use_lines({std::string("[") + kKey + "]", "\"V\"=dword:00000001"});
    uint32_t type = 0;
    EXPECT_EQ(query(kKey, "V", &type)[0], 1);
    use_lines({std::string("[") + kKey + "]", "\"V\"=dword:00000002"});
    EXPECT_EQ(query(kKey, "V", &type)[0], 2);
}

// The 17 MiB size is treated as if there were no file, though the same content was readable just
// before the resize.
TEST_F(ZportRegistry, OversizedFileCountsAsUnreadable) {
    use_lines({std::string("[") + kKey + "]", "\"V\"=dword:00000001"});
    ASSERT_EQ(zp_reg_key_exists(kKey), ZP_ERROR_SUCCESS);
    fs::resize_file(path_, 17u * 1024 * 1024);  // sparse: costs no disk
    EXPECT_EQ(zp_reg_key_exists(kKey), ZP_ERROR_FILE_NOT_FOUND);
}

// After the FF FE mark the bytes come from a fixed formula, followed by a lone high surrogate at
// the end of the file; none of this yields the key.
TEST_F(ZportRegistry, ArbitraryBytesNeverCrash) {
    // Every byte value, cut sequences and a lone UTF-16 surrogate: the parser must just skip them.
    std::string noise = "\xFF\xFE";
    for (int i = 0; i < 4096; ++i) noise += static_cast<char>((i * 37 + i / 7) & 0xFF);
    noise += std::string_view("\x00\xD8", 2);
    use_file(noise);
    EXPECT_EQ(zp_reg_key_exists(kKey), ZP_ERROR_FILE_NOT_FOUND);
    std::string eight_bit;
    for (int i = 0; i < 4096; ++i) eight_bit += static_cast<char>((i * 131 + 7) & 0xFF);
    // V's hex list holds arbitrary bytes, and W's string has no closing quote and no final line
    // end.
    use_file("[K]\n\"V\"=hex:" + eight_bit + "\n\"W\"=\"" + eight_bit);
    uint32_t size = 0;
    // Since V's bytes are not valid hex pairs, V must not be found.
    EXPECT_EQ(zp_reg_query("K", "V", nullptr, nullptr, &size), ZP_ERROR_FILE_NOT_FOUND);
}

}  // namespace
