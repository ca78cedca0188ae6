// One simulated board: its identity, register window, DMA memory, faults and call counts.
// The driver owns the boards; later device models hang their register handlers on bus() and
// read their settings from config().
#ifndef RIVAK_BOARD_H
#define RIVAK_BOARD_H

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "rivak/board_mutex.h"
#include "rivak/types.h"
#include "rivak/export.h"
#include "rivak/ini_file.h"
#include "rivak/register_bus.h"
#include "rivak/records.h"

namespace rivak {

class DmaMemory;
class BoardDevices;
class FpgaPortDevices;
class DmaMaster;
class SignalPortDevices;
class TuningDevices;
class DemodulatorModel;
struct SignalScene;
class DecoderModel;

// Register window size of the model in bytes.
RIVAK_EXPORT uint32_t window_bytes(Model model);
// "E", "M1" or "M".
RIVAK_EXPORT std::string_view model_name(Model model);
// The device path a board of that model in that slot registers (slot at most kMaxSlot).
RIVAK_EXPORT std::string default_device_path(Model model, uint32_t slot);
// The path carries slot * 0x20 in four hex digits.
inline constexpr uint32_t kMaxSlot = 0x7FF;

// The driver's service parameters that shape the DMA memory.
struct DmaLayout {
    uint32_t channels = 17;
    uint32_t buffers_per_channel = 4;
};
inline constexpr uint32_t kDmaBufferBytes = 0x20000;
inline constexpr uint32_t kDmaBusBase = 0x10000000;

// Locking: mutex() guards the register bus, the register window and the DMA memory. Register
// handlers run with it held and must not call the driver's entry table or Control. The driver
// takes its own lock before a board's, never after. Faults and call counts need no lock, except
// that register reads and writes are counted under it (count_access).
class RIVAK_EXPORT Board {
public:
    // scene: what reaches the board's inputs (nullptr: the default scene).
    Board(uint32_t index, Model model, uint32_t slot, std::string device_path, WindowMode window,
          IniSection config, const SignalScene* scene = nullptr);
    ~Board();
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    uint32_t index() const { return index_; }
    Model model() const { return model_; }
    uint32_t slot() const { return slot_; }
    // Changed only through Control::set_device_path (under the driver's lock).
    const std::string& device_path() const { return device_path_; }
    void set_device_path(std::string path) { device_path_ = std::move(path); }
    // The board's whole section of the board description file (for the default boards, the
    // keys their description would have).
    const IniSection& config() const { return config_; }

    BoardMutex& mutex() const { return *mutex_; }
    // The same lock, shared: a driver handle keeps it, so that a register access may take it
    // while a reload drops the board, and then find the board gone.
    std::shared_ptr<BoardMutex> mutex_share() const { return mutex_; }
    RegisterBus& bus() { return bus_; }
    const RegisterBus& bus() const { return bus_; }
    // The device models on the bus, built from config() (lock held; rivak/devices.h is their
    // face for tests).
    BoardDevices& devices() { return *devices_; }
    // The FPGA configuration, RAM table and ADC ports (lock held; rivak/fpga_ports.h is their
    // face for tests).
    FpgaPortDevices& fpga_ports() { return *fpga_ports_; }
    // The DMA master, its channel sources and engine (its handlers run with the lock held;
    // rivak::Control is its face for tests).
    DmaMaster& dma() { return *dma_; }
    // The signal-path ports of the library's register map (lock held; rivak/signal_ports.h is
    // their face for tests).
    SignalPortDevices& signal_ports() { return *signal_ports_; }
    // The carrier path, gain stages, symbol timing and preselector DACs (lock held;
    // rivak/tuning.h is their face for tests).
    TuningDevices& tuning() { return *tuning_; }
    // The demodulator of the operator program's register map and the signal scene it sees
    // (lock held; rivak/demodulator.h is its face for tests).
    DemodulatorModel& demodulator() { return *demodulator_; }
    // The decoder FPGA's register block and overheat bits (lock held; rivak/decoder_ports.h is
    // its face for tests).
    DecoderModel& decoder() { return *decoder_; }

