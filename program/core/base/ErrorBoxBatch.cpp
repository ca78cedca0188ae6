/*
 * Keeps a per-thread nesting depth and a list of distinct texts with their counts. Batches and
 * captures both raise the depth, and ReportError adds to the list while the depth is above zero.
 * Whichever destructor brings the depth back to zero shows the list through Flush.
 */
#include "base/ErrorBoxBatch.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/SystemDialogs.h"

namespace prog {

namespace {

struct TCollected {
    std::string text;
    unsigned count;
};

struct TBatchState {
    unsigned depth = 0;
    std::vector<TCollected> boxes;
};

thread_local TBatchState t_batch;

}  // namespace

// A count of 1 leaves the text as it is; a count of 3 gives "text (×3)".
std::string CountedText(std::string_view text, unsigned count) {
    std::string out(text);
    if (count > 1) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, " (\u00D7%u)", count);
        out += suffix;
    }
    return out;
}

void ReportError(std::string_view text) {
    if (t_batch.depth == 0) {
        ErrorBox(text);
        return;
    }
    // The linear search keeps first-come order, and a repeat only raises its count.
    for (TCollected& box : t_batch.boxes) {
        if (box.text == text) {
            ++box.count;
            return;
        }
    }
    t_batch.boxes.push_back({std::string(text), 1});
}

TErrorBoxBatch::TErrorBoxBatch() { ++t_batch.depth; }

TErrorBoxBatch::~TErrorBoxBatch() {
    if (--t_batch.depth == 0) Flush();
}

void TErrorBoxBatch::Flush() noexcept {
    // Taken out first: a box that reports again while shown starts a fresh list.
    std::vector<TCollected> boxes;
    boxes.swap(t_batch.boxes);
    for (const TCollected& box : boxes) {
        try {
            ErrorBox(CountedText(box.text, box.count));
        } catch (...) {
            std::fprintf(stderr, "ZANDO_TDMA_1CH: %s\n", box.text.c_str());
        }
    }
}

TErrorCapture::TErrorCapture() : first_(t_batch.boxes.size()) { ++t_batch.depth; }

TErrorCapture::~TErrorCapture() {
    if (--t_batch.depth == 0) TErrorBoxBatch::Flush();
}

// Example: the batch holds A when the capture opens, so first_ is 1. Reporting A and then B counts
// A at index 0 and appends B at index 1, and Take returns only B.
std::vector<std::string> TErrorCapture::Take() {
    std::vector<std::string> texts;
    // A text the enclosing batch held before this capture opened stays there (counted again).
    const std::size_t first = std::min(first_, t_batch.boxes.size());
    for (std::size_t i = first; i < t_batch.boxes.size(); ++i) texts.push_back(std::move(t_batch.boxes[i].text));
    t_batch.boxes.resize(first);
    return texts;
}

}  // namespace prog
