#include "displays/spectrum/TransformPlanner.h"

#include "displays/spectrum/SpectrumPipeline.h"
#include "zport/file.hpp"
#include "zport/file_replace.hpp"

#include <fftw3.h>

#include <algorithm>
#include <cerrno>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <stdexcept>
#include <system_error>

namespace prog {

namespace {

// A wisdom file holds a few kilobytes; anything far larger is not one.
constexpr std::uintmax_t kMaxWisdomBytes = 1 << 20;

// Scratch arrays for planning, aligned as the arrays the plans execute on.
struct TFftwFree {
    void operator()(void* p) const noexcept { fftwf_free(p); }
};
using TFftwArray = std::unique_ptr<fftwf_complex, TFftwFree>;

TFftwArray ComplexArray(uint32_t n) {
    TFftwArray a(fftwf_alloc_complex(n));
    if (!a) throw std::bad_alloc();
    std::memset(a.get(), 0, sizeof(fftwf_complex) * n);
    return a;
}

std::string ReadSmallFile(const std::filesystem::path& file, bool& found) {
    // Only a regular file is read (a FIFO never blocks); a longer one is found but not used.
    int error = 0;
    auto text = zport::read_regular_file(file.c_str(), kMaxWisdomBytes, &error);
    found = text.has_value() || error == EFBIG;
    return text ? std::move(*text) : std::string();
}

// Creates the cache folder if need be and replaces the file whole. Returns an error text, empty
// on success.
std::string WriteWisdomFile(const std::filesystem::path& file, std::string_view text) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) return "cannot make " + file.parent_path().string() + ": " + error.message();
    const std::string reason = zport::replace_file(file, text);
    if (!reason.empty()) return "cannot write " + file.string() + ": " + reason;
    return {};
}

void AppendChar(char c, void* text) { static_cast<std::string*>(text)->push_back(c); }

}  // namespace

std::unique_lock<std::mutex> LockFftwPlanner() {
    // Never destroyed: plans may be destroyed by static objects at exit.
    static std::mutex* const planner = new std::mutex;
    return std::unique_lock(*planner);
}

void TFftwPlanDestroy::operator()(fftwf_plan_s* plan) const noexcept {
    const auto lock = LockFftwPlanner();
    fftwf_destroy_plan(plan);
}

TFftwPlan PlanForward(uint32_t n, unsigned flags) {
    // Measuring overwrites the arrays: the plan is made on scratch arrays of the same alignment.
    TFftwArray in = ComplexArray(n);
    TFftwArray out = ComplexArray(n);
    const auto lock = LockFftwPlanner();
    return TFftwPlan(fftwf_plan_dft_1d(static_cast<int>(n), in.get(), out.get(), FFTW_FORWARD, flags));
}

std::filesystem::path DefaultWisdomFile() {
    std::filesystem::path cache;
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    // The XDG rules: a relative XDG_CACHE_HOME is to be ignored.
    if (xdg != nullptr && xdg[0] == '/') cache = xdg;
    else if (home != nullptr && home[0] == '/') cache = std::filesystem::path(home) / ".cache";
    else return {};
    return cache / "zando" / "fftwf.wisdom";
}

TTransformPlanner::TTransformPlanner(std::vector<uint32_t> sizes, std::filesystem::path wisdomFile, bool measure)
    : sizes_(std::move(sizes)), wisdomFile_(measure ? std::move(wisdomFile) : std::filesystem::path()), measure_(measure) {
    for (uint32_t n : sizes_)
        if (n < 2) throw std::invalid_argument("transform planner: length below 2");
}

TTransformPlanner::~TTransformPlanner() {
    if (worker_.joinable()) {
        worker_.request_stop();
        worker_.join();
    }
}

