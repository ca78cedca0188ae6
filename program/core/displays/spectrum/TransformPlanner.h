// Plans of the forward complex transform (FFTW, single precision), tuned by measurement once per
// length and machine, without ever making the caller wait for a measurement.
//
// A planner serves a fixed set of lengths. On first use it reads the wisdom file (FFTW's record of
// measured plans) and makes a plan for every length: the measured one when the wisdom holds it,
// else an estimated one at once. A length asked for without measured wisdom is measured on the
// planner's own thread; the measured plan then takes the estimated one's place (the next
// execution uses it) and the wisdom file is rewritten. Plans live as long as the planner.
//
// The wisdom file is only a cache: one that cannot be read, is corrupt or comes from another FFTW
// (FFTW refuses it and keeps the wisdom it had) is ignored and replaced by the next write; a write
// replaces the file whole and keeps its permissions (zport/file_replace.hpp), so a reader never sees
// half a file and a failed write leaves the old one. Failures to write leave the program working
// with the plans it has.
//
// FFTW's planner is not thread-safe: every plan, destroy and wisdom call in the process goes
// through LockFftwPlanner(). Executing a plan needs no lock.
//
// Threads: all members may be called from any thread. Slot() never waits for a measurement: after
// the first call (which reads the wisdom and makes the estimated plans, a few milliseconds) it
// takes only a short lock of the planner's table.
#ifndef PROGRAM_CORE_TRANSFORMPLANNER_H
#define PROGRAM_CORE_TRANSFORMPLANNER_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

struct fftwf_plan_s;

namespace prog {

// The one lock of FFTW's planner in this process.
std::unique_lock<std::mutex> LockFftwPlanner();

// An FFTW plan, destroyed under the planner's lock.
struct TFftwPlanDestroy {
    void operator()(fftwf_plan_s* plan) const noexcept;
};
using TFftwPlan = std::unique_ptr<fftwf_plan_s, TFftwPlanDestroy>;

// A new plan of the forward complex transform of length n, out of place, for arrays aligned as
// fftwf_malloc gives them; `flags` are FFTW's planner flags. Takes the planner's lock. Null when
// FFTW makes none (FFTW_WISDOM_ONLY without wisdom for it).
TFftwPlan PlanForward(uint32_t n, unsigned flags);

// The wisdom file of this user: $XDG_CACHE_HOME (an absolute path), else $HOME/.cache, then
// "zando/fftwf.wisdom". Empty when neither is set.
std::filesystem::path DefaultWisdomFile();

// One length's plan as the planner keeps it.
class TPlanSlot {
public:
    explicit TPlanSlot(uint32_t n) : n_(n) {}
    uint32_t Size() const noexcept { return n_; }
    // The plan to execute: the measured one once there is one. Never null once the slot is handed
    // out.
    fftwf_plan_s* Plan() const noexcept { return current_.load(std::memory_order_acquire); }
    bool Measured() const noexcept { return measured_.load(std::memory_order_acquire); }

private:
    friend class TTransformPlanner;
    uint32_t n_;
    std::atomic<fftwf_plan_s*> current_{nullptr};
    std::atomic<bool> measured_{false};
    TFftwPlan estimatedPlan_;
    TFftwPlan measuredPlan_;
};

// What became of the wisdom file when the planner read it.
enum class TWisdomRead { NotYet, Missing, Loaded, Refused };

class TTransformPlanner {
public:
    // `sizes`: the lengths served (each >= 2). `wisdomFile`: where wisdom is kept (empty: nowhere,
    // plans are measured again in every process). `measure` false: estimated plans only, nothing
    // measured, read or written (for tests of other units, which must not spend seconds measuring).
    TTransformPlanner(std::vector<uint32_t> sizes, std::filesystem::path wisdomFile, bool measure = true);
    // Stops the planner's thread after the measurement in progress, if any, and joins it.
    ~TTransformPlanner();
    TTransformPlanner(const TTransformPlanner&) = delete;
    TTransformPlanner& operator=(const TTransformPlanner&) = delete;

    // The slot of length n (one of the sizes; else std::invalid_argument), with a plan ready to
    // execute. Asks for its measurement unless measured. std::bad_alloc when FFTW makes no plan.
    const TPlanSlot& Slot(uint32_t n);

    // Blocks until no length waits for its measurement and the wisdom file is written (tests and
    // benchmarks; never the GUI thread).
    void WaitIdle();

    const std::filesystem::path& WisdomFile() const noexcept { return wisdomFile_; }
    bool Measuring() const noexcept { return measure_; }
    TWisdomRead WisdomRead() const;
    // Wisdom files written, and the error of the last failed write (empty when none failed).
    uint32_t WisdomWrites() const;
    std::string WriteError() const;

private:
    void PrepareLocked();  // table lock held
    void Work(std::stop_token stop);
    void WriteWisdom();

    const std::vector<uint32_t> sizes_;
    const std::filesystem::path wisdomFile_;
    const bool measure_;

    mutable std::mutex mutex_;  // the table, the queue and the counters below
    std::condition_variable_any wake_;
    std::condition_variable idle_;
    bool prepared_ = false;
    std::map<uint32_t, std::unique_ptr<TPlanSlot>> slots_;
    std::deque<uint32_t> queue_;
    bool busy_ = false;
    TWisdomRead read_ = TWisdomRead::NotYet;
    uint32_t writes_ = 0;
    std::string writeError_;
    std::jthread worker_;  // last: joined before the members it uses go
};

// The planner of the display transforms (lengths 1024 .. 32768), made on first use, with the
// user's wisdom file (DefaultWisdomFile). ZANDO_FFTW_PLANNING=estimate in the environment makes it
// an estimating planner (the test programs set it).
TTransformPlanner& DisplayTransformPlanner();

}  // namespace prog

#endif
