// The DMA engine of one board: while the DMA master runs, one thread fills the rings of the
// channels whose source is on, each at the pace of the channel's data rate in real time,
// then advances the channel's completion counter and signals its event.
//
// Locking: the engine has its own mutex. The board's register handlers call it with the board's
// lock held; the engine thread never takes the board's lock, so stopping (which joins the
// thread) is safe from a register handler.
#ifndef RIVAK_SRC_DMA_ENGINE_H
#define RIVAK_SRC_DMA_ENGINE_H

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <stop_token>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "dma/dma_content.h"
#include "settings/dma_settings.h"
#include "signal/signal_source.h"
#include "rivak/types.h"
#include "rivak/records.h"
#include "zport/zport.h"

namespace rivak {

// The channels that carry a source: 0 the demodulator's output, 1 the IQ samples.
inline constexpr uint32_t kDemodulatorChannel = 0;
inline constexpr uint32_t kIqChannel = 1;
inline constexpr uint32_t kSourceChannels = 2;

// The ADC's sampling clock (Hz): format 2 runs at it.
inline constexpr double kAdcClock = 186666666.666666;
// The symbol rate while the board's clock registers do not yet give one (Hz).
inline constexpr double kDefaultSymbolRate = 1e6;

// A channel's ring: its buffers in descriptor order, already resolved to the DMA memory.
using DmaRing = std::vector<std::span<std::byte>>;

class DmaEngine {
public:
    DmaEngine();
    // Stops the thread.
    ~DmaEngine();
    DmaEngine(const DmaEngine&) = delete;
    DmaEngine& operator=(const DmaEngine&) = delete;

    // Starts (or restarts) the master over these rings, one per source channel (an empty ring:
    // the channel is not programmed). Every ring restarts at its first buffer: the counters
    // in `irq` are set to 0 and the overflow counts cleared. `irq` and `events` (one per
    // channel of the DMA memory) must stay valid until stop().
    void start(std::array<DmaRing, kSourceChannels> rings, std::span<TChannelIrqInfo> irq,
               std::vector<zp_event*> events);
    // Stops the master; a buffer in progress is abandoned. Joins the thread.
    void stop();
    // Every register write of a stopped board asks: inline, without the lock.
    bool running() const { return running_.load(std::memory_order_acquire); }

    // ---- the board's settings (any thread) ----
    // IQ control word: bit 4 capture on, bit 5 one-shot (each write arms one buffer),
    // bits 29-30 format.
    void set_iq_word(uint32_t word);
    // Demodulator channel control word: bit 4 output on.
    void set_demodulator_word(uint32_t word);
    // The symbol rate the clock registers give (Hz); 0 when they give none yet.
    void set_register_symbol_rate(double hz);
    // Bits a symbol of the demodulator's output (1 BPSK, 2 QPSK).
    void set_bits_per_symbol(uint32_t bits);
    // A symbol rate that overrides the registers' (Hz); 0 returns to the registers.
    void set_symbol_rate_override(double hz);
    void set_content(DmaContent content);
    // What the data channels carry in the Signal content: the scene as the demodulator, tuned
    // as it is, sees it. Taken at the next buffer; the signal runs on in time.
    void set_view(ReceiverView view);
    // Holds back every delivery for ms milliseconds from now, as a stalled host bus would.
    void stall(uint32_t ms);

    // Buffers of the channel the board could not deliver since the master last started
    // (the engine fell too far behind the data), held at 0xFFFF.
    uint32_t overflow(uint32_t channel) const;
    // CPU seconds used by the engine's threads so far.
    double cpu_seconds() const;

private:
    using Clock = std::chrono::steady_clock;

    struct Flow {
        bool on = false;
        bool one_shot = false;
        uint32_t arms = 0;  // one-shot words written so far
        uint32_t format = 0;
        double bytes_per_second = 0;
    };
    struct Lane {
        DmaRing ring;
        bool busy = false;         // a buffer is being filled
        Clock::time_point due{};   // when it completes
        Clock::time_point not_before{};  // a late engine catches up at twice the pace, no faster
        uint32_t arms_taken = 0;
        uint64_t settings_seen = 0;
        uint64_t view_seen = 0;    // view_version_ the source was configured with
        SignalSource source;
    };

    void run(std::stop_token stop);
    // Sets one setting under the lock and recomputes the flows.
    template <class T>
    void change(T& setting, T value);
    // Caller holds mutex_.
    void update_flows();
    void plan(Lane& lane, uint32_t channel, Clock::time_point now);
    static Clock::time_point ready(const Lane& lane) { return std::max(lane.due, lane.not_before); }
    Clock::duration period(const Lane& lane, uint32_t channel) const;
    void deliver(uint32_t channel, std::unique_lock<std::mutex>& lock, const std::stop_token& stop);
    void add_overflow(uint32_t channel, uint64_t buffers);
    void account_cpu();
    // Stops the thread; caller holds control_.
    void halt();
    friend class LiveEngines;

    // Serialises start, stop and the CPU query (taken before mutex_).
    mutable std::mutex control_;
    mutable std::mutex mutex_;
    std::condition_variable_any wake_;
    // Written under mutex_; read without it, since every register write of a stopped board asks.
    std::atomic<bool> running_{false};
    uint64_t settings_ = 1;  // bumped by every settings change
    uint64_t planned_ = 0;   // settings_ when the thread last planned

    // Settings (mutex_).
    uint32_t iq_word_ = 0;
    uint32_t demodulator_word_ = 0;
    double register_rate_ = 0;
    double rate_override_ = 0;
    uint32_t bits_per_symbol_ = 1;
    uint32_t iq_arms_ = 0;
    Clock::time_point stalled_until_{};
    ReceiverView view_;
    uint64_t view_version_ = 1;
    DmaContent content_ = DmaContent::Signal;
    std::array<Flow, kSourceChannels> flows_{};

    // The running master (mutex_; the rings' memory is written by the thread outside it).
    std::array<Lane, kSourceChannels> lanes_;
    std::span<TChannelIrqInfo> irq_;
    std::vector<zp_event*> events_;

    std::array<std::atomic<uint32_t>, kSourceChannels> overflow_{};
    // Buffers each channel dropped since the start, not held at 0xFFFF (mutex_).
    std::array<uint64_t, kSourceChannels> dropped_{};
    std::atomic<int64_t> cpu_ns_{0};
    bool cpu_counted_ = true;  // the current thread has added its CPU time (mutex_)
    std::jthread thread_;
};

}  // namespace rivak

#endif