    // ---- faults and call counts ----
    void set_fault(Call call, const Fault& fault);
    void clear_faults();
    // The armed fault of that kind, if any (for inspection).
    std::optional<Fault> fault(Call call) const;
    // One call of that kind arrives: counts it and returns the fault it must fail with, using
    // up one of the fault's times.
    std::optional<Fault> enter(Call call);
    // Counts a call without consulting the faults (a call on a closed handle).
    void count(Call call) { calls_[static_cast<size_t>(call)].fetch_add(1, std::memory_order_relaxed); }
    // count() for register reads and writes, lock held: these two kinds are counted only so, one
    // caller at a time, with a plain add, not a locked one (millions of calls). The rest of
    // enter() for them: when fault_armed(), take_fault().
    void count_access(Call call) {
        std::atomic<uint32_t>& n = calls_[static_cast<size_t>(call)];
        n.store(n.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
    bool fault_armed(Call call) const { return armed_[static_cast<size_t>(call)].load(std::memory_order_acquire); }
    // Uses up one time of the armed fault of that kind, if any, and returns it.
    std::optional<Fault> take_fault(Call call);
    uint32_t calls(Call call) const {
        return call < Call::Count_ ? calls_[static_cast<size_t>(call)].load(std::memory_order_relaxed)
                                   : 0;
    }

    // ---- register window (lock held) ----
    WindowMode window_mode() const { return window_mode_.load(std::memory_order_relaxed); }
    void set_window_mode(WindowMode mode) { window_mode_.store(mode, std::memory_order_relaxed); }
    // One more mapping of the window: in Memory mode the plain block (zeroed when the first
    // mapping is made), else nullptr.
    uint32_t* map_window();
    void unmap_window();
    uint32_t window_maps() const { return window_maps_; }
    // The plain block (empty until Memory mode first mapped it); stable for the board's life.
    std::span<uint32_t> window();

    // ---- DMA memory (lock held) ----
    // One more mapping: the first allocates layout.channels x layout.buffers_per_channel zeroed,
    // page-aligned buffers of kDmaBufferBytes; later ones hand out the same memory. Throws
    // std::bad_alloc.
    void map_memory(const DmaLayout& layout);
    // One mapping less; the last lets go of the memory (freed when no handle of a board that
    // went keeps it: see memory()).
    void unmap_memory();
    // The memory while mapped (null otherwise), for a handle to keep while it maps it.
    std::shared_ptr<DmaMemory> memory() const { return memory_; }
    uint32_t memory_maps() const { return memory_maps_; }
    bool memory_mapped() const { return memory_ != nullptr; }
    // 0 while not mapped.
    uint32_t channel_count() const;
    uint32_t buffers_per_channel() const;
    // Buffer k of a channel; empty when not mapped or out of range.
    std::span<std::byte> buffer(uint32_t channel, uint32_t k) const;
    // The records handed to the caller (channel after channel) and the per-channel interrupt
    // records; empty when not mapped.
    std::span<TMapMemBuffer> buffer_table() const;
    std::span<TChannelIrqInfo> irq_info() const;
    // A buffer of the channel completed: advances its counter (atomically, visible at once in
    // the caller's TChannelIrqInfo) and returns the new value. 0 when not mapped or out of range.
    uint32_t complete_buffer(uint32_t channel);
    uint32_t completed(uint32_t channel) const;

private:
    const uint32_t index_;
    const Model model_;
    const uint32_t slot_;
    std::string device_path_;
    const IniSection config_;

    const std::shared_ptr<BoardMutex> mutex_ = std::make_shared<BoardMutex>();
    RegisterBus bus_;

    mutable std::mutex faults_mutex_;
    std::array<std::optional<Fault>, kCallKinds> faults_{};
    // Set with a fault of that kind (under faults_mutex_): a call of a kind never armed, every
    // register access of a fault-free board, takes no lock here.
    std::array<std::atomic<bool>, kCallKinds> armed_{};
    std::array<std::atomic<uint32_t>, kCallKinds> calls_{};

    std::atomic<WindowMode> window_mode_;
    std::unique_ptr<uint32_t[]> window_;
    uint32_t window_maps_ = 0;

    std::shared_ptr<DmaMemory> memory_;
    uint32_t memory_maps_ = 0;

    std::unique_ptr<BoardDevices> devices_;
    std::unique_ptr<FpgaPortDevices> fpga_ports_;  // after devices_: shares their registers
    std::unique_ptr<SignalPortDevices> signal_ports_;  // after fpga_ports_: shares the Dec2 data latch
    std::unique_ptr<TuningDevices> tuning_;  // after signal_ports_: feeds their status and level registers
    std::unique_ptr<DecoderModel> decoder_;  // after fpga_ports_ and devices_: shares their registers
    std::unique_ptr<DmaMaster> dma_;  // after memory_: its engine stops before the memory goes
    std::unique_ptr<DemodulatorModel> demodulator_;  // last: shares the registers of the others
};

}  // namespace rivak

#endif
