// The decoder FPGA's register block (DecBase) and the overheat bits the program reads beside it.
// What the block means follows the image the DEC FPGA holds (rivak/decoder_ports.h tells the
// types); without one it takes no writes and reports nothing but its temperature and overheat.
//   DecBase+0  write: control (bit 0 ABBA / SSK inversion, bit 1 spectrum inversion / SSK tail);
//              it shares the FPGA's image data register, so it gets the writes the FPGA does not take
//   DecBase+1  write: DVB-RCS mode word / SSK entry select (0..15) or normal mode (0x80);
//              read: bit 15 PLL locked, bit 7 not overheated
//   DecBase+2  write: NSK parameter index / SSK address low; read: error count bits 0-7 (the read
//              takes the count; +3 and +4 show the rest of that same count)
//   DecBase+3  write: NSK parameter data / SSK address high; read: error count bits 8-15
//   DecBase+4  write: SSK length low; read: error count bits 16-23
//   DecBase+5  write: SSK length high
//   DecBase+6/7  read: SSK packets since the last reset or image, low / high byte (reading +6
//              takes the count, +7 shows its high byte)
//   DecBase+8..11  read: the selected SSK table entry: address low, high, length low, high
//   DecBase+14 read: temperature, degrees Celsius
//   DecBase+31 write: 1 holds the decoder in reset, 0 releases it (a pulse)
//   Dec2Base+1 read (model M): bit 7 second decoder FPGA not overheated
//   demodulator not overheated: model E Aux+0 bit 1 (the interface module keeps bit 0), models M1
//   and M Ctrl+16 bit 18 (the FPGA configuration control register)
// Every byte-wide write takes bits 0-7 only.
#ifndef RIVAK_SRC_DECODER_MODEL_H
#define RIVAK_SRC_DECODER_MODEL_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/decoder_feed.h"
#include "rivak/types.h"
#include "rivak/decoder_ports.h"
#include "rivak/ini_file.h"
#include "rivak/register_bus.h"

namespace rivak {

class FpgaConfigModel;
class InterfaceModule;

// The decoder type of a DEC image's design name (its first word).
DecoderType decoder_type_of(std::string_view design);
// The error counter's window in bits for a decoder type and DVB-RCS mode word.
uint32_t error_window_bits(DecoderType type, uint8_t mode);

class DecoderModel {
public:
    DecoderModel(RegisterBus& bus, Model model, const DecoderConditions& conditions, FpgaConfigModel& fpga,
                 InterfaceModule& iface);
    DecoderModel(const DecoderModel&) = delete;
    DecoderModel& operator=(const DecoderModel&) = delete;

    // nullptr: no input (bit error rate 0.5, no packets). The feed outlives its installation.
    void set_feed(const DecoderFeed* feed);

    DecoderState state();
    void set_conditions(const DecoderConditions& conditions);
    void set_ssk_table(const SskTable& table) { table_ = table; }
    void set_error_count(std::optional<uint32_t> count);
    void hold_input(std::optional<DecoderInput> input);

private:
    static void write_control(void* ctx, uint32_t index, uint32_t value);
    static void write_mode(void* ctx, uint32_t index, uint32_t value);
    static void write_byte(void* ctx, uint32_t index, uint32_t value);
    static void write_reset(void* ctx, uint32_t index, uint32_t value);
    static uint32_t read_status(void* ctx, uint32_t index);
    static uint32_t read_errors(void* ctx, uint32_t index);
    static uint32_t read_packets(void* ctx, uint32_t index);
    static uint32_t read_entry(void* ctx, uint32_t index);
    static uint32_t read_temperature(void* ctx, uint32_t index);
    static uint32_t read_decoder2(void* ctx, uint32_t index);

    // Follows the DEC FPGA: a new image (or none) restarts the block.
    void sync();
    void restart();
    bool running() const { return type_ != DecoderType::None; }
    bool pll_locked() const { return running() && !conditions_.pll_fault; }
    double bit_error_rate() const;
    double packets_per_second() const;
    // Brings the packet count up to now at the rate in force.
    void advance_packets();
    uint32_t error_count() const;
    void take_byte(uint32_t offset, uint8_t byte);
    void show_demodulator_heat();

    const Model model_;
    const uint32_t dec_;
    FpgaConfigModel& fpga_;
    InterfaceModule& iface_;
    const DecoderFeed* feed_ = nullptr;
    std::optional<DecoderInput> held_input_;
    std::optional<uint32_t> held_errors_;
    DecoderConditions conditions_;
    SskTable table_ = default_ssk_table();

    // The DEC FPGA as last seen.
    bool configured_ = false;
    uint32_t configurations_ = 0;
    DecoderType type_ = DecoderType::None;
    std::string design_;

    DecoderState regs_;           // what the program set (the state fields of that part)
    uint8_t parameter_index_ = 0;
    double packets_ = 0.0;        // since the last reset or image
    double packets_at_ = 0.0;     // clock seconds the count is up to
    uint32_t error_latch_ = 0;
    uint32_t packet_latch_ = 0;
};

// The block of a board of that model built from its section (defaults for a section that fails
// validation).
std::unique_ptr<DecoderModel> make_decoder_model(RegisterBus& bus, Model model, const IniSection& section,
                                                 FpgaConfigModel& fpga, InterfaceModule& iface);

}  // namespace rivak

#endif
