// ReadChannelData end to end on the simulated driver, its DMA engine in the counter test pattern:
// order, stale starts, overruns, cut buffers, time-outs, the terminate event, missing events and
// refused arguments. The board's buffers are produced one by one with one-shot captures, so
// every case knows the counter it reads at.
#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "dma_fixture.h"
#include "event_tool_process.h"
#include "rivak/board.h"

namespace zando_test {
namespace {

using rivak::Call;
using rivak::Control;

constexpr uint32_t kSize = 0x1000;
constexpr uint32_t kRing = 4;

class ReadChannel : public DmaTest {
protected:
    void SetUp() override {
        DmaTest::SetUp();
        load_and_start(kSize);
    }

    // Byte offset `at` of a read carries the counter pattern of buffer `sequence`, whole.
    ::testing::AssertionResult buffer_at(const ReadOutcome& r, uint32_t at, uint32_t sequence, uint32_t bytes = kSize) {
        if (at + bytes > r.data.size()) return ::testing::AssertionFailure() << "read too short";
        return carries(r.data.data() + at, bytes, kIqChannel, sequence);
    }

    // Lets the board run on at full pace after a stall while the driver is held, so that the
    // reader, waiting at `from`, next sees the counter at least a ring further.
    void overrun_from(uint32_t from) {
        Control::stall_dma(n, 300);
        set_iq(iq_word(0));
        std::lock_guard hold(Control::board(n)->mutex());
        ASSERT_TRUE(eventually([&] { return counter(kIqChannel) >= from + kRing; }));
    }

