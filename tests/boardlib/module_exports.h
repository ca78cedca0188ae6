// The module exports of a loaded build (identity, temperatures, synthesizer, convertor), and the
// board description files the tests describe their boards with.
#ifndef ZANDO_TESTS_MODULE_EXPORTS_H
#define ZANDO_TESTS_MODULE_EXPORTS_H

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "board_library.h"
#include "rivak/control.h"

namespace zando_test {

struct ModuleExports {
    explicit ModuleExports(const BoardLibrary& lib)
        : GetModuleSerialNumber(lib.bind<TextFn>("GetModuleSerialNumber")),
          GetModuleVersion(lib.bind<TextFn>("GetModuleVersion")),
          GetLConvertorSerialNumber(lib.bind<TextFn>("GetLConvertorSerialNumber")),
          GetLConvertorVersion(lib.bind<TextFn>("GetLConvertorVersion")),
          GetInterfaceVersion(lib.bind<int32_t (*)(uint8_t*, uint32_t*)>("GetInterfaceVersion")),
          GetPCBTemperature(lib.bind<TemperatureFn>("GetPCBTemperature")),
          GetFPGATemperature(lib.bind<TemperatureFn>("GetFPGATemperature")),
          sSynthLoad(lib.bind<int32_t (*)(uint8_t*, const double*)>("sSynthLoad")),
          GetLConvertorType(lib.bind<int32_t (*)(uint8_t*, uint8_t*)>("GetLConvertorType")) {}

    using TextFn = int32_t (*)(uint8_t*, char*);
    using TemperatureFn = int32_t (*)(uint8_t*, float*);
    TextFn GetModuleSerialNumber;
    TextFn GetModuleVersion;
    TextFn GetLConvertorSerialNumber;
    TextFn GetLConvertorVersion;
    int32_t (*GetInterfaceVersion)(uint8_t*, uint32_t*);
    TemperatureFn GetPCBTemperature;
    TemperatureFn GetFPGATemperature;
    int32_t (*sSynthLoad)(uint8_t*, const double*);
    int32_t (*GetLConvertorType)(uint8_t*, uint8_t*);
};

// One text export's outcome: result and the text written (decoded).
struct TextResult {
    int32_t result;
    std::string text;
};
inline TextResult read_text(ModuleExports::TextFn fn, uint8_t n, const char* before = "untouched") {
    char out[16];
    std::snprintf(out, sizeof out, "%s", before);
    const int32_t r = fn(&n, out);
    return {r, utf8(out)};
}

// The build that serves a model letter.
inline const char* build_of(std::string_view model) {
    return model == "E" ? "zandoe.dll" : model == "M1" ? "zandom1.dll" : "zandom.dll";
}

// Describes the boards with a board description file and rebuilds the driver from it; an empty
// text restores the three default boards.
inline void use_boards(std::string_view ini) {
    if (ini.empty()) {
        ::setenv("ZANDO_SIM", "", 1);
    } else {
        // Test cases run side by side, each in its own process.
        const std::string path = ::testing::TempDir() + "zando-boards-" + std::to_string(::getpid()) + ".ini";
        std::ofstream(path) << ini;
        ::setenv("ZANDO_SIM", path.c_str(), 1);
    }
    std::string error;
    ASSERT_TRUE(rivak::Control::reload(&error)) << error;
}

// One board's section: [Board0] with its model and slot, then the given key lines.
inline std::string one_board(std::string_view model, std::string_view keys = {}, int slot = 3) {
    return "[Board0]\nModel=" + std::string(model) + "\nSlot=" + std::to_string(slot) + "\n" + std::string(keys);
}

}  // namespace zando_test

#endif
