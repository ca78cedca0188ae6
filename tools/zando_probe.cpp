// zando_probe: lists the boards the driver presents and opens each through the library build of
// its model, printing what the library answers. A command-line look at the boards.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "zport/zport.h"

namespace {

struct Build {
    const char* file;
    const char* model;
    const char* code;  // model code as the device path shows it
    void* lib = nullptr;
    int32_t (*count)() = nullptr;
    const char* (*name)(uint8_t*) = nullptr;
    int32_t (*create)(uint8_t*) = nullptr;
    void (*release)(uint8_t*) = nullptr;
    const char* (*message)() = nullptr;
    int32_t (*slot)(uint8_t*) = nullptr;
};

void anchor() {}

template <class Fn>
bool bind(void* lib, const char* symbol, Fn& fn) {
    fn = reinterpret_cast<Fn>(zp_get_proc(lib, symbol));
    return fn != nullptr;
}

std::string utf8(const char* cp1251) {
    char out[1024];
    zp_cp1251_to_utf8(cp1251, out, sizeof out);
    return out;
}

}  // namespace

int main() {
    Build builds[] = {{"zandom.dll", "M", "0016"}, {"zandoe.dll", "E", "0018"}, {"zandom1.dll", "M1", "0019"}};
    for (Build& b : builds) {
        b.lib = zp_load_library(b.file, reinterpret_cast<const void*>(&anchor));
        if (!b.lib || !bind(b.lib, "DeviceSupportedCount", b.count) || !bind(b.lib, "GetFullDeviceName", b.name) ||
            !bind(b.lib, "CreateDeviceInstance", b.create) || !bind(b.lib, "ReleaseDeviceInstance", b.release) ||
            !bind(b.lib, "GetErrorMessage", b.message) || !bind(b.lib, "GetDeviceSlotID", b.slot)) {
            std::fprintf(stderr, "zando_probe: cannot load the library build %s (error %u)\n", b.file,
                         zp_get_last_error());
            return 1;
        }
    }
    const int32_t count = builds[0].count();
    std::printf("%d board(s)\n", count);
    for (int32_t i = 0; i < count && i < 256; ++i) {
        auto n = static_cast<uint8_t>(i);
        std::string path = builds[0].name(&n);
        // The last model code found in the path decides the build.
        Build* build = nullptr;
        for (Build& b : builds)
            if (path.find("bbbb") != std::string::npos && path.find(b.code) != std::string::npos) build = &b;
        if (!build) {
            std::printf("[%d] %s: not a ZANDO board\n", i, path.c_str());
            continue;
        }
        int32_t r = build->create(&n);
        if (r == 0)
            std::printf("[%d] model %s, slot %d: Ready\n", i, build->model, build->slot(&n));
        else
            std::printf("[%d] model %s: %s\n", i, build->model, utf8(build->message()).c_str());
        build->release(&n);
    }
    return 0;
}
