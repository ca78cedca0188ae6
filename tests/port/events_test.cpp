// Named events and waits: the driver's counting buffer events and the Windows auto/manual kinds.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "event_tool_process.h"
#include "eventually.h"
#include "zport/zport.h"

namespace {

using zando_test::EventTool;

// Generous bound for waits that must succeed: a hang fails the test instead of blocking ctest.
constexpr uint32_t kMustSucceedMs = 10'000;

struct EventCloser {
    void operator()(zp_event* e) const noexcept { zp_event_close(e); }
};
using Event = std::unique_ptr<zp_event, EventCloser>;

Event make(const char* name, int kind, int initially = 0) {
    Event e(zp_event_create(name, kind, initially));
    EXPECT_NE(e, nullptr);
    return e;
}

// Takes every signal pending on the handle without blocking.
int drain(zp_event* e) {
    int taken = 0;
    while (zp_wait_one(e, 0) == ZP_WAIT_OBJECT_0) ++taken;
    return taken;
}

TEST(ZportEvents, CountingHandlesEachSeeEverySignal) {
    Event first = make("zport-test-count", ZP_EVENT_COUNTING);
    Event second(zp_event_open("zport-test-count"));
    ASSERT_NE(second, nullptr);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(zp_event_set(first.get()), 1);
    EXPECT_EQ(drain(first.get()), 3);
    EXPECT_EQ(drain(second.get()), 3);
}

TEST(ZportEvents, CountingHandleOpenedLaterSeesOnlyNewSignals) {
    Event early = make("zport-test-late", ZP_EVENT_COUNTING);
    zp_event_set(early.get());
    zp_event_set(early.get());
    // Opening through create gets the existing event and its kind, not a new one.
    Event late(zp_event_create("zport-test-late", ZP_EVENT_AUTO_RESET, 1));
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(zp_wait_one(late.get(), 0), ZP_WAIT_TIMEOUT);
    zp_event_set(late.get());
    EXPECT_EQ(drain(late.get()), 1);
    EXPECT_EQ(drain(early.get()), 3);
}

TEST(ZportEvents, CountingKeepsSignalsGivenWhileTheWaiterWasBusy) {
    constexpr int kSignals = 2000;
    Event producer = make("zport-test-busy", ZP_EVENT_COUNTING);
    Event consumer(zp_event_open("zport-test-busy"));
    ASSERT_NE(consumer, nullptr);
    std::atomic<int> received{0};
    std::thread waiter([&] {
        for (int i = 0; i < kSignals; ++i) {
            if (zp_wait_one(consumer.get(), kMustSucceedMs) != ZP_WAIT_OBJECT_0) return;
            received.fetch_add(1);
        }
    });
    for (int i = 0; i < kSignals; ++i) zp_event_set(producer.get());
    waiter.join();
    EXPECT_EQ(received.load(), kSignals);
    EXPECT_EQ(zp_wait_one(consumer.get(), 0), ZP_WAIT_TIMEOUT);  // and not one too many
}

TEST(ZportEvents, CountingResetClearsOnlyThisHandle) {
    Event a = make("zport-test-reset", ZP_EVENT_COUNTING);
    Event b(zp_event_open("zport-test-reset"));
    zp_event_set(a.get());
    zp_event_set(a.get());
    ASSERT_EQ(zp_event_reset(a.get()), 1);
    EXPECT_EQ(drain(a.get()), 0);
    EXPECT_EQ(drain(b.get()), 2);
}

TEST(ZportEvents, AutoResetWakesExactlyOneOfTwoWaiters) {
    Event event = make(nullptr, ZP_EVENT_AUTO_RESET);
    Event stop = make(nullptr, ZP_EVENT_MANUAL_RESET);
    Event woke = make(nullptr, ZP_EVENT_COUNTING);
    std::array<zp_event*, 2> both{event.get(), stop.get()};
    std::array<uint32_t, 2> results{};
    std::vector<std::thread> waiters;
    for (uint32_t& result : results) {
        waiters.emplace_back([&] {
            result = zp_wait_any(both.data(), 2, kMustSucceedMs);
            zp_event_set(woke.get());
        });
    }
    zp_event_set(event.get());
    ASSERT_EQ(zp_wait_one(woke.get(), kMustSucceedMs), ZP_WAIT_OBJECT_0);
    EXPECT_EQ(zp_wait_one(event.get(), 0), ZP_WAIT_TIMEOUT) << "the waiter did not take the signal";
    zp_event_set(stop.get());
    for (auto& t : waiters) t.join();
    // Had the signal stayed, the second waiter would have taken index 0 (the lowest) as well.
    EXPECT_EQ(std::count(results.begin(), results.end(), ZP_WAIT_OBJECT_0), 1);
    EXPECT_EQ(std::count(results.begin(), results.end(), ZP_WAIT_OBJECT_0 + 1), 1);
}

TEST(ZportEvents, ManualResetStaysSignalledUntilReset) {
    Event event = make(nullptr, ZP_EVENT_MANUAL_RESET, 1);
    EXPECT_EQ(zp_wait_one(event.get(), 0), ZP_WAIT_OBJECT_0);
    EXPECT_EQ(zp_wait_one(event.get(), 0), ZP_WAIT_OBJECT_0);
    ASSERT_EQ(zp_event_reset(event.get()), 1);
    EXPECT_EQ(zp_wait_one(event.get(), 0), ZP_WAIT_TIMEOUT);
}

// Which events of a pair are signalled before the wait, and what the wait must answer.
struct PairCase {
    int first_kind;
    int second_kind;
    bool first_set;
    bool second_set;
    uint32_t expected;
    const char* label;
};

void PrintTo(const PairCase& c, std::ostream* os) { *os << c.label; }

class ZportWaitPair : public ::testing::TestWithParam<PairCase> {};

TEST_P(ZportWaitPair, ReturnsLowestSignalledIndex) {
    const PairCase c = GetParam();
    Event first = make(nullptr, c.first_kind);
    Event second = make(nullptr, c.second_kind);
    if (c.first_set) zp_event_set(first.get());
    if (c.second_set) zp_event_set(second.get());
    const std::array<zp_event*, 2> pair{first.get(), second.get()};
    EXPECT_EQ(zp_wait_any(pair.data(), 2, 0), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Zport, ZportWaitPair,
    ::testing::Values(PairCase{ZP_EVENT_AUTO_RESET, ZP_EVENT_AUTO_RESET, false, false,
                               ZP_WAIT_TIMEOUT, "none_set"},
                      PairCase{ZP_EVENT_AUTO_RESET, ZP_EVENT_AUTO_RESET, false, true,
                               ZP_WAIT_OBJECT_0 + 1, "second_set"},
                      PairCase{ZP_EVENT_AUTO_RESET, ZP_EVENT_AUTO_RESET, true, true,
                               ZP_WAIT_OBJECT_0, "both_set"},
                      PairCase{ZP_EVENT_COUNTING, ZP_EVENT_MANUAL_RESET, false, true,
                               ZP_WAIT_OBJECT_0 + 1, "counting_then_manual"},
                      PairCase{ZP_EVENT_MANUAL_RESET, ZP_EVENT_COUNTING, false, true,
                               ZP_WAIT_OBJECT_0 + 1, "manual_then_counting"},
                      PairCase{ZP_EVENT_COUNTING, ZP_EVENT_AUTO_RESET, true, true, ZP_WAIT_OBJECT_0,
                               "counting_and_auto_set"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ZportEvents, WaitWakesOnTheSecondEventSetByAnotherThread) {
    Event first = make(nullptr, ZP_EVENT_AUTO_RESET);
    Event second = make(nullptr, ZP_EVENT_COUNTING);
    const std::array<zp_event*, 2> pair{first.get(), second.get()};
    std::thread setter([&] { zp_event_set(second.get()); });
    EXPECT_EQ(zp_wait_any(pair.data(), 2, kMustSucceedMs), ZP_WAIT_OBJECT_0 + 1);
    setter.join();
    EXPECT_EQ(zp_wait_any(pair.data(), 2, 0), ZP_WAIT_TIMEOUT);
}

TEST(ZportEvents, TimeOutIsInRealTimeEvenOnTheVirtualClock) {
    zp_clock_set_virtual(1);
    Event event = make(nullptr, ZP_EVENT_AUTO_RESET);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(zp_wait_one(event.get(), 20), ZP_WAIT_TIMEOUT);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
}

TEST(ZportEvents, NamedEventGoesAwayWithItsLastHandle) {
    Event created = make("zport-test-life", ZP_EVENT_MANUAL_RESET);
    EXPECT_EQ(zp_get_last_error(), ZP_ERROR_SUCCESS);
    Event opened(zp_event_create("zport-test-life", ZP_EVENT_AUTO_RESET, 0));
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(zp_get_last_error(), 183u) << "opening an existing event says so, as on Windows";
    zp_event_set(opened.get());
    EXPECT_EQ(zp_wait_one(created.get(), 0), ZP_WAIT_OBJECT_0) << "both handles name one event";
    created.reset();
    Event still(zp_event_open("zport-test-life"));
    EXPECT_NE(still, nullptr);
    opened.reset();
    still.reset();
    zp_set_last_error(0);
    EXPECT_EQ(zp_event_open("zport-test-life"), nullptr);
    EXPECT_EQ(zp_get_last_error(), ZP_ERROR_FILE_NOT_FOUND);
    // A new event of that name starts afresh (not signalled).
    Event fresh = make("zport-test-life", ZP_EVENT_MANUAL_RESET);
    EXPECT_EQ(zp_wait_one(fresh.get(), 0), ZP_WAIT_TIMEOUT);
}

TEST(ZportEvents, UnnamedEventsAreDistinct) {
    Event a = make("", ZP_EVENT_MANUAL_RESET);
    Event b = make("", ZP_EVENT_MANUAL_RESET);
    zp_event_set(a.get());
    EXPECT_EQ(zp_wait_one(b.get(), 0), ZP_WAIT_TIMEOUT);
    EXPECT_EQ(zp_event_open(""), nullptr);
}

TEST(ZportEvents, ClosingAHandleFailsItsWaiter) {
    zp_event* event = zp_event_create(nullptr, ZP_EVENT_AUTO_RESET, 0);
    ASSERT_NE(event, nullptr);
    uint32_t result = 0;
    std::thread waiter([&] { result = zp_wait_one(event, kMustSucceedMs); });
    zp_event_close(event);
    waiter.join();
    EXPECT_EQ(result, ZP_WAIT_FAILED);
}

TEST(ZportEvents, AClosedHandleStaysRefusedAfterNewEventsAreMade) {
    // Handles made after the close are spread over the free memory a closed one left behind;
    // none may answer to the closed handle.
    zp_event* closed = zp_event_create(nullptr, ZP_EVENT_MANUAL_RESET, 0);
    ASSERT_NE(closed, nullptr);
    zp_event_close(closed);
    std::vector<Event> fresh;
    for (int i = 0; i < 64; ++i) fresh.push_back(make(i % 2 ? "zport-test-reuse" : nullptr, ZP_EVENT_AUTO_RESET));
    for (const Event& e : fresh) ASSERT_NE(e.get(), closed);

    zp_set_last_error(0);
    EXPECT_EQ(zp_event_set(closed), 0);
    EXPECT_EQ(zp_get_last_error(), ZP_ERROR_INVALID_HANDLE);
    EXPECT_EQ(zp_event_reset(closed), 0);
    EXPECT_EQ(zp_wait_one(closed, 0), ZP_WAIT_FAILED);
    zp_event_close(closed);  // a second close is ignored and closes nothing else
    for (const Event& e : fresh) {
        EXPECT_EQ(zp_wait_one(e.get(), 0), ZP_WAIT_TIMEOUT) << "the refused set reached another event";
    }
    for (const Event& e : fresh) EXPECT_EQ(zp_event_set(e.get()), 1) << "still open";
}

// Blocks (bounded, generously) until `count` waits are parked in the table.
bool waits_blocked(uint32_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kMustSucceedMs);
    zp_event_stats stats{};
    for (zp_event_get_stats(&stats); stats.blocked_waits != count; zp_event_get_stats(&stats)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

uint64_t wakeups() {
    zp_event_stats stats{};
    zp_event_get_stats(&stats);
    return stats.wakeups;
}

TEST(ZportEvents, ASetWakesOnlyTheWaitsOfItsOwnEvent) {
    // Two buffer events as the driver makes them, each with its reader blocked on its handle.
    Event first = make("zport-test-wake-0", ZP_EVENT_COUNTING);
    Event second = make("zport-test-wake-1", ZP_EVENT_AUTO_RESET);
    Event first_reader(zp_event_open("zport-test-wake-0"));
    ASSERT_NE(first_reader, nullptr);
    std::atomic<uint32_t> first_result{0}, second_result{0};
    std::thread first_waiter([&] { first_result = zp_wait_one(first_reader.get(), kMustSucceedMs); });
    std::thread second_waiter([&] { second_result = zp_wait_one(second.get(), kMustSucceedMs); });
    ASSERT_TRUE(waits_blocked(2));

    const uint64_t before = wakeups();
    ASSERT_EQ(zp_event_set(second.get()), 1);
    second_waiter.join();
    EXPECT_EQ(second_result.load(), ZP_WAIT_OBJECT_0);
    EXPECT_EQ(wakeups(), before + 1) << "the set woke a wait on another event";
    EXPECT_TRUE(waits_blocked(1));

    ASSERT_EQ(zp_event_set(first.get()), 1);
    first_waiter.join();
    EXPECT_EQ(first_result.load(), ZP_WAIT_OBJECT_0);
    EXPECT_EQ(wakeups(), before + 2);
    EXPECT_TRUE(waits_blocked(0));
}

// ---- named events seen by other processes ----

TEST(ZportSharedEvents, AnotherProcessEndsABlockedWait) {
    // The wait with a local event beside it, as a reader waits on its channel and its terminate event.
    Event local = make(nullptr, ZP_EVENT_AUTO_RESET);
    Event named = make("zport-test-cross", ZP_EVENT_AUTO_RESET);
    std::atomic<uint32_t> result{ZP_WAIT_FAILED};
    std::thread waiter([&] {
        zp_event* const both[2] = {local.get(), named.get()};
        result = zp_wait_any(both, 2, kMustSucceedMs);
    });
    ASSERT_TRUE(waits_blocked(1));
    EventTool tool({"set", "zport-test-cross"});
    ASSERT_TRUE(tool.started());
    EXPECT_EQ(tool.exit_code(), 0);
    waiter.join();
    EXPECT_EQ(result.load(), ZP_WAIT_OBJECT_0 + 1);
    EXPECT_EQ(zp_wait_one(named.get(), 0), ZP_WAIT_TIMEOUT);  // auto-reset: taken
    // The local event still wakes the same kind of wait.
    std::thread local_waiter([&] {
        zp_event* const both[2] = {local.get(), named.get()};
        result = zp_wait_any(both, 2, kMustSucceedMs);
    });
    ASSERT_TRUE(waits_blocked(1));
    zp_event_set(local.get());
    local_waiter.join();
    EXPECT_EQ(result.load(), ZP_WAIT_OBJECT_0);
}

TEST(ZportSharedEvents, OneSignalWakesOneWaiterAcrossProcesses) {
    Event named = make("zport-test-first", ZP_EVENT_AUTO_RESET);
    EventTool tool({"wait", "zport-test-first", std::to_string(kMustSucceedMs)});
    ASSERT_TRUE(tool.started());
    ASSERT_TRUE(tool.ready());
    std::atomic<uint32_t> result{ZP_WAIT_FAILED};
    std::atomic<bool> done{false};
    std::thread waiter([&] {
        result = zp_wait_one(named.get(), kMustSucceedMs);
        done = true;
    });
    ASSERT_TRUE(waits_blocked(1));
    // One signal: one of the two waiters takes it, whichever comes first, and clears the event.
    ASSERT_EQ(zp_event_set(named.get()), 1);
    ASSERT_TRUE(zando_test::eventually([&] { return done || tool.ended(); },
                                       std::chrono::milliseconds(kMustSucceedMs)))
        << "no waiter took the signal";
    EXPECT_EQ(zp_wait_one(named.get(), 0), ZP_WAIT_TIMEOUT) << "the taken signal stayed";
    // The second signal goes to the other waiter.
    ASSERT_EQ(zp_event_set(named.get()), 1);
    waiter.join();
    EXPECT_EQ(result.load(), ZP_WAIT_OBJECT_0);
    EXPECT_EQ(tool.exit_code(), 0);
    EXPECT_EQ(zp_wait_one(named.get(), 0), ZP_WAIT_TIMEOUT);
}

TEST(ZportSharedEvents, OpenFindsTheEventOfAnotherProcessOnlyWhileItLives) {
    // The tool makes the event, signals it and ends without closing it: nothing of it is left.
    EventTool tool({"leave-set", "zport-test-left"});
    ASSERT_TRUE(tool.started());
    ASSERT_EQ(tool.exit_code(), 0);
    EXPECT_EQ(zp_event_open("zport-test-left"), nullptr);
    EXPECT_EQ(zp_get_last_error(), ZP_ERROR_FILE_NOT_FOUND);
    Event fresh = make("zport-test-left", ZP_EVENT_AUTO_RESET);
    EXPECT_EQ(zp_get_last_error(), ZP_ERROR_SUCCESS);  // made, not opened
    EXPECT_EQ(zp_wait_one(fresh.get(), 0), ZP_WAIT_TIMEOUT);  // no signal left behind
    // A set of a name nobody holds finds no event.
    EventTool nobody({"set", "zport-test-nobody"});
    ASSERT_TRUE(nobody.started());
    EXPECT_EQ(nobody.exit_code(), 1);
}

TEST(ZportSharedEvents, ManualResetStaysSignalledForEveryProcess) {
    Event named = make("zport-test-manual", ZP_EVENT_MANUAL_RESET);
    ASSERT_EQ(zp_event_set(named.get()), 1);
    for (int i = 0; i < 2; ++i) {
        EventTool tool({"wait", "zport-test-manual", "0"});
        ASSERT_TRUE(tool.started());
        EXPECT_EQ(tool.exit_code(), 0) << i;
    }
    ASSERT_EQ(zp_event_reset(named.get()), 1);
    EventTool tool({"wait", "zport-test-manual", "0"});
    ASSERT_TRUE(tool.started());
    EXPECT_EQ(tool.exit_code(), 2);
}

// The shared-memory file of a named-event session, named as zport.h says.
std::string session_object(const std::string& session) {
    uint64_t hash = 0xcbf29ce484222325ull;  // 64-bit FNV-1a
    for (const char c : session) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    char path[128];
    std::snprintf(path, sizeof path, "/dev/shm/zport-events-%u-%016llx", static_cast<unsigned>(::geteuid()),
                  static_cast<unsigned long long>(hash));
    return path;
}

TEST(ZportSharedEvents, TheLastProcessOfASessionTakesItsObjectAway) {
    const std::string session = "zport-test-leave-" + std::to_string(::getpid());
    const std::string object = session_object(session);
    // The waiter's child, forked without exec, ends by exit() before the waiter says it is ready.
    EventTool waiter({"--session", session, "wait", "zport-test-leave", std::to_string(kMustSucceedMs), "fork"});
    ASSERT_TRUE(waiter.started());
    ASSERT_TRUE(waiter.ready());
    EXPECT_EQ(::access(object.c_str(), F_OK), 0) << object << " went with a forked child";
    {
        EventTool other({"--session", session, "set", "zport-test-other"});
        ASSERT_TRUE(other.started());
        EXPECT_EQ(other.exit_code(), 1);
    }
    EXPECT_EQ(::access(object.c_str(), F_OK), 0) << object << " went while another process used it";
    // Still the waiter's object: a later process of the session reaches the wait.
    EventTool setter({"--session", session, "set", "zport-test-leave"});
    ASSERT_TRUE(setter.started());
    EXPECT_EQ(setter.exit_code(), 0);
    EXPECT_EQ(waiter.exit_code(), 0);
    EXPECT_NE(::access(object.c_str(), F_OK), 0) << object << " left behind by the session's last process";
}

TEST(ZportSharedEvents, NamesTooLongAreRefused) {
    const std::string name(300, 'n');
    EXPECT_EQ(zp_event_create(name.c_str(), ZP_EVENT_AUTO_RESET, 0), nullptr);
    EXPECT_EQ(zp_get_last_error(), ZP_ERROR_FILENAME_EXCED_RANGE);
}

TEST(ZportEvents, BadArgumentsFail) {
    Event event = make(nullptr, ZP_EVENT_AUTO_RESET, 1);
    zp_event* const nine[9] = {event.get(), event.get(), event.get(), event.get(), event.get(),
                               event.get(), event.get(), event.get(), event.get()};
    zp_event* const with_null[2] = {event.get(), nullptr};
    EXPECT_EQ(zp_wait_any(nullptr, 1, 0), ZP_WAIT_FAILED);
    EXPECT_EQ(zp_wait_any(nine, 0, 0), ZP_WAIT_FAILED);
    EXPECT_EQ(zp_wait_any(nine, 9, 0), ZP_WAIT_FAILED);
    EXPECT_EQ(zp_wait_any(with_null, 2, 0), ZP_WAIT_FAILED);
    EXPECT_EQ(zp_wait_one(nullptr, 0), ZP_WAIT_FAILED);
    EXPECT_EQ(zp_event_set(nullptr), 0);
    EXPECT_EQ(zp_event_reset(nullptr), 0);
    EXPECT_EQ(zp_event_create(nullptr, 7, 0), nullptr);
    EXPECT_EQ(zp_get_last_error(), ZP_ERROR_INVALID_PARAMETER);
    zp_event_close(nullptr);
    // None of the failures consumed the signal; eight handles is the most a wait takes.
    EXPECT_EQ(zp_wait_any(nine, 8, 0), ZP_WAIT_OBJECT_0);
}

}  // namespace
