// The board's I2C bus master and the devices on its bus. The controller takes one command at a
// time and is busy for as long as the bits take at the clock its prescaler gives (33 MHz / (4 x
// (prescaler + 1))); the status register tells busy and whether the addressed device
// acknowledged.
#ifndef RIVAK_SRC_I2C_CONTROLLER_H
#define RIVAK_SRC_I2C_CONTROLLER_H

#include <cstdint>
#include <vector>

#include "base/board_clock.h"
#include "rivak/types.h"
#include "rivak/devices.h"
#include "rivak/register_bus.h"

namespace rivak {

// A device on the bus; `now` is clock_seconds() at the bit.
class I2CTarget {
public:
    virtual ~I2CTarget() = default;
    // Address byte for writing (even).
    uint8_t address() const { return address_; }
    void set_present(bool present) { present_ = present; }
    bool present() const { return present_; }
    // Does not acknowledge its address until `until`.
    void set_busy_until(double until) { busy_until_ = until; }

    // Start (or repeated start) addressed to this device: whether it acknowledges.
    bool start(bool read, double now) {
        if (!present_ || now < busy_until_) return false;
        begin(read);
        return true;
    }
    // A byte from the master: whether the device acknowledges it.
    virtual bool write(uint8_t byte) = 0;
    // A byte to the master; `ack`: the master wants more.
    virtual uint8_t read(bool ack) = 0;
    // Stop condition at the end of a transfer addressed to this device.
    virtual void stop(double now) { (void)now; }

protected:
    explicit I2CTarget(uint8_t address, bool present) : address_(address), present_(present) {}
    virtual void begin(bool read) = 0;
    double busy_until_ = 0.0;

private:
    uint8_t address_;
    bool present_;
};

class I2CController {
public:
    static constexpr double kReferenceClock = 33000000.0;

    // Installs its registers in the serial bank (register index aux_index) of the model.
    I2CController(RegisterBus& bus, uint32_t aux_index, Model model, uint16_t prescaler, I2CFault fault);
    I2CController(const I2CController&) = delete;
    I2CController& operator=(const I2CController&) = delete;

    void attach(I2CTarget* target) { targets_.push_back(target); }
    void set_fault(I2CFault fault) { fault_ = fault; hung_ = false; }
    I2CState state() const { return {prescaler_, enabled_, starts_, stops_}; }

private:
    static uint32_t read_status(void* ctx, uint32_t index);
    static uint32_t read_data(void* ctx, uint32_t index);
    static void write_prescale(void* ctx, uint32_t index, uint32_t value);
    static void write_control(void* ctx, uint32_t index, uint32_t value);
    static void write_command(void* ctx, uint32_t index, uint32_t value);

    void command(uint32_t value);
    bool busy(double now) const;
    double bit_time() const { return 4.0 * (prescaler_ + 1.0) / kReferenceClock; }

    std::vector<I2CTarget*> targets_;
    uint16_t prescaler_;
    bool enabled_ = true;
    I2CFault fault_;
    bool hung_ = false;        // CommandHangs: a command never completed
    double busy_until_ = 0.0;
    bool no_ack_ = false;
    uint8_t data_ = 0xFF;
    I2CTarget* current_ = nullptr;  // addressed by the last start, until the stop
    bool reading_ = false;
    uint32_t starts_ = 0;
    uint32_t stops_ = 0;
};

}  // namespace rivak

#endif
