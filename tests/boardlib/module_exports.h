// The module exports of a loaded build (identity, temperatures, synthesizer, convertor), with the
// board description files the tests describe their boards with (board_file.h).
#ifndef ZANDO_TESTS_MODULE_EXPORTS_H
#define ZANDO_TESTS_MODULE_EXPORTS_H

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <string_view>

#include "board_file.h"
#include "board_library.h"
#include "rivak/control.h"

namespace zando_test {

// The values out of every range the exports check against.
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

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

}  // namespace zando_test

#endif
