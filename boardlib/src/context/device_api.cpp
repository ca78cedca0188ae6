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

// Register access. The exports' common path is the look-up, the open check and the mapped
// window's access, with nothing kept aside for a failure: every other access (the driver's on a
// board without a plain window) and every failure's text is out of line, a jump away.

// The context's access object; nullptr when the device or the object is missing.
inline cRIVAK* access_of(const uint8_t* dev) {
    DeviceContext* ctx = context_of(dev);
    return ctx ? ctx->pModule.get() : nullptr;
}

// No device, no access object or a null record (1), or the access not open (2): the failure.
[[gnu::cold, gnu::noinline]] int32_t access_refused(const char* name, const uint8_t* dev, const void* io) {
    const cRIVAK* access = access_of(dev);
    if (!access || !io) {
        set_error("%s [%d]: %s", name, shown_number(dev), kNullObject);
        return 1;
    }
    set_error("%s [%d]: Не открыт доступ к устройству: %s", name, shown_number(dev), access->ErrorText());
    return 2;
}

// The context's access object when it is there and open and io is not null; nullptr otherwise.
inline cRIVAK* open_access(const uint8_t* dev, const void* io) {
    cRIVAK* access = access_of(dev);
    if (!access || !io || !access->IsOpen()) [[unlikely]] return nullptr;
    return access;
}

// The access object's failed access r: its text in the export's format; r.
[[gnu::cold, gnu::noinline]] int32_t access_failed(const char* name, const uint8_t* dev, const cRIVAK& access,
                                                   int32_t r) {
    set_error("%s [%d]: %s", name, *dev, access.ErrorText());
    return r;
}

// The accesses the mapped window does not make, out of line, the address and value passed as
// words. With the driver's path (which passes a record of its own) inlined into the exports, the
// compiler loaded the caller's record as one 8-byte word, which stalls on the two 4-byte stores
// a caller has just made: 9 ns an access instead of 2.5.
[[gnu::noinline]] int32_t read_port(cRIVAK& access, const uint8_t* dev, uint32_t address, uint32_t* value) {
    const int32_t r = access.ReadPort(address, value);
    if (r != kAccessDone) [[unlikely]] return access_failed("_devinp", dev, access, r);
    return 0;
}
[[gnu::noinline]] int32_t write_port(cRIVAK& access, const uint8_t* dev, uint32_t address, uint32_t value) {
    const int32_t r = access.WritePort(address, value);
    if (r != kAccessDone) [[unlikely]] return access_failed("_devoutp", dev, access, r);
    return 0;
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
    cRIVAK* access = open_access(DeviceNum, io);
    if (!access) [[unlikely]] return access_refused("_devinp", DeviceNum, io);
    const uint32_t address = io->Address;
    if (access->ReadWindow(address, &io->Value)) [[likely]] return 0;
    return read_port(*access, DeviceNum, address, &io->Value);
}

ZANDO_API int32_t _devoutp(uint8_t* DeviceNum, const TPortIO* io) {
    cRIVAK* access = open_access(DeviceNum, io);
    if (!access) [[unlikely]] return access_refused("_devoutp", DeviceNum, io);
    const uint32_t address = io->Address;
    const uint32_t value = io->Value;
    if (access->WriteWindow(address, value)) [[likely]] return 0;
    return write_port(*access, DeviceNum, address, value);
}

}  // extern "C"