void TTransformPlanner::PrepareLocked() {
    if (measure_ && !wisdomFile_.empty()) {
        bool found = false;
        const std::string wisdom = ReadSmallFile(wisdomFile_, found);
        if (!found) {
            read_ = TWisdomRead::Missing;
        } else {
            const auto lock = LockFftwPlanner();
            const bool loaded = !wisdom.empty() && fftwf_import_wisdom_from_string(wisdom.c_str()) != 0;
            // A refused file (corrupt, cut short, of another FFTW or precision) is not trusted in
            // part: planning starts from no wisdom, and the next write replaces the file.
            if (!loaded) fftwf_forget_wisdom();
            read_ = loaded ? TWisdomRead::Loaded : TWisdomRead::Refused;
        }
    } else {
        read_ = TWisdomRead::Missing;
    }
    for (uint32_t n : sizes_) {
        auto slot = std::make_unique<TPlanSlot>(n);
        if (measure_) slot->measuredPlan_ = PlanForward(n, FFTW_MEASURE | FFTW_WISDOM_ONLY);
        if (slot->measuredPlan_) {
            slot->current_.store(slot->measuredPlan_.get(), std::memory_order_release);
            slot->measured_.store(true, std::memory_order_release);
        } else {
            slot->estimatedPlan_ = PlanForward(n, FFTW_ESTIMATE);
            if (!slot->estimatedPlan_) throw std::bad_alloc();
            slot->current_.store(slot->estimatedPlan_.get(), std::memory_order_release);
        }
        slots_.emplace(n, std::move(slot));
    }
    prepared_ = true;
}

const TPlanSlot& TTransformPlanner::Slot(uint32_t n) {
    std::unique_lock lock(mutex_);
    if (!prepared_) PrepareLocked();
    const auto found = slots_.find(n);
    if (found == slots_.end())
        throw std::invalid_argument("transform planner: no plan of length " + std::to_string(n));
    TPlanSlot& slot = *found->second;
    if (measure_ && !slot.Measured() && std::find(queue_.begin(), queue_.end(), n) == queue_.end()) {
        queue_.push_back(n);
        if (!worker_.joinable()) worker_ = std::jthread([this](std::stop_token stop) { Work(stop); });
        wake_.notify_one();
    }
    return slot;
}

void TTransformPlanner::Work(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (true) {
        if (queue_.empty()) {
            busy_ = false;
            idle_.notify_all();
        }
        wake_.wait(lock, stop, [this] { return !queue_.empty(); });
        if (stop.stop_requested()) break;
        const uint32_t n = queue_.front();
        busy_ = true;
        lock.unlock();
        // Seconds at the larger lengths; the planner's lock is held meanwhile, the table's not.
        TFftwPlan measured;
        try {
            measured = PlanForward(n, FFTW_MEASURE);
        } catch (const std::bad_alloc&) {
            // The estimated plan stays in use.
        }
        lock.lock();
        queue_.pop_front();
        TPlanSlot& slot = *slots_.at(n);
        if (measured && !slot.Measured()) {
            slot.measuredPlan_ = std::move(measured);
            // The estimated plan stays: a transform may be executing it right now.
            slot.current_.store(slot.measuredPlan_.get(), std::memory_order_release);
            slot.measured_.store(true, std::memory_order_release);
            lock.unlock();
            WriteWisdom();
            lock.lock();
        }
    }
    busy_ = false;
    idle_.notify_all();
}

void TTransformPlanner::WriteWisdom() {
    if (wisdomFile_.empty()) return;
    std::string error;
    try {
        std::string wisdom;
        {
            const auto lock = LockFftwPlanner();
            fftwf_export_wisdom(AppendChar, &wisdom);
        }
        error = WriteWisdomFile(wisdomFile_, wisdom);
    } catch (const std::exception& e) {
        error = e.what();
    }
    std::lock_guard lock(mutex_);
    if (error.empty()) ++writes_;
    else writeError_ = error;
}

void TTransformPlanner::WaitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

TWisdomRead TTransformPlanner::WisdomRead() const {
    std::lock_guard lock(mutex_);
    return read_;
}

uint32_t TTransformPlanner::WisdomWrites() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

std::string TTransformPlanner::WriteError() const {
    std::lock_guard lock(mutex_);
    return writeError_;
}

TTransformPlanner& DisplayTransformPlanner() {
    static TTransformPlanner planner = [] {
        std::vector<uint32_t> sizes;
        for (uint32_t n = kSpectrumMinSize; n <= kSpectrumMaxSize; n *= 2) sizes.push_back(n);
        const char* planning = std::getenv("ZANDO_FFTW_PLANNING");
        const bool estimateOnly = planning != nullptr && std::strcmp(planning, "estimate") == 0;
        return TTransformPlanner(std::move(sizes), DefaultWisdomFile(), !estimateOnly);
    }();
    return planner;
}

}  // namespace prog
