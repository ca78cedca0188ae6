// The DMA master, data channel and channel control exports of a loaded build, and a fixture that
// opens the build's default board on the simulated driver and drives its DMA engine.
#ifndef ZANDO_TESTS_DMA_FIXTURE_H
#define ZANDO_TESTS_DMA_FIXTURE_H

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <ostream>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "board_library.h"
#include "driver_registry.h"
#include "eventually.h"
#include "rivak/control.h"
#include "zport/zport.h"

namespace zando_test {

struct DmaExports {
    explicit DmaExports(const BoardLibrary& lib)
        : MasterLoad(lib.bind<int32_t (*)(uint8_t*, const TMapMemData*)>("MasterLoad")),
          MasterStart(lib.bind<int32_t (*)(uint8_t*, const uint32_t*)>("MasterStart")),
          MasterStop(lib.bind<int32_t (*)(uint8_t*)>("MasterStop")),
          MasterGetBuffers(lib.bind<int32_t (*)(uint8_t*, TMapMemData*)>("MasterGetBuffers")),
          MasterGetInterruptInfo(lib.bind<int32_t (*)(uint8_t*, TInterruptInfo*)>("MasterGetInterruptInfo")),
          ReadChannelData(lib.bind<ReadFn>("ReadChannelData")),
          IQControl(lib.bind<ValueFn>("IQControl")),
          DMDControl(lib.bind<ValueFn>("DMDControl")),
          DMA3CHControl(lib.bind<ValueFn>("DMA3CHControl")),
          PLLControl(lib.bind<ValueFn>("PLLControl")),
          OverflowCounters(lib.bind<int32_t (*)(uint8_t*, TOverflowCounters*)>("OverflowCounters")),
          CircuitReset(reinterpret_cast<ValueFn>(zp_get_proc(lib.handle(), "CircuitReset"))) {}

    using ValueFn = int32_t (*)(uint8_t*, const int32_t*);
    using ReadFn = int32_t (*)(uint8_t*, uint32_t, void*, uint32_t, uint32_t*, uint32_t);
    int32_t (*MasterLoad)(uint8_t*, const TMapMemData*);
    int32_t (*MasterStart)(uint8_t*, const uint32_t*);
    int32_t (*MasterStop)(uint8_t*);
    int32_t (*MasterGetBuffers)(uint8_t*, TMapMemData*);
    int32_t (*MasterGetInterruptInfo)(uint8_t*, TInterruptInfo*);
    ReadFn ReadChannelData;
    ValueFn IQControl;
    ValueFn DMDControl;
    ValueFn DMA3CHControl;
    ValueFn PLLControl;
    int32_t (*OverflowCounters)(uint8_t*, TOverflowCounters*);
    ValueFn CircuitReset;  // none in the model M build
};

struct DmaBuild {
    const char* file;
    const char* model;
    uint8_t board;  // the default board of the build's model
    uint32_t slot;
    uint32_t dem_base;
    bool model_e;
};
inline const DmaBuild kDmaBuilds[] = {
    {"zandoe.dll", "E", 0, 3, 0x2000, true},
    {"zandom1.dll", "M1", 1, 4, 0x1000, false},
    {"zandom.dll", "M", 2, 5, 0x80, false},
};
inline void PrintTo(const DmaBuild& b, std::ostream* os) { *os << b.model; }
inline std::string dma_build_name(const ::testing::TestParamInfo<DmaBuild>& info) { return info.param.model; }

// IQ control words (capture on, reset bit, spectrum mode) of each format; one-shot adds 0x20.
inline constexpr uint32_t kIqOn = 0x111;
inline constexpr uint32_t kOneShot = 0x20;
inline uint32_t iq_word(uint32_t format, bool one_shot = false) {
    return kIqOn | (one_shot ? kOneShot : 0u) | (format << 29);
}
inline constexpr uint32_t kStartMode = 0x40000000;
inline constexpr uint32_t kIqChannel = 1;

// What one ReadChannelData call gave. `got` starts as a value no read gives, so that a read
// that leaves it unwritten shows.
inline constexpr uint32_t kGotUnwritten = 0xA5A5A5A5u;
struct ReadOutcome {
    int32_t result = 0;
    uint32_t got = kGotUnwritten;
    std::vector<uint8_t> data;
};

// Points ZANDO_REGISTRY at a .reg export holding these values under the driver's key; an empty
// text removes it.
inline void use_registry(const std::string& values) {
    if (values.empty()) {
        ::setenv("ZANDO_REGISTRY", "", 1);
        return;
    }
    use_driver_registry(::testing::TempDir() + "zando-dma-" + std::to_string(::getpid()) + ".reg", values);
}

// Checks that a buffer carries the counter pattern of (channel, sequence) throughout.
inline ::testing::AssertionResult carries(const uint8_t* data, size_t bytes, uint32_t channel, uint32_t sequence) {
    for (size_t at = 0; at + 8 <= bytes; at += 8) {
        uint32_t words[2];
        std::memcpy(words, data + at, sizeof words);
        if (words[0] != sequence || words[1] != (rivak::kCounterTag | channel)) {
            return ::testing::AssertionFailure() << "at byte " << at << ": sequence " << words[0] << " tag 0x"
                                                 << std::hex << words[1] << ", expected " << std::dec << sequence
                                                 << " of channel " << channel;
        }
    }
    return ::testing::AssertionSuccess();
}

class DmaTest : public ::testing::TestWithParam<DmaBuild> {
protected:
    void SetUp() override {
        ASSERT_TRUE(rivak::Control::reload());
        prepare_board();
        ASSERT_EQ(lib.create(n), 0) << lib.error();
        TInterruptInfo info{};
        ASSERT_EQ(x.MasterGetInterruptInfo(&n, &info), 0) << lib.error();
        counters_ = info.Channels;
    }
    void TearDown() override { lib.release(n); }