    std::string read_text(uint32_t channel, const std::string& what) {
        return "ReadChannelData [" + std::to_string(n) + "] ChannelID " + std::to_string(channel) + ": " + what;
    }
};

TEST_P(ReadChannel, TimesOutWithNothingCopiedAndTheTextKept) {
    const std::string text = lib.error();
    const ReadOutcome r = read(kIqChannel, kSize, 30);
    EXPECT_EQ(r.result, -4);
    EXPECT_EQ(r.got, 0u);
    EXPECT_EQ(lib.error(), text);
}

TEST_P(ReadChannel, DeliversBuffersInOrderAndGoesOnWhereItStopped) {
    produce(2);  // before the first read: two buffers behind, still fresh
    ReadOutcome r = read_while(kIqChannel, 3 * kSize, [&] { produce(1); });
    ASSERT_EQ(r.result, 0);
    ASSERT_EQ(r.got, 3 * kSize);
    for (uint32_t b = 0; b < 3; ++b) EXPECT_TRUE(buffer_at(r, b * kSize, b));

    r = read_while(kIqChannel, 2 * kSize, [&] { produce(2); });
    ASSERT_EQ(r.result, 0);
    ASSERT_EQ(r.got, 2 * kSize);
    EXPECT_TRUE(buffer_at(r, 0, 3));
    EXPECT_TRUE(buffer_at(r, kSize, 4));
}

TEST_P(ReadChannel, AFullDestinationLeavesTheBuffersItCouldNotTakeForTheNextRead) {
    produce(2);
    ReadOutcome r = read_while(kIqChannel, kSize, [&] { produce(1); });
    ASSERT_EQ(r.result, 0);
    ASSERT_EQ(r.got, kSize);
    EXPECT_TRUE(buffer_at(r, 0, 0));

    // Buffers 1 and 2 were ready but did not fit: they come next, not buffer 3.
    r = read_while(kIqChannel, 2 * kSize, [&] { produce(1); });
    ASSERT_EQ(r.result, 0);
    ASSERT_EQ(r.got, 2 * kSize);
    EXPECT_TRUE(buffer_at(r, 0, 1));
    EXPECT_TRUE(buffer_at(r, kSize, 2));
}

TEST_P(ReadChannel, AStaleStartGoesOnFromTheNewestBuffer) {
    ASSERT_EQ(read_while(kIqChannel, kSize, [&] { produce(1); }).result, 0);
    produce(kRing - 1);  // a ring less one behind: buffer 1 may be refilled any moment
    const std::string text = lib.error();
    const ReadOutcome r = read_while(kIqChannel, kSize, [&] { produce(1); });
    EXPECT_EQ(r.result, -2);
    ASSERT_EQ(r.got, kSize);
    EXPECT_TRUE(buffer_at(r, 0, kRing));
    EXPECT_EQ(lib.error(), text);
}

TEST_P(ReadChannel, AnEventThatLeavesTheCounterWaitsAgain) {
    ASSERT_EQ(read_while(kIqChannel, kSize, [&] { produce(1); }).result, 0);
    char name[64];
    std::snprintf(name, sizeof name, "Global\\rivak%uevnt1", build().slot);
    zp_event* channel_event = zp_event_open(name);
    ASSERT_NE(channel_event, nullptr);
    const ReadOutcome r = read_while(kIqChannel, kSize, [&] {
        zp_event_set(channel_event);  // a wake-up without a new buffer
        produce(1);
    });
    zp_event_close(channel_event);
    EXPECT_EQ(r.result, 0);
    ASSERT_EQ(r.got, kSize);
    EXPECT_TRUE(buffer_at(r, 0, 1));
}

TEST_P(ReadChannel, AnOverrunCopiesNothingOfItsWakeUpAndKeepsWhatCameBefore) {
    ASSERT_EQ(read_while(kIqChannel, kSize, [&] { produce(1); }).result, 0);
    const std::string text = lib.error();
    const uint32_t base = Control::calls(n, Call::InterruptInfo);
    const ReadOutcome r = read_while(kIqChannel, 3 * kSize, [&] {
        produce(1);
        // The reader has copied buffer 1 and checked it was not overtaken once it fetched the
        // counter twice more (on waking, after the copy).
        ASSERT_TRUE(eventually([&] { return Control::calls(n, Call::InterruptInfo) >= base + 3; }));
        overrun_from(2);
    });
    EXPECT_EQ(r.result, -1);
    ASSERT_EQ(r.got, kSize);
    EXPECT_TRUE(buffer_at(r, 0, 1));
    EXPECT_EQ(lib.error(), text);

    // What the stall kept from the memory is counted by the board.
    TOverflowCounters overflows{};
    ASSERT_EQ(x.OverflowCounters(&n, &overflows), 0);
    EXPECT_GT(overflows.IQOverflow, 0u);
    EXPECT_EQ(overflows.DMDOverflow, 0u);
}

TEST_P(ReadChannel, AnOverrunAfterAStaleStartReportsTheStaleStart) {
    ASSERT_EQ(read_while(kIqChannel, kSize, [&] { produce(1); }).result, 0);
    produce(kRing - 1);  // stale: the read starts at counter 4
    const std::string text = lib.error();
    const ReadOutcome r = read_while(kIqChannel, kSize, [&] { overrun_from(kRing); });
    EXPECT_EQ(r.result, -2);
    EXPECT_EQ(r.got, 0u);
    EXPECT_EQ(lib.error(), text);
}

// The board goes on filling while a reader copies: at full pace on a ring of two, copies are
// often overtaken. Whatever the timing, every buffer handed out must be whole and in order, and
// a sequence number may be skipped only where the read said it overran or started stale.
class ReadChannelAtFullPace : public DmaTest {
protected:
    void prepare_board() override {
        use_registry("\"BuffersPerCH\"=dword:00000002\r\n");
        Control::set_dma_content(n, rivak::DmaContent::Counter);
        Control::set_dma_symbol_rate(n, 60e6);
    }
    void TearDown() override {
        DmaTest::TearDown();
        use_registry("");
    }
};

TEST_P(ReadChannelAtFullPace, NeverHandsOutAnOvertakenBufferAsGood) {
    constexpr uint32_t kBytes = 0x20000;
    load_and_start(kBytes);
    set_iq(iq_word(0));
    std::vector<uint8_t> data(4 * kBytes);
    uint32_t expected = 0, delivered = 0, reported = 0;
    // A slow machine (a sanitizer's) can leave the engine behind its pace, and while it catches
    // up every copy is overtaken. The pace halves after ten reads in a row that got nothing, so
    // buffers are handed out on any machine.
    double rate = 60e6;
    int empty_reads = 0;
    for (int call = 0; call < 200 && delivered < 400; ++call) {
        uint32_t got = 0;
        const int32_t r = x.ReadChannelData(&n, kIqChannel, data.data(), static_cast<uint32_t>(data.size()), &got, 5000);
        ASSERT_TRUE(r == 0 || r == -1 || r == -2) << r << ": " << lib.error();
        ASSERT_EQ(got % kBytes, 0u);
        if (r != 0) ++reported;
        for (uint32_t at = 0; at < got; at += kBytes) {
            uint32_t sequence = 0;
            std::memcpy(&sequence, data.data() + at, sizeof sequence);
            ASSERT_TRUE(carries(data.data() + at, kBytes, kIqChannel, sequence));
            ASSERT_GE(sequence, expected);
            // A gap only where this read or the one before reported it.
            if (sequence != expected) {
                ASSERT_TRUE(r != 0 || reported > 0) << "silent gap before " << sequence;
            }
            expected = sequence + 1;
            ++delivered;
        }
        if (got > 0 && r == 0) reported = 0;
        empty_reads = got > 0 ? 0 : empty_reads + 1;
        if (empty_reads == 10) {
            rate /= 2;
            Control::set_dma_symbol_rate(n, rate);
            empty_reads = 0;
        }
    }
    set_iq(0);
    EXPECT_GT(delivered, 0u);
}

INSTANTIATE_TEST_SUITE_P(Builds, ReadChannelAtFullPace, ::testing::ValuesIn(kDmaBuilds), dma_build_name);

TEST_P(ReadChannel, ADestinationThatEndsInsideABufferDropsItsRest) {
    const ReadOutcome r = read_while(kIqChannel, kSize + kSize / 2, [&] { produce(2); });
    ASSERT_EQ(r.result, 0);
    ASSERT_EQ(r.got, kSize + kSize / 2);
    EXPECT_TRUE(buffer_at(r, 0, 0));
    EXPECT_TRUE(buffer_at(r, kSize, 1, kSize / 2));

    const ReadOutcome next = read_while(kIqChannel, kSize, [&] { produce(1); });
    ASSERT_EQ(next.result, 0);
    EXPECT_TRUE(buffer_at(next, 0, 2)) << "the rest of buffer 1 is never delivered";
}

TEST_P(ReadChannel, ASizeAboveTheMappedBufferCopiesOnlyTheBuffer) {
    // Every model's master takes a Size twice the driver's buffer; the board fills the buffer
    // alone. A copy of Size bytes would run into the guard page behind each buffer.
    constexpr uint32_t kMapped = rivak::kDmaBufferBytes;
    ASSERT_EQ(x.MasterStop(&n), 0) << lib.error();
    load_and_start(2 * kMapped);
    const ReadOutcome r = read_while(kIqChannel, 3 * kMapped, [&] { produce(3); });
    ASSERT_EQ(r.result, 0) << lib.error();
    ASSERT_EQ(r.got, 3 * kMapped);
    for (uint32_t b = 0; b < 3; ++b) EXPECT_TRUE(buffer_at(r, b * kMapped, b, kMapped));
}

// The terminate event ends a read with what it copied so far; the result is what the read would
// give with its destination full: 0, or -2 when it started stale.
TEST_P(ReadChannel, TheTerminateEventEndsTheReadWithWhatItCopied) {
    struct Case {
        const char* name;
        bool stale;
        uint32_t before;  // buffers fed to the read before the terminate event
    };
    const Case cases[] = {
        {"fresh, nothing copied", false, 0},
        {"fresh, one buffer copied", false, 1},
        {"stale, nothing copied", true, 0},
        {"stale, one buffer copied", true, 1},
    };
    zp_event* terminate = zp_event_create("Z0NDO.TerminateEvent1", ZP_EVENT_AUTO_RESET, 0);
    ASSERT_NE(terminate, nullptr);
    uint32_t next = 0;  // the sequence number of the board's next buffer
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Where the previous read ended: at the counter (fresh), or a ring less one behind it.
        if (c.stale) {
            produce(kRing - 1);
            next += kRing - 1;
        }
        const std::string text = lib.error();
        const ReadOutcome r = read_while(kIqChannel, 3 * kSize, [&] {
            // The terminate comes once the reader has taken the buffer's wake-up (a loaded
            // machine may otherwise run the reader only when both events are set).
            feed(c.before);
            zp_event_set(terminate);
        });
        EXPECT_EQ(r.result, c.stale ? -2 : 0);
        ASSERT_EQ(r.got, c.before * kSize);
        if (c.before > 0) {
            EXPECT_TRUE(buffer_at(r, 0, next));
        }
        next += c.before;
        EXPECT_EQ(lib.error(), text);
    }
    zp_event_close(terminate);
}

TEST_P(ReadChannel, AnotherProcessEndsABlockedRead) {
    const std::string text = lib.error();
    const ReadOutcome r = read_while(kIqChannel, kSize, [&] {
        // The read has opened its events and waits: no buffer comes.
        ASSERT_TRUE(eventually([] {
            zp_event_stats stats{};
            zp_event_get_stats(&stats);
            return stats.blocked_waits >= 1;
        }));
        EventTool tool({"set", "Z0NDO.TerminateEvent1"});
        ASSERT_TRUE(tool.started());
        EXPECT_EQ(tool.exit_code(), 0) << "the tool found no terminate event of channel 1";
    });
    EXPECT_EQ(r.result, 0) << "ended by the terminate event, not by its time-out";
    EXPECT_EQ(r.got, 0u);
    EXPECT_EQ(lib.error(), text);
}

TEST_P(ReadChannel, AMissingDriverEventIsRetriedByTheNextRead) {
    // The read names the event after the slot number: one that no board has.
    Control::set_fault(n, Call::SlotNumber, {99, 0, 1});
    const std::string text = lib.error();
    ReadOutcome r = read(kIqChannel, kSize, 30);
    EXPECT_EQ(r.result, 3);
    EXPECT_EQ(r.got, 0u);
    EXPECT_EQ(lib.error(), text);

    r = read_while(kIqChannel, kSize, [&] { produce(1); });
    EXPECT_EQ(r.result, 0);
    EXPECT_TRUE(buffer_at(r, 0, 0));
    EXPECT_EQ(Control::calls(n, Call::SlotNumber), 2u);
}

TEST_P(ReadChannel, ALengthOfZeroNeitherWaitsNorCopies) {
    const ReadOutcome r = read(kIqChannel, 0, ZP_INFINITE);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.got, 0u);
}

