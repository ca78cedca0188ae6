// Shared set-up of the driver tests: libtervio loaded by name at run time (as the board library
// loads it), a clean driver per test, and temporary files for board descriptions and registry
// exports.
#ifndef TESTS_RIVAK_RIVAK_FIXTURE_H
#define TESTS_RIVAK_RIVAK_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "board_file.h"
#include "rivak/board.h"
#include "rivak/control.h"
#include "tervio/tervio.h"
#include "zport/zport.h"

namespace rivak_test {

// The functions of libtervio, bound by name.
struct Tervio {
    decltype(&RIVAK_Open) Open = nullptr;
    decltype(&RIVAK_Close) Close = nullptr;
    decltype(&RIVAK_Read) Read = nullptr;
    decltype(&RIVAK_Write) Write = nullptr;
    decltype(&RIVAK_MemoryMap) MemoryMap = nullptr;
    decltype(&RIVAK_MemoryUnmap) MemoryUnmap = nullptr;
    decltype(&RIVAK_BARMap) BARMap = nullptr;
    decltype(&RIVAK_BARUnmap) BARUnmap = nullptr;
    decltype(&RIVAK_GetInterruptInfo) GetInterruptInfo = nullptr;
    decltype(&DeviceSupportedCount) DeviceCount = nullptr;
    decltype(&RIVAK_GetSlotNumber) GetSlotNumber = nullptr;
    decltype(&RIVAK_CheckAccess) CheckAccess = nullptr;

    bool complete() const;
    // Register access helpers: the call's result; the value read through *value.
    int32_t read(int32_t h, uint32_t address, uint32_t* value) const;
    int32_t write(int32_t h, uint32_t address, uint32_t value) const;
};

// Loads libtervio once per process; fails the test when it or a function is missing.
const Tervio& tervio();

// True once any test of this process has touched the driver. The cases that check its first
// build need a process of their own: ctest gives every case one, and where it runs a program's
// cases in one process it runs these alone (OWN_PROCESS in tests/CMakeLists.txt). Such a case
// skips itself with kOwnProcess in a process that used the driver before; ctest fails that skip.
bool driver_touched();
void mark_driver_touched();
inline constexpr const char* kOwnProcess = "needs a process of its own";

// ZANDO_SIM and ZANDO_REGISTRY set empty, as the test runner sets them.
void clear_environment();

// The board device path of a default board as a literal, to check the format independently.
std::string expected_path(std::string_view code, std::string_view slot_hex);

// The device paths the driver registered, in enumeration order (through libzport).
std::vector<std::string> enumerated_paths();

class RivakTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file in this test's temporary folder and returns its path.
    std::string write_file(std::string_view name, std::string_view content);
    // Points ZANDO_REGISTRY at a .reg export holding these lines under the driver's key.
    void set_registry(std::string_view values);
    // Opens board `index` through libtervio; fails the test on -1.
    int32_t open(uint32_t index);

    const Tervio& t = tervio();
    std::filesystem::path dir_;
};

}  // namespace rivak_test

#endif
