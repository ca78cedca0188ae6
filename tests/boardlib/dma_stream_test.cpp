// The board's DMA engine seen through the library: rings that restart with the master, both
// data channels, the counting channel events, one-shot captures, the IQ formats of the test
// signal, the board description keys, and the engine stopping with the master and the memory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string>

#include "dma_fixture.h"
#include "module_exports.h"
#include "rivak/board.h"

namespace zando_test {
namespace {

using rivak::Control;

// 4 KiB per buffer, a multiple of 128, so model E accepts it too.
constexpr uint32_t kSize = 0x1000;

class DmaStream : public DmaTest {
protected:
    // Loads every record with kSize but leaves the master stopped; each test starts it itself.
    void SetUp() override {
        DmaTest::SetUp();
        TMapMemData table = buffers();
        for (uint32_t k = 0; k < table.Count; ++k) table.Buffers[k].Size = kSize;
        ASSERT_EQ(x.MasterLoad(&n, &table), 0) << lib.error();
    }
    void start() { ASSERT_EQ(x.MasterStart(&n, &kStartMode), 0) << lib.error(); }
    void stop() { ASSERT_EQ(x.MasterStop(&n), 0) << lib.error(); }
};

TEST_P(DmaStream, EveryStartRestartsTheRingsAndTheCountersAtTheirFirstBuffer) {
    // Six buffers is more than the four of a channel's ring, so the read wraps once.
    constexpr uint32_t kBuffers = 6;
    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE(cycle);
        start();
        EXPECT_TRUE(Control::dma_running(n));
        EXPECT_EQ(counter(kIqChannel), 0u);
        // The reader takes its starting counter first; feed then produces one buffer at a time,
        // each after the reader has fetched the counter again.
        const ReadOutcome r = read_while(kIqChannel, kBuffers * kSize, [&] { feed(kBuffers); });
        // The reader stopped at the last cycle's counter: the restart makes its start stale.
        EXPECT_EQ(r.result, cycle == 0 ? 0 : -2);
        ASSERT_EQ(r.got, kBuffers * kSize);
        // Buffer b carries sequence b in every cycle, since each start brings the ring and the
        // counter back to their first buffer.
        for (uint32_t b = 0; b < kBuffers; ++b) {
            EXPECT_TRUE(carries(r.data.data() + b * kSize, kSize, kIqChannel, b)) << "buffer " << b;
        }
        // Stops the capture before the master, so the next cycle starts with no capture running.
        set_iq(0);
        stop();
        EXPECT_FALSE(Control::dma_running(n));
    }
}

TEST_P(DmaStream, BothChannelsRunAndCarryTheirOwnNumbers) {
    Control::set_dma_symbol_rate(n, 1e6);  // demodulator: 1 bit a symbol, 125 kB/s: 33 ms a buffer
    start();
    const int32_t on = 0x110;
    ASSERT_EQ(x.DMDControl(&n, &on), 0);
    // The IQ channel is fed buffer by buffer, so its two buffers carry sequences 0 and 1.
    const ReadOutcome iq = read_while(kIqChannel, 2 * kSize, [&] { feed(2); });
    ASSERT_EQ(iq.result, 0);
    EXPECT_TRUE(carries(iq.data.data(), kSize, kIqChannel, 0));
    EXPECT_TRUE(carries(iq.data.data() + kSize, kSize, kIqChannel, 1));

    // The demodulator runs freely, so its read may find its start stale (-2) and begin at any
    // sequence; the first word gives that sequence and the next buffer must carry it plus one.
    const ReadOutcome demodulator = read(0, 2 * kSize);
    ASSERT_TRUE(demodulator.result == 0 || demodulator.result == -2) << demodulator.result;
    ASSERT_EQ(demodulator.got, 2 * kSize);
    uint32_t first = 0;
    std::memcpy(&first, demodulator.data.data(), sizeof first);
    EXPECT_TRUE(carries(demodulator.data.data(), kSize, 0, first));
    EXPECT_TRUE(carries(demodulator.data.data() + kSize, kSize, 0, first + 1));
}

TEST_P(DmaStream, AChannelEventWakesEachHandleOncePerBuffer) {
    char name[64];
    // The event name carries the build's slot: slot 3 of model E gives Global\rivak3evnt1.
    std::snprintf(name, sizeof name, "Global\\rivak%uevnt1", build().slot);
    zp_event* event = zp_event_open(name);
    ASSERT_NE(event, nullptr) << "the driver made the event with the memory";
    start();
    produce(3);
    // Three buffers signal the event three times and a fourth wait times out, so the event counts
    // buffers rather than holding one flag.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(zp_wait_one(event, 0), ZP_WAIT_OBJECT_0) << i;
    EXPECT_EQ(zp_wait_one(event, 0), ZP_WAIT_TIMEOUT);
    zp_event_close(event);
}

TEST_P(DmaStream, AOneShotCaptureDeliversOneBufferPerWrite) {
    start();
    ASSERT_EQ(read_while(kIqChannel, kSize, [&] { set_iq(iq_word(0, true)); }).result, 0);
    // With no write pending, the 50 ms wait ends in -4.
    const ReadOutcome none = read(kIqChannel, kSize, 50);
    EXPECT_EQ(none.result, -4) << "no second buffer without another write";
    const ReadOutcome next = read_while(kIqChannel, kSize, [&] { set_iq(iq_word(0, true)); });
    EXPECT_EQ(next.result, 0);
    EXPECT_TRUE(carries(next.data.data(), kSize, kIqChannel, 1));
}

TEST_P(DmaStream, TheSignalTakesTheLayoutOfEachFormat) {
    Control::set_dma_content(n, rivak::DmaContent::Signal);
    start();
    const TMapMemData table = buffers();
    for (uint32_t format = 0; format < 3; ++format) {
        SCOPED_TRACE(format);
        // The counter before the capture picks the record it lands in: channel 1's ring starts at
        // record 4, so k = 5 lands in record 4 + 5 % 4 = 5.
        const uint32_t k = counter(kIqChannel);
        produce(1, format);
        const auto* words = static_cast<const uint32_t*>(table.Buffers[4 + k % 4].UserAddress);
        const uint32_t count = kSize / 4;
        bool varies = false;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t w = words[i];
            varies |= w != words[0];
            if (format == 0) {
                // A sample is two words; the first marks its start in bit 0, the second holds Q
                // in its low byte.
                if (i % 2 == 0) {
                    ASSERT_EQ(w & 0xFFFFu, 1u) << i;
                } else {
                    ASSERT_EQ(w & ~0xFFu, 0u) << i;
                    // The Q byte must match bits 16 to 23 of the sample's first word.
                    ASSERT_EQ(w & 0xFFu, (words[i - 1] >> 16) & 0xFFu) << i;
                }
            }
        }
        // Formats 1 and 2 are any 16-bit pairs: what they hold is the scene's business.
        EXPECT_TRUE(varies);
    }
}

