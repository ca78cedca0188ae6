// Replay pacing: the table's boundaries, the block count of a buffer, the guarded inputs, the
// blocks a replay shows, and the buffer replay every display's timer runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <span>
#include <vector>

#include "displays/ReplayPacing.h"

namespace {

TEST(DisplayPacing, TableBoundaries) {
    struct Case {
        double x;
        uint8_t step;
        int interval;
    };
    const Case cases[] = {
        {2.4999, 8, 0},  // below 2.5: timer off, Step the low byte of the block count (8)
        {2.5, 8, 20},    {4.99, 8, 40},   {5.0, 4, 20},  {9.99, 4, 40}, {10.0, 2, 20},
        {19.99, 2, 40},  {20.0, 1, 20},   {100.0, 1, 100},
        {2.5625, 8, 20},  // 8 x 2.5625 = 20.5: halves go to even
        {2.6875, 8, 22},  // 21.5 -> 22
        {0.0, 8, 0},     {-3.0, 8, 0},
    };
    for (const Case& c : cases) {
        prog::TReplayPacing p;
        p.Blocks = 8;
        prog::ApplyPacingTable(p, c.x);
        EXPECT_EQ(p.Step, c.step) << c.x;
        EXPECT_EQ(p.IntervalMs, c.interval) << c.x;
    }
}

TEST(DisplayPacing, Format0Buffers) {
    // 0x20000 bytes at 1000 kHz: 8 blocks, x = 2.048 ms, block 0 alone.
    prog::TReplayPacing p = prog::PaceFormat0(0x20000, 1000.0);
    EXPECT_EQ(p.BlockWords, 4096u);
    EXPECT_EQ(p.Blocks, 8u);
    EXPECT_DOUBLE_EQ(p.BlockMs, 2.048);
    EXPECT_EQ(p.IntervalMs, 0);
    // 100 kHz: x = 20.48 ms, every block, 20 ms apart.
    p = prog::PaceFormat0(0x20000, 100.0);
    EXPECT_EQ(p.Step, 1);
    EXPECT_EQ(p.IntervalMs, 20);
    // A part block at the end is not a block.
    EXPECT_EQ(prog::PaceFormat0(0x20000 + 16383, 100.0).Blocks, 8u);
    // The transform displays: 32768 samples of 1024 at 2000 kHz: x = 0.512 ms.
    p = prog::PaceTransform(0x20000, 1024, 2000.0);
    EXPECT_EQ(p.Blocks, 32u);
    EXPECT_DOUBLE_EQ(p.BlockMs, 0.512);
}

TEST(DisplayPacing, GuardedInputs) {
    // No whole block: nothing to replay, whatever the clock.
    for (size_t bytes : {size_t{0}, size_t{16383}}) {
        prog::TBlockReplay r;
        r.Start(prog::PaceFormat0(bytes, 1000.0));
        EXPECT_EQ(r.Next(), std::nullopt) << bytes;
    }
    EXPECT_EQ(prog::PaceTransform(0x20000, 0, 2000.0).Blocks, 0u);
    // A clock that is 0, negative or not a number: block 0 alone.
    for (double clock : {0.0, -1000.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        const prog::TReplayPacing p = prog::PaceFormat0(0x20000, clock);
        EXPECT_EQ(p.Blocks, 8u) << clock;
        EXPECT_EQ(p.IntervalMs, 0) << clock;
        prog::TBlockReplay r;
        r.Start(p);
        EXPECT_EQ(r.Next(), 0u);
        EXPECT_EQ(r.Next(), std::nullopt);
    }
    // A clock so slow that the interval would not fit an int.
    EXPECT_EQ(prog::PaceFormat0(0x20000, 1e-12).IntervalMs, std::numeric_limits<int>::max());
}

std::vector<uint32_t> Shown(const prog::TReplayPacing& p) {
    prog::TBlockReplay r;
    r.Start(p);
    std::vector<uint32_t> out;
    while (auto b = r.Next()) out.push_back(*b);
    return out;
}

TEST(DisplayPacing, BlocksShown) {
    prog::TReplayPacing p;
    p.Blocks = 8;
    prog::ApplyPacingTable(p, 12.0);  // Step 2
    EXPECT_EQ(Shown(p), (std::vector<uint32_t>{0, 2, 4, 6}));
    prog::ApplyPacingTable(p, 3.0);  // Step 8
    EXPECT_EQ(Shown(p), (std::vector<uint32_t>{0}));
    p.Blocks = 9;
    EXPECT_EQ(Shown(p), (std::vector<uint32_t>{0, 8}));
    // 256 blocks below 2.5 ms: Step is 0, block 0 still shown once and the replay ends.
    p.Blocks = 256;
    prog::ApplyPacingTable(p, 1.0);
    EXPECT_EQ(p.Step, 0);
    EXPECT_EQ(Shown(p), (std::vector<uint32_t>{0}));
    // A new start restarts at block 0.
    prog::TBlockReplay r;
    prog::ApplyPacingTable(p, 30.0);
    r.Start(p);
    r.Next();
    r.Next();
    r.Start(p);
    EXPECT_EQ(r.Next(), 0u);
}

// A buffer of `blocks` blocks of kWords words, every word holding its block's number, and a part
// block of `tail` bytes after them.
constexpr uint32_t kWords = 16;
std::vector<std::byte> NumberedBlocks(uint32_t blocks, size_t tail = 0) {
    std::vector<std::byte> bytes(size_t{blocks} * kWords * 4 + tail, std::byte{0xEE});
    for (uint32_t b = 0; b < blocks; ++b)
        for (uint32_t w = 0; w < kWords; ++w) std::memcpy(bytes.data() + (size_t{b} * kWords + w) * 4, &b, 4);
    return bytes;
}

// The number of a block handed out, checking that it is one whole block.
uint32_t NumberOf(std::span<const std::byte> block) {
    EXPECT_EQ(block.size(), kWords * 4);
    uint32_t n = 0;
    std::memcpy(&n, block.data(), 4);
    for (size_t w = 1; w < block.size() / 4; ++w) EXPECT_EQ(std::memcmp(block.data() + 4 * w, &n, 4), 0) << w;
    return n;
}

TEST(DisplayPacing, ABufferIsReplayedFromItsOwnCopyOnlyWhenBlocksFollowOnTheTimer) {
    struct Case {
        const char* name;
        uint32_t blocks;
        double blockMs;
        std::vector<uint32_t> shown;
        int timerMs;  // after the start
    };
    const Case cases[] = {
        {"every block", 4, 25.0, {0, 1, 2, 3}, 25},
        {"every second block", 8, 12.0, {0, 2, 4, 6}, 24},
        {"block 0 alone, timer off", 8, 1.0, {0}, 0},
        {"a step past the last block", 5, 3.0, {0}, 0},
        {"one block", 1, 25.0, {0}, 0},
        {"no whole block", 0, 25.0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::byte> buffer = NumberedBlocks(c.blocks, 7);
        prog::TReplayPacing pacing;
        pacing.BlockWords = kWords;
        pacing.Blocks = c.blocks;
        prog::ApplyPacingTable(pacing, c.blockMs);
        prog::TBufferReplay replay;
        std::vector<uint32_t> shown;
        if (const auto first = replay.Start(buffer, pacing)) {
            EXPECT_EQ(first->data(), buffer.data());  // block 0 is read where it was handed over
            shown.push_back(NumberOf(*first));
        }
        EXPECT_EQ(replay.TimerMs(), c.timerMs);
        EXPECT_EQ(replay.Running(), c.timerMs > 0);
        // The hand-over's buffer goes back to the board: later blocks come from the copy.
        std::fill(buffer.begin(), buffer.end(), std::byte{0xFF});
        while (const auto block = replay.Next()) shown.push_back(NumberOf(*block));
        EXPECT_EQ(shown, c.shown);
        EXPECT_FALSE(replay.Running());
        EXPECT_EQ(replay.TimerMs(), 0);
    }
}

TEST(DisplayPacing, ABufferReplayStopsRestartsAndEndsWhereItsBufferEnds) {
    const std::vector<std::byte> buffer = NumberedBlocks(6);
    prog::TReplayPacing pacing;
    pacing.BlockWords = kWords;
    pacing.Blocks = 6;
    prog::ApplyPacingTable(pacing, 30.0);
    prog::TBufferReplay replay;
    ASSERT_TRUE(replay.Start(buffer, pacing));
    EXPECT_EQ(NumberOf(*replay.Next()), 1u);
    replay.Stop();
    EXPECT_FALSE(replay.Running());
    EXPECT_FALSE(replay.Next());
    // A new buffer starts again at its block 0, whatever the replay was doing.
    ASSERT_TRUE(replay.Start(buffer, pacing));
    EXPECT_EQ(NumberOf(*replay.Next()), 1u);
    ASSERT_EQ(NumberOf(*replay.Start(buffer, pacing)), 0u);
    // A pacing that counts more blocks than the buffer holds ends at the buffer's end.
    pacing.Blocks = 9;
    ASSERT_TRUE(replay.Start(buffer, pacing));
    std::vector<uint32_t> shown;
    while (const auto block = replay.Next()) shown.push_back(NumberOf(*block));
    EXPECT_EQ(shown, (std::vector<uint32_t>{1, 2, 3, 4, 5}));
    EXPECT_FALSE(replay.Running());
    // A pacing of blocks without words hands nothing out.
    pacing.BlockWords = 0;
    EXPECT_FALSE(replay.Start(buffer, pacing));
    EXPECT_FALSE(replay.Running());
}

}  // namespace
