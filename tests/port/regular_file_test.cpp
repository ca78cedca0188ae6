// Files named by settings: only a regular file opens, anything else is refused without blocking
// (zp_open_regular_file, and the registry view that reads ZANDO_REGISTRY through it).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "unwritten_fifo.h"
#include "zport/file.hpp"
#include "zport/zport.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh folder under the gtest temporary directory. TearDown drops ZANDO_REGISTRY
// so that a path set by one test cannot steer the registry view in a later test.
class ZportRegularFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::path(::testing::TempDir()) / "zport-file-XXXXXX").string();
        // mkdtemp fills in the XXXXXX inside the buffer itself, so afterwards pattern names the
        // folder it created; null means no folder was made, and the test stops there.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        ::unsetenv("ZANDO_REGISTRY");
        // The error_code overload makes a failed removal report into ignored rather than throw out
        // of TearDown.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    fs::path folder_;
};

TEST_F(ZportRegularFile, OnlyARegularFileOpensAndNothingElseBlocks) {
    // The fifo is the path whose open could hang, so every open and query below runs inside
    // fifo.returns, and each result must be true.
    zando_test::UnwrittenFifo fifo((folder_ / "fifo").string());
    ASSERT_TRUE(fifo.made());
    const std::string file = (folder_ / "registry.reg").string();
    // CRLF lines with key K under HKEY_LOCAL_MACHINE holding dword V = 7; the registry check
    // further down reads that 7 back when the path opens.
    std::ofstream(file) << "Windows Registry Editor Version 5.00\r\n\r\n"
                           "[HKEY_LOCAL_MACHINE\\K]\r\n\"V\"=dword:00000007\r\n";
    const std::string link = (folder_ / "link").string();
    ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
    const struct {
        std::string path;
        int error;  // 0: opens
    } cases[] = {
        {file, 0},
        {link, 0},  // a link to a regular file is that file
        {fifo.path(), EINVAL},
        {folder_.string(), EISDIR},
        {"/dev/null", EINVAL},
        {(folder_ / "missing").string(), ENOENT},
        {"", EINVAL},
    };
    // Each path is tried twice: directly through zp_open_regular_file, then as ZANDO_REGISTRY
    // through zp_reg_query.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        int fd = -1;
        int error = 0;
        EXPECT_TRUE(fifo.returns([&] {
            // errno is cleared first and copied right after the call, so a stale value cannot pass
            // for this call's error.
            errno = 0;
            fd = zp_open_regular_file(c.path.c_str());
            error = errno;
        }));
        if (c.error == 0) {
            EXPECT_GE(fd, 0) << std::strerror(error);
            // Closing each opened descriptor keeps them from piling up across cases.
            if (fd >= 0) ::close(fd);
        } else {
            EXPECT_EQ(fd, -1);
            EXPECT_EQ(error, c.error) << std::strerror(error);
        }

        // The registry view names the same file: what is no regular file holds no key, at once.
        ::setenv("ZANDO_REGISTRY", c.path.c_str(), 1);
        uint32_t value = 0;
        // size goes in as the byte count of value, 4.
        uint32_t size = sizeof value;
        uint32_t result = 0;
        EXPECT_TRUE(fifo.returns([&] { result = zp_reg_query("HKEY_LOCAL_MACHINE\\K", "V", nullptr, &value, &size); }));
        // Whatever errno the open gave, any refused path reaches the registry caller as
        // ZP_ERROR_FILE_NOT_FOUND.
        EXPECT_EQ(result, c.error == 0 ? ZP_ERROR_SUCCESS : ZP_ERROR_FILE_NOT_FOUND);
        if (c.error == 0) {
            EXPECT_EQ(value, 7u);
        }
    }
}

// The bound is inclusive: the 10-byte file fits a bound of 10, while a bound of 9 gives nullopt
// and EFBIG.
TEST_F(ZportRegularFile, AWholeFileIsReadUpToItsBound) {
    const std::string file = (folder_ / "text").string();
    std::ofstream(file) << "0123456789";
    int error = -1;
    EXPECT_EQ(zport::read_regular_file(file.c_str(), 10, &error), "0123456789");
    EXPECT_EQ(error, 0);
    EXPECT_EQ(zport::read_regular_file(file.c_str(), 9, &error), std::nullopt);
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(zport::read_regular_file(folder_.c_str(), 100, &error), std::nullopt);
    EXPECT_EQ(zport::file_error_text(error), "is a folder");

    zport::RegularFile open(file.c_str());
    bool cut = false;
    // A limit of 4 returns the first four bytes and sets cut, because bytes remain past the limit.
    EXPECT_EQ(open.read(4, &cut), "0123");
    EXPECT_TRUE(cut);
}

}  // namespace
