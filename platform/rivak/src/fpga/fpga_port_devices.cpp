/*
 * Builds a board's port devices (RAM table, FPGA configuration, ADC) on one register bus and joins
 * them: writes to Dem+0 that the demodulator FPGA does not take become RAM addresses. FpgaPorts
 * gives tests a view of them by board index, reaching them through with_board or query_board.
 */
#include "fpga/fpga_port_devices.h"
#include "base/board_lock.h"

#include <algorithm>
#include <mutex>

#include "rivak/board.h"

namespace rivak {

// Members are built in declaration order, so ram exists when its address handler becomes the
// fallback.
FpgaPortDevices::FpgaPortDevices(RegisterBus& bus, Model model, const FpgaPortSettings& settings,
                                 const InterfaceModule& iface)
    : ram(bus, bank_indexes(model).dem),
      fpga(bus, model, settings, iface),
      adc(bus, bank_indexes(model).dem, settings.adc) {
    // Dem+0 is the RAM address register whenever the demodulator FPGA is not taking an image.
    fpga.set_data_fallback(firmware::Kind::Dem, &RamTableModel::write_address, &ram);
}

std::unique_ptr<FpgaPortDevices> make_fpga_port_devices(RegisterBus& bus, Model model, const IniSection& section,
                                                        const InterfaceModule& iface) {
    // The validation reason is not used; a failing section gets all defaults.
    std::string reason;
    auto settings = fpga_port_settings(section, reason);
    if (!settings) settings = FpgaPortSettings{};
    return std::make_unique<FpgaPortDevices>(bus, model, *settings, iface);
}

// ---- FpgaPorts: the test face ----

namespace {
template <class Fn>
bool with_fpga_ports(uint32_t index, Fn&& fn) {
    // Only with_board's result is returned; fn's result is discarded.
    return with_board(index, [&](Board& board) { fn(board.fpga_ports()); });
}

template <class T, class Fn>
std::optional<T> query_fpga_ports(uint32_t index, Fn&& fn) {
    return query_board<T>(index, [&](Board& board) { return fn(board.fpga_ports()); });
}

// Any other kind is refused before fpga(kind), which indexes by kind minus one, could run out of
// range.
bool valid_kind(firmware::Kind kind) {
    return kind == firmware::Kind::Dem || kind == firmware::Kind::Dec || kind == firmware::Kind::Rs;
}
}  // namespace

std::optional<FpgaState> FpgaPorts::fpga(uint32_t board, firmware::Kind kind) {
    if (!valid_kind(kind)) return std::nullopt;
    return query_fpga_ports<FpgaState>(board, [&](FpgaPortDevices& d) { return d.fpga.state(kind); });
}

bool FpgaPorts::set_fpga_fault(uint32_t board, firmware::Kind kind, FpgaFault fault) {
    if (!valid_kind(kind)) return false;
    return with_fpga_ports(board, [&](FpgaPortDevices& d) { d.fpga.set_fault(kind, fault); });
}

std::optional<RamState> FpgaPorts::ram(uint32_t board) {
    return query_fpga_ports<RamState>(board, [](FpgaPortDevices& d) { return d.ram.state(); });
}

std::optional<std::vector<uint16_t>> FpgaPorts::ram_words(uint32_t board, uint32_t first, uint32_t count) {
    return query_fpga_ports<std::vector<uint16_t>>(board, [&](FpgaPortDevices& d) {
        const std::vector<uint16_t>& words = d.ram.words();
        // The range is clamped to the table: with 4096 words, first 4090 and count 10 give the six
        // words 4090..4095, and a first past the end gives none.
        const size_t from = std::min<size_t>(first, words.size());
        const size_t to = from + std::min<size_t>(count, words.size() - from);
        return std::vector<uint16_t>(words.begin() + static_cast<std::ptrdiff_t>(from),
                                     words.begin() + static_cast<std::ptrdiff_t>(to));
    });
}

std::optional<AdcState> FpgaPorts::adc(uint32_t board) {
    return query_fpga_ports<AdcState>(board, [](FpgaPortDevices& d) { return d.adc.state(); });
}

bool FpgaPorts::set_adc(uint32_t board, const AdcSettings& settings) {
    // replace returns the converter's registers to power-on values and keeps its counters.
    return with_fpga_ports(board, [&](FpgaPortDevices& d) { d.adc.replace(settings); });
}

}  // namespace rivak
