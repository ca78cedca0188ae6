// DecoderPorts: the test face of the board's decoder block.
#include "rivak/decoder_ports.h"
#include "base/board_lock.h"

#include <mutex>

#include "decoder/decoder_model.h"
#include "rivak/board.h"

namespace rivak {

namespace {

// Runs fn on the indexed board's decoder through with_board and passes on its result, so each port
// below reports whatever with_board reports for that index.
template <class Fn>
bool with_decoder(uint32_t index, Fn&& fn) {
    return with_board(index, [&](Board& board) { fn(board.decoder()); });
}

}  // namespace

// The result stays nullopt unless with_board ran the callback.
std::optional<DecoderState> DecoderPorts::state(uint32_t board) {
    std::optional<DecoderState> result;
    with_decoder(board, [&](DecoderModel& d) { result = d.state(); });
    return result;
}

bool DecoderPorts::set_conditions(uint32_t board, const DecoderConditions& conditions) {
    return with_decoder(board, [&](DecoderModel& d) { d.set_conditions(conditions); });
}

// The table is copied into the model, and reads of +8 to +11 use it from then on.
bool DecoderPorts::set_ssk_table(uint32_t board, const SskTable& table) {
    return with_decoder(board, [&](DecoderModel& d) { d.set_ssk_table(table); });
}

bool DecoderPorts::set_error_count(uint32_t board, std::optional<uint32_t> count) {
    return with_decoder(board, [&](DecoderModel& d) { d.set_error_count(count); });
}

bool DecoderPorts::hold_input(uint32_t board, std::optional<DecoderInput> input) {
    return with_decoder(board, [&](DecoderModel& d) { d.hold_input(input); });
}

}  // namespace rivak
