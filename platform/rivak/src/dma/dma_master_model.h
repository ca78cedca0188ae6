// The board's DMA master and data-channel registers: the descriptors that the library's
// MasterLoad writes into the control block, the DMA control register that starts and stops the
// master, the demodulator channel control (DemBase+0x20) and the overflow counters
// (DemBase+0x0A). The demodulator model hands it the IQ control word, the pace and the view
// the data are generated from. It owns the channel events and the DMA engine.
//
// The handlers run with the board's lock held (rivak/board.h); so do memory_mapped() and
// memory_released(). The Control setters take no board lock.
#ifndef RIVAK_SRC_DMA_MASTER_MODEL_H
#define RIVAK_SRC_DMA_MASTER_MODEL_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dma/dma_engine.h"
#include "settings/dma_settings.h"
#include "rivak/types.h"
#include "rivak/ini_file.h"
#include "zport/zport.h"

namespace rivak {

class Board;

class DmaMaster {
public:
    // Installs the register handlers on the board's bus. The settings are the board's
    // (already checked when the board description was read; the defaults apply otherwise).
    explicit DmaMaster(Board& board);
    ~DmaMaster();
    DmaMaster(const DmaMaster&) = delete;
    DmaMaster& operator=(const DmaMaster&) = delete;

    // The board's DMA memory was made: the channel events are created.
    void memory_mapped();
    // The memory is about to go: the master stops, the events are closed.
    void memory_released();

    // ---- the demodulator's settings (board lock held) ----
    void set_iq_word(uint32_t word) { engine_.set_iq_word(word); }
    void set_register_symbol_rate(double hz) { engine_.set_register_symbol_rate(hz); }
    void set_bits_per_symbol(uint32_t bits) { engine_.set_bits_per_symbol(bits); }
    void set_view(ReceiverView view) { engine_.set_view(std::move(view)); }

    // ---- Control ----
    void set_content(DmaContent content) { engine_.set_content(content); }
    void set_symbol_rate(double hz) { engine_.set_symbol_rate_override(hz); }
    void stall(uint32_t ms) { engine_.stall(ms); }
    double engine_cpu_seconds() const { return engine_.cpu_seconds(); }
    bool running() const { return engine_.running(); }
    // The writes to the DMA master's registers since the last call (board lock held).
    std::vector<RegisterWrite> take_writes();

private:
    struct Descriptor {
        uint32_t bus = 0;
        uint32_t length = 0;
        bool valid = false;
    };
    struct ChannelFormat {  // model E: one format a channel
        uint32_t buffers = 0;
        uint32_t bytes = 0;
    };

    void log(uint32_t index, uint32_t value);
    void on_control_write(uint32_t index, uint32_t value);
    void on_dma_control(uint32_t value);
    void start_master();
    DmaRing ring_of(uint32_t channel) const;
    std::span<std::byte> resolve(uint32_t bus, uint32_t length) const;
    uint32_t overflow_word() const;

    Board& board_;
    const bool model_e_;
    const uint32_t dem_base_;

    uint32_t descriptor_index_ = 0;
    std::vector<Descriptor> descriptors_;  // channel * kMaxRing + buffer
    std::vector<ChannelFormat> formats_;   // model E
    uint32_t ring_length_ = 0;             // models M1, M: from the load word
    std::vector<RegisterWrite> writes_;
    std::vector<zp_event*> events_;
    DmaEngine engine_;
};

}  // namespace rivak

#endif
