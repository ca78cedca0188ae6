// rivak::Board: one simulated board's state.
#include "rivak/board.h"

#include <algorithm>
#include <cstdio>

#include "devices/board_devices.h"
#include "decoder/decoder_model.h"
#include "demod/demodulator_model.h"
#include "dma/dma_master_model.h"
#include "dma/dma_memory.h"
#include "fpga/fpga_port_devices.h"
#include "demod/signal_port_devices.h"
#include "tuning/tuning_devices.h"

namespace rivak {

// Bytes of register window per model; RegisterBus divides by 4, so model E gets 0x4000 registers,
// M1 0x2000 and M 0x400.
uint32_t window_bytes(Model model) {
    switch (model) {
    case Model::E: return 0x10000;
    case Model::M1: return 0x8000;
    case Model::M: return 0x1000;
    }
    // A value outside the three models gets model M's window size.
    return 0x1000;
}

std::string_view model_name(Model model) {
    switch (model) {
    case Model::E: return "E";
    case Model::M1: return "M1";
    case Model::M: return "M";
    }
    return "?";
}

std::string default_device_path(Model model, uint32_t slot) {
    // Callers list a board by "bbbb" and "00" + model code; nothing else in the path may hold
    // such a code, which the fixed parts and slot * 0x20 (a multiple of 0x20) never do.
    char path[160];
    // The device field prints the model's enum value as four decimal digits, and the slot is
    // masked with kMaxSlot before scaling, so slots differing only above that mask give the same
    // path; snprintf cuts anything past 159 characters.
    std::snprintf(path, sizeof path,
                  "\\\\?\\pci#ven_bbbb&dev_%04u&subsys_00000000&rev_01#4&1a2b3c4d&0&%04x#%s",
                  static_cast<unsigned>(model), (slot & kMaxSlot) * 0x20u, RIVAK_INTERFACE_CLASS);
    return path;
}

// Builds every device model of the board on one RegisterBus; the device path and config section
// are only stored here.
Board::Board(uint32_t index, Model model, uint32_t slot, std::string device_path,
             WindowMode window, IniSection config, const SignalScene* scene)
    : index_(index),
      model_(model),
      slot_(slot),
      device_path_(std::move(device_path)),
      config_(std::move(config)),
      bus_(window_bytes(model)),
      window_mode_(window) {
    // The order is required: the FPGA ports need the interface module and tuning needs the
    // synthesizers from the board devices, the decoder needs the FPGA model, and the demodulator
    // needs the carrier, gain, simulator and DMA engine, so each model is made after what it
    // takes.
    devices_ = make_board_devices(bus_, model_, slot_, config_);
    fpga_ports_ = make_fpga_port_devices(bus_, model_, config_, devices_->interface_module);
    signal_ports_ = std::make_unique<SignalPortDevices>(bus_, model_);
    tuning_ = make_tuning_devices(bus_, model_, slot_, config_, devices_->synthesizers);
    fpga_ports_->adc.set_feed(tuning_.get());
    signal_ports_->tables.set_feed(tuning_.get());
    decoder_ = make_decoder_model(bus_, model_, config_, fpga_ports_->fpga, devices_->interface_module);
    dma_ = std::make_unique<DmaMaster>(*this);
    // A null scene means the default scene.
    demodulator_ = std::make_unique<DemodulatorModel>(bus_, model_, scene ? *scene : default_scene(),
                                                      tuning_->carrier, tuning_->gain, signal_ports_->simulator,
                                                      *dma_);
    // The decoder's feed can only be set once the demodulator exists.
    decoder_->set_feed(demodulator_.get());
    // Dem+0: the demodulator FPGA takes its image there first (an image is hundreds of thousands
    // of writes); what it does not take goes to the RAM's address register and the demodulator.
    FpgaConfigModel& fpga = fpga_ports_->fpga;
    // The FPGA's current Dem fallback is handed to the demodulator, and the handler it returns is
    // installed as the new fallback.
    const RegisterBus::WriteHandler rest = demodulator_->share_first_gain(fpga.data_fallback(firmware::Kind::Dem));
    fpga.set_data_fallback(firmware::Kind::Dem, rest.fn, rest.ctx);
}

Board::~Board() = default;

// ---- faults and call counts ----

void Board::set_fault(Call call, const Fault& fault) {
    // A call kind at or past Count_ is ignored here and in fault(), enter() and take_fault().
    if (call >= Call::Count_) return;
    std::lock_guard lock(faults_mutex_);
    faults_[static_cast<size_t>(call)] = fault;
    // The armed flag lets take_fault skip the mutex for calls that were never armed; it stays set
    // after a fault runs out, and only clear_faults lowers it.
    armed_[static_cast<size_t>(call)].store(true, std::memory_order_release);
}

void Board::clear_faults() {
    std::lock_guard lock(faults_mutex_);
    faults_.fill(std::nullopt);
    for (std::atomic<bool>& armed : armed_) armed.store(false, std::memory_order_release);
}

// Reads the stored fault with its remaining times without using one up.
std::optional<Fault> Board::fault(Call call) const {
    if (call >= Call::Count_) return std::nullopt;
    std::lock_guard lock(faults_mutex_);
    return faults_[static_cast<size_t>(call)];
}

std::optional<Fault> Board::enter(Call call) {
    if (call >= Call::Count_) return std::nullopt;
    // The call is counted whether or not a fault fires.
    count(call);
    return take_fault(call);
}

std::optional<Fault> Board::take_fault(Call call) {
    if (call >= Call::Count_ || !armed_[static_cast<size_t>(call)].load(std::memory_order_acquire)) return std::nullopt;
    std::lock_guard lock(faults_mutex_);
    std::optional<Fault>& armed = faults_[static_cast<size_t>(call)];
    // times counts down: with 2 the fault fires on two calls and the third gets nullopt; -1 is
    // never decremented, so it fires on every call.
    if (!armed || armed->times == 0) return std::nullopt;
    // The returned copy carries the count from before the decrement.
    const Fault taken = *armed;
    if (armed->times > 0) --armed->times;
    return taken;
}

// ---- register window ----

uint32_t* Board::map_window() {
    // In Null mode nothing is allocated and the caller gets nullptr, though the map is still
    // counted so unmap_window balances it.
    const uint32_t words = bus_.window_bytes() / 4;
    if (window_mode() == WindowMode::Null) {
        ++window_maps_;
        return nullptr;
    }
    if (!window_) {
        window_ = std::make_unique<uint32_t[]>(words);  // value-initialised: zeroed
    } else if (window_maps_ == 0) {
        std::fill_n(window_.get(), words, 0u);
    }
    ++window_maps_;
    return window_.get();
}

void Board::unmap_window() {
    // Unmapping more often than mapping leaves the count at 0.
    if (window_maps_ > 0) --window_maps_;
}

std::span<uint32_t> Board::window() {
    // Empty until the first Memory-mode map; unmapping does not free the window, so it stays
    // readable afterwards.
    if (!window_) return {};
    return {window_.get(), bus_.window_bytes() / 4};
}

// ---- DMA memory ----

void Board::map_memory(const DmaLayout& layout) {
    // Only the first map creates the memory; the layout of later maps while it exists is ignored.
    if (!memory_) {
        memory_ = std::make_shared<DmaMemory>(layout);
        dma_->memory_mapped();
    }
    ++memory_maps_;
}

void Board::unmap_memory() {
    // Extra unmaps are ignored; the memory goes only with the last outstanding unmap.
    if (memory_maps_ == 0) return;
    if (--memory_maps_ == 0) {
        dma_->memory_released();  // the engine stops before the memory goes
        memory_.reset();
    }
}

uint32_t Board::channel_count() const { return memory_ ? memory_->layout().channels : 0; }

uint32_t Board::buffers_per_channel() const {
    return memory_ ? memory_->layout().buffers_per_channel : 0;
}

std::span<std::byte> Board::buffer(uint32_t channel, uint32_t k) const {
    if (!memory_) return {};
    const DmaLayout& layout = memory_->layout();
    // Out-of-range channel or buffer gives an empty span; buffers are numbered channel by channel,
    // so with 4 per channel, channel 2 buffer 1 is buffer 9.
    if (channel >= layout.channels || k >= layout.buffers_per_channel) return {};
    return memory_->buffer(channel * layout.buffers_per_channel + k);
}

std::span<TMapMemBuffer> Board::buffer_table() const {
    return memory_ ? memory_->table() : std::span<TMapMemBuffer>{};
}

std::span<TChannelIrqInfo> Board::irq_info() const {
    return memory_ ? memory_->irq() : std::span<TChannelIrqInfo>{};
}

uint32_t Board::complete_buffer(uint32_t channel) {
    return memory_ ? memory_->complete(channel) : 0;
}

uint32_t Board::completed(uint32_t channel) const {
    return memory_ ? memory_->completed(channel) : 0;
}

}  // namespace rivak
