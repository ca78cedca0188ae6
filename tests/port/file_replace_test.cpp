// Replacing a whole file (zport/file_replace.hpp): the program's settings and plan cache and the
// firmware maker write through it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "zport/file_replace.hpp"

namespace {

namespace fs = std::filesystem;

// A folder of the test's own, removed with everything in it.
class ReplaceFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "zport-replace-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    static std::string read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The names in the folder: a replace leaves no temporary file behind.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(dir_)) out.push_back(entry.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    fs::path dir_;
};

// replace_file returns an error text that is empty on success; the first call creates the file and
// the second overwrites it, and that second write must keep the 0640 mode set in between.
TEST_F(ReplaceFolder, ANewFileAndAnOldOneTakeTheBytesAndKeepTheMode) {
    const fs::path file = dir_ / "Config0.ini";
    ASSERT_EQ(zport::replace_file(file, "first"), "");
    EXPECT_EQ(read(file), "first");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    // The length 7 is given explicitly because a plain literal would end at the embedded NUL; the
    // read-back then shows that the bytes go through unchanged.
    ASSERT_EQ(zport::replace_file(file, std::string("se\0cond", 7)), "");
    EXPECT_EQ(read(file), std::string("se\0cond", 7));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // st_mode also holds the file-type bits, so masking with 07777 keeps only the permission,
    // setuid, setgid and sticky bits before comparing.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // A single name in the folder shows that no temporary file from either replace is left behind.
    EXPECT_EQ(names(), std::vector<std::string>{"Config0.ini"});
}

// Writing through a symlink must replace the file it points to and keep the link itself as a link,
// not turn it into a regular file.
TEST_F(ReplaceFolder, ALinkStaysALinkToTheReplacedFile) {
    const fs::path target = dir_ / "target.dat";
    ASSERT_EQ(zport::replace_file(target, "old"), "");
    fs::create_symlink(target, dir_ / "link.dat");
    ASSERT_EQ(zport::replace_file(dir_ / "link.dat", "new"), "");
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.dat"));
    EXPECT_EQ(read(target), "new");
    EXPECT_EQ(names(), (std::vector<std::string>{"link.dat", "target.dat"}));
}

// The refusals come back as error texts, checked here against fixed wording: a folder cannot be
// replaced, and a file whose parent folder is missing cannot be created.
TEST_F(ReplaceFolder, AFolderOrAMissingFolderIsRefusedAndNothingIsLeft) {
    fs::create_directory(dir_ / "Data");
    EXPECT_EQ(zport::replace_file(dir_ / "Data", "x"), "Is a directory");
    EXPECT_TRUE(fs::is_directory(dir_ / "Data"));
    EXPECT_EQ(zport::replace_file(dir_ / "missing" / "file", "x"), "No such file or directory");
    // Only Data remains, so neither refused call left a temporary file in the folder.
    EXPECT_EQ(names(), std::vector<std::string>{"Data"});
}

}  // namespace
