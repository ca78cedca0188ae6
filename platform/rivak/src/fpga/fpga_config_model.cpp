/*
 * Models how a board's three FPGAs (DEM, DEC, RS) take their images. The constructor lays out each
 * FPGA's bits and installs handlers on the control register, the model M1/M status register and
 * each FPGA's data register. Control writes reset FPGAs and arm a ready time on the zport clock.
 * Data writes pass through taking(), which checks the model's request or run-and-enable bits and
 * readiness. Taken writes go to take(), which feeds the image to an ImageChecker and then counts
 * closing writes until the FPGA is configured. Writes not taken go to a per-FPGA fallback. Each
 * Fpga carries an owner pointer because it is itself the data handler's context.
 */
#include "fpga/fpga_config_model.h"

#include "devices/interface_module.h"
#include "zport/zport.h"

namespace rivak {

namespace {

constexpr uint32_t kControl = 4;  // Ctrl+16
constexpr uint32_t kStatus = 6;   // Ctrl+24 (models M1, M)
constexpr uint32_t kClosingWritesE = 2;
constexpr uint32_t kClosingWritesM = 6;

// Seconds since the zport counter's origin: counts divided by counts per second.
double now_seconds() {
    return static_cast<double>(zp_clock_counter()) / static_cast<double>(zp_clock_frequency());
}

uint8_t model_bit(Model model) {
    switch (model) {
    case Model::E: return firmware::kModelE;
    case Model::M1: return firmware::kModelM1;
    case Model::M: return firmware::kModelM;
    }
    return 0;
}

// This order must agree with fpga(), which indexes fpgas_ by kind minus one.
constexpr firmware::Kind kKinds[] = {firmware::Kind::Dem, firmware::Kind::Dec, firmware::Kind::Rs};

}  // namespace

FpgaConfigModel::FpgaConfigModel(RegisterBus& bus, Model model, const FpgaPortSettings& settings,
                                 const InterfaceModule& iface)
    : bus_(bus),
      model_e_(model == Model::E),
      ready_seconds_(settings.ready_us * 1e-6),
      iface_(iface) {
    const BankIndexes banks = bank_indexes(model);
    // The third FPGA's data register is the second DEC bank's first register.
    const uint32_t data_index[3] = {banks.dem, banks.dec, banks.dec2};
    const uint32_t run_bits[3] = {1, 2, 4};
    const uint32_t reset_bits_e[3] = {1, 4, 0};
    const uint32_t done_bits_e[3] = {2, 8, 0};
    for (size_t i = 0; i < 3; ++i) {
        Fpga& f = fpgas_[i];
        f.owner = this;
        f.present = !(model_e_ && kKinds[i] == firmware::Kind::Rs);  // model E has no RS FPGA
        f.run_bit = run_bits[i];
        f.reset_bit = reset_bits_e[i];
        f.done_bit = done_bits_e[i];
        f.checker = firmware::ImageChecker(kKinds[i], model_bit(model));
        f.state.present = f.present;
        f.state.fault = settings.faults[i];
        // Because of this, on models M1 and M an image can be sent after the enable bit alone,
        // without cycling the run bit.
        f.ready_known = true;  // powered up and waiting for an image
        f.closing_left = model_e_ ? kClosingWritesE : kClosingWritesM;
        // An absent FPGA gets no data handler, so nothing is taken or forwarded for it.
        if (f.present) bus.on_write(data_index[i], &write_data, &f);
    }
    bus.on_write(banks.ctrl + kControl, &write_control, this);
    bus.on_read(banks.ctrl + kControl, &read_control, this);
    if (!model_e_) {
        // This matches the running = true that each Fpga starts with.
        bus.preset(banks.ctrl + kControl, 0xFF);  // every FPGA running
        bus.on_read(banks.ctrl + kStatus, &read_status, this);
    }
}

void FpgaConfigModel::set_data_fallback(firmware::Kind kind, RegisterBus::WriteFn fn, void* ctx) {
    Fpga& f = fpga(kind);
    f.fallback = fn;
    f.fallback_ctx = ctx;
}

FpgaState FpgaConfigModel::state(firmware::Kind kind) const {
    const Fpga& f = fpga(kind);
    FpgaState s = f.state;
    // This rotates the ring oldest first: after five writes w0..w4, next is 1 and the tail reads
    // w1, w2, w3, w4; with fewer than four writes it leads with zeros.
    for (uint32_t i = 0; i < s.tail.size(); ++i) s.tail[i] = f.last[(f.next + i) % f.last.size()];
    return s;
}

void FpgaConfigModel::set_fault(firmware::Kind kind, FpgaFault fault) { fpga(kind).state.fault = fault; }

void FpgaConfigModel::reset(Fpga& f) {
    FpgaState& s = f.state;
    s.configured = false;
    s.design.clear();
    ++s.resets;
    f.fresh = true;  // what the last image did stays visible until the next one begins
    f.checker.reset();
    f.closing_left = model_e_ ? kClosingWritesE : kClosingWritesM;
    // A ready_at of 0 marks the FPGA as not armed, so ready() stays false until arm_ready.
    f.ready_known = false;
    f.ready_at = 0.0;
}

void FpgaConfigModel::arm_ready(Fpga& f) {
    f.ready_known = false;
    // With a ReadyTime of 0 the FPGA is ready at the next check.
    f.ready_at = now_seconds() + ready_seconds_;
}

// The clock is read only until the FPGA is seen ready: image writes then cost nothing more.
bool FpgaConfigModel::ready(Fpga& f) {
    // NeverReady overrides even a readiness already seen.
    if (f.state.fault == FpgaFault::NeverReady) return false;
    if (f.ready_known) return true;
    if (f.ready_at == 0.0 || now_seconds() < f.ready_at) return false;
    f.ready_known = true;
    return true;
}

bool FpgaConfigModel::done(const Fpga& f) const {
    // DoneStuck reports done with no image at all.
    return f.state.configured || f.state.fault == FpgaFault::DoneStuck;
}

bool FpgaConfigModel::taking(Fpga& f) {
    if (!f.present) return false;
    if (model_e_) return f.requested && ready(f);
    return f.running && f.enabled && ready(f);
}

void FpgaConfigModel::take(Fpga& f, uint32_t value) {
    FpgaState& s = f.state;
    // Results are cleared on the first write after a reset, not at the reset itself.
    if (f.fresh) {
        f.fresh = false;
        s.verdict = firmware::Verdict::Incomplete;
        s.data_writes = 0;
        s.bytes = 0;
        f.last = {};
        f.next = 0;
    }
    ++s.data_writes;
    f.last[f.next] = value;
    f.next = (f.next + 1) % f.last.size();
    // Once configured, writes are still counted and kept in the tail but not checked.
    if (s.configured) return;
    firmware::ImageChecker& checker = f.checker;
    if (checker.verdict() == firmware::Verdict::Incomplete) {
        // Only the low byte of each write is used.
        if (!model_e_) {  // one byte a write
            s.verdict = checker.feed(static_cast<uint8_t>(value));
            ++s.bytes;
            return;
        }
        // Model E: little-endian words; the rest of the last one is padding.
        for (int i = 0; i < 4 && checker.verdict() == firmware::Verdict::Incomplete; ++i) {
            checker.feed(static_cast<uint8_t>(value >> (8 * i)));
            ++s.bytes;
        }
        s.verdict = checker.verdict();
        return;
    }
    // After a rejection, writes are only counted. After acceptance, the writes that follow count
    // down closing_left. NeverDone lets the count reach zero without configuring, and later writes
    // then stop here.
    if (checker.verdict() != firmware::Verdict::Accepted || f.closing_left == 0) return;
    if (--f.closing_left == 0 && s.fault != FpgaFault::NeverDone) {
        s.configured = true;
        s.design = checker.design();
        ++s.configurations;
    }
}

void FpgaConfigModel::write_control(void* ctx, uint32_t, uint32_t value) {
    auto& m = *static_cast<FpgaConfigModel*>(ctx);
    for (Fpga& f : m.fpgas_) {
        if (!f.present) continue;
        if (m.model_e_) {
            // Every write of the request bit restarts the reset: that is how a download after a
            // failed one (which leaves the request set) starts afresh.
            f.requested = (value & f.reset_bit) != 0;
            if (f.requested) {
                m.reset(f);
                m.arm_ready(f);
            }
        } else {
            const bool run = (value & f.run_bit) != 0;
            // Only edges act: a falling run bit resets the FPGA, a rising one arms its ready time,
            // and a held bit does neither. The enable bit for DEC (run bit 2) is 0x200.
            if (f.running && !run) m.reset(f);
            if (!f.running && run) m.arm_ready(f);
            f.running = run;
            f.enabled = (value & (f.run_bit << 8)) != 0;
        }
    }
}

uint32_t FpgaConfigModel::control_e(uint32_t) {
    uint32_t value = 0;
    for (Fpga& f : fpgas_) {
        if (!f.present) continue;
        // The reset bit reads back only while it is requested and ready; the done bit does not
        // depend on the request.
        if (f.requested && ready(f)) value |= f.reset_bit;
        if (done(f)) value |= f.done_bit;
    }
    return value;
}

uint32_t FpgaConfigModel::status_m(uint32_t index) {
    // Bits 8 to 23 read back as latched, next to the interface bits; a running DEC that is ready
    // and done adds 0x22.
    uint32_t value = (bus_.written(index) & 0x00FFFF00u) | iface_.status_bits();
    for (Fpga& f : fpgas_) {
        if (!f.present) continue;
        if (done(f)) value |= f.run_bit;
        // While held in reset, the ready bit reads clear unless the NotReadyForReset fault sets
        // it.
        const bool ready_bit = f.running ? ready(f) : f.state.fault == FpgaFault::NotReadyForReset;
        if (ready_bit) value |= f.run_bit << 4;
    }
    return value;
}

uint32_t FpgaConfigModel::read_control(void* ctx, uint32_t index) {
    auto& m = *static_cast<FpgaConfigModel*>(ctx);
    if (m.model_e_) return m.control_e(index);
    // Bit 27 of the latched value always reads clear, the driven bits replace their latched ones,
    // and the interface bits are ORed in last.
    return (m.bus_.written(index) & ~(1u << 27) & ~m.driven_mask_) | m.driven_bits_ | m.iface_.control_bits();
}

uint32_t FpgaConfigModel::read_status(void* ctx, uint32_t index) {
    return static_cast<FpgaConfigModel*>(ctx)->status_m(index);
}

void FpgaConfigModel::write_data(void* ctx, uint32_t index, uint32_t value) {
    Fpga& f = *static_cast<Fpga*>(ctx);
    FpgaConfigModel& m = *f.owner;
    // A write that is neither taken nor has a fallback is dropped.
    if (m.taking(f)) {
        m.take(f, value);
    } else if (f.fallback != nullptr) {
        f.fallback(f.fallback_ctx, index, value);
    }
}

}  // namespace rivak
