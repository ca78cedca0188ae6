/*
 * Moves IQ buffers from the record thread to the GUI thread: while any served request flag is
 * raised, Deliver copies the buffer into a shared Job, posts a task and blocks until the task
 * marks it done or the stop token fires. The task runs Serve, which walks the display kinds in
 * enum order, maps each to its flag through Flag, hands the copy to visible attached displays and
 * decides whether the flag drops. The Job's mutex orders the two sides: the task and an abandoning
 * Deliver never interleave.
 */
#include "displays/DisplayHandover.h"

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

namespace prog {

// One hand-over, shared by the waiting record thread and the task on the GUI thread: whichever
// comes second finds the other's mark under the lock.
struct TDisplayHandover::Job {
    std::mutex mutex;
    // The _any variant is needed for the wait overload that takes a stop_token.
    std::condition_variable_any done_cv;
    std::vector<std::byte> copy;
    bool done = false;
    bool abandoned = false;
};

TDisplayHandover::TDisplayHandover(TGuiPoster& gui, std::function<THandoverContext()> context,
                                   std::function<void(const std::string&)> showError)
    : gui_(gui), context_(std::move(context)), showError_(std::move(showError)) {}

// Histo, and any value outside the enum, ends up at HistoGo after the switch; PanoramaLGo belongs
// to no kind.
std::atomic<bool>& TDisplayHandover::Flag(TDisplayKind kind) {
    switch (kind) {
    case TDisplayKind::VectDiag: return VectDiagGo;
    case TDisplayKind::Panorama: return PanoramaGo;
    case TDisplayKind::PanoramaFine: return PanoramaGoP;
    case TDisplayKind::Spectr: return SpectrGo;
    case TDisplayKind::Histo: break;
    }
    return HistoGo;
}

void TDisplayHandover::Attach(TDisplayKind kind, TIQDisplay* display) {
    displays_[static_cast<size_t>(kind)] = display;
    // A newly attached display starts with its error unshown, so its first failure gets a box.
    errorShown_[static_cast<size_t>(kind)] = false;
}

void TDisplayHandover::ClearRequests() {
    // The set differs from Requested's: PanoramaLGo is lowered here but never served, and
    // PanoramaGoP is served but survives this.
    for (std::atomic<bool>* flag : {&PanoramaGo, &PanoramaLGo, &VectDiagGo, &SpectrGo, &HistoGo})
        flag->store(false, std::memory_order_release);
}

bool TDisplayHandover::Requested() const {
    for (const std::atomic<bool>* flag : {&VectDiagGo, &PanoramaGo, &PanoramaGoP, &SpectrGo, &HistoGo})
        if (flag->load(std::memory_order_acquire)) return true;
    return false;
}

bool TDisplayHandover::Deliver(std::span<const std::byte> buffer, std::stop_token stop) {
    // With no request, the buffer is neither copied nor posted, and the record thread goes
    // straight on.
    if (!Requested()) return true;
    auto job = std::make_shared<Job>();
    job->copy.assign(buffer.begin(), buffer.end());
    // The task holds its own shared_ptr, so the Job outlives an abandoned Deliver.
    gui_.Post([this, job] {
        // The whole serve runs under the Job's lock, so Deliver cannot mark it abandoned halfway
        // through.
        std::lock_guard lock(job->mutex);
        // An abandoned job's record thread may be gone, and `this` with it.
        if (job->abandoned) return;
        Serve(job->copy);
        job->done = true;
        job->done_cv.notify_all();
    });
    std::unique_lock lock(job->mutex);
    waiting_.store(true, std::memory_order_release);
    // Returns the predicate's value, so a stop that arrives after the task finished still counts
    // as served.
    const bool done = job->done_cv.wait(lock, stop, [&] { return job->done; });
    waiting_.store(false, std::memory_order_release);
    if (done) {
        served_.fetch_add(1, std::memory_order_relaxed);
        return true;
    }
    // The lock is still held here, so a task that has not started yet sees this mark and returns
    // without touching `this`.
    job->abandoned = true;
    abandoned_.fetch_add(1, std::memory_order_relaxed);
    return false;
}

void TDisplayHandover::Serve(std::span<const std::byte> buffer) {
    // Read once per hand-over: every display served from this buffer sees the same clock and
    // modulation.
    const THandoverContext context = context_ ? context_() : THandoverContext{};
    for (size_t i = 0; i < kDisplayKinds; ++i) {
        const auto kind = static_cast<TDisplayKind>(i);
        std::atomic<bool>& flag = Flag(kind);
        TIQDisplay* display = displays_[i];
        // A hidden or detached display keeps its flag raised, so Requested stays true and later
        // buffers are still copied and posted for it.
        if (!flag.load(std::memory_order_acquire) || display == nullptr || !display->DisplayVisible()) continue;
        std::string failure;
        try {
            display->TakeBuffer(buffer, context);
            // Success re-arms the error box, so a later failure of this display is shown again.
            errorShown_[i] = false;
        } catch (const std::exception& e) {
            failure = e.what();
        } catch (...) {
            failure = "unknown exception";
        }
        // Panorama always keeps its flag; PanoramaFine keeps it only after a successful take while
        // KeepsRequest is true; a failure, or any other kind, lowers the flag.
        const bool keep = kind == TDisplayKind::Panorama || (kind == TDisplayKind::PanoramaFine && failure.empty() && display->KeepsRequest());
        if (!keep) flag.store(false, std::memory_order_release);
        if (!failure.empty() && !errorShown_[i]) {
            errorShown_[i] = true;
            if (showError_) showError_(failure);
        }
    }
}

}  // namespace prog
