// The firmware and ADC exports of a loaded build, the default board that each build serves, and
// fixture files (FPGA images, tables) written into a folder of the test's own.
#ifndef ZANDO_TESTS_FIRMWARE_EXPORTS_H
#define ZANDO_TESTS_FIRMWARE_EXPORTS_H

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "board_library.h"
#include "register_traffic.h"
#include "rivak/control.h"
#include "rivak/firmware_image.h"

namespace zando_test {

// Binds the four exports by name from a loaded build; bind throws "missing export" for any one
// absent, so construction fails on a build lacking them.
struct FirmwareExports {
    explicit FirmwareExports(const BoardLibrary& lib)
        : FPGALoad(lib.bind<int32_t (*)(uint8_t*, const char*, const char*)>("FPGALoad")),
          RAMLoad(lib.bind<int32_t (*)(uint8_t*, const char*)>("RAMLoad")),
          ADCLoad(lib.bind<int32_t (*)(uint8_t*)>("ADCLoad")),
          ADCLoadMulti(lib.bind<int32_t (*)(uint8_t*)>("ADCLoadMulti")) {}

    int32_t (*FPGALoad)(uint8_t*, const char*, const char*);
    int32_t (*RAMLoad)(uint8_t*, const char*);
    int32_t (*ADCLoad)(uint8_t*);
    int32_t (*ADCLoadMulti)(uint8_t*);
};

// A build and the default board of its model.
struct Build {
    const char* file;
    uint8_t board;
    uint8_t model_bit;  // rivak::firmware::kModel...
    const char* model;
};
inline const Build kBuilds[] = {
    {"zandoe.dll", 0, rivak::firmware::kModelE, "E"},
    {"zandom1.dll", 1, rivak::firmware::kModelM1, "M1"},
    {"zandom.dll", 2, rivak::firmware::kModelM, "M"},
};
// GoogleTest prints a Build by its model name, such as "M1", in parameterized test output.
inline void PrintTo(const Build& b, std::ostream* os) { *os << b.model; }

// A folder of the test's own, removed with the object.
class FixtureDir {
public:
    FixtureDir() {
        // Each test case gets its own folder, named after the test and the process number: a
        // parameterized test such as suite "Inst/Load", case "Works/1" in process 1234 gives
        // "zando-1234-Inst_Load.Works_1", the slashes replaced so that the name stays one folder.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        path_ = std::filesystem::path(::testing::TempDir()) / ("zando-" + std::to_string(::getpid()) + "-" + name);
        // Clears anything an earlier case of the same process number and name left behind, so each
        // case starts with an empty folder.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~FixtureDir() {
        // The error_code overload keeps a failing removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    FixtureDir(const FixtureDir&) = delete;
    FixtureDir& operator=(const FixtureDir&) = delete;

    std::string path(std::string_view name) const { return (path_ / name).string(); }

    // Returns the file's full path; whether the write succeeded is not checked here.
    std::string write(std::string_view name, std::span<const uint8_t> bytes) const {
        const std::string p = path(name);
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
        return p;
    }
    std::string write(std::string_view name, std::string_view bytes) const {
        // Hands the characters on as raw bytes, unchanged.
        return write(name, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    }
    // An FPGA image of `payload` pseudo-random bytes.
    std::string image(std::string_view name, rivak::firmware::Kind kind, uint8_t models, std::string_view design,
                      std::size_t payload = 1000) const {
        std::vector<uint8_t> bytes(payload);
        // A linear congruential sequence seeded from the payload size: the same size always gives
        // the same bytes, and each byte is bits 16 to 23 of the next state.
        uint32_t x = 0x12345678u + static_cast<uint32_t>(payload);
        for (uint8_t& b : bytes) {
            x = x * 1103515245u + 12345u;
            b = static_cast<uint8_t>(x >> 16);
        }
        return write(name, rivak::firmware::make_image(kind, models, design, bytes));
    }

private:
    std::filesystem::path path_;
};

}  // namespace zando_test

#endif
