// The simulated driver's settings (ring size, channel count...): a registry export (.reg) that
// holds values under the driver's key, named by ZANDO_REGISTRY, which the driver and the board
// libraries read. Free of GoogleTest, so that the benchmarks write their settings with it too.
#ifndef ZANDO_TESTS_DRIVER_REGISTRY_H
#define ZANDO_TESTS_DRIVER_REGISTRY_H

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

namespace zando_test {

// One DWORD value line of an export: "\"name\"=dword:0000000a\r\n".
inline std::string registry_dword(std::string_view name, uint32_t value) {
    char line[128];
    std::snprintf(line, sizeof line, "\"%.*s\"=dword:%08x\r\n", static_cast<int>(name.size()), name.data(),
                  static_cast<unsigned>(value));
    return line;
}

// Writes an export of `values` (value lines, as registry_dword gives) under the driver's key to
// `path` and points ZANDO_REGISTRY at it; the driver reads it at its next build or reload. False
// when the file could not be written (ZANDO_REGISTRY then names a file that is missing or short).
inline bool use_driver_registry(const std::string& path, std::string_view values) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "Windows Registry Editor Version 5.00\r\n\r\n"
           "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\rivak\\Parameters]\r\n"
        << values;
    out.close();
    ::setenv("ZANDO_REGISTRY", path.c_str(), 1);
    return !out.fail();
}

}  // namespace zando_test

#endif