    // Board settings before the open (the driver is fresh).
    virtual void prepare_board() {
        rivak::Control::set_dma_content(n, rivak::DmaContent::Counter);
        rivak::Control::set_dma_symbol_rate(n, 250e3);  // 2 MB/s in the IQ formats 0 and 1
    }

    const DmaBuild& build() const { return GetParam(); }

    void write_dem(uint32_t index, uint32_t value) {
        TPortIO io{(build().dem_base + index) * 4, value};
        ASSERT_EQ(lib.devoutp(&n, &io), 0) << lib.error();
    }
    void set_iq(uint32_t word) { write_dem(0xF0, word); }

    TMapMemData buffers() {
        TMapMemData table{};
        EXPECT_EQ(x.MasterGetBuffers(&n, &table), 0) << lib.error();
        return table;
    }
    // Sets every record's Size, loads the descriptors and starts the master.
    void load_and_start(uint32_t size) {
        TMapMemData table = buffers();
        for (uint32_t k = 0; k < table.Count; ++k) table.Buffers[k].Size = size;
        ASSERT_EQ(x.MasterLoad(&n, &table), 0) << lib.error();
        ASSERT_EQ(x.MasterStart(&n, &kStartMode), 0) << lib.error();
    }

    // The driver's Counter of the channel, read in place (no call into the library, which may
    // be busy in a read on another thread).
    uint32_t counter(uint32_t channel) {
        return std::atomic_ref<uint32_t>(counters_[channel].Counter).load(std::memory_order_acquire);
    }
    // Arms k one-shot IQ captures, one after the other, each waited for.
    void produce(uint32_t k, uint32_t format = 0) {
        for (uint32_t i = 0; i < k; ++i) {
            const uint32_t before = counter(kIqChannel);
            set_iq(iq_word(format, true));
            ASSERT_TRUE(eventually([&] { return counter(kIqChannel) == before + 1; })) << "buffer " << before;
        }
    }
    ReadOutcome read(uint32_t channel, uint32_t length, uint32_t timeout_ms = 10000) {
        ReadOutcome out;
        out.data.assign(length + 1, 0xEE);  // never empty: a zero length still has a buffer
        out.result = x.ReadChannelData(&n, channel, out.data.data(), length, &out.got, timeout_ms);
        out.data.resize(length);
        return out;
    }
    // Produces k buffers for a read running on another thread, each once the reader has taken
    // the one before (it fetches the counter after each wake-up), so that it never falls behind.
    void feed(uint32_t k) {
        for (uint32_t i = 0; i < k; ++i) {
            const uint32_t fetched = rivak::Control::calls(n, rivak::Call::InterruptInfo);
            produce(1);
            ASSERT_TRUE(eventually([&] { return rivak::Control::calls(n, rivak::Call::InterruptInfo) > fetched; }));
        }
    }
    // A read on another thread; `action` runs once the read has taken its starting counter.
    ReadOutcome read_while(uint32_t channel, uint32_t length, const std::function<void()>& action,
                           uint32_t timeout_ms = 10000) {
        const uint32_t before = rivak::Control::calls(n, rivak::Call::InterruptInfo);
        auto reader = std::async(std::launch::async, [&] { return read(channel, length, timeout_ms); });
        EXPECT_TRUE(eventually([&] { return rivak::Control::calls(n, rivak::Call::InterruptInfo) > before; }));
        action();
        return reader.get();
    }

    BoardLibrary lib{GetParam().file};
    DmaExports x{lib};
    uint8_t n = GetParam().board;
    TChannelIrqInfo* counters_ = nullptr;
};

}  // namespace zando_test

#endif