TEST_P(ReadChannel, RefusesChannelsAndPointersItHasNoUseFor) {
    uint8_t data[16];
    uint32_t got = 77;
    EXPECT_EQ(x.ReadChannelData(&n, 17, data, sizeof data, &got, 0), 1);
    EXPECT_EQ(lib.error(), read_text(17, "канал вне диапазона 0..16"));
    EXPECT_EQ(x.ReadChannelData(&n, 0xFFFFFFFF, data, sizeof data, &got, 0), 1);
    EXPECT_EQ(x.ReadChannelData(&n, 1, nullptr, sizeof data, &got, 0), 1);
    EXPECT_EQ(lib.error(), read_text(1, "NULL-объект или NULL-параметр"));
    EXPECT_EQ(x.ReadChannelData(&n, 1, data, sizeof data, nullptr, 0), 1);
    EXPECT_EQ(lib.error(), read_text(1, "NULL-объект или NULL-параметр"));
    EXPECT_EQ(got, 77u);
}

TEST_P(ReadChannel, ACounterThatCannotBeFetchedEndsTheRead) {
    Control::set_fault(n, Call::InterruptInfo, {6, 31, -1});
    const ReadOutcome r = read(kIqChannel, kSize, 30);
    Control::clear_faults(n);
    EXPECT_EQ(r.result, -16);
    EXPECT_EQ(r.got, 0u);
    EXPECT_EQ(lib.error(), read_text(kIqChannel, "GetInterruptInfo: unable to get interrupt information; gle = 0x0000001F\n"));
}

INSTANTIATE_TEST_SUITE_P(Builds, ReadChannel, ::testing::ValuesIn(kDmaBuilds), dma_build_name);

// A ring of one buffer a channel: the board fills it over and over, the counter counting each, but
// the buffer is being refilled from the moment it completes, so a read never hands it out.
class ReadChannelRingOfOne : public ReadChannel {
protected:
    void prepare_board() override {
        use_registry("\"BuffersPerCH\"=dword:00000001\r\n");
        ReadChannel::prepare_board();
    }
    void TearDown() override {
        ReadChannel::TearDown();
        use_registry("");
    }
};

TEST_P(ReadChannelRingOfOne, RunsButEveryReadIsOvertaken) {
    EXPECT_EQ(buffers().Count, 17u);
    for (uint32_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const ReadOutcome r = read_while(kIqChannel, kSize, [&] { produce(1); });
        EXPECT_EQ(r.result, -2);
        EXPECT_EQ(r.got, 0u);
        EXPECT_EQ(counter(kIqChannel), k + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, ReadChannelRingOfOne, ::testing::ValuesIn(kDmaBuilds), dma_build_name);

}  // namespace
}  // namespace zando_test
