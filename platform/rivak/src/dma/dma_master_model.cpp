#include "dma/dma_master_model.h"
#include "base/bank_indexes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "rivak/board.h"

namespace rivak {

namespace {

// Control block (register indexes; the block's base is 0 on every model).
constexpr uint32_t kDescriptorAddress = 0;  // bus address OR 1 (valid)
constexpr uint32_t kDescriptorLength = 1;   // models M1, M: the buffer's length in bytes
constexpr uint32_t kChannelFormat = 2;      // model E: (buffers - 1) << 25 OR (bytes / 128 - 1)
constexpr uint32_t kDmaControl = 3;
constexpr uint32_t kDescriptorIndex = 5;    // channel << 5 OR buffer
constexpr uint32_t kControlRegisters[] = {kDescriptorAddress, kDescriptorLength, kChannelFormat,
                                          kDmaControl, kDescriptorIndex};

constexpr uint32_t kRunBit = 0x20000000;   // DMA control: the master runs
constexpr uint32_t kLoadBit = 0x04000000;  // DMA control, models M1, M: descriptors follow

// The descriptor index holds a 5-bit buffer number; the driver makes at most 255 channels.
constexpr uint32_t kMaxRing = 32;
constexpr uint32_t kMaxChannels = 256;

// Demodulator registers, as indexes from the demodulator bank's base.
constexpr uint32_t kOverflowCounts = 0x0A;    // read: IQ overflows << 16 | demodulator overflows
constexpr uint32_t kDemodulatorControl = 0x20;

constexpr size_t kMaxLoggedWrites = 1u << 16;

}  // namespace

DmaMaster::DmaMaster(Board& board)
    : board_(board),
      model_e_(board.model() == Model::E),
      dem_base_(bank_indexes(board.model()).dem),
      descriptors_(kMaxChannels * kMaxRing),
      formats_(model_e_ ? kMaxChannels : 0) {
    std::string ignored;
    if (const auto settings = dma_settings(board.config(), ignored)) {
        engine_.set_content(settings->content);
        engine_.set_symbol_rate_override(settings->symbol_rate);
    }

    RegisterBus& bus = board.bus();
    for (const uint32_t index : kControlRegisters) {
        bus.on_write(index, [](void* self, uint32_t i, uint32_t v) {
            static_cast<DmaMaster*>(self)->on_control_write(i, v);
        }, this);
    }
    bus.on_read(dem_base_ + kOverflowCounts, [](void* self, uint32_t) {
        return static_cast<const DmaMaster*>(self)->overflow_word();
    }, this);
    bus.on_write(dem_base_ + kDemodulatorControl, [](void* self, uint32_t, uint32_t v) {
        static_cast<DmaMaster*>(self)->engine_.set_demodulator_word(v);
    }, this);
}

DmaMaster::~DmaMaster() {
    engine_.stop();
    for (zp_event* event : events_) zp_event_close(event);
}

// ---- memory ----

void DmaMaster::memory_mapped() {
    for (zp_event* event : events_) zp_event_close(event);
    events_.clear();
    const uint32_t channels = board_.channel_count();
    events_.reserve(channels);
    char name[64];
    // Creating the events is the driver's own business: the caller's last error stays as it was.
    const uint32_t last_error = zp_get_last_error();
    for (uint32_t c = 0; c < channels; ++c) {
        std::snprintf(name, sizeof name, "Global\\rivak%uevnt%u", board_.slot(), c);
        // Counting: each handle sees every completed buffer, so a busy reader loses none.
        events_.push_back(zp_event_create(name, ZP_EVENT_COUNTING, 0));
    }
    zp_set_last_error(last_error);
}

void DmaMaster::memory_released() {
    engine_.stop();
    for (zp_event* event : events_) zp_event_close(event);
    events_.clear();
}

// ---- control block ----

void DmaMaster::log(uint32_t index, uint32_t value) {
    if (writes_.size() < kMaxLoggedWrites) writes_.push_back({index * 4, value});
}

std::vector<RegisterWrite> DmaMaster::take_writes() {
    std::vector<RegisterWrite> taken;
    taken.swap(writes_);
    return taken;
}

void DmaMaster::on_control_write(uint32_t index, uint32_t value) {
    log(index, value);
    const uint32_t channel = descriptor_index_ >> 5;
    const uint32_t buffer = descriptor_index_ & (kMaxRing - 1);
    Descriptor* descriptor = channel < kMaxChannels ? &descriptors_[channel * kMaxRing + buffer] : nullptr;
    switch (index) {
    case kDescriptorIndex:
        descriptor_index_ = value;
        break;
    case kDescriptorAddress:
        if (descriptor) {
            descriptor->bus = value & ~1u;
            descriptor->valid = (value & 1u) != 0;
        }
        break;
    case kDescriptorLength:
        // Model E writes 0 here after a channel's last buffer; its length is in the format.
        if (descriptor && !model_e_) descriptor->length = value;
        break;
    case kChannelFormat:
        if (model_e_ && channel < kMaxChannels) {
            formats_[channel].buffers = (value >> 25) + 1;
            formats_[channel].bytes = ((value & 0x1FFFFFFu) + 1) * 128;
        }
        break;
    case kDmaControl:
        on_dma_control(value);
        break;
    default:
        break;
    }
}

void DmaMaster::on_dma_control(uint32_t value) {
    if ((value & kRunBit) != 0) {
        // Either start mode runs the master; a start while running restarts it.
        start_master();
        return;
    }
    engine_.stop();
    if (!model_e_ && (value & kLoadBit) != 0) ring_length_ = value & 0x3Fu;
}

void DmaMaster::start_master() {
    if (!board_.memory_mapped()) {
        engine_.stop();  // no memory to write into
        return;
    }
    std::array<DmaRing, kSourceChannels> rings;
    const uint32_t channels = std::min(board_.channel_count(), kSourceChannels);
    for (uint32_t c = 0; c < channels; ++c) rings[c] = ring_of(c);
    engine_.start(std::move(rings), board_.irq_info(), events_);
}

// A channel runs only when every buffer of its ring has a valid descriptor inside the DMA
// memory; the board never writes past the buffer a descriptor names.
DmaRing DmaMaster::ring_of(uint32_t channel) const {
    uint32_t count = ring_length_;
    if (model_e_) count = formats_[channel].buffers;
    if (count == 0 || count > kMaxRing) return {};
    DmaRing ring;
    ring.reserve(count);
    for (uint32_t b = 0; b < count; ++b) {
        const Descriptor& d = descriptors_[channel * kMaxRing + b];
        if (!d.valid) return {};
        const auto span = resolve(d.bus, model_e_ ? formats_[channel].bytes : d.length);
        if (span.empty()) return {};
        ring.push_back(span);
    }
    return ring;
}

std::span<std::byte> DmaMaster::resolve(uint32_t bus, uint32_t length) const {
    const uint32_t per_channel = board_.buffers_per_channel();
    if (length == 0 || bus < kDmaBusBase || per_channel == 0) return {};
    const uint32_t offset = bus - kDmaBusBase;
    const uint32_t k = offset / kDmaBufferBytes;
    const uint32_t within = offset % kDmaBufferBytes;
    const std::span<std::byte> buffer = board_.buffer(k / per_channel, k % per_channel);
    if (buffer.empty()) return {};
    return buffer.subspan(within, std::min<size_t>(length, buffer.size() - within));
}

// ---- demodulator registers ----

uint32_t DmaMaster::overflow_word() const {
    return (engine_.overflow(kIqChannel) << 16) | engine_.overflow(kDemodulatorChannel);
}

}  // namespace rivak
