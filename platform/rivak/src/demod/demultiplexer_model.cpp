#include "demod/demultiplexer_model.h"

namespace rivak {

namespace {
constexpr uint32_t kData = 0;    // write: table byte; read: status
constexpr uint32_t kStrobe = 1;  // Dec2+4
constexpr uint32_t kStart = 2;   // Dec2+8
constexpr uint32_t kStep = 3;    // Dec2+12
}  // namespace

DemultiplexerModel::DemultiplexerModel(RegisterBus& bus, uint32_t dec2_index) : bus_(bus), dec2_index_(dec2_index) {
    state_.memory.assign(DemultiplexerState::kPositions, 0);
    // The data register's writes stay with whoever owns them (the FPGA image port); the byte is
    // taken from its latch when strobed.
    bus.on_read(dec2_index + kData, &read_status, this);
    bus.on_write(dec2_index + kStrobe, &write_strobe, this);
    bus.on_write(dec2_index + kStart, &write_start, this);
    bus.on_write(dec2_index + kStep, &write_step, this);
}

void DemultiplexerModel::write_start(void* ctx, uint32_t, uint32_t) {
    auto& m = *static_cast<DemultiplexerModel*>(ctx);
    m.position_ = 0;
    ++m.state_.starts;
    m.state_.steps = 0;
    m.state_.bytes = 0;
    m.state_.first_position = -1;
}

void DemultiplexerModel::write_step(void* ctx, uint32_t, uint32_t) {
    auto& m = *static_cast<DemultiplexerModel*>(ctx);
    ++m.position_;
    ++m.state_.steps;
}

void DemultiplexerModel::write_strobe(void* ctx, uint32_t, uint32_t) {
    auto& m = *static_cast<DemultiplexerModel*>(ctx);
    if (m.state_.first_position < 0) m.state_.first_position = static_cast<int32_t>(m.position_);
    ++m.state_.bytes;
    if (m.position_ < DemultiplexerState::kPositions)
        m.state_.memory[m.position_] = static_cast<uint8_t>(m.bus_.written(m.dec2_index_ + kData));
}

uint32_t DemultiplexerModel::read_status(void* ctx, uint32_t) {
    return static_cast<DemultiplexerModel*>(ctx)->state_.status;
}

}  // namespace rivak
