/*
 * Builds a board's signal-path models on one register bus and lets tests reach them through
 * SignalPorts. The constructor gives each model the register index of its bank for the board's
 * model: the demultiplexer gets the dec2 bank and the other four get the demodulator bank. Each
 * SignalPorts function takes a board index and reaches that board's SignalPortDevices through
 * with_board or query_board. Setters return the bool that with_board gives, and getters return the
 * optional that query_board gives, holding the model's state by value.
 */
#include "demod/signal_port_devices.h"
#include "base/board_lock.h"

#include <mutex>

#include "fpga/fpga_config_model.h"
#include "rivak/board.h"

namespace rivak {

// The members are built in the order the class declares them. bank_indexes(model) is evaluated
// again for each one.
SignalPortDevices::SignalPortDevices(RegisterBus& bus, Model model)
    : tables(bus, bank_indexes(model).dem),
      equalizer(bus, bank_indexes(model).dem, model),
      demultiplexer(bus, bank_indexes(model).dec2),
      iso_converter(bus, bank_indexes(model).dem),
      simulator(bus, bank_indexes(model).dem) {}

// ---- SignalPorts: the test face ----

namespace {

// Adapts with_board to the signal ports. fn receives the board's SignalPortDevices and its result
// is dropped, so the bool comes only from with_board.
template <class Fn>
bool with_signal_ports(uint32_t index, Fn&& fn) {
    return with_board(index, [&](Board& board) { fn(board.signal_ports()); });
}

// The read counterpart: the value fn returns becomes the T inside query_board's optional.
template <class T, class Fn>
std::optional<T> query_signal_ports(uint32_t index, Fn&& fn) {
    return query_board<T>(index, [&](Board& board) { return fn(board.signal_ports()); });
}

}  // namespace

bool SignalPorts::set_lock_levels(uint32_t board, int8_t carrier, int8_t timing) {
    return with_signal_ports(board, [&](SignalPortDevices& d) { d.tables.set_lock_levels(carrier, timing); });
}

bool SignalPorts::set_status_low(uint32_t board, uint16_t bits) {
    return with_signal_ports(board, [&](SignalPortDevices& d) { d.tables.set_status_low(bits); });
}

bool SignalPorts::set_demultiplexer_status(uint32_t board, uint32_t value) {
    return with_signal_ports(board, [&](SignalPortDevices& d) { d.demultiplexer.set_status(value); });
}

// Only the model's state changes here and no bus write takes place. Later reads of the converter's
// loading register return this value.
bool SignalPorts::set_loading_register(uint32_t board, uint32_t value) {
    return with_signal_ports(board, [&](SignalPortDevices& d) { d.iso_converter.set_loading_register(value); });
}

std::optional<FilterPortState> SignalPorts::filter(uint32_t board) {
    return query_signal_ports<FilterPortState>(board, [](SignalPortDevices& d) { return d.tables.filter(); });
}

std::optional<TableMemoryState> SignalPorts::pack_table(uint32_t board) {
    return query_signal_ports<TableMemoryState>(board, [](SignalPortDevices& d) { return d.tables.pack_table(); });
}

std::optional<EqualizerState> SignalPorts::equalizer(uint32_t board) {
    return query_signal_ports<EqualizerState>(board, [](SignalPortDevices& d) { return d.equalizer.state(); });
}

std::optional<DemultiplexerState> SignalPorts::demultiplexer(uint32_t board) {
    return query_signal_ports<DemultiplexerState>(board, [](SignalPortDevices& d) { return d.demultiplexer.state(); });
}

std::optional<IsoConverterState> SignalPorts::iso_converter(uint32_t board) {
    return query_signal_ports<IsoConverterState>(board, [](SignalPortDevices& d) { return d.iso_converter.state(); });
}

std::optional<SimulatorState> SignalPorts::simulator(uint32_t board) {
    return query_signal_ports<SimulatorState>(board, [](SignalPortDevices& d) { return d.simulator.state(); });
}

}  // namespace rivak
