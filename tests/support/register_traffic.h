// What the library did to a simulated board: the traffic of its register window by byte address
// (writes, reads, the last value written), read under the board's lock since the DMA engine and
// the library's threads touch the bus too, and the driver calls made on it.
#ifndef ZANDO_TESTS_REGISTER_TRAFFIC_H
#define ZANDO_TESTS_REGISTER_TRAFFIC_H

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <utility>

#include "rivak/board.h"
#include "rivak/control.h"

namespace zando_test {

// Runs fn(bus) with the board's lock held and returns its result; a board that does not exist
// fails the test and gives fn's default result.
template <class Fn>
auto with_bus(uint32_t board, Fn&& fn) {
    const rivak::Board* b = rivak::Control::board(board);
    using Result = decltype(fn(std::declval<const rivak::RegisterBus&>()));
    if (b == nullptr) {
        ADD_FAILURE() << "no board " << board;
        return Result{};
    }
    std::lock_guard lock(b->mutex());
    return fn(b->bus());
}

// Writes and reads at a byte address of the register window since the board was built.
inline uint32_t writes_at(uint32_t board, uint32_t byte_address) {
    return with_bus(board, [&](const rivak::RegisterBus& bus) { return bus.write_count(byte_address / 4); });
}
inline uint32_t reads_at(uint32_t board, uint32_t byte_address) {
    return with_bus(board, [&](const rivak::RegisterBus& bus) { return bus.read_count(byte_address / 4); });
}
// The last value written at a byte address (whatever the board made of it).
inline uint32_t written_at(uint32_t board, uint32_t byte_address) {
    return with_bus(board, [&](const rivak::RegisterBus& bus) { return bus.written(byte_address / 4); });
}

// Driver register calls (RIVAK_Write, RIVAK_Read) made on the board since the last reload,
// failed ones included.
inline uint32_t driver_writes(uint32_t board) { return rivak::Control::calls(board, rivak::Call::Write); }
inline uint32_t driver_reads(uint32_t board) { return rivak::Control::calls(board, rivak::Call::Read); }

}  // namespace zando_test

#endif
