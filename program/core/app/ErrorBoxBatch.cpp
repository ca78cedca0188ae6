/*
 * Holds back error boxes on each thread while a TErrorBoxBatch lives, merging identical texts into
 * one box with a count. Nested batches only raise the depth, and the outermost destructor shows
 * the list. Outside any batch, ReportError shows its box at once.
 */
#include "app/ErrorBoxBatch.h"

#include <cstdio>
#include <vector>

#include "app/SystemDialogs.h"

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

std::string CountedText(std::string_view text, unsigned count) {
    std::string out(text);
    // A count of 1 gives the text alone; a count of 3 appends " (×3)".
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
    // A linear search keeps the boxes in the order they were first reported.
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

}  // namespace prog
