// The process-wide driver. One lock (mutex_) guards the boards and the handle table; a board's
// own lock guards its registers and memory and is taken after the driver's, never before.
// Register accesses take only the board's lock (the handle keeps it past a reload), so a long
// register handler or a DMA fill on one board does not hold up calls on the others, and an
// access costs one lock.
#include "driver/driver.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

#include "driver/service_parameters.h"
#include "rivak/driver.h"
#include "zport/zport.h"

namespace rivak {

namespace {

// Failures return the error code itself: non-zero, and telling in a log.
int32_t failure(uint32_t code) {
    // The last error is set to the same code that is returned, so callers that check either one
    // see the failure.
    zp_set_last_error(code);
    return static_cast<int32_t>(code);
}

// An empty variable counts as absent (the test runner sets ZANDO_SIM= for "no file").
const char* board_file() {
    const char* value = std::getenv("ZANDO_SIM");
    return value != nullptr && *value != '\0' ? value : nullptr;
}

}  // namespace

Driver::Driver() {
    // build() expects its caller to hold mutex_, so the constructor takes it even though nothing
    // else can reach the driver yet.
    std::lock_guard lock(mutex_);
    build(nullptr);
}

bool Driver::build(std::string* error) {
    // Order matters here. Handles let go of their boards first, under each board's lock, and only
    // then are the claims and boards dropped. The interface class is emptied before any new paths
    // are added.
    drop_handles();
    claims_.clear();
    boards_.clear();
    zp_devif_clear(RIVAK_INTERFACE_CLASS);

    std::vector<BoardConfig> configs;
    bool ok = true;
    if (const char* path = board_file()) {
        std::string reason;
        if (auto loaded = load_board_configs(path, reason)) {
            configs = std::move(*loaded);
        } else {
            // snprintf truncates the message to 1023 characters plus the terminator, so a long
            // path or reason is cut rather than overflowing.
            char line[1024];
            std::snprintf(line, sizeof line, "rivak: board description file %s: %s", path,
                          reason.c_str());
            std::fprintf(stderr, "%s\n", line);
            if (error != nullptr) *error = line;
            // A file that fails to load leaves no boards at all, not the defaults. The text goes
            // to stderr and, when asked for, to the caller.
            ok = false;
        }
    } else {
        configs = default_board_configs();
    }

    for (size_t i = 0; i < configs.size(); ++i) {
        BoardConfig& c = configs[i];
        // A board's index is its position in the configs, so the first board described is board 0.
        // The path and section strings are moved out, because the configs are not used again.
        auto board = std::make_shared<Board>(static_cast<uint32_t>(i), c.model, c.slot,
                                             std::move(c.device_path), c.window,
                                             std::move(c.section), &c.scene);
        // Faults listed in the description are armed for each call kind before the board is added
        // to boards_.
        for (size_t call = 0; call < kCallKinds; ++call) {
            if (c.faults[call]) board->set_fault(static_cast<Call>(call), *c.faults[call]);
        }
        boards_.push_back(std::move(board));
    }
    register_paths();

    // The old trace reference is released before the new one is opened. Handles dropped above
    // already gave up theirs, so the old file closes once the last writer in progress lets go.
    trace_.reset();
    std::string trace_error;
    trace_ = RegisterTrace::from_environment(trace_error);
    if (!trace_error.empty()) {
        std::fprintf(stderr, "%s\n", trace_error.c_str());
        // When the board file already failed, its message is kept in `error`. The trace failure
        // still goes to stderr and still makes the build fail.
        if (error != nullptr && ok) *error = trace_error;
        ok = false;
    }
    return ok;
}

void Driver::register_paths() {
    zp_devif_clear(RIVAK_INTERFACE_CLASS);
    // Every board's path is added in board order under the driver's interface class, replacing
    // whatever was registered before.
    for (const auto& board : boards_) zp_devif_add(RIVAK_INTERFACE_CLASS, board->device_path().c_str());
}

// The boards go; their handles stay, refused by every call, but a handle that maps the DMA
// memory keeps it until it is unmapped or closed: a reader may still be looking at it.
void Driver::drop_handles() {
    handles_.for_each([](HandleState& state) {
        // A handle whose board an earlier reload already took has nothing left to drop.
        if (!state.board) return;
        std::shared_ptr<Board> board;
        std::shared_ptr<const RegisterTrace> trace;
        {
            std::lock_guard lock(*state.lock);
            // Only the window is unmapped here. memory_mapped is cleared below without
            // unmap_memory, so state.memory keeps the DMA memory alive until let_go_of_memory runs
            // on a later close or unmap.
            if (state.bar_mapped) state.board->unmap_window();
            // The board and trace are moved into locals. Their references are then released when
            // the lambda ends, after the board's lock has been let go, not while it is held.
            board = std::move(state.board);
            trace = std::move(state.trace);
        }
        state.bar_mapped = false;
        state.memory_mapped = false;
        state.window = nullptr;
        state.claim.reset();
    });
}

void Driver::close_handle(HandleState& state) {
    // The caller holds mutex_, and the board's lock is taken after it, as the lock order requires.
    // Register accesses, which take only the board's lock, then see open turn false.
    std::lock_guard lock(*state.lock);
    if (state.bar_mapped) state.board->unmap_window();
    if (state.memory_mapped) state.board->unmap_memory();
    state.bar_mapped = false;
    state.memory_mapped = false;
    state.window = nullptr;
    // The claim is kept here; close() resets it after this returns.
    state.memory.reset();
    state.open = false;
}

std::shared_ptr<BoardClaim> Driver::claim(const std::shared_ptr<Board>& board) {
    // A claim still held by another open handle of this process is shared. Once the last such
    // handle lets go, the weak_ptr expires and a new claim is taken. operator[] adds an empty
    // entry for a board not seen before.
    if (auto held = claims_[board.get()].lock()) return held;
    BoardClaim::Outcome outcome = BoardClaim::Outcome::Failed;
    std::string reason;
    std::shared_ptr<BoardClaim> taken = BoardClaim::take(board->device_path(), outcome, reason);
    // Busy means another process holds the board and gives access denied. Any other failure is
    // logged and gives a general failure.
    if (outcome == BoardClaim::Outcome::Busy) {
        zp_set_last_error(RIVAK_ERROR_ACCESS_DENIED);
        return nullptr;
    }
    if (!taken) {
        std::fprintf(stderr, "rivak: board %u cannot be opened: %s\n", board->index(), reason.c_str());
        zp_set_last_error(ZP_ERROR_GEN_FAILURE);
        return nullptr;
    }
    claims_[board.get()] = taken;
    return taken;
}

int32_t Driver::HandleTable::add(HandleState state) {
    // A handle's index is its position in states_. States are never removed, so handle numbers are
    // never reused.
    const size_t index = states_.size();
    states_.push_back(std::make_unique<HandleState>(std::move(state)));
    const Block* block = current_.load(std::memory_order_relaxed);
    if (block == nullptr || index == block->capacity) {
        // Capacity starts at 64 and doubles. For example, the 65th add (index 64) copies 64 slots
        // into a new block of 128.
        auto grown = std::make_unique<Block>(block == nullptr ? 64 : 2 * block->capacity);
        for (size_t i = 0; i < index; ++i)
            grown->slots[i].store(block->slots[i].load(std::memory_order_relaxed), std::memory_order_relaxed);
        // The larger block is published before the new slot is filled. Old blocks stay in blocks_,
        // so a find() still reading one of them reads valid memory.
        current_.store(grown.get(), std::memory_order_release);
        block = grown.get();
        blocks_.push_back(std::move(grown));
    }
    // This release store pairs with find()'s acquire load, so a reader that sees the pointer also
    // sees the fully built state.
    block->slots[index].store(states_.back().get(), std::memory_order_release);
    // Example: the first handle is 0x100, and the 65th is 0x140.
    return kFirstHandle + static_cast<int32_t>(index);
}

Driver::Entered Driver::enter(int32_t handle, Call call) {
    HandleState* const found = handles_.find(handle);
    if (found == nullptr) return {nullptr, failure(ZP_ERROR_INVALID_HANDLE), false};
    HandleState& state = *found;
    // The board is gone, so there is no board to count the call on.
    if (!state.board) return {nullptr, failure(ZP_ERROR_INVALID_HANDLE), false};  // its board went
    if (!state.open) {
        // A call on a closed handle is still counted, which is how tests detect a double close,
        // and it still fails as an invalid handle.
        state.board->count(call);
        return {nullptr, failure(ZP_ERROR_INVALID_HANDLE), false};
    }
    // board->enter counts the call and may return an armed fault. faulted is set so that
    // slot_number can pass the fault's result through.
    if (const auto fault = state.board->enter(call)) {
        zp_set_last_error(fault->last_error);
        return {nullptr, fault->result, true};
    }
    return {&state, 0, false};
}

std::shared_ptr<Board> Driver::board_at(uint32_t index) {
    // An index past the end gives null instead of indexing out of range.
    return index < boards_.size() ? boards_[index] : nullptr;
}

// ---- entry table ----

int32_t Driver::open(uint32_t index) {
    std::lock_guard lock(mutex_);
    if (index >= boards_.size()) {
        zp_set_last_error(ZP_ERROR_FILE_NOT_FOUND);
        return -1;
    }
    const auto& board = boards_[index];
    // An Open fault is checked before the handle limit and the claim. It fails with -1 and the
    // fault's last error, not with the fault's result.
    if (const auto fault = board->enter(Call::Open)) {
        zp_set_last_error(fault->last_error);
        return -1;
    }
    // Handles count up from 0x100 and are never reused. This check stops the next number from
    // going past INT32_MAX.
    if (handles_.next() == std::numeric_limits<int32_t>::max()) {
        zp_set_last_error(ZP_ERROR_NOT_ENOUGH_MEMORY);
        return -1;
    }
    auto held = claim(board);
    // claim() has already set the last error.
    if (!held) return -1;
    HandleState state;
    state.board = board;
    // The handle keeps its own reference to the board's lock, so register accesses can still lock
    // it after a reload has taken the board.
    state.lock = board->mutex_share();
    state.claim = std::move(held);
    // The handle keeps the trace that is current when it opens. A write therefore traces to this
    // file even while a reload swaps trace_.
    state.trace = trace_;
    return handles_.add(std::move(state));
}

int32_t Driver::check_access() {
    std::vector<std::string> paths;
    {
        std::lock_guard lock(mutex_);
        // The paths are copied under mutex_, and may_take then runs after the lock is released.
        paths.reserve(boards_.size());
        for (const auto& board : boards_) paths.push_back(board->device_path());
    }
    std::string reason;
    // Success gives 0. Otherwise access denied is both the last error and the result.
    if (BoardClaim::may_take(paths, reason)) return 0;
    zp_set_last_error(RIVAK_ERROR_ACCESS_DENIED);
    return static_cast<int32_t>(RIVAK_ERROR_ACCESS_DENIED);
}

void Driver::let_go_of_memory(int32_t handle) {
    HandleState* const found = handles_.find(handle);
    // Only a handle whose board a reload took still keeps memory here. A live handle gives its
    // memory back through memory_unmap or close.
    if (found != nullptr && !found->board) found->memory.reset();
}

int32_t Driver::close(int32_t handle) {
    std::lock_guard lock(mutex_);
    const Entered e = enter(handle, Call::Close);
    if (e.state == nullptr) {
        // A refused close still frees the memory a reload left behind. For a closed or faulted
        // handle whose board still exists, this does nothing.
        let_go_of_memory(handle);
        return e.result;
    }
    close_handle(*e.state);
    // When this was the process's last handle on the board, the claim is freed and its entry in
    // claims_ expires.
    e.state->claim.reset();
    return 0;
}

// As enter(), for a register access and under the board's lock only (see HandleState).
inline Board* Driver::enter_access(HandleState& state, Call call, int32_t& result) {
    // Only the board's lock is held here. board and open change only under both locks, so what is
    // read here cannot change during the access.
    Board* const board = state.board.get();
    if (board == nullptr) {  // its board went
        result = failure(ZP_ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // count_access is the access path's counter and is called before the open test. A read or
    // write on a closed handle is therefore counted, just as enter() counts other calls.
    board->count_access(call);  // a call on a closed handle counts too
    if (!state.open) {
        result = failure(ZP_ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // fault_armed is checked first so that the common case, with no fault, skips take_fault. If
    // take_fault then finds none, the access goes ahead.
    if (board->fault_armed(call)) [[unlikely]] {
        if (const auto fault = board->take_fault(call)) {
            zp_set_last_error(fault->last_error);
            result = fault->result;
            return nullptr;
        }
    }
    return board;
}

int32_t Driver::read(int32_t handle, TPortIO* io) {
    // The handle is looked up without mutex_. find() uses only atomics, and state->lock never
    // changes after the handle is made, so it can be locked even after a reload.
    HandleState* const state = handles_.find(handle);
    if (state == nullptr) return failure(ZP_ERROR_INVALID_HANDLE);
    std::lock_guard lock(*state->lock);
    int32_t result = 0;
    Board* const board = enter_access(*state, Call::Read, result);
    if (board == nullptr) return result;
    // io is checked only after enter_access, so the call is counted and any armed fault fires even
    // when io is null.
    if (io == nullptr) return failure(ZP_ERROR_INVALID_PARAMETER);
    // An address the bus refuses gives an invalid parameter, and Value is then whatever the bus
    // left in it.
    if (!board->bus().read(io->Address, io->Value)) return failure(ZP_ERROR_INVALID_PARAMETER);
    return 0;
}

int32_t Driver::write(int32_t handle, TPortIO* io) {
    HandleState* const state = handles_.find(handle);
    if (state == nullptr) return failure(ZP_ERROR_INVALID_HANDLE);
    std::lock_guard lock(*state->lock);
    int32_t result = 0;
    Board* const board = enter_access(*state, Call::Write, result);
    if (board == nullptr) return result;
    if (io == nullptr) return failure(ZP_ERROR_INVALID_PARAMETER);
    if (!board->bus().write(io->Address, io->Value)) return failure(ZP_ERROR_INVALID_PARAMETER);
    // Under the board's lock: a board's lines keep the order its registers took the writes in.
    if (state->trace) [[unlikely]] state->trace->record(board->index(), io->Address, io->Value);
    return 0;
}

int32_t Driver::memory_map(int32_t handle, TMapMemData* data) {
    std::lock_guard lock(mutex_);
    const Entered e = enter(handle, Call::MemoryMap);
    if (e.state == nullptr) return e.result;
    if (data == nullptr) return failure(ZP_ERROR_INVALID_PARAMETER);
    Board& board = *e.state->board;
    // The parameters shape the memory only when it is made; a board already mapped through
    // another handle hands out the same table. Mappings change only under mutex_, so the test
    // needs no board lock.
    const DmaLayout layout = board.memory_mapped() ? DmaLayout{} : read_dma_layout();
    std::lock_guard board_lock(board.mutex());
    if (!e.state->memory_mapped) {
        // The board's memory is made only on the first mapping across all handles. A second
        // handle's layout is default-constructed and not read from the service parameters.
        board.map_memory(layout);
        e.state->memory_mapped = true;
        // The handle takes its own reference, so the memory outlives a reload that takes the board
        // away.
        e.state->memory = board.memory();
    }
    const auto table = board.buffer_table();
    *data = TMapMemData{};
    data->Count = static_cast<uint32_t>(table.size());
    data->Buffers = table.data();
    return 0;
}

int32_t Driver::memory_unmap(int32_t handle) {
    std::lock_guard lock(mutex_);
    const Entered e = enter(handle, Call::MemoryUnmap);
    if (e.state == nullptr) {
        let_go_of_memory(handle);
        return e.result;
    }
    // Unmapping through a handle that has not mapped memory is a parameter error, not a no-op.
    if (!e.state->memory_mapped) return failure(ZP_ERROR_INVALID_PARAMETER);
    std::lock_guard board_lock(e.state->board->mutex());
    e.state->board->unmap_memory();
    e.state->memory_mapped = false;
    e.state->memory.reset();
    return 0;
}

int32_t Driver::bar_map(int32_t handle, void** window) {
    std::lock_guard lock(mutex_);
    const Entered e = enter(handle, Call::BarMap);
    if (e.state == nullptr) return e.result;
    if (window == nullptr) return failure(ZP_ERROR_INVALID_PARAMETER);
    std::lock_guard board_lock(e.state->board->mutex());
    // Mapping again through the same handle hands out the same window.
    if (!e.state->bar_mapped) {
        // The window is kept on the handle, so a second bar_map returns the same pointer without
        // mapping again.
        e.state->window = e.state->board->map_window();
        e.state->bar_mapped = true;
    }
    *window = e.state->window;
    return 0;
}

int32_t Driver::bar_unmap(int32_t handle, void** window) {
    std::lock_guard lock(mutex_);
    const Entered e = enter(handle, Call::BarUnmap);
    if (e.state == nullptr) return e.result;
    // As with memory, unmapping a window that was never mapped is refused.
    if (!e.state->bar_mapped) return failure(ZP_ERROR_INVALID_PARAMETER);
    {
        std::lock_guard board_lock(e.state->board->mutex());
        e.state->board->unmap_window();
    }
    e.state->bar_mapped = false;
    e.state->window = nullptr;
    // window is optional here. When it is given, the caller's pointer is cleared.
    if (window != nullptr) *window = nullptr;
    return 0;
}

int32_t Driver::interrupt_info(int32_t handle, TInterruptInfo* info) {
    std::lock_guard lock(mutex_);
    const Entered e = enter(handle, Call::InterruptInfo);
    if (e.state == nullptr) return e.result;
    if (info == nullptr) return failure(ZP_ERROR_INVALID_PARAMETER);
    // The records live only while mapped; requiring this handle's own mapping means the pointer
    // handed out stays valid for as long as the caller keeps what it mapped.
    if (!e.state->memory_mapped) return failure(ZP_ERROR_INVALID_PARAMETER);
    std::lock_guard board_lock(e.state->board->mutex());
    *info = TInterruptInfo{};
    // Channels points into the board's own records, which are valid only while this handle's
    // mapping lasts.
    info->Channels = e.state->board->irq_info().data();
    return 0;
}

int32_t Driver::device_count() {
    std::lock_guard lock(mutex_);
    return static_cast<int32_t>(boards_.size());
}

uint32_t Driver::slot_number(int32_t handle) {
    std::lock_guard lock(mutex_);
    const Entered e = enter(handle, Call::SlotNumber);
    // A refused call gives 0, unless an injected fault refused it, in which case the fault's
    // result is cast to uint32_t. A real slot 0 looks the same as a plain failure.
    if (e.state == nullptr) return e.faulted ? static_cast<uint32_t>(e.result) : 0;
    return e.state->board->slot();
}

// ---- Control ----

bool Driver::reload(std::string* error) {
    std::lock_guard lock(mutex_);
    return build(error);
}

uint32_t Driver::board_count() {
    std::lock_guard lock(mutex_);
    return static_cast<uint32_t>(boards_.size());
}

Board* Driver::board(uint32_t index) {
    std::lock_guard lock(mutex_);
    return board_at(index).get();
}

void Driver::set_fault(uint32_t index, Call call, const Fault& fault) {
    std::lock_guard lock(mutex_);
    if (auto board = board_at(index)) board->set_fault(call, fault);
}

void Driver::clear_faults(uint32_t index) {
    std::lock_guard lock(mutex_);
    if (auto board = board_at(index)) board->clear_faults();
}

uint32_t Driver::calls(uint32_t index, Call call) {
    std::lock_guard lock(mutex_);
    const auto board = board_at(index);
    // Call::Count_ and anything beyond it give 0 instead of reading past the counters.
    return board && call < Call::Count_ ? board->calls(call) : 0;
}

uint32_t Driver::open_handles(uint32_t index) {
    std::lock_guard lock(mutex_);
    const auto board = board_at(index);
    uint32_t count = 0;
    handles_.for_each([&](const HandleState& state) {
        // Handles dropped by a reload keep open set to true but have a null board. For an unknown
        // index, board is also null and would match them, which is why the result below is forced
        // to 0.
        if (state.open && state.board == board) ++count;
    });
    return board ? count : 0;
}

void Driver::set_window_mode(uint32_t index, WindowMode mode) {
    std::lock_guard lock(mutex_);
    if (auto board = board_at(index)) board->set_window_mode(mode);
}

void Driver::set_device_path(uint32_t index, const std::string& path) {
    std::lock_guard lock(mutex_);
    if (auto board = board_at(index)) {
        board->set_device_path(path);
        // All paths are registered again, so the changed path replaces the old one in the
        // interface list.
        register_paths();
    }
}

}  // namespace rivak
