// Exports of the device table, enumeration, device information and register access.
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "module/device_table.h"
#include "base/error_text.h"
#include "access/register_banks.h"
#include "zando.h"
#include "zport/zport.h"

using namespace zando;

namespace {

constexpr std::size_t kPathSize = 260;
// Each thread's own: enumerating on one thread never rewrites a text another thread holds.
thread_local char t_device_path[kPathSize]{};
const char kEmptyText[] = "";

// Register access shared by _devinp and _devoutp: the context's access object, or the failure.
cRIVAK* access_or_fail(const char* name, const uint8_t* dev, const void* io, int32_t& result) {
    DeviceContext* ctx = context_of(dev);
    cRIVAK* access = ctx ? ctx->pModule.get() : nullptr;
    if (!access || !io) {
        set_error("%s [%d]: %s", name, shown_number(dev), kNullObject);
        result = 1;
        return nullptr;
    }
    if (!access->IsOpen()) {
        set_error("%s [%d]: Не открыт доступ к устройству: %s", name, shown_number(dev), access->ErrorText());
        result = 2;
        return nullptr;
    }
    return access;
}

// The accesses themselves, out of line. Inlined into the exports, the driver's path (which
// passes a record of its own) made the compiler load the caller's record as one 8-byte word,
// which stalls on the two 4-byte stores a caller has just made: 9 ns an access instead of 2.5.
[[gnu::noinline]] int32_t read_port(cRIVAK& access, uint32_t address, uint32_t* value) {
    return access.ReadPort(address, value);
}
[[gnu::noinline]] int32_t write_port(cRIVAK& access, uint32_t address, uint32_t value) {
    return access.WritePort(address, value);
}

}  // namespace

extern "C" {

ZANDO_API int32_t CreateDeviceInstance(uint8_t* DeviceNum) {
    if (!valid_device(DeviceNum)) {
        set_error("CreateDeviceInstance [%d]: %s", shown_number(DeviceNum),
                  DeviceNum ? "номер устройства вне диапазона 0..127" : kNullObject);
        return 1;
    }
    auto& slot = device_slot(*DeviceNum);
    if (!slot) {
        try {
            auto ctx = std::make_unique<DeviceContext>();
            ctx->Open(DeviceNum);
            slot = std::move(ctx);
        } catch (const std::exception& e) {
            // The partly built context has closed what it opened on its way out.
            set_error("CreateDeviceInstance exception: %s", e.what());
            return 1;
        } catch (...) {
            set_error("CreateDeviceInstance exception: %s", "unknown exception");
            return 1;
        }
    }
    if (slot->ErrorCode != 0) {
        set_error("%s", slot->ErrorText);
        return 1;
    }
    return 0;
}

ZANDO_API void ReleaseDeviceInstance(uint8_t* DeviceNum) {
    if (!valid_device(DeviceNum)) return;
    auto& slot = device_slot(*DeviceNum);
    if (!slot) return;
    try {
        slot->Close();
    } catch (const std::exception& e) {
        set_error("ReleaseDeviceInstance exception: %s", e.what());
    } catch (...) {
    }
    slot.reset();
}

ZANDO_API const char* GetErrorMessage(void) { return error_text(); }

ZANDO_API int32_t DeviceSupportedCount(void) {
    uint32_t count = 0;
    if (zp_devif_count(RIVAK_INTERFACE_CLASS, &count) != ZP_ERROR_SUCCESS) return 0;
    return static_cast<int32_t>(count);
}

ZANDO_API const char* GetFullDeviceName(uint8_t* index) {
    if (!index) return kEmptyText;
    char path[kPathSize];
    size_t needed = 0;
    // A path that needs more than 259 characters does not fit the buffer: empty text.
    if (zp_devif_path(RIVAK_INTERFACE_CLASS, *index, path, sizeof path, &needed) != ZP_ERROR_SUCCESS)
        return kEmptyText;
    std::memcpy(t_device_path, path, sizeof path);
    return t_device_path;
}

ZANDO_API int32_t GetDeviceSlotID(uint8_t* DeviceNum) {
    DeviceContext* ctx = context_of(DeviceNum);
    cRIVAK* access = ctx ? ctx->pModule.get() : nullptr;
    if (!access) {
        set_error("GetDeviceSlotID [%d]: %s", shown_number(DeviceNum), kNullObject);
        return -1;
    }
    if (!access->IsOpen()) {
        set_error("GetDeviceSlotID [%d]: Не открыт доступ к устройству: %s", shown_number(DeviceNum),
                  access->ErrorText());
        return -1;
    }
    return static_cast<int32_t>(access->GetSlotNumber());
}

ZANDO_API int32_t GetFPGABaseAddress(uint8_t* DeviceNum, TFPGABases* out) {
    if (!valid_device(DeviceNum) || !out) {
        set_error("%s [%d]: %s", "GetFPGABaseAddress", shown_number(DeviceNum), kNullObject);
        return -1;
    }
    const TFPGABases& banks = register_banks();
    if (!banks.BasesValid) {
        set_error("%s [%d]: Базовые адреса ПЛИС не инициализированы", "GetFPGABaseAddress", *DeviceNum);
        return -1;
    }
    *out = banks;
    return 0;
}

ZANDO_API int32_t _devinp(uint8_t* DeviceNum, TPortIO* io) {
    int32_t result = 0;
    cRIVAK* access = access_or_fail("_devinp", DeviceNum, io, result);
    if (!access) return result;
    if (int32_t r = read_port(*access, io->Address, &io->Value); r != 0) {
        set_error("_devinp [%d]: %s", *DeviceNum, access->ErrorText());
        return r;
    }
    return 0;
}

ZANDO_API int32_t _devoutp(uint8_t* DeviceNum, const TPortIO* io) {
    int32_t result = 0;
    cRIVAK* access = access_or_fail("_devoutp", DeviceNum, io, result);
    if (!access) return result;
    if (int32_t r = write_port(*access, io->Address, io->Value); r != 0) {
        set_error("_devoutp [%d]: %s", *DeviceNum, access->ErrorText());
        return r;
    }
    return 0;
}

}  // extern "C"
