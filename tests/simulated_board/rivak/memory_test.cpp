// The DMA memory (RIVAK_MemoryMap/Unmap), its shape from the registry, and the interrupt records.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "rivak_fixture.h"

namespace rivak_test {
namespace {

using rivak::Control;

// Whether the address lies in a mapping of this process (/proc/self/maps).
bool mapped(const void* address) {
    // Converts the address once so it can be compared with the numeric ranges in the maps file.
    const auto at = reinterpret_cast<uintptr_t>(address);
    std::ifstream maps("/proc/self/maps");
    std::string line;
    // Reads each line's hex start-end range; the address is mapped if start <= address < end.
    while (std::getline(maps, line)) {
        unsigned long long from = 0;
        unsigned long long to = 0;
        if (std::sscanf(line.c_str(), "%llx-%llx", &from, &to) == 2 && at >= from && at < to) return true;
    }
    return false;
}

class RivakMemory : public RivakTest {
protected:
    // Maps board `index` through a fresh handle and checks the table's layout against the
    // board's own view.
    void expect_layout(const TMapMemData& data, uint32_t channels, uint32_t per_channel,
                       const rivak::Board& board) {
        // The table holds channels × per_channel records, e.g. 17 × 4 = 68 in the default layout.
        ASSERT_EQ(data.Count, channels * per_channel);
        ASSERT_NE(data.Buffers, nullptr);
        EXPECT_EQ(board.channel_count(), channels);
        EXPECT_EQ(board.buffers_per_channel(), per_channel);
        std::vector<std::pair<uintptr_t, uint32_t>> spans;
        std::set<uint32_t> bus_addresses;
        for (uint32_t k = 0; k < data.Count; ++k) {
            const TMapMemBuffer& b = data.Buffers[k];
            // Each buffer is 0x20000 bytes (128 KiB) and starts on a 4096-byte page boundary.
            ASSERT_EQ(b.Size, 0x20000u) << k;
            ASSERT_NE(b.UserAddress, nullptr) << k;
            ASSERT_EQ(reinterpret_cast<uintptr_t>(b.UserAddress) % 4096, 0u) << k;
            // Reserved fields must come back zero.
            ASSERT_EQ(b.Reserved0, 0u);
            ASSERT_EQ(b.Reserved1[0] | b.Reserved1[1] | b.Reserved1[2] | b.Reserved1[3], 0u);
            ASSERT_NE(b.BusAddress, 0u);
            // Bus addresses are nonzero and 4 KiB aligned.
            ASSERT_EQ(b.BusAddress % 0x1000, 0u);
            bus_addresses.insert(b.BusAddress);
            // Record k is buffer k % per_channel of channel k / per_channel.
            const auto mine = board.buffer(k / per_channel, k % per_channel);
            // The record must point at the board's own storage, not at a copy.
            ASSERT_EQ(static_cast<void*>(mine.data()), b.UserAddress) << k;
            ASSERT_EQ(mine.size(), 0x20000u);
            spans.emplace_back(reinterpret_cast<uintptr_t>(b.UserAddress), b.Size);
        }
        // A set drops duplicates, so its size equals Count only if no two buffers share a bus
        // address.
        EXPECT_EQ(bus_addresses.size(), data.Count) << "bus addresses are distinct";
        // Sorted by start, each buffer must begin at or after the end of the one before, which
        // rules out overlap.
        std::sort(spans.begin(), spans.end());
        for (size_t i = 1; i < spans.size(); ++i) {
            ASSERT_GE(spans[i].first, spans[i - 1].first + spans[i - 1].second) << "buffers overlap";
        }
    }
};

TEST_F(RivakMemory, DefaultLayoutIs17ChannelsOf4ZeroedDistinctBuffers) {
    const rivak::Board& board = *Control::board(0);
    EXPECT_FALSE(board.memory_mapped());
    const int32_t h = open(0);
    TMapMemData data{};
    // Set nonzero so the check below proves that MemoryMap clears it.
    data.Reserved0 = 0x55;
    ASSERT_EQ(t.MemoryMap(h, &data), 0);
    expect_layout(data, 17, 4, board);
    EXPECT_EQ(data.Reserved0, 0u);
    EXPECT_TRUE(board.memory_mapped());

    // Every byte is zero and writable; writing one buffer leaves its neighbours alone.
    for (uint32_t k = 0; k < data.Count; ++k) {
        const auto* bytes = static_cast<const unsigned char*>(data.Buffers[k].UserAddress);
        ASSERT_TRUE(std::all_of(bytes, bytes + 0x20000, [](unsigned char c) { return c == 0; })) << k;
    }
    // With 4 buffers per channel, record 4 is buffer 0 of channel 1, which the board sees as
    // buffer(1, 0).
    auto* first = static_cast<unsigned char*>(data.Buffers[4].UserAddress);
    std::fill(first, first + 0x20000, 0xAB);
    // Record 5 is the next buffer and record 3's last byte sits just below record 4, so a write
    // past either end of record 4 would show here.
    EXPECT_EQ(static_cast<unsigned char*>(data.Buffers[5].UserAddress)[0], 0);
    EXPECT_EQ(static_cast<unsigned char*>(data.Buffers[3].UserAddress)[0x1FFFF], 0);
    EXPECT_EQ(board.buffer(1, 0)[0x1FFFF], std::byte{0xAB});
}

// Registry text to set and the layout it must give.
struct RegistryCase {
    const char* values;
    uint32_t channels;
    uint32_t per_channel;
};

TEST_F(RivakMemory, RegistryShapesTheMemoryOnlyWithFourByteValuesInRange) {
    // Only a dword or a 4-byte hex value in range is taken: CHCount from 1 to 255 and BuffersPerCH
    // from 1 to 32 in these cases; 8-byte, 2-byte, string, 0, 0x100 and 0x21 values fall back to
    // the defaults 17 and 4, each key on its own.
    const RegistryCase cases[] = {
        {"", 17, 4},
        {"\"CHCount\"=dword:00000002\r\n", 2, 4},
        {"\"CHCount\"=dword:00000002\r\n\"BuffersPerCH\"=dword:00000003\r\n", 2, 3},
        {"\"CHCount\"=hex:03,00,00,00\r\n", 3, 4},
        {"\"CHCount\"=hex:02,00,00,00,00,00,00,00\r\n", 17, 4},
        {"\"CHCount\"=hex(b):02,00,00,00,00,00,00,00\r\n", 17, 4},
        {"\"CHCount\"=hex:02,00\r\n", 17, 4},
        {"\"CHCount\"=\"2\"\r\n", 17, 4},
        {"\"CHCount\"=dword:00000000\r\n", 17, 4},
        {"\"CHCount\"=dword:00000100\r\n", 17, 4},
        {"\"CHCount\"=dword:000000ff\r\n\"BuffersPerCH\"=dword:00000002\r\n", 255, 2},
        {"\"CHCount\"=dword:00000001\r\n\"BuffersPerCH\"=dword:00000020\r\n", 1, 32},
        {"\"BuffersPerCH\"=dword:00000001\r\n", 17, 1},
        {"\"BuffersPerCH\"=dword:00000000\r\n", 17, 4},
        {"\"BuffersPerCH\"=dword:00000021\r\n", 17, 4},
        {"\"BuffersPerCH\"=dword:00000002\r\n", 17, 2},
    };
    const rivak::Board& board = *Control::board(2);
    const int32_t h = open(2);
    for (const RegistryCase& c : cases) {
        SCOPED_TRACE(c.values);
        // Takes effect because the previous case unmapped, so this map is a first mapping that
        // reads the registry again.
        set_registry(c.values);
        zp_set_last_error(1234);
        TMapMemData data{};
        ASSERT_EQ(t.MemoryMap(h, &data), 0);
        EXPECT_EQ(zp_get_last_error(), 1234u) << "a successful map leaves the last error alone";
        expect_layout(data, c.channels, c.per_channel, board);
        // Unmapping before the next case keeps each case's layout from leaking into the next.
        ASSERT_EQ(t.MemoryUnmap(h, nullptr), 0);
        EXPECT_FALSE(board.memory_mapped());
    }
}

TEST_F(RivakMemory, SecondMapSharesTheTableAndTheLastUnmapOrCloseFreesIt) {
    rivak::Board& board = *Control::board(1);
    set_registry("\"CHCount\"=dword:00000002\r\n");
    const int32_t a = open(1);
    const int32_t b = open(1);
    TMapMemData da{};
    TMapMemData db{};
    ASSERT_EQ(t.MemoryMap(a, &da), 0);
    // Changed between the two maps, yet b shares the table made with 2 channels: 2 × 4 = 8
    // records.
    set_registry("\"CHCount\"=dword:00000005\r\n");
    ASSERT_EQ(t.MemoryMap(b, &db), 0);
    EXPECT_EQ(db.Buffers, da.Buffers) << "the board's memory is mapped once";
    EXPECT_EQ(db.Count, 8u);
    TMapMemData again{};
    ASSERT_EQ(t.MemoryMap(a, &again), 0);
    EXPECT_EQ(again.Buffers, da.Buffers);
    // Counts the handles holding the mapping, a and b, not the three MemoryMap calls.
    EXPECT_EQ(board.memory_maps(), 2u) << "mapping again through one handle is one mapping";

    ASSERT_EQ(t.Close(a), 0);
    ASSERT_TRUE(board.memory_mapped()) << "still mapped through the other handle";
    // b's pages stay usable after a is closed.
    static_cast<unsigned char*>(db.Buffers[7].UserAddress)[0x1FFFF] = 1;
    ASSERT_EQ(t.Close(b), 0);
    EXPECT_FALSE(board.memory_mapped());
    EXPECT_EQ(Control::calls(1, rivak::Call::MemoryUnmap), 0u) << "close unmaps without the call";

    const int32_t c = open(1);
    TMapMemData dc{};
    ASSERT_EQ(t.MemoryMap(c, &dc), 0);
    // 5 × 4 = 20, from the value set before b's map.
    EXPECT_EQ(dc.Count, 20u) << "a fresh mapping reads the registry again";
}

TEST_F(RivakMemory, UnmapNeedsThisHandlesMappingAndIgnoresItsSecondArgument) {
    rivak::Board& board = *Control::board(0);
    const int32_t a = open(0);
    const int32_t b = open(0);
    zp_set_last_error(0);
    // Unmapping before any map is refused as an invalid parameter.
    EXPECT_NE(t.MemoryUnmap(a, nullptr), 0);
    EXPECT_EQ(zp_get_last_error(), ZP_ERROR_INVALID_PARAMETER);

    TMapMemData data{};
    ASSERT_EQ(t.MemoryMap(a, &data), 0);
    EXPECT_NE(t.MemoryUnmap(b, nullptr), 0) << "b never mapped";
    EXPECT_TRUE(board.memory_mapped());
    // The second argument is never touched: an address that cannot be read proves it.
    EXPECT_EQ(t.MemoryUnmap(a, reinterpret_cast<TMapMemData*>(uintptr_t{8})), 0);
    EXPECT_FALSE(board.memory_mapped());
    zp_set_last_error(0);
    EXPECT_NE(t.MemoryUnmap(a, nullptr), 0);
    EXPECT_EQ(zp_get_last_error(), ZP_ERROR_INVALID_PARAMETER);
    // A null table pointer is refused with the same error.
    EXPECT_NE(t.MemoryMap(a, nullptr), 0);
    EXPECT_EQ(zp_get_last_error(), ZP_ERROR_INVALID_PARAMETER);
}

TEST_F(RivakMemory, InterruptRecordsFollowTheCompletionCountersLive) {
    rivak::Board& board = *Control::board(0);
    const int32_t h = open(0);
    TInterruptInfo info{};
    zp_set_last_error(0);
    EXPECT_NE(t.GetInterruptInfo(h, &info), 0) << "no records before the memory is mapped";
    EXPECT_EQ(zp_get_last_error(), ZP_ERROR_INVALID_PARAMETER);

    TMapMemData data{};
    ASSERT_EQ(t.MemoryMap(h, &data), 0);
    // Set nonzero so the check below proves that GetInterruptInfo clears them.
    info.Reserved0 = info.Reserved1 = info.Reserved2 = 7;
    ASSERT_EQ(t.GetInterruptInfo(h, &info), 0);
    ASSERT_NE(info.Channels, nullptr);
    EXPECT_EQ(info.Reserved0 | info.Reserved1 | info.Reserved2, 0u);
    ASSERT_EQ(board.irq_info().size(), 17u);
    // Channels points at the board's own irq_info array, one record per channel, 17 in the default
    // layout.
    EXPECT_EQ(info.Channels, board.irq_info().data());
    for (uint32_t ch = 0; ch < 17; ++ch) EXPECT_EQ(info.Channels[ch].Counter, 0u) << ch;

    // complete_buffer returns the channel's new count, 1 then 2 for channel 2; channel 17 is past
    // the last one and returns 0 without counting.
    EXPECT_EQ(board.complete_buffer(2), 1u);
    EXPECT_EQ(board.complete_buffer(2), 2u);
    EXPECT_EQ(board.complete_buffer(16), 1u);
    EXPECT_EQ(board.complete_buffer(17), 0u) << "no such channel";
    EXPECT_EQ(info.Channels[2].Counter, 2u) << "the caller's records are the live ones";
    EXPECT_EQ(info.Channels[16].Counter, 1u);
    EXPECT_EQ(info.Channels[1].Counter, 0u);
    EXPECT_EQ(board.completed(2), 2u);

    TInterruptInfo again{};
    ASSERT_EQ(t.GetInterruptInfo(h, &again), 0);
    EXPECT_EQ(again.Channels, info.Channels) << "stable while mapped";

    const int32_t other = open(0);
    EXPECT_NE(t.GetInterruptInfo(other, &again), 0) << "records go with the caller's own mapping";
    // A null info pointer is refused.
    EXPECT_NE(t.GetInterruptInfo(h, nullptr), 0);
}

// A reload takes the boards away under their users, as a reload of the driver would, but the
// pages a process maps stay with it until it lets go of them (unmap or close, though both are
// refused on a handle whose board went): a reader looking at them never reads freed memory.
TEST_F(RivakMemory, AReloadKeepsTheMemoryAHandleMapsUntilThatHandleLetsGoOfIt) {
    const struct {
        const char* name;
        std::function<int32_t(const Tervio&, int32_t)> let_go;
    } endings[] = {
        {"MemoryUnmap", [](const Tervio& t, int32_t h) { return t.MemoryUnmap(h, nullptr); }},
        {"Close", [](const Tervio& t, int32_t h) { return t.Close(h); }},
    };
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.name);
        const int32_t h = open(1);
        TMapMemData data{};
        ASSERT_EQ(t.MemoryMap(h, &data), 0);
        TInterruptInfo info{};
        ASSERT_EQ(t.GetInterruptInfo(h, &info), 0);
        // One completion on channel 3, so the record kept after the reload has a nonzero counter
        // to check.
        Control::board(1)->complete_buffer(3);
        auto* last = static_cast<unsigned char*>(data.Buffers[data.Count - 1].UserAddress);
        // Marks the last byte of the last buffer so the pages can be read back after the reload.
        last[0x1FFFF] = 0xA5;

