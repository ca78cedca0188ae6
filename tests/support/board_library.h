// A build of the board library loaded the way the operator program loads it: by name, locally,
// with every export bound from the build itself. Texts are decoded from CP1251 for comparison.
#ifndef ZANDO_TESTS_BOARD_LIBRARY_H
#define ZANDO_TESTS_BOARD_LIBRARY_H

#include <cstdint>
#include <stdexcept>
#include <string>

#include "zando.h"
#include "zport/zport.h"

namespace zando_test {

inline void anchor() {}

inline std::string utf8(const char* cp1251) {
    if (!cp1251) return "<null>";
    std::string out(zp_cp1251_to_utf8(cp1251, nullptr, 0) + 1, '\0');
    zp_cp1251_to_utf8(cp1251, out.data(), out.size());
    out.resize(out.size() - 1);
    return out;
}

class BoardLibrary {
public:
    // file: "zandoe.dll", "zandom1.dll" or "zandom.dll" (from the test program's folder), or a
    // full folder given in `folder` to load a copy from elsewhere.
    explicit BoardLibrary(const char* file) { load(zp_load_library(file, reinterpret_cast<const void*>(&anchor)), file); }

    // Unloads the build (unless another helper still holds it): its error text and device table
    // go with it, so the next test of the process loads a fresh copy.
    ~BoardLibrary() { zp_free_library(lib_); }

    BoardLibrary(const BoardLibrary&) = delete;
    BoardLibrary& operator=(const BoardLibrary&) = delete;

    template <class Fn>
    Fn bind(const char* name) const {
        auto fn = reinterpret_cast<Fn>(zp_get_proc(lib_, name));
        if (!fn) throw std::runtime_error(std::string("missing export ") + name);
        return fn;
    }

    void* handle() const { return lib_; }
    std::string error() const { return utf8(GetErrorMessage()); }

    int32_t create(uint8_t n) const { return CreateDeviceInstance(&n); }
    void release(uint8_t n) const { ReleaseDeviceInstance(&n); }

    int32_t (*CreateDeviceInstance)(uint8_t*) = nullptr;
    void (*ReleaseDeviceInstance)(uint8_t*) = nullptr;
    const char* (*GetErrorMessage)() = nullptr;
    int32_t (*DeviceSupportedCount)() = nullptr;
    const char* (*GetFullDeviceName)(uint8_t*) = nullptr;
    int32_t (*GetDeviceSlotID)(uint8_t*) = nullptr;
    int32_t (*GetFPGABaseAddress)(uint8_t*, TFPGABases*) = nullptr;
    int32_t (*devinp)(uint8_t*, TPortIO*) = nullptr;
    int32_t (*devoutp)(uint8_t*, const TPortIO*) = nullptr;

private:
    void load(void* lib, const char* file) {
        lib_ = lib;
        if (!lib_) throw std::runtime_error(std::string("cannot load ") + file);
        CreateDeviceInstance = bind<decltype(CreateDeviceInstance)>("CreateDeviceInstance");
        ReleaseDeviceInstance = bind<decltype(ReleaseDeviceInstance)>("ReleaseDeviceInstance");
        GetErrorMessage = bind<decltype(GetErrorMessage)>("GetErrorMessage");
        DeviceSupportedCount = bind<decltype(DeviceSupportedCount)>("DeviceSupportedCount");
        GetFullDeviceName = bind<decltype(GetFullDeviceName)>("GetFullDeviceName");
        GetDeviceSlotID = bind<decltype(GetDeviceSlotID)>("GetDeviceSlotID");
        GetFPGABaseAddress = bind<decltype(GetFPGABaseAddress)>("GetFPGABaseAddress");
        devinp = bind<decltype(devinp)>("_devinp");
        devoutp = bind<decltype(devoutp)>("_devoutp");
    }

    void* lib_ = nullptr;
};

}  // namespace zando_test

#endif
