// Replay pacing: the table's boundaries, the block count of a buffer, the guarded inputs, and the
// blocks a replay shows.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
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

}  // namespace
