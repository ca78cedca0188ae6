#include "tuning/timing_model.h"

namespace rivak {

namespace {
constexpr uint32_t kMeasured = 2;    // Dem+8 (read)
constexpr uint32_t kNcoWord = 8;     // Dem+32 (write)
constexpr uint32_t kDecimation = 14; // Dem+56 (write), the last of the timing words
}  // namespace

TimingModel::TimingModel(RegisterBus& bus, uint32_t dem_index) : bus_(bus), dem_(dem_index) {
    bus.on_read(dem_index + kMeasured, &read_measured, this);
}

uint32_t TimingModel::measured_word() const { return bus_.written(dem_ + kNcoWord) & 0x3FFFFFFu; }

bool TimingModel::set() const { return bus_.write_count(dem_ + kDecimation) > 0 && measured_word() != 0; }

uint32_t TimingModel::read_measured(void* ctx, uint32_t) {
    return static_cast<const TimingModel*>(ctx)->measured_word();
}

}  // namespace rivak
