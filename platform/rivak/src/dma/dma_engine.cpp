#include "dma/dma_engine.h"

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <optional>

#if defined(__SANITIZE_THREAD__)
// The engine's buffer writes stand for the board's bus-master writes, which are no accesses of
// any thread of the process; a reader racing with them is the overrun the counters report.
extern "C" void AnnotateIgnoreWritesBegin(const char* file, int line);
extern "C" void AnnotateIgnoreWritesEnd(const char* file, int line);
#define RIVAK_DMA_WRITES_BEGIN() AnnotateIgnoreWritesBegin(__FILE__, __LINE__)
#define RIVAK_DMA_WRITES_END() AnnotateIgnoreWritesEnd(__FILE__, __LINE__)
#else
#define RIVAK_DMA_WRITES_BEGIN() ((void)0)
#define RIVAK_DMA_WRITES_END() ((void)0)
#endif

namespace rivak {

namespace {

using namespace std::chrono_literals;

// How much data the board holds while the host memory is not written: when the engine is
// later than this (or two buffers, if more), the oldest buffers are lost.
constexpr auto kBoardHolds = 20ms;

uint32_t load_counter(TChannelIrqInfo& record) {
    return std::atomic_ref<uint32_t>(record.Counter).load(std::memory_order_acquire);
}

int64_t cpu_ns(clockid_t clock) {
    timespec ts{};
    if (clock_gettime(clock, &ts) != 0) return 0;
    return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

}  // namespace

// Engines whose thread runs, stopped when the process exits (the driver itself is never
// destroyed, so nothing else would stop them).
class LiveEngines {
public:
    static LiveEngines& instance() {
        static LiveEngines& live = *new LiveEngines();  // used by destructors at exit
        return live;
    }
    void add(DmaEngine* engine) {
        std::lock_guard lock(mutex_);
        if (std::find(engines_.begin(), engines_.end(), engine) == engines_.end()) engines_.push_back(engine);
    }
    void remove(DmaEngine* engine) {
        std::lock_guard lock(mutex_);
        std::erase(engines_, engine);
    }
    // An engine being destroyed meanwhile waits in remove() until this is done.
    void stop_all() {
        std::lock_guard lock(mutex_);
        for (DmaEngine* engine : engines_) {
            std::lock_guard control(engine->control_);
            engine->halt();
        }
        engines_.clear();
    }

private:
    std::mutex mutex_;
    std::vector<DmaEngine*> engines_;
};

namespace {
struct StopEnginesAtExit {
    ~StopEnginesAtExit() { LiveEngines::instance().stop_all(); }
} g_stop_engines_at_exit;
}  // namespace

DmaEngine::DmaEngine() {
    // Each channel's noise and data of its own.
    for (uint32_t c = 0; c < kSourceChannels; ++c) lanes_[c].source = SignalSource(c + 1);
}

DmaEngine::~DmaEngine() { stop(); }

void DmaEngine::start(std::array<DmaRing, kSourceChannels> rings, std::span<TChannelIrqInfo> irq,
                      std::vector<zp_event*> events) {
    LiveEngines::instance().add(this);
    std::lock_guard control(control_);
    halt();
    std::lock_guard lock(mutex_);
    for (uint32_t c = 0; c < kSourceChannels; ++c) {
        Lane& lane = lanes_[c];
        lane.ring = std::move(rings[c]);
        lane.busy = false;
        lane.source.restart();
        lane.settings_seen = 0;
        overflow_[c].store(0, std::memory_order_relaxed);
        dropped_[c] = 0;
    }
    irq_ = irq;
    events_ = std::move(events);
    for (TChannelIrqInfo& record : irq_) {
        std::atomic_ref<uint32_t>(record.Counter).store(0, std::memory_order_release);
    }
    running_.store(true, std::memory_order_release);
    cpu_counted_ = false;
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

void DmaEngine::stop() {
    LiveEngines::instance().remove(this);
    std::lock_guard control(control_);
    halt();
}

void DmaEngine::halt() {
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
    std::lock_guard lock(mutex_);
    running_.store(false, std::memory_order_release);
    for (Lane& lane : lanes_) {
        lane.ring.clear();
        lane.busy = false;
    }
    irq_ = {};
    events_.clear();
}

// ---- settings ----

void DmaEngine::set_iq_word(uint32_t word) {
    std::lock_guard lock(mutex_);
    iq_word_ = word;
    if ((word & 0x30u) == 0x30u) ++iq_arms_;  // capture on, one-shot: arms one buffer
    update_flows();
}

template <class T>
void DmaEngine::change(T& setting, T value) {
    std::lock_guard lock(mutex_);
    setting = value;
    update_flows();
}

void DmaEngine::set_demodulator_word(uint32_t word) { change(demodulator_word_, word); }

void DmaEngine::set_register_symbol_rate(double hz) { change(register_rate_, hz); }

void DmaEngine::set_bits_per_symbol(uint32_t bits) { change(bits_per_symbol_, bits); }

void DmaEngine::set_symbol_rate_override(double hz) { change(rate_override_, hz); }

void DmaEngine::set_content(DmaContent content) { change(content_, content); }

void DmaEngine::set_view(ReceiverView view) {
    std::lock_guard lock(mutex_);
    view_ = std::move(view);
    ++view_version_;
}

void DmaEngine::stall(uint32_t ms) {
    std::lock_guard lock(mutex_);
    stalled_until_ = Clock::now() + std::chrono::milliseconds(ms);
    ++settings_;
    wake_.notify_all();
}

void DmaEngine::update_flows() {
    const double symbols = rate_override_ > 0   ? rate_override_
                           : register_rate_ > 0 ? register_rate_
                                                : kDefaultSymbolRate;
    Flow& iq = flows_[kIqChannel];
    iq.on = (iq_word_ & 0x10u) != 0;
    iq.one_shot = (iq_word_ & 0x20u) != 0;
    iq.arms = iq_arms_;
    iq.format = (iq_word_ >> 29) & 3u;
    switch (iq.format) {
    case 0:  // two words a symbol
    case 1:  // two one-word samples a symbol
        iq.bytes_per_second = 8.0 * symbols;
        break;
    case 2:  // two 16-bit ADC samples a word
        iq.bytes_per_second = 2.0 * kAdcClock;
        break;
    default:  // no such format: the channel carries nothing
        iq.bytes_per_second = 0;
        break;
    }
    Flow& demodulator = flows_[kDemodulatorChannel];
    demodulator.on = (demodulator_word_ & 0x10u) != 0;
    demodulator.bytes_per_second = symbols * bits_per_symbol_ / 8.0;
    ++settings_;
    wake_.notify_all();
}

// ---- counters ----

uint32_t DmaEngine::overflow(uint32_t channel) const {
    // Acquire: whoever sees a drop counted then reads the channel's counter at least where it stood
    // at the drop.
    return channel < kSourceChannels ? overflow_[channel].load(std::memory_order_acquire) : 0;
}

void DmaEngine::add_overflow(uint32_t channel, uint64_t buffers) {
    const uint64_t total = overflow_[channel].load(std::memory_order_relaxed) + buffers;
    overflow_[channel].store(static_cast<uint32_t>(std::min<uint64_t>(total, 0xFFFF)),
                             std::memory_order_release);
}

double DmaEngine::cpu_seconds() const {
    std::lock_guard control(control_);
    std::lock_guard lock(mutex_);
    int64_t ns = cpu_ns_.load(std::memory_order_relaxed);
    if (!cpu_counted_ && thread_.joinable()) {
        clockid_t clock{};
        if (pthread_getcpuclockid(const_cast<std::jthread&>(thread_).native_handle(), &clock) == 0) {
            ns += cpu_ns(clock);
        }
    }
    return static_cast<double>(ns) / 1e9;
}

void DmaEngine::account_cpu() {
    const int64_t used = cpu_ns(CLOCK_THREAD_CPUTIME_ID);
    std::lock_guard lock(mutex_);
    cpu_ns_.fetch_add(used, std::memory_order_relaxed);
    cpu_counted_ = true;
}

// ---- the thread ----

DmaEngine::Clock::duration DmaEngine::period(const Lane& lane, uint32_t channel) const {
    const uint32_t n = load_counter(irq_[channel]);
    const double bytes = static_cast<double>(lane.ring[n % lane.ring.size()].size());
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(bytes / flows_[channel].bytes_per_second));
}

void DmaEngine::plan(Lane& lane, uint32_t channel, Clock::time_point now) {
    const Flow& flow = flows_[channel];
    const bool changed = lane.settings_seen != settings_;
    lane.settings_seen = settings_;
    if (lane.ring.empty() || !flow.on || flow.bytes_per_second <= 0) {
        lane.busy = false;
        return;
    }
    if (lane.busy) {
        // A new pace holds from now on, for the buffer in progress too.
        if (changed) lane.due = std::min(lane.due, now + period(lane, channel));
        return;
    }
    if (flow.one_shot) {
        if (lane.arms_taken == flow.arms) return;
        lane.arms_taken = flow.arms;
    }
    lane.busy = true;
    lane.due = now + period(lane, channel);
}

void DmaEngine::run(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        const Clock::time_point now = Clock::now();
        planned_ = settings_;
        uint32_t next = kSourceChannels;
        for (uint32_t c = 0; c < kSourceChannels; ++c) {
            plan(lanes_[c], c, now);
            if (lanes_[c].busy && (next == kSourceChannels || ready(lanes_[c]) < ready(lanes_[next]))) next = c;
        }
        const auto settings_changed = [this] { return settings_ != planned_; };
        if (now < stalled_until_) {
            // The data keeps coming while nothing reaches the memory.
            wake_.wait_until(lock, stop, stalled_until_, settings_changed);
        } else if (next == kSourceChannels) {
            wake_.wait(lock, stop, settings_changed);
        } else if (ready(lanes_[next]) > now) {
            wake_.wait_until(lock, stop, ready(lanes_[next]), settings_changed);
        } else {
            deliver(next, lock, stop);
        }
    }
    lock.unlock();
    account_cpu();
}

void DmaEngine::deliver(uint32_t channel, std::unique_lock<std::mutex>& lock,
                        const std::stop_token& stop) {
    Lane& lane = lanes_[channel];
    const Clock::duration pace = period(lane, channel);
    if (!flows_[channel].one_shot) {
        const Clock::time_point now = Clock::now();
        const Clock::duration late = now - lane.due;
        const Clock::duration holds = std::max<Clock::duration>(kBoardHolds, 2 * pace);
        if (late > holds && pace.count() > 0) {
            if (stalled_until_ > lane.due) {
                // The host bus held the board: what its memory could not keep is lost.
                const auto lost = static_cast<uint64_t>((late - holds) / pace) + 1;
                add_overflow(channel, lost);
                dropped_[channel] += lost;
                lane.due += pace * static_cast<int64_t>(lost);
            } else {
                // Only this thread ran late (the host did not schedule it): a board loses nothing
                // for that. The stream goes on, catching up no more than the board holds.
                lane.due = now - holds;
            }
        }
    }

    TChannelIrqInfo& record = irq_[channel];
    const uint32_t n = load_counter(record);
    const std::span<std::byte> out = lane.ring[n % lane.ring.size()];
    // The pattern numbers the channel's data, so the buffers the board dropped leave their
    // numbers out.
    const auto sequence = static_cast<uint32_t>(n + dropped_[channel]);
    const DmaContent content = content_;
    const uint32_t format = flows_[channel].format;
    std::optional<ReceiverView> view;
    if (content == DmaContent::Signal && lane.view_seen != view_version_) {
        view = view_;
        lane.view_seen = view_version_;
    }

    // The lane's source is this thread's alone: it runs outside the lock.
    lock.unlock();
    if (view) lane.source.configure(*view);
    RIVAK_DMA_WRITES_BEGIN();
    if (content == DmaContent::Counter) {
        fill_counter(out, channel, sequence);
    } else {
        fill_signal(lane.source, out, channel == kIqChannel ? DmaSource::Iq : DmaSource::Demodulator, format);
    }
    RIVAK_DMA_WRITES_END();
    lock.lock();
    if (stop.stop_requested()) return;  // the master stopped: the buffer never completes

    // Buffers the engine was late with follow one another no faster than this, as a board that
    // delivered them on time would have: a burst would overrun a reader that keeps up.
    lane.not_before = Clock::now() + pace / 2;
    std::atomic_ref<uint32_t>(record.Counter).fetch_add(1, std::memory_order_release);
    if (channel < events_.size() && events_[channel] != nullptr) zp_event_set(events_[channel]);
    const Flow& flow = flows_[channel];
    if (flow.one_shot || !flow.on || flow.bytes_per_second <= 0) {
        lane.busy = false;
    } else {
        lane.due += period(lane, channel);  // the next buffer's own length
    }
}

}  // namespace rivak
