// cRIVAK: the access object of one device over the outside access library (tervio), bound by
// name at run time. Register access goes to the mapped register window, or, when the driver
// hands out no window (the simulated board), through RIVAK_Read/RIVAK_Write.
//
// Threads: the open, the mappings and every operation that writes the object's error text run
// on the thread that controls the device. The const operations (GetMapMemData, MappedBufferAt,
// GetInterruptInfo, GetSlotNumber) write no member and may run on any thread while the device
// stays open.
#ifndef ZANDO_RIVAK_ACCESS_H
#define ZANDO_RIVAK_ACCESS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/bounded_text.h"
#include "access/model.h"
#include "tervio/rivak_types.h"

namespace zando {

// Access codes of ReadPort/WritePort (passed on by _devinp/_devoutp).
enum AccessCode : int32_t {
    kAccessDone = 0,
    kAccessNoHandle = 1,
    kAccessNotMapped = 2,
    kAccessBadAddress = 3,   // outside the register window or not a multiple of 4
    kAccessRefused = 4,      // the driver refused the access
};

// One DMA buffer as the driver handed it out when the memory was mapped.
struct MappedBuffer {
    const std::byte* data = nullptr;
    uint32_t size = 0;
};

class cRIVAK final {
public:
    // Loads the outside access library and binds its eleven functions; Ready() tells whether all
    // were found. Nothing is called through a missing function.
    cRIVAK();
    ~cRIVAK();
    cRIVAK(const cRIVAK&) = delete;
    cRIVAK& operator=(const cRIVAK&) = delete;

    int32_t Open(uint32_t device_number);
    void Close();
    // The mapped window's access, when it can make it: true, the access done; false (nothing
    // done, no text written) when the address is not a register's, there is no handle or no
    // window is mapped, for ReadPort/WritePort to make the access another way or refuse it.
    bool ReadWindow(uint32_t byte_address, uint32_t* value) const {
        if (valid_address(byte_address) && handle_ != -1 && window_) [[likely]] {
            *value = window_register(byte_address);
            return true;
        }
        return false;
    }
    bool WriteWindow(uint32_t byte_address, uint32_t value) const {
        if (valid_address(byte_address) && handle_ != -1 && window_) [[likely]] {
            window_register(byte_address) = value;
            return true;
        }
        return false;
    }
    // Both paths of an access are inline, the mapped window's and the driver's (the simulated
    // board has no plain window): they are the cost of every register access, and an FPGA image
    // is one access a byte.
    int32_t ReadPort(uint32_t byte_address, uint32_t* value) {
        if (ReadWindow(byte_address, value)) [[likely]] return kAccessDone;
        if (valid_address(byte_address) && handle_ != -1 && window_mapped_) [[likely]] {
            TPortIO io{byte_address, 0};
            if (read_fn_(handle_, &io) != 0) [[unlikely]] return port_failure("ReadPort", byte_address, kAccessRefused);
            *value = io.Value;
            return kAccessDone;
        }
        return refuse("ReadPort", byte_address);
    }
    int32_t WritePort(uint32_t byte_address, uint32_t value) {
        if (WriteWindow(byte_address, value)) [[likely]] return kAccessDone;
        if (valid_address(byte_address) && handle_ != -1 && window_mapped_) [[likely]] {
            TPortIO io{byte_address, value};
            if (write_fn_(handle_, &io) != 0) [[unlikely]] return port_failure("WritePort", byte_address, kAccessRefused);
            return kAccessDone;
        }
        return refuse("WritePort", byte_address);
    }
    int32_t MemoryMap();
    int32_t MemoryUnmap();
    int32_t BARMap();
    int32_t BARUnmap();
    // A fresh copy of the driver's interrupt information into out. 0; -1 no handle; the outside
    // result. A failure's text goes to `why`, not to the object's error text.
    int32_t GetInterruptInfo(TInterruptInfo* out, Text& why) const;
    // The board's slot number, asked of the driver at every call (0 when not ready).
    uint32_t GetSlotNumber() const;
    const char* ErrorText() const { return error_; }

    // Copies the memory-map information: 0, or -1 when the memory is not mapped (out untouched).
    // Its Buffers are the driver's records, which callers may change (their Size).
    int32_t GetMapMemData(TMapMemData* out) const;
    // Buffer k (record k of the table) as the driver handed it out at the mapping, whatever a
    // caller wrote into the table since; an empty buffer for k outside the table or while the
    // memory is not mapped.
    MappedBuffer MappedBufferAt(uint32_t k) const { return k < mapped_.size() ? mapped_[k] : MappedBuffer{}; }

    bool Ready() const { return ready_; }
    bool IsOpen() const { return open_; }
    bool MemoryMapped() const { return memory_mapped_; }
    bool WindowMapped() const { return window_mapped_; }

private:
    using OpenFn = int32_t (*)(uint32_t);
    using CloseFn = int32_t (*)(int32_t);
    using PortFn = int32_t (*)(int32_t, TPortIO*);
    using MapFn = int32_t (*)(int32_t, TMapMemData*);
    using BarFn = int32_t (*)(int32_t, void**);
    using IrqFn = int32_t (*)(int32_t, TInterruptInfo*);
    using CountFn = int32_t (*)();
    using SlotFn = uint32_t (*)(int32_t);

    // Inside the window and a multiple of 4, in one test: the window's size is a power of two.
    static_assert(kBuild.window_bytes >= 4 && (kBuild.window_bytes & (kBuild.window_bytes - 1)) == 0);
    static bool valid_address(uint32_t a) { return (a & ~(kBuild.window_bytes - 4u)) == 0; }
    // The window's register at a valid address (a byte offset, a multiple of 4).
    volatile uint32_t& window_register(uint32_t a) const {
        return *reinterpret_cast<volatile uint32_t*>(reinterpret_cast<volatile std::byte*>(window_) + a);
    }
    // Why an access the inline paths do not make cannot be made: its failure. Out of line, so
    // that the accesses' common paths keep nothing aside for them.
    [[gnu::cold, gnu::noinline]] int32_t refuse(const char* op, uint32_t byte_address);
    [[gnu::cold, gnu::noinline]] int32_t port_failure(const char* op, uint32_t a, int32_t code);
    __attribute__((format(printf, 2, 3))) void fail(const char* fmt, ...);

    void* library_ = nullptr;
    OpenFn open_fn_ = nullptr;
    CloseFn close_fn_ = nullptr;
    PortFn read_fn_ = nullptr;
    PortFn write_fn_ = nullptr;
    MapFn memory_map_fn_ = nullptr;
    MapFn memory_unmap_fn_ = nullptr;
    BarFn bar_map_fn_ = nullptr;
    BarFn bar_unmap_fn_ = nullptr;
    IrqFn interrupt_info_fn_ = nullptr;
    CountFn device_count_fn_ = nullptr;
    SlotFn slot_number_fn_ = nullptr;

    int32_t handle_ = -1;
    TMapMemData map_mem_{};
    std::vector<MappedBuffer> mapped_;  // the table as mapped, for the bounds of every copy
    bool open_ = false;
    bool memory_mapped_ = false;
    volatile uint32_t* window_ = nullptr;
    bool window_mapped_ = false;
    bool ready_ = false;
    Text error_{};
};

}  // namespace zando

#endif
