// The configuration of the board's FPGAs from the control bank, and the data registers their
// images arrive at (the first register of the FPGA's bank).
// Model E: one control register (Ctrl+16) for request and status: writing an FPGA's reset bit
// (DEM 1, DEC 4) resets it and keeps it taking 32-bit image words; it reads back that bit once
// the FPGA is ready, and the done bit (DEM 2, DEC 8) once it holds a good image.
// Models M1, M: the control register (Ctrl+16) holds a run bit per FPGA (DEM 1, DEC 2, RS 4;
// clearing it resets the FPGA) and a data-enable bit at run bit << 8 that routes the data
// register to the FPGA one byte per write; the status register (Ctrl+24) has the done bit at
// the run bit's place and the ready bit at run bit << 4 (clear while the reset is requested, set
// a while after its release).
// An FPGA checks the image it takes (header, kind, model, CRC) and needs closing writes after it
// (model E two words, models M1 and M six bytes) to start; a bad image leaves it unconfigured.
#ifndef RIVAK_SRC_FPGA_CONFIG_MODEL_H
#define RIVAK_SRC_FPGA_CONFIG_MODEL_H

#include <array>
#include <cstdint>

#include "base/bank_indexes.h"
#include "settings/fpga_port_settings.h"
#include "rivak/types.h"
#include "rivak/firmware_image.h"
#include "rivak/fpga_ports.h"
#include "rivak/register_bus.h"

namespace rivak {

class InterfaceModule;


class FpgaConfigModel {
public:
    // iface: the interface module's bits in the control and status registers of models M1, M.
    FpgaConfigModel(RegisterBus& bus, Model model, const FpgaPortSettings& settings, const InterfaceModule& iface);
    FpgaConfigModel(const FpgaConfigModel&) = delete;
    FpgaConfigModel& operator=(const FpgaConfigModel&) = delete;

    // Where the writes to an FPGA's data register go while the FPGA does not take them.
    void set_data_fallback(firmware::Kind kind, RegisterBus::WriteFn fn, void* ctx);
    RegisterBus::WriteHandler data_fallback(firmware::Kind kind) const {
        const Fpga& f = fpga(kind);
        return {f.fallback, f.fallback_ctx};
    }

    FpgaState state(firmware::Kind kind) const;
    // The same without the copy, for the models that follow an FPGA's configuration; its tail
    // is not kept up to date.
    const FpgaState& configuration(firmware::Kind kind) const { return fpga(kind).state; }
    void set_fault(firmware::Kind kind, FpgaFault fault);

    // Bits of the control register's read (models M1, M) that another device drives: those of
    // `mask` read as in `bits` instead of as latched.
    void drive_control_bits(uint32_t mask, uint32_t bits) {
        driven_mask_ |= mask;
        driven_bits_ = (driven_bits_ & ~mask) | (bits & mask);
    }

private:
    struct Fpga {
        FpgaConfigModel* owner = nullptr;
        bool present = false;
        uint32_t run_bit = 0;    // models M1, M
        uint32_t reset_bit = 0;  // model E
        uint32_t done_bit = 0;   // model E
        firmware::ImageChecker checker{firmware::Kind::Dem, 0};
        FpgaState state;          // its tail is kept in `last` meanwhile
        // The last four writes taken, as a ring: `next` is where the following one goes. An
        // image is hundreds of thousands of writes; state() lines the ring up oldest first.
        std::array<uint32_t, 4> last{};
        uint32_t next = 0;
        bool running = true;      // models M1, M: run bit set
        bool enabled = false;     // models M1, M: data routed to it
        bool requested = false;   // model E: reset requested
        bool ready_known = false; // became ready since the last reset
        double ready_at = 0.0;
        uint32_t closing_left = 0;
        bool fresh = true;        // reset, and no write taken since
        RegisterBus::WriteFn fallback = nullptr;
        void* fallback_ctx = nullptr;
    };

    static void write_control(void* ctx, uint32_t index, uint32_t value);
    static uint32_t read_control(void* ctx, uint32_t index);
    static uint32_t read_status(void* ctx, uint32_t index);
    static void write_data(void* ctx, uint32_t index, uint32_t value);

    Fpga& fpga(firmware::Kind kind) { return fpgas_[static_cast<size_t>(kind) - 1]; }
    const Fpga& fpga(firmware::Kind kind) const { return fpgas_[static_cast<size_t>(kind) - 1]; }
    void reset(Fpga& f);
    void arm_ready(Fpga& f);
    bool ready(Fpga& f);
    bool done(const Fpga& f) const;
    bool taking(Fpga& f);
    void take(Fpga& f, uint32_t value);
    uint32_t control_e(uint32_t index);
    uint32_t status_m(uint32_t index);

    RegisterBus& bus_;
    const bool model_e_;
    const double ready_seconds_;
    const InterfaceModule& iface_;
    std::array<Fpga, 3> fpgas_;
    uint32_t driven_mask_ = 0;
    uint32_t driven_bits_ = 0;
};

}  // namespace rivak

#endif
