// The replay of one IQ buffer in blocks, paced so that the picture moves at about the speed of the
// signal. A buffer of x milliseconds a block is shown block by block on a timer; when the blocks
// come faster than a 20 ms tick, blocks are skipped (Step) rather than queued:
//
//   x below 2.5 ms     only block 0, timer off
//   2.5 up to 5 ms     Step 8, interval 8x
//   5 up to 10 ms      Step 4, interval 4x
//   10 up to 20 ms     Step 2, interval 2x
//   20 ms and above    Step 1, interval x      (intervals to the nearest ms, halves to even)
//
// A buffer that holds no whole block gives nothing to replay; a clock that is not finite and
// positive gives block 0 alone (its block time cannot be known). Pure functions and small state
// objects; any thread, one owner. TBufferReplay is the driver every display's replay timer runs.
#ifndef PROGRAM_CORE_REPLAYPACING_H
#define PROGRAM_CORE_REPLAYPACING_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace prog {

struct TReplayPacing {
    uint32_t BlockWords = 0;  // L_Blk
    uint32_t Blocks = 0;      // Amnt_Blk
    double BlockMs = 0;       // x; 0 when it cannot be known
    uint8_t Step = 0;         // blocks advanced a tick
    int IntervalMs = 0;       // replay timer interval; 0: timer off (block 0 alone)
};

// Format-0 displays (histogram, vector diagram): blocks of 4096 words (16384 bytes), two words a
// symbol, `clockKHz` the channel clock.
inline constexpr uint32_t kFormat0BlockWords = 4096;
TReplayPacing PaceFormat0(size_t bytes, double clockKHz);
// Transform displays (spectrum, fine panorama): blocks of `transformLength` one-word samples at
// `sampleRateKHz`. A length of 0 gives no blocks.
TReplayPacing PaceTransform(size_t bytes, uint32_t transformLength, double sampleRateKHz);
// The step and interval for a block time x (ms) and a block count, filled into `pacing`.
void ApplyPacingTable(TReplayPacing& pacing, double x);

// The replay of one buffer: the blocks shown are 0, Step, 2 Step, ... below Blocks; with the
// timer off, block 0 alone. A new Start restarts from block 0 whatever the state before.
class TBlockReplay {
public:
    void Start(const TReplayPacing& pacing);
    // The next block to show (its index), or nullopt once the replay is over (the timer stops).
    std::optional<uint32_t> Next();
    // Blocks are left to show on the timer.
    bool Running() const { return next_ < pacing_.Blocks; }
    void Stop() { next_ = pacing_.Blocks; }
    const TReplayPacing& Pacing() const { return pacing_; }

private:
    TReplayPacing pacing_;
    uint32_t next_ = 0;
};

// The replay of one handed-over buffer, block by block as TBlockReplay orders them, each block
// handed out as a view of BlockWords words. Block 0 comes at once from the caller's buffer; the
// buffer is copied only when later blocks follow on the timer (a hand-over's copy lives only
// during the call).
//
// A window wires it: Start when a buffer comes and run the timer at TimerMs() unless it is 0;
// on each tick Next, and stop the timer once Running() is false.
class TBufferReplay {
public:
    // Starts the replay of `buffer` paced by `pacing` (whatever the replay was doing) and returns
    // block 0, a view of `buffer`; nullopt when the buffer holds no whole block. A pacing that
    // counts more blocks than the buffer holds ends the replay at the buffer's end.
    std::optional<std::span<const std::byte>> Start(std::span<const std::byte> buffer, const TReplayPacing& pacing);
    // The next block, a view of the kept copy valid until the next Start; nullopt once the
    // replay is over.
    std::optional<std::span<const std::byte>> Next();
    // Blocks are left for the timer.
    bool Running() const { return order_.Running(); }
    // The timer's interval while blocks are left; 0 when none are (the timer stays off).
    int TimerMs() const { return Running() ? order_.Pacing().IntervalMs : 0; }
    // Ends the replay; no block follows.
    void Stop();
    const TReplayPacing& Pacing() const { return order_.Pacing(); }

private:
    std::optional<std::span<const std::byte>> Block(std::span<const std::byte> buffer, uint32_t block);

    TBlockReplay order_;
    std::vector<std::byte> copy_;
};

}  // namespace prog

#endif