TEST_P(DmaStream, TheEngineStopsWithTheMasterTheMemoryAndTheBoard) {
    start();
    set_iq(iq_word(0));
    // Without the one-shot bit capture keeps going, so a counter above 2 means at least three
    // buffers came in.
    ASSERT_TRUE(eventually([&] { return counter(kIqChannel) > 2; }));
    stop();
    EXPECT_FALSE(Control::dma_running(n));
    EXPECT_EQ(read(kIqChannel, kSize, 50).result, -4) << "no buffer after the stop";

    start();
    ASSERT_TRUE(Control::dma_running(n));
    lib.release(n);  // unmaps the memory while the master runs
    EXPECT_FALSE(Control::dma_running(n));

    // Reopening needs MasterLoad again before a start.
    ASSERT_EQ(lib.create(n), 0) << lib.error();
    TMapMemData table = buffers();
    for (uint32_t k = 0; k < table.Count; ++k) table.Buffers[k].Size = kSize;
    ASSERT_EQ(x.MasterLoad(&n, &table), 0);
    start();
    set_iq(iq_word(0));
    ASSERT_TRUE(Control::dma_running(n));
    ASSERT_TRUE(Control::reload());  // the boards go while the engine runs
    EXPECT_FALSE(Control::dma_running(n));
    lib.release(n);
    // The board opens again after the reload, so the engine stopping has left nothing in its way.
    ASSERT_EQ(lib.create(n), 0) << lib.error();
}

INSTANTIATE_TEST_SUITE_P(Builds, DmaStream, ::testing::ValuesIn(kDmaBuilds), dma_build_name);

TEST(DmaBoardDescription, TheContentAndTheRateComeFromTheFile) {
    use_boards(one_board("M1", "DmaContent=Counter\nDmaSymbolRate=20000\n"));  // 25 ms a buffer
    BoardLibrary lib("zandom1.dll");
    DmaExports x(lib);
    uint8_t n = 0;
    ASSERT_EQ(lib.create(n), 0) << lib.error();
    TMapMemData table{};
    ASSERT_EQ(x.MasterGetBuffers(&n, &table), 0);
    for (uint32_t k = 0; k < table.Count; ++k) table.Buffers[k].Size = kSize;
    ASSERT_EQ(x.MasterLoad(&n, &table), 0);
    ASSERT_EQ(x.MasterStart(&n, &kStartMode), 0);
    // The same address write_dem uses for M1: (dem_base 0x1000 + 0xF0) * 4, here with continuous
    // capture in format 1.
    TPortIO io{(0x1000 + 0xF0) * 4, iq_word(1)};
    ASSERT_EQ(lib.devoutp(&n, &io), 0);
    std::vector<uint8_t> data(kSize);
    uint32_t got = 0;
    const int32_t r = x.ReadChannelData(&n, kIqChannel, data.data(), kSize, &got, 10000);
    // Capture runs freely, so the read may find its start stale, and the pattern is checked from
    // whatever sequence it begins at.
    EXPECT_TRUE(r == 0 || r == -2) << r;
    ASSERT_EQ(got, kSize);
    uint32_t first = 0;
    std::memcpy(&first, data.data(), sizeof first);
    EXPECT_TRUE(carries(data.data(), kSize, kIqChannel, first));
    lib.release(n);
    use_boards("");
}

TEST(DmaBoardDescription, MalformedKeysLoadNoBoard) {
    struct Case {
        const char* keys;
        const char* reason;
    };
    const Case cases[] = {
        {"DmaContent=Zigzag\n", "[Board0]: invalid DmaContent (Signal or Counter) 'Zigzag'"},
        {"DmaSymbolRate=0\n", "[Board0]: invalid DmaSymbolRate (Hz, above 0 up to 60000000) '0'"},
        {"DmaSymbolRate=60000001\n", "[Board0]: invalid DmaSymbolRate (Hz, above 0 up to 60000000) '60000001'"},
        {"DmaSymbolRate=fast\n", "[Board0]: invalid DmaSymbolRate (Hz, above 0 up to 60000000) 'fast'"},
    };
    // Each malformed key makes the driver load no board and report the reason given.
    for (const Case& c : cases) EXPECT_TRUE(boards_refused(one_board("E", c.keys), c.reason)) << c.keys;
    // Reloading brings back the default boards for the suites after this one.
    ASSERT_TRUE(Control::reload());
}

}  // namespace
}  // namespace zando_test
