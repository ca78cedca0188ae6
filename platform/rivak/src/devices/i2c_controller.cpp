#include "devices/i2c_controller.h"

#include <algorithm>


namespace rivak {

namespace {
// Register indexes in the serial bank: prescaler (write) / received data (read), control
// (write) / status (read), command (write).
struct Offsets {
    uint32_t prescale, control, command;
};
Offsets offsets(Model model) { return model == Model::E ? Offsets{8, 9, 11} : Offsets{24, 25, 27}; }

constexpr uint32_t kBusy = 0x01;
constexpr uint32_t kNoAck = 0x80;
constexpr uint32_t kEnable = 0x80;
// Bit times of each operation: start and address byte with its acknowledge, a byte with its
// acknowledge, the stop condition.
constexpr double kStartBits = 10.0, kByteBits = 9.0, kStopBits = 2.0;
}  // namespace

I2CController::I2CController(RegisterBus& bus, uint32_t aux_index, Model model, uint16_t prescaler,
                             I2CFault fault)
    : prescaler_(prescaler), fault_(fault) {
    const Offsets o = offsets(model);
    bus.on_write(aux_index + o.prescale, &write_prescale, this);
    bus.on_read(aux_index + o.prescale, &read_data, this);
    bus.on_write(aux_index + o.control, &write_control, this);
    bus.on_read(aux_index + o.control, &read_status, this);
    bus.on_write(aux_index + o.command, &write_command, this);
}

bool I2CController::busy(double now) const {
    return fault_ == I2CFault::StuckBusy || hung_ || now < busy_until_;
}

uint32_t I2CController::read_status(void* ctx, uint32_t) {
    auto& c = *static_cast<I2CController*>(ctx);
    return (c.busy(clock_seconds()) ? kBusy : 0u) | (c.no_ack_ ? kNoAck : 0u);
}

uint32_t I2CController::read_data(void* ctx, uint32_t) { return static_cast<I2CController*>(ctx)->data_; }

void I2CController::write_prescale(void* ctx, uint32_t, uint32_t value) {
    static_cast<I2CController*>(ctx)->prescaler_ = static_cast<uint16_t>(value);
}

void I2CController::write_control(void* ctx, uint32_t, uint32_t value) {
    static_cast<I2CController*>(ctx)->enabled_ = (value & kEnable) != 0;
}

void I2CController::write_command(void* ctx, uint32_t, uint32_t value) {
    static_cast<I2CController*>(ctx)->command(value);
}

void I2CController::command(uint32_t value) {
    const double now = clock_seconds();
    // A disabled controller puts nothing on the bus, so nothing answers.
    if (!enabled_) {
        no_ack_ = true;
        return;
    }
    if (fault_ == I2CFault::CommandHangs) hung_ = true;
    const uint8_t byte = static_cast<uint8_t>(value & 0xFFu);
    double bits = kByteBits;
    switch ((value >> 8) & 3u) {
    case 0: {  // start (repeated when a transfer is open) and address byte
        bits = kStartBits;
        ++starts_;
        reading_ = (byte & 1u) != 0;
        const uint8_t address = byte & 0xFEu;
        const auto found = std::find_if(targets_.begin(), targets_.end(),
                                        [address](const I2CTarget* t) { return t->address() == address; });
        current_ = found != targets_.end() && (*found)->start(reading_, now) ? *found : nullptr;
        no_ack_ = current_ == nullptr;
        break;
    }
    case 1:  // write a byte
        no_ack_ = !(current_ != nullptr && !reading_ && current_->write(byte));
        break;
    case 2:  // read a byte; the low byte 0x00 acknowledges it, 0xFF ends the read
        data_ = current_ != nullptr && reading_ ? current_->read(byte == 0x00) : 0xFF;
        break;
    case 3:  // stop
        bits = kStopBits;
        ++stops_;
        if (current_ != nullptr) current_->stop(now);
        current_ = nullptr;
        break;
    }
    busy_until_ = std::max(now, busy_until_) + bits * bit_time();
}

}  // namespace rivak
