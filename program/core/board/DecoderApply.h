// The decoder apply: loads the decoder object's decoder into the board while the board's data
// stand still. In this order: the IQ capture off (ControlIQ.Master remembered, then 0, written),
// the DMA master stopped, the record threads' buffer counters reset (the board's
// ResetRecordCounters), the fields stored (an optional step, the decoder tab's), the decoder
// loaded (TDecoderClass::LoadDecoder) unless that step refused, the decoder timers on (also after
// a refusal), the IQ capture restored and the master started again.
//
// Callable with or without the decoder tab: the start-up passes no StoreFields step and loads
// the fields as they are. GUI thread only.
#ifndef PROGRAM_CORE_DECODERAPPLY_H
#define PROGRAM_CORE_DECODERAPPLY_H

#include <functional>

namespace prog {

class TZandoHWClass;
class TDecoderClass;

struct TDecoderApplyHooks {
    // Stores what the operator entered into the decoder's fields; false when a value was refused
    // (the step has shown why): nothing is loaded then. Empty: the fields are loaded as they are.
    std::function<bool()> StoreFields;
    // Switches the decoder status and error-rate timers (HWTimer3, HWTimer4) on.
    std::function<void()> StartDecoderTimers;
};

// True when the decoder was loaded (the board's DECLoaded is then true). False when StoreFields
// refused or LoadDecoder failed (reported there); the DMA runs again either way.
bool ApplyDecoder(TZandoHWClass& board, TDecoderClass& decoder, const TDecoderApplyHooks& hooks);

}  // namespace prog

#endif
