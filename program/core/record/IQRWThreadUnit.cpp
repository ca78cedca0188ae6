/*
 * Builds the IQ record channel on the shared record loop, routing its buffer requests and
 * hand-overs to the display handover and switching the IQ capture off after a file recording ends.
 */
#include "record/IQRWThreadUnit.h"

#include "text/StringsClassUnit.h"
#include "board/ZandoHWClass.h"

namespace prog {

TRWThread_IQ::TRWThread_IQ(const TSetup& setup)
    : TRecordChannel(setup, kChannel, kWaitMs, false),
      handover_(
          setup.Gui,
          [board = &setup.Board] { return THandoverContext{board->SCClockFreq, board->SCModKind}; },
          [view = &setup.View](const std::string& text) {
              view->ShowError(ProgramMessage(kMsgDisplayFailed) + " " + text);
          }) {}

TRWThread_IQ::~TRWThread_IQ() { Shutdown(); }

void TRWThread_IQ::ThreadStarted() { handover_.ClearRequests(); }

bool TRWThread_IQ::WantsBuffer() const { return handover_.Requested(); }

bool TRWThread_IQ::HandOver(std::span<const std::byte> buffer, std::stop_token stop) {
    return handover_.Deliver(buffer, stop);
}

void TRWThread_IQ::FileRecordingEnded(uint64_t generation) {
    // Runs on the GUI thread, and is skipped if the channel is gone by then.
    PostWhileAlive([this, generation] {
        // A recording started on the GUI thread since then keeps its capture.
        if (StartedSince(generation)) return;
        TZandoHWClass* board = &board_;
        board->ControlIQ.Master = 0;
        board->SetIQControl();
    });
}

}  // namespace prog
