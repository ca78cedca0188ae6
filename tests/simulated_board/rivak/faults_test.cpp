// Injected faults of every driver call, and the call counts tests read.
#include <functional>

#include "rivak_fixture.h"

namespace rivak_test {
namespace {

using rivak::Call;
using rivak::Control;

// One fault point: what the handle needs before the call (mapped memory or window), the call
// itself (its raw result), and its result on success.
struct FaultPoint {
    // Selects which board counter and armed fault this point uses; it also picks the expected
    // result, since Open and SlotNumber report an armed fault differently from the other calls.
    Call call;
    // Runs on the fresh handle before the fault is armed, so that MemoryUnmap, BarUnmap and
    // InterruptInfo have a mapping to act on; an ASSERT inside only ends the lambda, though its
    // failure is still recorded.
    std::function<void(const Tervio&, int32_t)> prepare;
    // Widened to int64_t so that Open's handle, the int32_t results and SlotNumber's unsigned slot
    // all compare in one type.
    std::function<int64_t(const Tervio&, int32_t)> invoke;
    // Result expected once the fault is spent; -2 marks Open, whose success is a new handle rather
    // than a fixed value.
    int64_t success;
};

// Builds ten fault points, one per driver call; every invoke lambda works on the shared handle
// except Open's, which opens board 0 again.
std::vector<FaultPoint> fault_points() {
    auto none = [](const Tervio&, int32_t) {};
    auto map_memory = [](const Tervio& t, int32_t h) {
        TMapMemData data{};
        ASSERT_EQ(t.MemoryMap(h, &data), 0);
    };
    auto map_window = [](const Tervio& t, int32_t h) {
        void* w = nullptr;
        ASSERT_EQ(t.BARMap(h, &w), 0);
    };
    return {
        {Call::Open, none, [](const Tervio& t, int32_t) { return int64_t{t.Open(0)}; }, -2},
        {Call::Close, none, [](const Tervio& t, int32_t h) { return int64_t{t.Close(h)}; }, 0},
        {Call::Read, none, [](const Tervio& t, int32_t h) { return int64_t{t.read(h, 8, nullptr)}; }, 0},
        {Call::Write, none, [](const Tervio& t, int32_t h) { return int64_t{t.write(h, 8, 5)}; }, 0},
        {Call::MemoryMap, none,
         [](const Tervio& t, int32_t h) {
             TMapMemData data{};
             return int64_t{t.MemoryMap(h, &data)};
         },
         0},
        {Call::MemoryUnmap, map_memory,
         [](const Tervio& t, int32_t h) { return int64_t{t.MemoryUnmap(h, nullptr)}; }, 0},
        {Call::BarMap, none,
         [](const Tervio& t, int32_t h) {
             // BARMap writes the window address through its pointer, so it gets a real variable
             // even though the value is thrown away.
             void* w = nullptr;
             return int64_t{t.BARMap(h, &w)};
         },
         0},
        {Call::BarUnmap, map_window,
         [](const Tervio& t, int32_t h) {
             void* w = nullptr;
             return int64_t{t.BARUnmap(h, &w)};
         },
         0},
        {Call::InterruptInfo, map_memory,
         [](const Tervio& t, int32_t h) {
             // Interrupt records exist only while the handle's memory is mapped, which is why this
             // point prepares with map_memory.
             TInterruptInfo info{};
             return int64_t{t.GetInterruptInfo(h, &info)};
         },
         0},
        {Call::SlotNumber, none, [](const Tervio& t, int32_t h) { return int64_t{t.GetSlotNumber(h)}; }, 3},
    };
}

class RivakFaults : public RivakTest {};

// Every fault point fails with its result and last error for exactly `times` calls, leaves the
// board untouched meanwhile, and counts each call.
TEST_F(RivakFaults, EveryCallFailsAsArmedForItsTimesThenWorks) {
    // Each point starts after a reload, so the counts, faults and mappings of the point before do
    // not carry over.
    for (const FaultPoint& p : fault_points()) {
        SCOPED_TRACE(rivak::call_name(p.call));
        ASSERT_TRUE(Control::reload());
        const int32_t h = open(0);
        p.prepare(t, h);
        // Board state taken after prepare and before the fault: the failing calls must leave the
        // write count of register index 2, the mapping flag and the handle count as they are.
        const rivak::Board& board = *Control::board(0);
        const uint32_t bus_writes = board.bus().write_count(2);
        const bool memory_mapped = board.memory_mapped();
        // Includes the calls made by prepare, so the three invocations below must add exactly
        // three.
        const uint32_t before = Control::calls(0, p.call);

        // Result and error differ per call, from its enum value: a call whose value is 4 fails
        // with 44 and last error 1004, so a fault reported by the wrong call shows.
        const int32_t result = 40 + static_cast<int32_t>(p.call);
        const uint32_t error = 1000 + static_cast<uint32_t>(p.call);
        // Armed for 2 calls; the third invocation after this must succeed.
        Control::set_fault(0, p.call, rivak::Fault{result, error, 2});
        for (int i = 0; i < 2; ++i) {
            zp_set_last_error(0);
            const int64_t got = p.invoke(t, h);
            // Open reports any fault as -1; only its last error carries the armed value.
            if (p.call == Call::Open) {
                EXPECT_EQ(got, -1);
            } else if (p.call == Call::SlotNumber) {
                // SlotNumber returns an unsigned value, so the armed result comes back as its
                // uint32_t bit pattern widened to 64 bits, not sign-extended.
                EXPECT_EQ(got, int64_t{static_cast<uint32_t>(result)});
            } else {
                EXPECT_EQ(got, result);
            }
            EXPECT_EQ(zp_get_last_error(), error);
        }
        // Failed calls changed nothing.
        EXPECT_EQ(Control::open_handles(0), 1u);
        EXPECT_EQ(board.bus().write_count(2), bus_writes);
        EXPECT_EQ(board.memory_mapped(), memory_mapped);
        // A spent fault stays registered, with its remaining times counted down to 0.
        ASSERT_TRUE(Control::board(0)->fault(p.call).has_value());
        EXPECT_EQ(Control::board(0)->fault(p.call)->times, 0);

        const int64_t third = p.invoke(t, h);
        if (p.success == -2) {
            EXPECT_GE(third, 0x100) << "a handle";
        } else {
            EXPECT_EQ(third, p.success);
        }
        EXPECT_EQ(Control::calls(0, p.call), before + 3);
    }
}

TEST_F(RivakFaults, AnEndlessFaultStaysUntilClearedAndStaysOnItsBoard) {
    // Times of -1 gives a fault with no end: it fires on each MemoryMap of board 1 until cleared.
    Control::set_fault(1, Call::MemoryMap, rivak::Fault{5, 8, -1});
    const int32_t h1 = open(1);
    const int32_t h0 = open(0);
    TMapMemData data{};
    for (int i = 0; i < 20; ++i) {
        zp_set_last_error(0);
        ASSERT_EQ(t.MemoryMap(h1, &data), 5);
        ASSERT_EQ(zp_get_last_error(), 8u);
    }
    // The faulted calls mapped nothing on board 1.
    EXPECT_FALSE(Control::board(1)->memory_mapped());
    EXPECT_EQ(t.MemoryMap(h0, &data), 0) << "other boards are unaffected";
    Control::clear_faults(1);
    EXPECT_EQ(t.MemoryMap(h1, &data), 0);
    // 20 faulted calls plus the one after clearing; board 0's map counts on board 0.
    EXPECT_EQ(Control::calls(1, Call::MemoryMap), 21u);
}

TEST_F(RivakFaults, CallCountsSeeDoubleClosesAndRetriedUnmaps) {
    const int32_t h = open(2);
    uint32_t value = 0;
    EXPECT_EQ(t.read(h, 0, &value), 0);
    EXPECT_NE(t.read(h, 3, &value), 0);  // refused, still a call
    EXPECT_EQ(t.write(h, 4, 1), 0);
    TMapMemData data{};
    ASSERT_EQ(t.MemoryMap(h, &data), 0);
    // Times 1: only the first unmap fails, so the second is the retry that succeeds.
    Control::set_fault(2, Call::MemoryUnmap, rivak::Fault{31, 31, 1});
    EXPECT_NE(t.MemoryUnmap(h, nullptr), 0);
    EXPECT_EQ(t.MemoryUnmap(h, nullptr), 0) << "retried";
    EXPECT_EQ(t.Close(h), 0);
    EXPECT_NE(t.Close(h), 0) << "closing twice";
    // A closed handle gives slot 0, and this call is still counted.
    EXPECT_EQ(t.GetSlotNumber(h), 0u);

    // Board 2's expected counts: the refused read, the double close and the failed unmap each
    // count as a call, so Read, Close and MemoryUnmap reach 2.
    const std::pair<Call, uint32_t> expected[] = {
        {Call::Open, 1},      {Call::Close, 2},    {Call::Read, 2},
        {Call::Write, 1},     {Call::MemoryMap, 1}, {Call::MemoryUnmap, 2},
        {Call::BarMap, 0},    {Call::BarUnmap, 0}, {Call::InterruptInfo, 0},
        {Call::SlotNumber, 1},
    };
    for (const auto& [call, count] : expected) {
        EXPECT_EQ(Control::calls(2, call), count) << rivak::call_name(call);
        // Board 0 was never used, so its count for each call stays 0.
        EXPECT_EQ(Control::calls(0, call), 0u) << rivak::call_name(call);
    }
    ASSERT_TRUE(Control::reload());
    EXPECT_EQ(Control::calls(2, Call::Close), 0u) << "counts start again with the boards";
}

}  // namespace
}  // namespace rivak_test
