// A test face's call on one board: run under the board's lock, false (or nullopt) past the last
// board.
#ifndef RIVAK_SRC_BOARD_LOCK_H
#define RIVAK_SRC_BOARD_LOCK_H

#include <cstdint>
#include <mutex>
#include <optional>

#include "rivak/board.h"
#include "rivak/control.h"

namespace rivak {

template <class Fn>
bool with_board(uint32_t index, Fn&& fn) {
    Board* board = Control::board(index);
    if (board == nullptr) return false;
    std::lock_guard lock(board->mutex());
    fn(*board);
    return true;
}

template <class T, class Fn>
std::optional<T> query_board(uint32_t index, Fn&& fn) {
    std::optional<T> result;
    with_board(index, [&](Board& board) { result = fn(board); });
    return result;
}

}  // namespace rivak

#endif
