// Every export that loads a file refuses one that is no regular file (a FIFO without a writer, a
// folder, a device) at once with its failure code, and writes nothing to the board.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "board_file.h"
#include "firmware_exports.h"
#include "unwritten_fifo.h"

namespace {

using zando_test::BoardLibrary;
using zando_test::Build;
using zando_test::FixtureDir;
using zando_test::kBuilds;
using zando_test::use_boards;

// Parameterized per build: the library file to load and the board number both come from
// GetParam(), so each build runs the same checks against its own device.
class FileKinds : public ::testing::TestWithParam<Build> {
protected:
    void SetUp() override {
        use_boards("");
        // An ASSERT in SetUp stops the test before any loader runs when the device cannot be
        // created.
        ASSERT_EQ(lib.create(n), 0) << lib.error();
    }
    void TearDown() override { lib.release(n); }

    BoardLibrary lib{GetParam().file};
    FixtureDir dir;
    uint8_t n = GetParam().board;
};

TEST_P(FileKinds, AFileThatIsNoRegularFileIsRefusedAtOnceByEveryLoader) {
    using Path = int32_t (*)(uint8_t*, const char*);
    // Wraps an export of the plain (device, path) form into the loaders' shared signature; the
    // export is bound once, when the table is built, and captured by value.
    const auto path_export = [&](const char* name) {
        return [fn = lib.bind<Path>(name)](uint8_t* dev, const std::string& path) { return fn(dev, path.c_str()); };
    };
    const auto fpga = lib.bind<int32_t (*)(uint8_t*, const char*, const char*)>("FPGALoad");
    const auto filter = lib.bind<int32_t (*)(uint8_t*, const char*, const uint8_t*, const uint8_t*)>("FilterLoad");
    const struct {
        const char* name;
        std::function<int32_t(uint8_t*, const std::string&)> load;  // loads the file at the path
    } loaders[] = {
        {"FPGALoad", [&](uint8_t* dev, const std::string& path) { return fpga(dev, "DEM", path.c_str()); }},
        {"RAMLoad", path_export("RAMLoad")},
        {"LoadPackMode", path_export("LoadPackMode")},
        {"EQErrorTblLoad", path_export("EQErrorTblLoad")},
        {"DMPXLoad", path_export("DMPXLoad")},
        {"SimulatorLoad", path_export("SimulatorLoad")},
        // The filter's file is named in its folder: ibsd_1.dat for kind 0, index 1.
        {"FilterLoad",
         [&](uint8_t* dev, const std::string& path) {
             // FilterLoad takes a folder, not a file. The folder is emptied and made again on each
             // call so the link made below never already exists, and ibsd_1.dat then points at the
             // path under test.
             const std::string folder = dir.path("filters");
             std::filesystem::remove_all(folder);
             std::filesystem::create_directory(folder);
             const std::string file = folder + "/ibsd_1.dat";
             // INT32_MIN marks a link that could not be made. The checks below reject that value
             // separately from the loader's own failure codes.
             if (::symlink(path.c_str(), file.c_str()) != 0) return INT32_MIN;
             const uint8_t kind = 0;
             const uint8_t index = 1;
             return filter(dev, folder.c_str(), &kind, &index);
         }},
    };
    // Each load runs inside fifo.returns and must come back true, which checks that the loader
    // returned instead of waiting on the FIFO.
    zando_test::UnwrittenFifo fifo(dir.path("fifo"));
    ASSERT_TRUE(fifo.made());
    const std::string kinds[] = {fifo.path(), dir.path("folder"), "/dev/null"};
    std::filesystem::create_directory(kinds[1]);
    for (const auto& loader : loaders) {
        for (const std::string& path : kinds) {
            SCOPED_TRACE(std::string(loader.name) + " " + path);
            // Counted before each call, so a loader that wrote anything before refusing shows up
            // as a changed count.
            const uint32_t writes = zando_test::driver_writes(n);
            int32_t result = 0;
            EXPECT_TRUE(fifo.returns([&] { result = loader.load(&n, path); }));
            EXPECT_NE(result, 0);
            EXPECT_NE(result, INT32_MIN);
            EXPECT_NE(lib.error().find(loader.name), std::string::npos) << lib.error();
            EXPECT_EQ(zando_test::driver_writes(n), writes);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, FileKinds, ::testing::ValuesIn(kBuilds));

}  // namespace
