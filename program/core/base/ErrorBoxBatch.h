// One box per distinct error text of an operation: while a TErrorBoxBatch is open on a thread,
// ReportError collects that thread's texts instead of showing them; when the outermost batch
// closes, each distinct text is shown once, in the order it first came, with "(×N)" when it came
// N > 1 times. A bring-up that writes thousands of words to a board that fails every write thus
// shows one box, not thousands of modal ones. Without an open batch ReportError shows at once.
// Every thread has its own batches: a record thread's box never joins the GUI thread's batch.
#ifndef PROGRAM_CORE_ERRORBOXBATCH_H
#define PROGRAM_CORE_ERRORBOXBATCH_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace prog {

// An error box (error icon, OK) of the current thread's batch, or at once without a batch.
void ReportError(std::string_view text);

// The text a batch shows for a text that came `count` times.
std::string CountedText(std::string_view text, unsigned count);

class TErrorBoxBatch {
public:
    TErrorBoxBatch();
    // Shows the collected boxes when this is the thread's outermost batch; never throws.
    ~TErrorBoxBatch();
    TErrorBoxBatch(const TErrorBoxBatch&) = delete;
    TErrorBoxBatch& operator=(const TErrorBoxBatch&) = delete;

    // Shows what was collected so far now (for a box that must come before a following step,
    // such as the end of the program); the batch stays open.
    static void Flush() noexcept;
};

// Takes the current thread's error texts while open instead of showing them, for a caller that
// decides itself which to show (a status poll that shows a lasting fault once). Opened inside a
// batch, it takes only what comes while it is open. Texts neither taken nor shown when it closes
// go to the enclosing batch, or are shown when there is none.
class TErrorCapture {
public:
    TErrorCapture();
    ~TErrorCapture();
    TErrorCapture(const TErrorCapture&) = delete;
    TErrorCapture& operator=(const TErrorCapture&) = delete;

    // The distinct texts reported since it opened (or since the last Take), in the order they
    // first came; they will not be shown.
    std::vector<std::string> Take();

private:
    std::size_t first_;  // the thread's collected boxes before this capture opened
};

}  // namespace prog

#endif
