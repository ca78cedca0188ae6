/*
 * Builds a board's tuning devices over one register bus. The carrier, gain and timing models sit
 * at the model's demodulator bank, and the preselector sits at its auxiliary bank. The lock levels
 * for the demodulator feed come from the carrier and timing models. make_tuning_devices reads the
 * device and tuning settings from an ini section and falls back to defaults when either is
 * rejected. The Tuning functions run a lambda on a board's devices through with_board and
 * query_board and hand back their results.
 */
#include "tuning/tuning_devices.h"
#include "base/bank_indexes.h"
#include "base/board_lock.h"

#include <mutex>

#include "settings/device_settings.h"
#include "fpga/fpga_config_model.h"
#include "rivak/board.h"

namespace rivak {

TuningDevices::TuningDevices(RegisterBus& bus, Model model, uint8_t convertor_type, const TuningSettings& settings,
                             const SynthesizerModel& synthesizers)
    : carrier(bus, bank_indexes(model).dem, convertor_type, synthesizers),
      gain(bus, bank_indexes(model).dem, model, convertor_type),
      timing(bus, bank_indexes(model).dem),
      preselector(bus, bank_indexes(model).aux, model, settings) {}

int8_t TuningDevices::carrier_lock_level() const {
    // Locked exactly while the carrier model's receive state holds a carrier; otherwise the level
    // is -100.
    return carrier.receive().carrier != nullptr ? kLockedLevel : kUnlockedLevel;
}

// Needs both conditions: timing words loaded with a nonzero rate and a carrier held. Either alone
// reports -100.
int8_t TuningDevices::timing_lock_level() const {
    // The symbol clock is recovered from a carrier the carrier loop holds.
    return timing.set() && carrier.receive().carrier != nullptr ? kLockedLevel : kUnlockedLevel;
}

std::unique_ptr<TuningDevices> make_tuning_devices(RegisterBus& bus, Model model, uint32_t slot,
                                                   const IniSection& section, const SynthesizerModel& synthesizers) {
    std::string reason;
    auto devices = device_settings(section, model, slot, reason);
    // A rejected section is read again as an empty section of the same name, so only model and
    // slot shape the defaults.
    if (!devices) devices = device_settings(IniSection(section.name()), model, slot, reason);
    auto settings = tuning_settings(section, reason);
    // tuning_settings stops at the first invalid key, so one bad key drops every tuning key of the
    // section back to its default.
    if (!settings) settings = TuningSettings{};
    return std::make_unique<TuningDevices>(bus, model, devices->convertor_type, *settings, synthesizers);
}

// ---- Tuning: the test face ----

namespace {

template <class Fn>
bool with_tuning(uint32_t index, Fn&& fn) {
    return with_board(index, [&](Board& board) { fn(board.tuning()); });
}

template <class T, class Fn>
std::optional<T> query_tuning(uint32_t index, Fn&& fn) {
    return query_board<T>(index, [&](Board& board) { return fn(board.tuning()); });
}

}  // namespace

std::optional<CarrierState> Tuning::carrier(uint32_t board) {
    return query_tuning<CarrierState>(board, [](TuningDevices& d) {
        CarrierState s = d.carrier.state();
        // The lock levels are filled in at query time, so they reflect the carrier and timing
        // state of that moment.
        s.carrier_level = d.carrier_lock_level();
        s.timing_level = d.timing_lock_level();
        return s;
    });
}

std::optional<PreselectorState> Tuning::preselector(uint32_t board) {
    return query_tuning<PreselectorState>(board, [](TuningDevices& d) { return d.preselector.state(); });
}

std::optional<GainState> Tuning::gain(uint32_t board) {
    return query_tuning<GainState>(board, [](TuningDevices& d) {
        return GainState{d.gain.attenuator_code(), d.gain.first_level(), d.gain.second_level()};
    });
}

bool Tuning::set_preselector_fault(uint32_t board, PreselectorFault fault) {
    // The fault takes effect from the next word or frame, since take checks fault_ on each; codes
    // already taken are kept.
    return with_tuning(board, [&](TuningDevices& d) { d.preselector.set_fault(fault); });
}

}  // namespace rivak
