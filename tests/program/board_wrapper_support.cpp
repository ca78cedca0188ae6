/*
 * Runs each board wrapper test against a simulated board. SetUp may turn the driver's register
 * trace on before any board exists. Open sets the model's globals, loads its library and creates
 * the device instance, then builds a TZandoHWClass with first-start settings. TearDown destroys
 * the board before the trace and the base fixture. Written and Writes read the simulated bus under
 * the board's lock, and TracedValues reads the trace file, each for the opened board's index.
 */
#include "board_wrapper_support.h"

#include <mutex>

#include "board_defaults.h"
#include "board/FirmwareFolders.h"
#include "base/ProgramGlobals.h"
#include "board/RunUnitHWFunctions.h"
#include "rivak/board.h"
#include "rivak/control.h"
#include "zport/zport.h"

namespace program_test {

void BoardWrapperTest::SetUp() {
    ProgramTest::SetUp();
    // A fatal failure in the base SetUp leaves no fixture to trace, so tracing is skipped.
    if (HasFatalFailure()) return;
    if (traceRegisters) TraceRegisters();
}

void BoardWrapperTest::TraceRegisters() {
    ASSERT_EQ(board, nullptr) << "the trace is turned on before the board is opened";
    // Already on: a fixture flag plus an explicit call would otherwise make a second trace file
    // and reload the driver twice.
    if (trace) return;
    trace = std::make_unique<TTraceFile>(dir_);
    // The driver takes the trace setting when it builds its boards (UseBoards rebuilds them with
    // it too).
    ASSERT_TRUE(rivak::Control::reload());
}

void BoardWrapperTest::TearDown() {
    board.reset();  // stops the master and releases the device
    // The global pointer is cleared after the board is gone so nothing reaches it through
    // ZandoHWObject; the trace closes only after the board's last writes.
    prog::ZandoHWObject = nullptr;
    trace.reset();
    ProgramTest::TearDown();
}

void BoardWrapperTest::Open(const TModelCase& c, const std::string& programDir) {
    index_ = c.board;
    prog::DeviceModel = c.model;
    prog::SetRegisterBases(c.model);
    prog::ProgramDir = programDir.empty() ? prog::ProgramFolder() : programDir;
    prog::LoadDeviceLibrary(c.model);
    // CreateDeviceInstance takes the number by pointer, and the board object gets n as it stands
    // after the call.
    uint8_t n = static_cast<uint8_t>(c.board);
    ASSERT_EQ(prog::Zando.CreateDeviceInstance(&n), 0) << prog::LibraryText(prog::Zando.GetErrorMessage());
    board = std::make_unique<prog::TZandoHWClass>();
    board->DeviceNum = n;
    prog::ApplyDefaultSettings(*board);
    // The generation is zeroed before ChooseDecoderGeneration, which must succeed for this board;
    // the firmware folders are chosen after it.
    prog::DecoderGeneration = 0;
    ASSERT_TRUE(prog::ChooseDecoderGeneration(n));
    prog::ChooseFirmwareFolders();
}

bool BoardWrapperTest::WaitForLock(uint32_t ms) {
    // Reads once, then once per virtual millisecond, with a last read at ms: ms 50 gives 51 reads
    // and 50 sleeps, and ms 0 reads once.
    for (uint32_t waited = 0;; ++waited) {
        if (board->GetSyncStatus() && board->SyncCarrFreq && board->SyncClockFreq) return true;
        if (waited == ms) return false;
        zp_sleep_ms(1);
    }
}

uint32_t BoardWrapperTest::Written(uint32_t index) const {
    // Zero too when the driver has no board at index_, the same as a register never written.
    const rivak::Board* b = rivak::Control::board(index_);
    if (!b) return 0;
    std::lock_guard lock(b->mutex());
    return b->bus().written(index);
}

uint32_t BoardWrapperTest::Writes(uint32_t index) const {
    const rivak::Board* b = rivak::Control::board(index_);
    if (!b) return 0;
    std::lock_guard lock(b->mutex());
    return b->bus().write_count(index);
}

std::vector<uint32_t> BoardWrapperTest::TracedValues(uint32_t index) const {
    if (!trace) {
        ADD_FAILURE() << "the register trace is off (TraceRegisters)";
        return {};
    }
    return ValuesAt(trace->Read(), index_, index);
}

}  // namespace program_test
