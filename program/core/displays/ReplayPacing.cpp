/*
 * Turns a buffer's size and clock into a pacing and replays the buffer by it. PaceFormat0 and
 * PaceTransform count whole blocks and call Pace, which works out the block time x and lets
 * ApplyPacingTable choose Step and interval. TBlockReplay hands out block indices from a pacing,
 * and TBufferReplay slices each index into a byte view, keeping a copy only while the timer has
 * blocks left.
 */
#include "displays/ReplayPacing.h"

#include <cmath>
#include <limits>

#include "board/Rounding.h"

namespace prog {

namespace {
int IntervalOf(double ms) {
    // Rounded with halves to even, then held at int's largest value so that a huge block time
    // gives the longest interval rather than a wrapped one.
    const int64_t v = RoundEven(ms);
    return v > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(v);
}
}  // namespace

void ApplyPacingTable(TReplayPacing& p, double x) {
    p.BlockMs = x;
    // The negated test also catches NaN. IntervalMs 0 turns the timer off, so Next shows block 0
    // alone whatever Step holds.
    if (!(x >= 2.5) || !std::isfinite(x)) {
        p.Step = static_cast<uint8_t>(p.Blocks & 0xFFu);
        p.IntervalMs = 0;
        return;
    }
    // E.g. x = 3.1 gives Step 8 and 24.8 ms, rounded to 25; x = 7 gives Step 4 and 28 ms.
    const uint8_t step = x < 5 ? 8 : x < 10 ? 4 : x < 20 ? 2 : 1;
    p.Step = step;
    p.IntervalMs = IntervalOf(step * x);
}

namespace {
TReplayPacing Pace(uint32_t blockWords, uint32_t blocks, double wordsPerMs, size_t words) {
    TReplayPacing p;
    p.BlockWords = blockWords;
    p.Blocks = blocks;
    if (blocks == 0) return p;
    if (!(wordsPerMs > 0) || !std::isfinite(wordsPerMs)) {
        ApplyPacingTable(p, 0);
        p.BlockMs = 0;
        return p;
    }
    // x = words / (words a ms x blocks): 40960 words in 10 blocks at 200 words a ms give x =
    // 20.48, Step 1 and interval 20.
    ApplyPacingTable(p, static_cast<double>(words) / (wordsPerMs * blocks));
    return p;
}

uint32_t Held(size_t v) {
    return v > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max() : static_cast<uint32_t>(v);
}
}  // namespace

TReplayPacing PaceFormat0(size_t bytes, double clockKHz) {
    const size_t words = bytes / 4;
    return Pace(kFormat0BlockWords, Held(words / kFormat0BlockWords), 2.0 * clockKHz, words);
}

TReplayPacing PaceTransform(size_t bytes, uint32_t transformLength, double sampleRateKHz) {
    const size_t words = bytes / 4;
    const uint32_t blocks = transformLength == 0 ? 0 : Held(words / transformLength);
    return Pace(transformLength, blocks, sampleRateKHz, words);
}

void TBlockReplay::Start(const TReplayPacing& pacing) {
    pacing_ = pacing;
    next_ = 0;
}

std::optional<uint32_t> TBlockReplay::Next() {
    if (next_ >= pacing_.Blocks) return std::nullopt;
    // E.g. Blocks 10 with Step 4 yields 0, 4 and 8, then ends because only 2 blocks remain.
    const uint32_t block = next_;
    // With the timer off only block 0 is shown; a Step of 0 (256 blocks and more) never stalls.
    if (pacing_.IntervalMs == 0 || pacing_.Step == 0)
        next_ = pacing_.Blocks;
    else
        next_ = (pacing_.Blocks - next_ <= pacing_.Step) ? pacing_.Blocks : next_ + pacing_.Step;
    return block;
}

std::optional<std::span<const std::byte>> TBufferReplay::Start(std::span<const std::byte> buffer,
                                                                const TReplayPacing& pacing) {
    order_.Start(pacing);
    const std::optional<uint32_t> first = order_.Next();
    // The copy is made only when blocks remain after block 0, since later ticks can no longer read
    // the caller's buffer.
    if (Running())
        copy_.assign(buffer.begin(), buffer.end());
    else
        copy_.clear();
    return first ? Block(buffer, *first) : std::nullopt;
}

std::optional<std::span<const std::byte>> TBufferReplay::Next() {
    const std::optional<uint32_t> block = order_.Next();
    return block ? Block(copy_, *block) : std::nullopt;
}

void TBufferReplay::Stop() {
    order_.Stop();
    copy_.clear();
}

std::optional<std::span<const std::byte>> TBufferReplay::Block(std::span<const std::byte> buffer, uint32_t block) {
    const size_t bytes = size_t{order_.Pacing().BlockWords} * sizeof(uint32_t);
    // A pacing made for a longer buffer ends the replay where this one ends.
    if (bytes == 0 || buffer.size() / bytes <= block) {
        Stop();
        return std::nullopt;
    }
    return buffer.subspan(size_t{block} * bytes, bytes);
}

}  // namespace prog
