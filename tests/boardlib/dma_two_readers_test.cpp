// Two data channels of one board read at once, each from its own thread, while the board fills
// both: the reads share the device's access object and master, so this is where ThreadSanitizer
// sees any state they both write. Every buffer handed out must be whole, of its own channel and
// in order.
#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "dma_fixture.h"

namespace zando_test {
namespace {

constexpr uint32_t kDemodulatorChannel = 0;
constexpr uint32_t kBuffersPerChannel = 32;  // room for a reader slowed down by the sanitizer
constexpr uint32_t kBuffersWanted = 12;

// What one reader took.
struct Tally {
    uint32_t delivered = 0;
    std::string fault;  // the first thing wrong, empty when all was right
};

class TwoReaders : public DmaTest {
protected:
    void prepare_board() override {
        use_registry("\"BuffersPerCH\"=dword:00000020\r\n");
        DmaTest::prepare_board();
    }
    void TearDown() override {
        DmaTest::TearDown();
        use_registry("");
    }

    // Reads `channel` until kBuffersWanted buffers of `size` bytes came (or too many calls).
    Tally read_channel(uint32_t channel, uint32_t size) {
        Tally tally;
        std::vector<uint8_t> data(4 * size);
        uint32_t expected = 0;
        for (int call = 0; call < 400 && tally.delivered < kBuffersWanted; ++call) {
            uint32_t got = 0;
            const int32_t r = x.ReadChannelData(&n, channel, data.data(), static_cast<uint32_t>(data.size()), &got,
                                                10000);
            // An overrun or a stale start may skip buffers; anything else ends the reader.
            if (r != 0 && r != -1 && r != -2) return fail(tally, channel, "result " + std::to_string(r));
            if (got % size != 0) return fail(tally, channel, "a cut buffer: " + std::to_string(got) + " bytes");
            for (uint32_t at = 0; at < got; at += size) {
                uint32_t sequence = 0;
                std::memcpy(&sequence, data.data() + at, sizeof sequence);
                const auto whole = carries(data.data() + at, size, channel, sequence);
                if (!whole) return fail(tally, channel, whole.message());
                if (sequence < expected) return fail(tally, channel, "buffer " + std::to_string(sequence) + " again");
                expected = sequence + 1;
                ++tally.delivered;
            }
        }
        return tally;
    }

    static Tally& fail(Tally& tally, uint32_t channel, const std::string& what) {
        tally.fault = "channel " + std::to_string(channel) + ": " + what;
        return tally;
    }
};

TEST_P(TwoReaders, ReadTwoChannelsAtOnceFromTwoThreads) {
    // The demodulated-data channel carries far fewer bytes a second than the IQ channel: small
    // buffers there, so that both deliver theirs within the same second.
    constexpr uint32_t kIqSize = 0x1000;
    constexpr uint32_t kDemodulatorSize = 0x200;
    TMapMemData table = buffers();
    ASSERT_GE(table.Count, 2 * kBuffersPerChannel);
    for (uint32_t k = 0; k < table.Count; ++k) {
        table.Buffers[k].Size = k / kBuffersPerChannel == kDemodulatorChannel ? kDemodulatorSize : kIqSize;
    }
    ASSERT_EQ(x.MasterLoad(&n, &table), 0) << lib.error();
    ASSERT_EQ(x.MasterStart(&n, &kStartMode), 0) << lib.error();
    write_dem(0x20, 0x10);  // demodulated data on
    set_iq(iq_word(0));     // IQ capture on

    auto iq = std::async(std::launch::async, [&] { return read_channel(kIqChannel, kIqSize); });
    auto demodulated = std::async(std::launch::async, [&] { return read_channel(kDemodulatorChannel, kDemodulatorSize); });
    const Tally iq_tally = iq.get();
    const Tally demodulated_tally = demodulated.get();
    set_iq(0);
    write_dem(0x20, 0);

    EXPECT_EQ(iq_tally.fault, "");
    EXPECT_EQ(demodulated_tally.fault, "");
    EXPECT_GE(iq_tally.delivered, kBuffersWanted);
    EXPECT_GE(demodulated_tally.delivered, kBuffersWanted);
}

INSTANTIATE_TEST_SUITE_P(Builds, TwoReaders, ::testing::ValuesIn(kDmaBuilds), dma_build_name);

}  // namespace
}  // namespace zando_test
