// RAMLoad end to end: the words the demodulator's RAM receives, tables of odd and no length,
// files that are no table, and tables past the cap.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "firmware_exports.h"
#include "module_exports.h"
#include "rivak/fpga_ports.h"

namespace {

using rivak::FpgaPorts;
using zando_test::BoardLibrary;
using zando_test::Build;
using zando_test::FirmwareExports;
using zando_test::FixtureDir;
using zando_test::kBuilds;
using zando_test::use_boards;

class RamLoad : public ::testing::TestWithParam<Build> {
protected:
    void SetUp() override {
        use_boards("");
        ASSERT_EQ(lib.create(n), 0) << lib.error();
    }
    void TearDown() override { lib.release(n); }

    int32_t load(const std::string& path) { return x.RAMLoad(&n, path.c_str()); }
    std::string prefix() const { return "RAMLoad [" + std::to_string(n) + "]: "; }

    BoardLibrary lib{GetParam().file};
    FirmwareExports x{lib};
    FixtureDir dir;
    uint8_t n = GetParam().board;
};

TEST_P(RamLoad, WordIGoesToAddressIAndALastOddByteIsNotWritten) {
    const std::string path = dir.write("seven.dat", std::string_view("\x11\x22\x33\x44\x55\x66\x77", 7));
    const uint32_t writes = zando_test::driver_writes(n);
    ASSERT_EQ(load(path), 0) << lib.error();
    EXPECT_EQ(zando_test::driver_writes(n) - writes, 6u);  // an address and a word, three times
    const auto ram = FpgaPorts::ram(n);
    ASSERT_TRUE(ram);
    EXPECT_EQ(ram->writes, 3u);
    EXPECT_EQ(ram->address, 2u);
    EXPECT_EQ(FpgaPorts::ram_words(n, 0, 4), (std::vector<uint16_t>{0x2211, 0x4433, 0x6655, 0}));
}

TEST_P(RamLoad, AnEmptyTableWritesNothingAndSucceeds) {
    const std::string path = dir.write("empty.dat", std::string_view());
    const uint32_t writes = zando_test::driver_writes(n);
    const std::string before = lib.error();
    EXPECT_EQ(load(path), 0);
    EXPECT_EQ(zando_test::driver_writes(n), writes);
    EXPECT_EQ(lib.error(), before);
}

TEST_P(RamLoad, AMissingFileOrADirectoryIsAFailedOpen) {
    for (const std::string& path : {dir.path("missing.dat"), dir.path("")}) {
        SCOPED_TRACE(path);
        const uint32_t writes = zando_test::driver_writes(n);
        EXPECT_EQ(load(path), -2);
        EXPECT_EQ(lib.error(), prefix() + "Ошибка открытия файла " + path + "\n");
        EXPECT_EQ(zando_test::driver_writes(n), writes);
    }
}

// A table past the cap (1 MiB) is refused before it is read: nothing allocated, nothing written.
TEST_P(RamLoad, ATableLargerThanTheCapIsRefusedUnread) {
    for (const uint64_t size : {(uint64_t{1} << 20) + 1, uint64_t{3} << 30}) {
        SCOPED_TRACE(size);
        const std::string path = dir.path("huge.dat");
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        const bool sparse = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
        ::close(fd);
        if (!sparse) GTEST_SKIP() << "the file system takes no sparse file of that size";
        const uint32_t writes = zando_test::driver_writes(n);
        EXPECT_EQ(load(path), -2);
        EXPECT_EQ(lib.error(), prefix() + "Файл " + path + " слишком велик: " + std::to_string(size) + " байт\n");
        EXPECT_EQ(zando_test::driver_writes(n), writes);
    }
}

// The RAM's address register is the demodulator FPGA's data register: an image on its way
// leaves the RAM alone, and the table loaded after it lands where it belongs.
TEST_P(RamLoad, ATableAfterADemodulatorImageLandsWhole) {
    const std::string image = dir.image("dem.bit", rivak::firmware::Kind::Dem, GetParam().model_bit, "ram loader", 5000);
    ASSERT_EQ(x.FPGALoad(&n, "DEM", image.c_str()), 0) << lib.error();
    EXPECT_EQ(FpgaPorts::ram(n)->writes, 0u);
    std::string table;
    for (int i = 0; i < 300; ++i) {
        table.push_back(static_cast<char>(i * 7));
        table.push_back(static_cast<char>(i >> 3));
    }
    ASSERT_EQ(load(dir.write("table.dat", table)), 0) << lib.error();
    const auto words = FpgaPorts::ram_words(n, 0, 300);
    ASSERT_TRUE(words);
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ((*words)[i], static_cast<uint16_t>(static_cast<uint8_t>(i * 7) | (i >> 3) << 8)) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, RamLoad, ::testing::ValuesIn(kBuilds));

}  // namespace
