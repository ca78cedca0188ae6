/*
 * Loads the decoder while the board's DMA and IQ capture are paused, then restores them. The
 * remembered Master value brings the capture back as it was, whether or not the load succeeded. An
 * empty StoreFields hook counts as accepted.
 */
#include "board/DecoderApply.h"

#include "board/DecoderUnit.h"
#include "board/ZandoHWClass.h"

namespace prog {

bool ApplyDecoder(TZandoHWClass& board, TDecoderClass& decoder, const TDecoderApplyHooks& hooks) {
    const uint8_t master = board.ControlIQ.Master;
    board.ControlIQ.Master = 0;
    board.SetIQControl();
    board.StopMaster();
    // The ring starts again at buffer 0 with the next master start.
    if (board.ResetRecordCounters) board.ResetRecordCounters();
    bool loaded = false;
    if (!hooks.StoreFields || hooks.StoreFields()) {
        loaded = decoder.LoadDecoder();
        if (loaded) board.DECLoaded = true;
    }
    if (hooks.StartDecoderTimers) hooks.StartDecoderTimers();
    board.ControlIQ.Master = master;
    board.SetIQControl();
    board.StartMaster();
    return loaded;
}

}  // namespace prog
