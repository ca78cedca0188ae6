/*
 * Models the decoder FPGA's register block on the board's register bus. The constructor installs
 * static handlers with this model as their context, and each handler that depends on the image
 * calls sync() first; sync() restarts the registers whenever the DEC FPGA's configured flag or
 * configuration count changes. The image's design name picks the decoder type, and the type
 * decides how byte writes are read: as NSK parameters or as SSK address and length. Error and
 * packet counts are computed on demand from a held input, the installed feed or defaults, and
 * reading a low byte register latches a count so that the later bytes come from that same value.
 */
#include "decoder/decoder_model.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>

#include "settings/decoder_settings.h"
#include "fpga/fpga_config_model.h"
#include "base/board_clock.h"
#include "devices/interface_module.h"
#include "zport/text.hpp"

namespace rivak {

namespace {

// Register offsets in the decoder bank.
constexpr uint32_t kControl = 0;
constexpr uint32_t kMode = 1;          // write: mode word / SSK select; read: status
constexpr uint32_t kIndex = 2;         // write: NSK index / SSK address low; read: errors 0-7
constexpr uint32_t kData = 3;          // write: NSK data / SSK address high; read: errors 8-15
constexpr uint32_t kLengthLow = 4;     // read: errors 16-23
constexpr uint32_t kLengthHigh = 5;
constexpr uint32_t kPacketsLow = 6, kPacketsHigh = 7;
constexpr uint32_t kEntryFirst = 8, kEntryLast = 11;
constexpr uint32_t kTemperature = 14;
constexpr uint32_t kReset = 31;
constexpr uint32_t kDecoder2Status = 1;  // in the second decoder bank

constexpr uint32_t kLocked = 1u << 15;
constexpr uint32_t kCool = 1u << 7;
// A mode byte with bit 7 set selects SSK normal mode; with it clear the byte selects a table
// entry.
constexpr uint32_t kSskNormal = 0x80;
// An NSK data write of 1 at this parameter index counts as an apply.
constexpr uint8_t kApplyIndex = 0x3B;
constexpr uint32_t kDemodulatorCoolE = 1u << 1;    // Aux+0
constexpr uint32_t kDemodulatorCoolM = 1u << 18;   // Ctrl+16
// Counts fit the three byte-wide error registers, which hold 24 bits.
constexpr uint32_t kCountMask = 0xFFFFFF;
constexpr uint32_t kDefaultWindow = 16384;

// DVB-RCS packet sizes in bytes by the mode word's code (bits 0-3); codes past them count over
// the default window.
constexpr uint32_t kRcsPacketBytes[] = {12, 16, 53, 55, 57, 106, 108, 110, 212, 214, 216, 188};

struct DesignType {
    std::string_view name;
    DecoderType type;
};
constexpr DesignType kDesigns[] = {
    {"d_sw_1", DecoderType::Nsk},    {"bvk7pm4s", DecoderType::Nsk}, {"d_hgps_1", DecoderType::Ssk},
    {"hgpspm2s", DecoderType::Ssk},  {"d_rcs_1", DecoderType::DvbRcs}, {"t_rsc", DecoderType::DvbRcs},
};

uint8_t low_byte(uint32_t value) { return static_cast<uint8_t>(value & 0xFFu); }

}  // namespace

// Matches the design's first word without regard to case. With no space the whole name is the
// word, so "d_rcs_1 x" and "D_RCS_1" both give DvbRcs, and an empty name gives Unknown.
DecoderType decoder_type_of(std::string_view design) {
    const std::string_view word = design.substr(0, design.find(' '));
    for (const DesignType& d : kDesigns)
        if (zport::ascii_iequal(word, d.name)) return d.type;
    return DecoderType::Unknown;
}

// Only DVB-RCS codes 0 to 11 get packet-sized windows: mode 0x02 gives code 2, so 53 bytes x 2048
// = 108544 bits. Codes 12 to 15, and every other type, use 16384.
uint32_t error_window_bits(DecoderType type, uint8_t mode) {
    const uint32_t code = mode & 0x0Fu;
    if (type == DecoderType::DvbRcs && code < std::size(kRcsPacketBytes)) return kRcsPacketBytes[code] * 2048;
    return kDefaultWindow;
}

DecoderModel::DecoderModel(RegisterBus& bus, Model model, const DecoderConditions& conditions,
                           FpgaConfigModel& fpga, InterfaceModule& iface)
    : model_(model), dec_(bank_indexes(model).dec), fpga_(fpga), iface_(iface), conditions_(conditions) {
    // The control register is the DEC FPGA's image data register too: the FPGA hands over the
    // writes it does not take.
    fpga.set_data_fallback(firmware::Kind::Dec, &write_control, this);
    bus.on_write(dec_ + kMode, &write_mode, this);
    bus.on_read(dec_ + kMode, &read_status, this);
    // Byte writes reach +2 to +5, but error reads stop at +4 because the count is three bytes.
    for (uint32_t offset = kIndex; offset <= kLengthHigh; ++offset) bus.on_write(dec_ + offset, &write_byte, this);
    for (uint32_t offset = kIndex; offset <= kLengthLow; ++offset) bus.on_read(dec_ + offset, &read_errors, this);
    bus.on_read(dec_ + kPacketsLow, &read_packets, this);
    bus.on_read(dec_ + kPacketsHigh, &read_packets, this);
    for (uint32_t offset = kEntryFirst; offset <= kEntryLast; ++offset) bus.on_read(dec_ + offset, &read_entry, this);
    bus.on_read(dec_ + kTemperature, &read_temperature, this);
    bus.on_write(dec_ + kReset, &write_reset, this);
    // Only model M has the second decoder bank's status register.
    if (model == Model::M) bus.on_read(bank_indexes(model).dec2 + kDecoder2Status, &read_decoder2, this);
    // Publishes the demodulator heat bit at once and starts the packet clock now, so time before
    // construction is never counted.
    show_demodulator_heat();
    packets_at_ = clock_seconds();
}

// Counts packets up to now at the old feed's rate before switching, so a change of source does not
// rescale packets already counted.
void DecoderModel::set_feed(const DecoderFeed* feed) {
    advance_packets();
    feed_ = feed;
}

void DecoderModel::set_conditions(const DecoderConditions& conditions) {
    conditions_ = conditions;
    show_demodulator_heat();
}

// Held counts are capped at 24 bits, so 0x1000000 is stored as 0xFFFFFF; nullopt goes back to the
// computed count.
void DecoderModel::set_error_count(std::optional<uint32_t> count) {
    held_errors_ = count ? std::optional<uint32_t>(std::min(*count, kCountMask)) : std::nullopt;
}

void DecoderModel::hold_input(std::optional<DecoderInput> input) {
    advance_packets();
    held_input_ = input;
}

// Syncs first, so the snapshot reflects the image loaded now.
DecoderState DecoderModel::state() {
    sync();
    DecoderState s = regs_;
    s.type = type_;
    s.design = design_;
    s.pll_locked = pll_locked();
    s.window_bits = error_window_bits(type_, regs_.mode);
    s.held_error_count = held_errors_;
    s.held_input = held_input_;
    s.conditions = conditions_;
    s.ssk_table = table_;
    return s;
}

void DecoderModel::sync() {
    const FpgaState& fpga = fpga_.configuration(firmware::Kind::Dec);
    // Comparing the configuration count as well as the flag restarts the block even when an image
    // is loaded again while the FPGA stays configured.
    if (fpga.configured == configured_ && fpga.configurations == configurations_) return;
    configured_ = fpga.configured;
    configurations_ = fpga.configurations;
    type_ = configured_ ? decoder_type_of(fpga.design) : DecoderType::None;
    design_ = configured_ ? fpga.design : std::string();
    restart();
}

// A new image starts from power-on registers; the count of reset pulses is the board's.
void DecoderModel::restart() {
    // Keeps the reset pulse count across images; everything else, the latches included, returns to
    // power-on values.
    const uint32_t pulses = regs_.reset_pulses;
    regs_ = DecoderState{};
    regs_.reset_pulses = pulses;
    parameter_index_ = 0;
    packets_ = 0.0;
    packets_at_ = clock_seconds();
    error_latch_ = 0;
    packet_latch_ = 0;
}

double DecoderModel::bit_error_rate() const {
    // A held input takes precedence over the feed, and with neither the rate is 0.5. NaN also
    // becomes 0.5, and other values are clamped to 0..1.
    const double ber = held_input_ ? held_input_->bit_error_rate : feed_ ? feed_->input_bit_error_rate() : 0.5;
    return std::isnan(ber) ? 0.5 : std::clamp(ber, 0.0, 1.0);
}

double DecoderModel::packets_per_second() const {
    const double rate = held_input_ ? held_input_->packets_per_second : feed_ ? feed_->packets_per_second() : 0.0;
    // NaN, infinite and non-positive rates count no packets.
    return std::isfinite(rate) && rate > 0.0 ? rate : 0.0;
}

void DecoderModel::advance_packets() {
    const double now = clock_seconds();
    // Time spent without an image, in reset, or with the clock not moving forward adds nothing.
    // packets_at_ still moves to now, so that time is never counted later.
    if (running() && !regs_.reset_held && now > packets_at_) packets_ += packets_per_second() * (now - packets_at_);
    packets_at_ = now;
}

uint32_t DecoderModel::error_count() const {
    if (!running() || regs_.reset_held) return 0;
    if (held_errors_) return *held_errors_;
    // Example: a bit error rate of 0.001 over the default 16384-bit window rounds 16.384 to 16;
    // with no input, the rate of 0.5 gives 8192.
    const double n = std::round(bit_error_rate() * error_window_bits(type_, regs_.mode));
    return static_cast<uint32_t>(std::min(n, static_cast<double>(kCountMask)));
}

void DecoderModel::show_demodulator_heat() {
    const bool cool = !conditions_.demodulator_overheat;
    // Model E shows the bit through the interface module's flag register; other models set the
    // FPGA control bit under its mask.
    if (model_ == Model::E) {
        iface_.set_flag_register_bits(cool ? kDemodulatorCoolE : 0);
    } else {
        fpga_.drive_control_bits(kDemodulatorCoolM, cool ? kDemodulatorCoolM : 0);
    }
}

// ---- register handlers ----

void DecoderModel::write_control(void* ctx, uint32_t, uint32_t value) {
    auto& m = *static_cast<DecoderModel*>(ctx);
    m.sync();
    // Without an image the write is dropped, as it is for every write register.
    if (!m.running()) return;
    m.regs_.control = low_byte(value);
    ++m.regs_.control_writes;
}

void DecoderModel::write_mode(void* ctx, uint32_t, uint32_t value) {
    auto& m = *static_cast<DecoderModel*>(ctx);
    m.sync();
    if (!m.running()) return;
    const uint8_t byte = low_byte(value);
    m.regs_.mode = byte;
    ++m.regs_.mode_writes;
    // Only SSK images read the byte as a select: 0x85 keeps normal mode and leaves the selected
    // entry as it was, while 0x05 selects entry 5.
    if (m.type_ != DecoderType::Ssk) return;
    m.regs_.ssk_table_mode = (byte & kSskNormal) == 0;
    if (m.regs_.ssk_table_mode) m.regs_.ssk_selected = byte & 0x0F;
}

void DecoderModel::write_byte(void* ctx, uint32_t index, uint32_t value) {
    auto& m = *static_cast<DecoderModel*>(ctx);
    m.sync();
    // The bus index is turned back into an offset from the bank base.
    if (m.running()) m.take_byte(index - m.dec_, low_byte(value));
}

void DecoderModel::take_byte(uint32_t offset, uint8_t byte) {
    DecoderState& r = regs_;
    if (type_ == DecoderType::Nsk) {
        if (offset == kIndex) {
            parameter_index_ = byte;
        } else if (offset == kData) {
            // Indexes past the parameter array count as stray writes and store nothing.
            if (parameter_index_ >= r.parameter.size()) {
                ++r.stray_parameter_writes;
                return;
            }
            r.parameter[parameter_index_] = byte;
            ++r.parameter_writes;
            if (parameter_index_ == kApplyIndex && byte == 1) ++r.applies;
        }
    } else if (type_ == DecoderType::Ssk) {
        switch (offset) {
        // Each byte replaces one half of the value: address 0x1234 followed by 0xAB at the low
        // register gives 0x12AB.
        case kIndex: r.ssk_address = static_cast<uint16_t>((r.ssk_address & 0xFF00u) | byte); break;
        case kData: r.ssk_address = static_cast<uint16_t>((r.ssk_address & 0x00FFu) | byte << 8); break;
        case kLengthLow: r.ssk_length = static_cast<uint16_t>((r.ssk_length & 0xFF00u) | byte); break;
        case kLengthHigh: r.ssk_length = static_cast<uint16_t>((r.ssk_length & 0x00FFu) | byte << 8); break;
        default: break;
        }
    }
}

void DecoderModel::write_reset(void* ctx, uint32_t, uint32_t value) {
    auto& m = *static_cast<DecoderModel*>(ctx);
    m.sync();
    if (!m.running()) return;
    const bool hold = (value & 1u) != 0;
    // Writing the level already in force changes nothing. Only a release counts as a pulse, and
    // both edges zero the packet count.
    if (hold == m.regs_.reset_held) return;
    if (!hold) ++m.regs_.reset_pulses;
    m.regs_.reset_held = hold;
    m.packets_ = 0.0;  // counting starts again at the release
    m.packets_at_ = clock_seconds();
}

uint32_t DecoderModel::read_status(void* ctx, uint32_t) {
    auto& m = *static_cast<DecoderModel*>(ctx);
    m.sync();
    return (m.pll_locked() ? kLocked : 0u) | (m.conditions_.overheat ? 0u : kCool);
}

uint32_t DecoderModel::read_errors(void* ctx, uint32_t index) {
    auto& m = *static_cast<DecoderModel*>(ctx);
    m.sync();
    const uint32_t offset = index - m.dec_;
    // Reading +2 takes a fresh count, and +3 and +4 shift that latch by 8 and 16 bits. A count of
    // 0x012345 therefore reads 0x45, 0x23 and 0x01, whatever happens between the reads.
    if (offset == kIndex) m.error_latch_ = m.error_count();
    return (m.error_latch_ >> (8 * (offset - kIndex))) & 0xFFu;
}

uint32_t DecoderModel::read_packets(void* ctx, uint32_t index) {
    auto& m = *static_cast<DecoderModel*>(ctx);
    m.sync();
    // Images other than SSK read zero here.
    if (m.type_ != DecoderType::Ssk) return 0;
    if (index - m.dec_ == kPacketsLow) {
        m.advance_packets();
        // The count wraps at 16 bits: 70000.7 packets gives 4464 (0x1170), so +6 reads 0x70 and
        // the next +7 reads 0x11.
        m.packet_latch_ = static_cast<uint32_t>(std::fmod(std::floor(m.packets_), 65536.0));
        return m.packet_latch_ & 0xFFu;
    }
    return (m.packet_latch_ >> 8) & 0xFFu;
}

uint32_t DecoderModel::read_entry(void* ctx, uint32_t index) {
    auto& m = *static_cast<DecoderModel*>(ctx);
    m.sync();
    if (m.type_ != DecoderType::Ssk) return 0;
    // The selection comes from the mode byte's low four bits, so it is 0 to 15.
    const SskEntry& e = m.table_[m.regs_.ssk_selected];
    switch (index - m.dec_) {
    case kEntryFirst: return e.address & 0xFFu;
    case kEntryFirst + 1: return e.address >> 8;
    case kEntryFirst + 2: return e.length & 0xFFu;
    // The default case is +11, the length's high byte.
    default: return e.length >> 8;
    }
}

uint32_t DecoderModel::read_temperature(void* ctx, uint32_t) {
    // Temperature and the second bank's status skip sync, so they report with or without an image.
    return static_cast<DecoderModel*>(ctx)->conditions_.temperature;
}

uint32_t DecoderModel::read_decoder2(void* ctx, uint32_t) {
    return static_cast<DecoderModel*>(ctx)->conditions_.decoder2_overheat ? 0u : kCool;
}

std::unique_ptr<DecoderModel> make_decoder_model(RegisterBus& bus, Model model, const IniSection& section,
                                                 FpgaConfigModel& fpga, InterfaceModule& iface) {
    std::string reason;
    auto conditions = decoder_conditions(section, reason);
    // A section that fails validation yields default conditions, and the reason is discarded.
    if (!conditions) conditions = DecoderConditions{};
    return std::make_unique<DecoderModel>(bus, model, *conditions, fpga, iface);
}

}  // namespace rivak