        // Board 1 is replaced; data and info still point into the pages this handle mapped.
        ASSERT_TRUE(Control::reload());
        EXPECT_FALSE(Control::board(1)->memory_mapped()) << "the new board has memory of its own";
        EXPECT_EQ(data.Buffers[data.Count - 1].UserAddress, last) << "the table is still there";
        EXPECT_EQ(info.Channels[3].Counter, 1u) << "the records are still there, counters still";
        EXPECT_EQ(last[0x1FFFF], 0xA5) << "the buffers are still there";
        EXPECT_TRUE(mapped(last));

        zp_set_last_error(0);
        // Refused with an invalid handle because the handle's board is gone, yet it still releases
        // this handle's pages.
        EXPECT_NE(ending.let_go(t, h), 0);
        EXPECT_EQ(zp_get_last_error(), ZP_ERROR_INVALID_HANDLE);
        EXPECT_FALSE(mapped(last)) << "the last to let go frees the pages";
        zp_set_last_error(0);
        // The handle is fully gone, so closing it again finds nothing.
        EXPECT_NE(t.Close(h), 0) << "nothing more to let go of";
        EXPECT_EQ(zp_get_last_error(), ZP_ERROR_INVALID_HANDLE);
    }
}

}  // namespace
}  // namespace rivak_test
