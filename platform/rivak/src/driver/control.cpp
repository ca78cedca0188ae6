// rivak::Control: the driver as tests and tools see it.
#include "rivak/control.h"

#include "dma/dma_master_model.h"
#include "driver/driver.h"
#include "zport/zport.h"

namespace rivak {

// Count_ is the number of call kinds, not a call. So it falls through to "?", as does any value
// outside the listed enumerators.
std::string_view call_name(Call call) {
    switch (call) {
    case Call::Open: return "Open";
    case Call::Close: return "Close";
    case Call::Read: return "Read";
    case Call::Write: return "Write";
    case Call::MemoryMap: return "MemoryMap";
    case Call::MemoryUnmap: return "MemoryUnmap";
    case Call::BarMap: return "BarMap";
    case Call::BarUnmap: return "BarUnmap";
    case Call::InterruptInfo: return "InterruptInfo";
    case Call::SlotNumber: return "SlotNumber";
    case Call::Count_: break;
    }
    return "?";
}

// Every Control method forwards to Driver::instance(), which builds the driver on first use.
// reload() rebuilds the boards and the trace and reports in `error` either a bad board description
// file or a trace that cannot be opened.
bool Control::reload(std::string* error) { return Driver::instance().reload(error); }

uint32_t Control::board_count() { return Driver::instance().board_count(); }

// The pointer is the board the driver holds now. A reload drops the driver's reference and the
// handles' references, so the pointer should not be kept across one.
Board* Control::board(uint32_t index) { return Driver::instance().board(index); }

void Control::set_fault(uint32_t board, Call call, const Fault& fault) {
    Driver::instance().set_fault(board, call, fault);
}

void Control::clear_faults(uint32_t board) { Driver::instance().clear_faults(board); }

uint32_t Control::calls(uint32_t board, Call call) { return Driver::instance().calls(board, call); }

uint32_t Control::open_handles(uint32_t board) { return Driver::instance().open_handles(board); }

std::string Control::lock_file(uint32_t board) {
    const Board* const model = Driver::instance().board(board);
    // An index with no board gives an empty string instead of a lock path.
    return model != nullptr ? BoardClaim::lock_path(model->device_path()) : std::string();
}

void Control::set_window_mode(uint32_t board, WindowMode mode) {
    Driver::instance().set_window_mode(board, mode);
}

void Control::set_device_path(uint32_t board, const std::string& path) {
    Driver::instance().set_device_path(board, path);
}

void Control::fail_device_queries(uint32_t count) {
    // The driver is built first, and with it its device interfaces are registered, before the
    // count of queries to fail is set.
    Driver::instance();
    zp_devif_fail_queries(count);
}

// ---- DMA ----

void Control::set_dma_content(uint32_t board, DmaContent content) {
    if (Board* b = Driver::instance().board(board)) b->dma().set_content(content);
}

void Control::set_dma_symbol_rate(uint32_t board, double hz) {
    // The negated range test also rejects NaN, since every comparison with NaN is false. A
    // rejected rate is ignored without any error.
    if (!(hz >= 0 && hz <= kMaxSymbolRate)) return;
    if (Board* b = Driver::instance().board(board)) b->dma().set_symbol_rate(hz);
}

void Control::stall_dma(uint32_t board, uint32_t ms) {
    if (Board* b = Driver::instance().board(board)) b->dma().stall(ms);
}

std::vector<RegisterWrite> Control::take_dma_master_writes(uint32_t board) {
    Board* b = Driver::instance().board(board);
    if (b == nullptr) return {};
    // The writes are drained under the board's lock, the same lock that register accesses on this
    // board take.
    std::lock_guard lock(b->mutex());
    return b->dma().take_writes();
}

bool Control::dma_running(uint32_t board) {
    Board* b = Driver::instance().board(board);
    // An unknown board reads as not running. The next method likewise gives 0.0 seconds for an
    // unknown board.
    return b != nullptr && b->dma().running();
}

double Control::dma_engine_cpu_seconds(uint32_t board) {
    Board* b = Driver::instance().board(board);
    return b != nullptr ? b->dma().engine_cpu_seconds() : 0.0;
}

}  // namespace rivak
