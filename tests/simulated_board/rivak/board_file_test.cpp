// The board description file named by ZANDO_SIM.
#include "rivak_fixture.h"
#include "unwritten_fifo.h"

namespace rivak_test {
namespace {

using rivak::Control;

// Writes the text to boards.ini in the test folder and points ZANDO_SIM at it; the next
// Control::reload reads that file.
class RivakBoardFile : public RivakTest {
protected:
    std::string use_file(std::string_view content) {
        const std::string path = write_file("boards.ini", content);
        ::setenv("ZANDO_SIM", path.c_str(), 1);
        return path;
    }
};

// Comments, CRLF, letter case, quotes, '#' inside a value, sections past a gap and other
// sections: the reader takes what a hand-written file holds.
constexpr std::string_view kTwoBoards =
    "; boards of the bench rack\r\n"
    "# second comment style\r\n"
    "[Board0]\r\n"
    "Model = M\r\n"
    "Slot=7\r\n"
    "window=memory\r\n"
    "ConvertorType=4\r\n"
    "\r\n"
    "[BOARD1]\r\n"
    "model=e\r\n"
    "SLOT=0x0a\r\n"
    "DevicePath=\"\\\\?\\pci#ven_bbbb&dev_0018&custom#1\"\r\n"
    "Fault.MemoryMap=5,8,-1\r\n"
    "fault.slotnumber = 0 , 1167 , 1\r\n"
    "[Board3]\r\n"
    "Model=E\r\n"
    "Slot=9\r\n"
    "[Scene]\r\n"
    "Carrier1=1000e6, L, 1e6, QPSK, -20, 12\r\n";

TEST_F(RivakBoardFile, DescribedBoardsReplaceTheDefaults) {
    use_file(kTwoBoards);
    std::string error;
    ASSERT_TRUE(Control::reload(&error)) << error;
    EXPECT_TRUE(error.empty());
    // Boards are read from [Board0] upwards while the numbers run without a gap; [Board3] is
    // skipped because no [Board2] precedes it, and [Scene] is no board. Section names match
    // whatever their letter case.
    ASSERT_EQ(Control::board_count(), 2u) << "[Board3] follows a gap";
    EXPECT_EQ(t.DeviceCount(), 2);

    const rivak::Board& m = *Control::board(0);
    const rivak::Board& e = *Control::board(1);
    EXPECT_EQ(m.model(), rivak::Model::M);
    EXPECT_EQ(e.model(), rivak::Model::E);
    // Window=memory (any letter case) gives board 0 a mapped window of 0x1000 bytes.
    EXPECT_EQ(m.bus().window_bytes(), 0x1000u);
    EXPECT_EQ(m.config().get_or("convertortype", ""), "4") << "the whole section stays for device models";
    EXPECT_EQ(m.config().name(), "Board0");
    // Board 0 has no DevicePath, so it gets the default path from model code 16 and slot 7 × 0x20
    // = 0xe0; board 1 keeps its quoted path without the quotes and with the '#' characters inside.
    const std::vector<std::string> paths = {expected_path("16", "00e0"),
                                            R"(\\?\pci#ven_bbbb&dev_0018&custom#1)"};
    EXPECT_EQ(enumerated_paths(), paths);

    const int32_t hm = open(0);
    const int32_t he = open(1);
    EXPECT_EQ(t.GetSlotNumber(hm), 7u);
    void* window = nullptr;
    ASSERT_EQ(t.BARMap(hm, &window), 0);
    EXPECT_NE(window, nullptr) << "Window=Memory";
    ASSERT_EQ(t.BARMap(he, &window), 0);
    // Board 1 names no Window, so BARMap succeeds yet hands back a null window.
    EXPECT_EQ(window, nullptr) << "Null by default";

    zp_set_last_error(0);
    // Fault.SlotNumber=0,1167,1 makes only the first call fail, returning 0 with that last error;
    // the next one reads slot 0x0a = 10.
    EXPECT_EQ(t.GetSlotNumber(he), 0u) << "Fault.SlotNumber, once";
    EXPECT_EQ(zp_get_last_error(), ZP_ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(t.GetSlotNumber(he), 10u);
    TMapMemData data{};
    // With -1 as its last field Fault.MemoryMap returns 5 and sets last error 8 on each of the
    // three calls tried.
    for (int i = 0; i < 3; ++i) {
        zp_set_last_error(0);
        EXPECT_EQ(t.MemoryMap(he, &data), 5);
        EXPECT_EQ(zp_get_last_error(), 8u);
    }
    // Only two boards exist, so index 2 fails.
    EXPECT_EQ(t.Open(2), -1);
}

TEST_F(RivakBoardFile, AnEmptyVariableMeansTheDefaultBoards) {
    use_file(kTwoBoards);
    ASSERT_TRUE(Control::reload());
    ASSERT_EQ(Control::board_count(), 2u);
    ::setenv("ZANDO_SIM", "", 1);
    ASSERT_TRUE(Control::reload());
    EXPECT_EQ(t.DeviceCount(), 3);
    EXPECT_EQ(enumerated_paths().size(), 3u);
}

// A board description file that is no regular file is refused at once, never blocked on.
TEST_F(RivakBoardFile, ANameThatIsNoRegularFileIsRefusedAtOnce) {
    // A FIFO no one writes to; fifo.returns must see the reload come back rather than wait on it.
    zando_test::UnwrittenFifo fifo((dir_ / "boards.fifo").string());
    ASSERT_TRUE(fifo.made());
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {fifo.path(), "cannot be read (is no regular file)"},
        {dir_.string(), "cannot be read (is a folder)"},
        {"/dev/null", "cannot be read (is no regular file)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ::setenv("ZANDO_SIM", c.path.c_str(), 1);
        std::string error;
        bool ok = true;
        testing::internal::CaptureStderr();
        EXPECT_TRUE(fifo.returns([&] { ok = Control::reload(&error); }));
        // Stderr is captured only to keep the printed error line out of the test output.
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(ok);
        EXPECT_NE(error.find(c.path + ": " + c.reason), std::string::npos) << error;
        // A refused file leaves no boards at all, not the defaults.
        EXPECT_EQ(Control::board_count(), 0u);
    }
}

// One bad board file and the text its error must contain.
struct Malformed {
    const char* content;  // nullptr: the file does not exist
    const char* reason;
};

TEST_F(RivakBoardFile, MalformedFilesPresentNoBoardsAndSayWhy) {
    // Slot must be a number from 0 to below 2048; Fault keys need exactly three numbers, with the
    // second not negative and the last not below -1; section names and line numbers (counted from
    // 1) show where the file went wrong.
    const Malformed cases[] = {
        {nullptr, "cannot be read"},
        {"", "no [Board0] section"},
        {"[Board1]\nModel=E\nSlot=3\n", "no [Board0] section"},
        {"[Other]\nModel=E\n", "no [Board0] section"},
        {"[Board0]\nSlot=3\n", "[Board0]: Model missing"},
        {"[Board0]\nModel=X\nSlot=3\n", "unknown Model (E, M1 or M) 'X'"},
        {"[Board0]\nModel=E\n", "[Board0]: Slot missing"},
        {"[Board0]\nModel=E\nSlot=three\n", "invalid Slot"},
        {"[Board0]\nModel=E\nSlot=-1\n", "invalid Slot"},
        {"[Board0]\nModel=E\nSlot=2048\n", "invalid Slot"},
        {"[Board0]\nModel=E\nSlot=\n", "invalid Slot"},
        {"[Board0]\nModel=E\nSlot=3\nWindow=Mapped\n", "invalid Window"},
        {"[Board0]\nModel=E\nSlot=3\nFault.Read=5,8\n", "invalid Fault.Read"},
        {"[Board0]\nModel=E\nSlot=3\nFault.Read=5,8,1,1\n", "invalid Fault.Read"},
        {"[Board0]\nModel=E\nSlot=3\nFault.Read=x,8,1\n", "invalid Fault.Read"},
        {"[Board0]\nModel=E\nSlot=3\nFault.BarUnmap=5,8,-2\n", "invalid Fault.BarUnmap"},
        {"[Board0]\nModel=E\nSlot=3\nFault.Open=5,-8,1\n", "invalid Fault.Open"},
        {"[Board0]\nModel=E\nSlot=3\n[Board1]\nModel=M2\nSlot=4\n", "[Board1]: unknown Model"},
        {"[Board0]\nModel=E\nthis line is no setting\n", "line 3"},
        {"[Board0\nModel=E\n", "line 1"},
    };
    for (const Malformed& c : cases) {
        SCOPED_TRACE(c.content ? c.content : "<missing file>");
        // Reloads the defaults first so every case starts with boards present and the zero counts
        // below prove the failed reload removed them.
        ASSERT_TRUE(Control::reload()) << "defaults between cases";
        const std::string path =
            c.content ? use_file(c.content) : (dir_ / "missing.ini").string();
        // No file is written for the missing case, so ZANDO_SIM is set here by hand.
        if (!c.content) ::setenv("ZANDO_SIM", path.c_str(), 1);

        std::string error;
        testing::internal::CaptureStderr();
        const bool ok = Control::reload(&error);
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(ok);
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // The error goes to stderr as exactly the error text and one newline.
        EXPECT_EQ(printed, error + "\n") << "one line on stderr";

        EXPECT_EQ(Control::board_count(), 0u);
        EXPECT_EQ(Control::board(0), nullptr);
        EXPECT_EQ(t.DeviceCount(), 0);
        EXPECT_TRUE(enumerated_paths().empty());
        zp_set_last_error(0);
        EXPECT_EQ(t.Open(0), -1);
        // With no boards, Open fails with file not found, as for an index past the last board.
        EXPECT_EQ(zp_get_last_error(), ZP_ERROR_FILE_NOT_FOUND);
        ::setenv("ZANDO_SIM", "", 1);
    }
}

// The reader itself, for the device models that read their keys from Board::config().
TEST(RivakIniFile, FirstValueWinsSectionsMergeAndStrayKeysGoToTheUnnamedSection) {
    // A leading BOM is skipped, "Loose" before any section goes to the unnamed section, [A] and
    // [a] merge, keys match without case, the first value wins over a later "key", values are
    // trimmed, a ';' inside quotes stays, and "Empty=" is a present empty value; "", A and b make
    // 3 sections.
    const auto ini = rivak::IniFile::parse(
        "\xEF\xBB\xBF" "Loose=1\r\n[A]\r\nKey=first\r\n  key = second \r\n[b]\r\nX=\"quoted; not a comment\"\r\n"
        "[a]\r\nOther=3\r\n   ; indented comment\r\nEmpty=\r\n");
    ASSERT_TRUE(ini.has_value());
    ASSERT_NE(ini->section(""), nullptr);
    EXPECT_EQ(ini->section("")->get_or("loose", ""), "1");
    const rivak::IniSection* a = ini->section("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(ini->sections().size(), 3u);
    EXPECT_EQ(a->get_or("KEY", ""), "first");
    EXPECT_EQ(a->get_or("other", ""), "3");
    ASSERT_TRUE(a->get("empty").has_value());
    EXPECT_EQ(*a->get("empty"), "");
    EXPECT_FALSE(a->get("missing").has_value());
    EXPECT_EQ(ini->section("B")->get_or("x", ""), "quoted; not a comment");

    std::string error;
    // parse refuses a line with no key or a blank section name and names the line, counted from 1.
    EXPECT_FALSE(rivak::IniFile::parse("[A]\n=value\n", &error).has_value());
    EXPECT_EQ(error, "line 2: empty key");
    EXPECT_FALSE(rivak::IniFile::parse("[ ]\n", &error).has_value());
    EXPECT_EQ(error, "line 1: empty section name");
}

// The first use of the driver reads the file too (a case of its own process, OWN_PROCESS in
// CMakeLists.txt).
TEST(RivakStartup, MalformedFileAtFirstUseLeavesNoBoardsAndOneLine) {
    // Runs only in a process where nothing has used the driver yet, since the file is read on
    // first use.
    if (driver_touched()) GTEST_SKIP() << kOwnProcess;
    mark_driver_touched();
    const Tervio& t = tervio();
    ASSERT_TRUE(t.complete());
    const std::string path = (std::filesystem::temp_directory_path() / "rivak-no-such-file.ini").string();
    ::setenv("ZANDO_SIM", path.c_str(), 1);
    testing::internal::CaptureStderr();
    // DeviceCount is the first driver call and no reload is made, so this call alone reads the
    // missing file.
    const int32_t count = t.DeviceCount();
    const std::string printed = testing::internal::GetCapturedStderr();
    clear_environment();
    EXPECT_EQ(count, 0);
    EXPECT_NE(printed.find(path), std::string::npos) << printed;
    // Exactly one line is printed for the failure.
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
}

}  // namespace
}  // namespace rivak_test
