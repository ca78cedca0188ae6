/*
 * Loads the tervio access library from this library's own folder, binds its functions by name, and
 * wraps them as one device's open, close, memory and BAR mappings, interrupt and slot queries. The
 * constructor decides Ready, and Open sets the handle that every later call tests first. BARMap
 * supplies the window that the header's inline register accesses use. MemoryMap snapshots the
 * driver's buffer table into mapped_, and a failed map or a successful MemoryUnmap empties it.
 * Failures write a formatted message into error_ through fail, except GetInterruptInfo, which
 * writes to the caller's text.
 */
#include "access/rivak_access.h"

#include <cstdarg>
#include <cstring>

#include "zport/zport.h"

namespace zando {
namespace {

// An address inside this library: tervio is loaded from the folder it lies in.
void module_anchor() {}

// Looks name up in library and stores it cast to Fn's pointer type; returns false when the export
// is absent, with fn left null.
template <class Fn>
bool bind(void* library, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(zp_get_proc(library, name));
    return fn != nullptr;
}

}  // namespace

cRIVAK::cRIVAK() {
    // Loaded from this library's own folder, never from the working directory.
    library_ = zp_load_library("tervio.dll", reinterpret_cast<const void*>(&module_anchor));
    // With no library every pointer stays null and ready_ stays false, so Open refuses and
    // GetSlotNumber returns 0.
    if (!library_) return;
    // The &= form still runs every bind after a miss, so each function that is found gets stored;
    // ready_ is true only when all eleven bound.
    bool all = true;
    all &= bind(library_, "RIVAK_Open", open_fn_);
    all &= bind(library_, "RIVAK_Close", close_fn_);
    all &= bind(library_, "RIVAK_Read", read_fn_);
    all &= bind(library_, "RIVAK_Write", write_fn_);
    all &= bind(library_, "RIVAK_MemoryMap", memory_map_fn_);
    all &= bind(library_, "RIVAK_MemoryUnmap", memory_unmap_fn_);
    all &= bind(library_, "RIVAK_BARMap", bar_map_fn_);
    all &= bind(library_, "RIVAK_BARUnmap", bar_unmap_fn_);
    all &= bind(library_, "RIVAK_GetInterruptInfo", interrupt_info_fn_);
    all &= bind(library_, "DeviceSupportedCount", device_count_fn_);
    all &= bind(library_, "RIVAK_GetSlotNumber", slot_number_fn_);
    ready_ = all;
}

cRIVAK::~cRIVAK() { zp_free_library(library_); }

// Formats into error_ with its size as the limit, replacing any earlier message.
void cRIVAK::fail(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    vformat_text(error_, sizeof error_, fmt, args);
    va_end(args);
}

int32_t cRIVAK::Open(uint32_t n) {
    if (!ready_) {
        // Only the low byte of n is shown, so n = 0x102 prints device 2.
        fail("Could not open device %d; %s\n", static_cast<int>(n & 0xFF), "access library not loaded");
        open_ = false;
        return 1;
    }
    handle_ = open_fn_(n);
    // -1 is both the driver's failed-open result and the no-handle value that every other method
    // tests.
    if (handle_ == -1) {
        fail("Could not open device %d; gle = %.4d\n", static_cast<int>(n & 0xFF),
             static_cast<int>(zp_get_last_error()));
        open_ = false;
        return 1;
    }
    open_ = true;
    return 0;
}

void cRIVAK::Close() {
    if (handle_ == -1) {
        fail("Close: %s\n", "invalid handle value");
        return;
    }
    close_fn_(handle_);
    open_ = false;
}

// Writes the text matching code and returns code unchanged, so callers can return it directly as
// their access code; kAccessRefused falls to the default and reports the driver's last error.
int32_t cRIVAK::port_failure(const char* op, uint32_t a, int32_t code) {
    switch (code) {
    case kAccessNoHandle: fail("%s: %s\n", op, "invalid handle value specified"); break;
    case kAccessNotMapped: fail("%s: %s\n", op, "BAR is not mapped in user mode"); break;
    case kAccessBadAddress:
        fail("%s: register address 0x%08X is outside the register window (0x%X bytes) or not a multiple of 4\n",
             op, a, kBuild.window_bytes);
        break;
    default:
        fail("%s: register access at 0x%08X refused by the driver; gle = 0x%.8X\n", op, a,
             zp_get_last_error());
        break;
    }
    return code;
}

// Reports the first reason that holds, in order: no handle, then no mapped window, otherwise the
// address itself. For example, with a handle and a mapped window, address 0x1002 is reported as a
// bad address.
int32_t cRIVAK::refuse(const char* op, uint32_t a) {
    if (handle_ == -1) return port_failure(op, a, kAccessNoHandle);
    if (!window_mapped_) return port_failure(op, a, kAccessNotMapped);
    return port_failure(op, a, kAccessBadAddress);
}

int32_t cRIVAK::MemoryMap() {
    if (handle_ == -1) {
        fail("MemoryMap: %s\n", "invalid handle specified");
        return 1;
    }
    int32_t r = memory_map_fn_(handle_, &map_mem_);
    if (r != 0) {
        fail("MemoryMap: %s; gle = 0x%.8X\n", "unable to map memory", zp_get_last_error());
        memory_mapped_ = false;
        mapped_.clear();
        return r;
    }
    // Callers may rewrite the records' Size (and could scribble over more): what the driver
    // handed out now is what every copy out of the buffers keeps within.
    mapped_.assign(map_mem_.Buffers ? map_mem_.Count : 0, MappedBuffer{});
    // Each record's address and size are taken now, so a later change to a record's Size through
    // GetMapMemData leaves MappedBufferAt unchanged. A null Buffers table yields no buffers.
    for (uint32_t k = 0; k < mapped_.size(); ++k) {
        const TMapMemBuffer& record = map_mem_.Buffers[k];
        mapped_[k] = MappedBuffer{static_cast<const std::byte*>(record.UserAddress), record.Size};
    }
    memory_mapped_ = true;
    return 0;
}

int32_t cRIVAK::MemoryUnmap() {
    if (handle_ == -1) {
        fail("MemoryUnmap: %s\n", "invalid handle specified");
        return -1;
    }
    if (!memory_mapped_) {
        fail("MemoryUnmap: %s\n", "memory is not mapped");
        return -2;
    }
    int32_t r = memory_unmap_fn_(handle_, nullptr);
    if (r != 0) {
        // The flag stays set so that the next close tries again.
        fail("MemoryUnmap: %s; gle = 0x%.8X\n", "unable to unmap memory", zp_get_last_error());
        return r;
    }
    memory_mapped_ = false;
    mapped_.clear();
    return 0;
}

int32_t cRIVAK::BARMap() {
    if (handle_ == -1) {
        fail("BARMap: %s\n", "invalid handle specified");
        return 1;
    }
    void* window = nullptr;
    int32_t r = bar_map_fn_(handle_, &window);
    if (r == 0) {
        window_ = static_cast<volatile uint32_t*>(window);
        window_mapped_ = true;
        return 0;
    }
    fail("BARMap: %s; gle = 0x%.8X\n", "unable to map BAR memory", zp_get_last_error());
    window_ = nullptr;
    window_mapped_ = false;
    return r;
}

int32_t cRIVAK::BARUnmap() {
    if (handle_ == -1) {
        fail("BARUnmap: %s\n", "invalid handle specified");
        return 1;
    }
    // The driver's unmap takes the pointer by address, so the volatile window is handed over as a
    // plain void* copy.
    void* window = const_cast<uint32_t*>(window_);
    int32_t r = bar_unmap_fn_(handle_, &window);
    // On failure window_ and window_mapped_ stay as they were, so accesses keep using the window.
    if (r == 0) {
        window_ = nullptr;
        window_mapped_ = false;
        return 0;
    }
    fail("BARUnmap: %s; gle = 0x%.8X\n", "unable to unmap BAR memory", zp_get_last_error());
    return r;
}

// Readers of several channels fetch at once: the record is filled in a local of each call, and
// a failure's text goes to the caller, never into a member.
int32_t cRIVAK::GetInterruptInfo(TInterruptInfo* out, Text& why) const {
    if (handle_ == -1) {
        format_text(why, "GetInterruptInfo: %s\n", "invalid handle specified");
        return -1;
    }
    // Only a local is filled, so this const call writes no member, and out is written only on
    // success.
    TInterruptInfo info{};
    const int32_t r = interrupt_info_fn_(handle_, &info);
    if (r != 0) {
        format_text(why, "GetInterruptInfo: %s; gle = 0x%.8X\n", "unable to get interrupt information",
                    zp_get_last_error());
        return r;
    }
    std::memcpy(out, &info, sizeof info);
    return 0;
}

uint32_t cRIVAK::GetSlotNumber() const {
    if (!ready_) return 0;
    return slot_number_fn_(handle_);
}

int32_t cRIVAK::GetMapMemData(TMapMemData* out) const {
    // The copy shares its Buffers pointer with map_mem_, so edits through it reach the driver's
    // records, not mapped_.
    if (!memory_mapped_) return -1;
    *out = map_mem_;
    return 0;
}

}  // namespace zando
