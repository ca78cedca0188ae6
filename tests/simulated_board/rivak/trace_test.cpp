// The register trace (ZANDO_TRACE): one line per register write a board takes, in order, each in
// the file as soon as the write returns; nothing at all while the variable is unset.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "rivak_fixture.h"
#include "unwritten_fifo.h"

namespace rivak_test {
namespace {

using rivak::Control;

class RivakTrace : public RivakTest {
protected:
    void TearDown() override {
        ::unsetenv("ZANDO_TRACE");
        RivakTest::TearDown();
    }
    void trace_to(const std::string& path) {
        ::setenv("ZANDO_TRACE", path.c_str(), 1);
        std::string error;
        ASSERT_TRUE(Control::reload(&error)) << error;
    }
    static std::string contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(RivakTrace, EveryBoardsWritesAppearInOrderAsTheyHappen) {
    const std::string path = write_file("trace.txt", "earlier line\n");
    trace_to(path);
    const int32_t e = open(0);
    const int32_t m = open(2);

    ASSERT_EQ(t.write(e, 0x100, 0x11), 0);
    EXPECT_EQ(contents(path), "earlier line\n0 00000100 00000011\n") << "each line is in the file at once";
    ASSERT_EQ(t.write(m, 0x1FC, 0xCAFEF00D), 0);
    uint32_t value = 0;
    ASSERT_EQ(t.read(e, 0x100, &value), 0);   // reads are not traced
    EXPECT_NE(t.write(e, 0x102, 5), 0);        // refused: the board took nothing
    ASSERT_EQ(t.write(e, 0x104, 0xABCDEF01), 0);
    EXPECT_EQ(contents(path),
              "earlier line\n"
              "0 00000100 00000011\n"
              "2 000001FC CAFEF00D\n"
              "0 00000104 ABCDEF01\n");
}

TEST_F(RivakTrace, UnsetMeansNoTrace) {
    const std::string path = (dir_ / "trace.txt").string();
    trace_to(path);
    ::unsetenv("ZANDO_TRACE");
    ASSERT_TRUE(Control::reload());  // the variable is read again with the boards
    const int32_t e = open(0);
    ASSERT_EQ(t.write(e, 0x100, 1), 0);
    EXPECT_EQ(contents(path), "") << "created while it was set, written to no more";

    ::setenv("ZANDO_TRACE", "", 1);  // empty counts as unset
    ASSERT_TRUE(Control::reload());
    ASSERT_EQ(t.write(open(0), 0x100, 1), 0);
    EXPECT_EQ(contents(path), "");
}

TEST_F(RivakTrace, AFileThatCannotBeOpenedIsReportedAtOnceAndTheBoardsStillWork) {
    zando_test::UnwrittenFifo fifo((dir_ / "unread.fifo").string());  // nobody reads it
    ASSERT_TRUE(fifo.made());
    const std::string cases[] = {(dir_ / "no-such-folder" / "trace.txt").string(), fifo.path(), dir_.string()};
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        ::setenv("ZANDO_TRACE", path.c_str(), 1);
        std::string error;
        bool ok = true;
        testing::internal::CaptureStderr();
        EXPECT_TRUE(fifo.returns([&] { ok = Control::reload(&error); }));
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(ok);
        EXPECT_NE(error.find("ZANDO_TRACE=" + path), std::string::npos) << error;
        EXPECT_EQ(Control::board_count(), 3u);
        const int32_t h = open(1);
        EXPECT_EQ(t.write(h, 0x100, 1), 0);
        EXPECT_EQ(t.Close(h), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(cases[0]));
}

}  // namespace
}  // namespace rivak_test
