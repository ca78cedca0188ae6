// Named events and waits: the driver's counting buffer events and the Windows auto/manual kinds.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "event_tool_process.h"
#include "eventually.h"
#include "shared_events.h"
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

std::string session_object(const std::string& session) { return zport::detail::shared_events_path(session); }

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

// A named-event session of one test's own, for tools that must find the table as they leave
// it; its table is removed when the test ends, whatever the tools left.
class PrivateSession {
public:
    explicit PrivateSession(const char* what) : name_(std::string(what) + "-" + std::to_string(::getpid())) {}
    ~PrivateSession() { zport::detail::remove_unused_shared_events(name_); }
    PrivateSession(const PrivateSession&) = delete;
    PrivateSession& operator=(const PrivateSession&) = delete;
    const std::string& name() const { return name_; }
    std::string path() const { return zport::detail::shared_events_path(name_); }

private:
    std::string name_;
};

// Runs the tool and waits, within a bound, for it to end: its exit code, or -2 when it hangs.
int run_bounded(std::vector<std::string> args) {
    EventTool tool(std::move(args));
    if (!tool.started()) return -3;
    if (!zando_test::eventually([&] { return tool.ended(); }, std::chrono::milliseconds(kMustSucceedMs))) return -2;
    return tool.exit_code();
}

// Writes bytes into the table file at offset, as a damaged or foreign table would hold them.
bool overwrite(const std::string& path, std::size_t offset, const void* bytes, std::size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool done = ::pwrite(fd, bytes, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
    ::close(fd);
    return done;
}

TEST(ZportSharedEvents, AWaitFindsASignalWhoseSetterDiedBeforeWakingIt) {
    Event named = make("zport-test-unwoken", ZP_EVENT_AUTO_RESET);
    std::atomic<uint32_t> result{ZP_WAIT_FAILED};
    std::atomic<bool> done{false};
    // Without limit: a timed wait would look once more at its end and hide the fault.
    std::thread waiter([&] {
        result = zp_wait_one(named.get(), ZP_INFINITE);
        done = true;
    });
    ASSERT_TRUE(waits_blocked(1));
    // The tool dies holding the table's lock, the event marked and no wait woken.
    EXPECT_EQ(run_bounded({"mark-and-die", "zport-test-unwoken"}), 0);
    const bool found = zando_test::eventually([&] { return done.load(); }, std::chrono::milliseconds(kMustSucceedMs));
    if (!found) zp_event_set(named.get());  // lets the waiter go, so that the test ends
    waiter.join();
    EXPECT_TRUE(found) << "the wait needed a third process to find the signal";
    EXPECT_EQ(result.load(), ZP_WAIT_OBJECT_0);
    // The lock its holder left behind serves the next caller.
    EXPECT_EQ(zp_event_set(named.get()), 1);
    EXPECT_EQ(zp_wait_one(named.get(), 0), ZP_WAIT_OBJECT_0);
}

TEST(ZportSharedEvents, AProcessWhoseMainThreadEndedStillHoldsItsEvent) {
    const PrivateSession session("zport-test-detached");
    // Its main thread gone (a zombie in /proc), its worker still waits on the event.
    EventTool waiter({"--session", session.name(), "wait-detached", "zport-test-kept", std::to_string(kMustSucceedMs)});
    ASSERT_TRUE(waiter.started());
    ASSERT_TRUE(waiter.ready());
    // A new name made meanwhile must not take over its record, nor its set wake the old wait.
    EXPECT_EQ(run_bounded({"--session", session.name(), "leave-set", "zport-test-newcomer"}), 0);
    EXPECT_FALSE(waiter.ended()) << "a set of another name ended the wait";
    EXPECT_EQ(run_bounded({"--session", session.name(), "set", "zport-test-kept"}), 0) << "the event was lost";
    EXPECT_EQ(waiter.exit_code(), 0);
}

TEST(ZportSharedEvents, AProcessInAnotherPidNamespaceStillHoldsItsEvent) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a PID namespace";
    const PrivateSession session("zport-test-namespace");
    // Process 1 of its namespace: its number means another process (or none) out here.
    EventTool waiter({"--pid-namespace", "-", "--session", session.name(), "wait", "zport-test-far",
                      std::to_string(kMustSucceedMs)});
    ASSERT_TRUE(waiter.started());
    if (!waiter.ready()) {
        if (waiter.exit_code() == 65) GTEST_SKIP() << "this system makes no PID namespace for us";
        FAIL() << "the waiter did not start";
    }
    EXPECT_EQ(run_bounded({"--session", session.name(), "leave-set", "zport-test-near"}), 0);
    EXPECT_EQ(run_bounded({"--session", session.name(), "set", "zport-test-far"}), 0) << "the event was lost";
    EXPECT_EQ(waiter.exit_code(), 0);
}

TEST(ZportSharedEvents, ATableWhoseLockIsDamagedFailsCallsAndIsRebuiltOnceUnused) {
    const PrivateSession session("zport-test-damaged");
    {
        EventTool user({"--session", session.name(), "wait", "zport-test-damaged", std::to_string(kMustSucceedMs)});
        ASSERT_TRUE(user.started());
        ASSERT_TRUE(user.ready());
        // The lock word names an owner that does not exist, so no kernel ever marks it dead.
        const uint32_t ghost = 0x3ffffff0u;
        ASSERT_TRUE(overwrite(session.path(), zport::detail::SharedEvents::kLockOffset, &ghost, sizeof ghost));
        EXPECT_EQ(run_bounded({"--session", session.name(), "probe", "-"}), 1) << "ran without the lock, or hung";
        EXPECT_EQ(run_bounded({"--session", session.name(), "set", "zport-test-damaged"}), 1);
    }  // the user is killed
    EXPECT_EQ(run_bounded({"--session", session.name(), "probe", "-"}), 0) << "not rebuilt once unused";
}

struct ForeignCase {
    const char* label;
    bool in_use;  // a live process of this layout holds the table while it is changed
    int probe;    // what a new process then finds
};

void PrintTo(const ForeignCase& c, std::ostream* os) { *os << c.label; }

class ZportSharedEventsLayout : public ::testing::TestWithParam<ForeignCase> {};

TEST_P(ZportSharedEventsLayout, AnotherLayoutIsReplacedWhenUnusedAndRefusedWhenInUse) {
    const ForeignCase& c = GetParam();
    const PrivateSession session("zport-test-layout");
    std::unique_ptr<EventTool> user;
    if (c.in_use) {
        user = std::make_unique<EventTool>(std::vector<std::string>{
            "--session", session.name(), "wait", "zport-test-layout", std::to_string(kMustSucceedMs)});
        ASSERT_TRUE(user->started());
        ASSERT_TRUE(user->ready());
        const uint32_t older = 1;
        ASSERT_TRUE(overwrite(session.path(), zport::detail::SharedEvents::kLayoutOffset, &older, sizeof older));
    } else {
        // A table of another size that its last user left: a file of ours, nobody holding it.
        // Its folder may go with the last table of another process in it: made again if so.
        const std::string folder = std::filesystem::path(session.path()).parent_path().string();
        int fd = -1;
        for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
            ::mkdir(folder.c_str(), 0700);
            fd = ::open(session.path().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        }
        ASSERT_GE(fd, 0) << session.path();
        const std::vector<char> junk(1000, '\x5a');
        EXPECT_EQ(::write(fd, junk.data(), junk.size()), static_cast<ssize_t>(junk.size()));
        ::close(fd);
    }
    EXPECT_EQ(run_bounded({"--session", session.name(), "probe", "-"}), c.probe);
}

INSTANTIATE_TEST_SUITE_P(Cases, ZportSharedEventsLayout,
                         ::testing::Values(ForeignCase{"UnusedOfAnotherSize", false, 0},
                                           ForeignCase{"InUseOfAnotherLayout", true, 1}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(ZportSharedEvents, WhatADeadProcessLeftIsRemovedByWhoeverMadeTheSession) {
    const PrivateSession session("zport-test-dead");
    EXPECT_EQ(run_bounded({"--session", session.name(), "leave-set", "zport-test-dead"}), 0);
    ASSERT_EQ(::access(session.path().c_str(), F_OK), 0) << "the dead tool left no table to remove";
    EXPECT_TRUE(zport::detail::remove_unused_shared_events(session.name()));
    EXPECT_NE(::access(session.path().c_str(), F_OK), 0);
}

// ---- where the table lives without a runtime folder ----

// The home folder of that user in the password database ("" when it has none).
std::string home_of(uid_t uid) {
    std::vector<char> buffer(16384);
    struct passwd entry{};
    struct passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return "";
    return found->pw_dir;
}

// Whether the folder is that user's own and neither group nor others may write it.
bool own_folder_of(const std::string& path, uid_t uid) {
    struct stat info{};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == uid &&
           (info.st_mode & 022) == 0;
}

// XDG_RUNTIME_DIR unset for the test (and the tools it starts), set back at its end.
class WithoutRuntimeFolder {
public:
    WithoutRuntimeFolder() {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        had_ = runtime != nullptr;
        if (had_) saved_ = runtime;
        ::unsetenv("XDG_RUNTIME_DIR");
    }
    ~WithoutRuntimeFolder() {
        if (had_) ::setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
    }
    WithoutRuntimeFolder(const WithoutRuntimeFolder&) = delete;
    WithoutRuntimeFolder& operator=(const WithoutRuntimeFolder&) = delete;

private:
    bool had_ = false;
    std::string saved_;
};

// Whether this user's home can hold the table: its own folder, closed to others, writable.
bool home_holds_table(const std::string& home) {
    return own_folder_of(home, ::geteuid()) && ::access(home.c_str(), W_OK | X_OK) == 0;
}

std::string file_name_of(const std::string& path) { return std::filesystem::path(path).filename().string(); }

TEST(ZportSharedEvents, WithoutARuntimeFolderTheTableLivesInTheUsersHomeWhateverHomeSays) {
    const std::string home = home_of(::geteuid());
    if (!home_holds_table(home)) GTEST_SKIP() << "this user's home '" << home << "' cannot hold the table";
    const WithoutRuntimeFolder no_runtime;
    const PrivateSession session("zport-test-home");
    ASSERT_EQ(session.path(), home + "/.cache/zport/" + file_name_of(session.path()));
    // The two tools disagree on HOME: the place comes from the password database alone.
    EventTool waiter({"--home", "/nonexistent", "--session", session.name(), "wait", "zport-test-home",
                      std::to_string(kMustSucceedMs)});
    ASSERT_TRUE(waiter.started());
    ASSERT_TRUE(waiter.ready());
    struct stat info{};
    ASSERT_EQ(::lstat(session.path().c_str(), &info), 0) << session.path();
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::lstat((home + "/.cache/zport").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(run_bounded({"--home", ::testing::TempDir(), "--session", session.name(), "set", "zport-test-home"}), 0);
    EXPECT_EQ(waiter.exit_code(), 0);
    EXPECT_NE(::access(session.path().c_str(), F_OK), 0) << session.path() << " left behind by its last process";
}

// ---- another user's objects (tests that run as root) ----

constexpr uid_t kOtherUser = 65534;

// A folder removed with all it holds when the test ends.
class TempTree {
public:
    explicit TempTree(const std::string& path) : path_(path) {}
    ~TempTree() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

private:
    std::string path_;
};

// A file held as a hostile user would hold it: every kind of lock, for the whole test.
class HeldFile {
public:
    explicit HeldFile(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd_ < 0) return;
        struct flock all{};
        all.l_type = F_WRLCK;
        all.l_whence = SEEK_SET;
        held_ = ::fchmod(fd_, 0666) == 0 && ::ftruncate(fd_, 4096) == 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0 &&
                ::fcntl(fd_, F_OFD_SETLK, &all) == 0;
    }
    ~HeldFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    bool held() const { return held_; }

private:
    int fd_ = -1;
    bool held_ = false;
};

struct HostileCase {
    const char* label;
    bool own_folder;  // the user's folder is its own (only the file in it is foreign)
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.label; }

class ZportSharedEventsHostile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(ZportSharedEventsHostile, AnotherUsersObjectNeitherHangsNorStopsNamedEvents) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
    const HostileCase& c = GetParam();
    // The tool runs as kOtherUser with a runtime folder of its own; root plays the other user.
    char runtime[] = "/tmp/zport-hostile-XXXXXX";
    ASSERT_NE(::mkdtemp(runtime), nullptr);
    const TempTree cleanup(runtime);
    ASSERT_EQ(::chown(runtime, kOtherUser, kOtherUser), 0);
    const std::string folder = std::string(runtime) + "/zport";
    ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(folder.c_str(), c.own_folder ? 0700 : 0777), 0);
    if (c.own_folder) {
        ASSERT_EQ(::chown(folder.c_str(), kOtherUser, kOtherUser), 0);
    }
    const std::string session = "zport-test-hostile";
    const std::string file =
        folder + "/" + std::filesystem::path(zport::detail::shared_events_path(session)).filename().string();
    const HeldFile hostile(file);
    ASSERT_TRUE(hostile.held());
    const std::vector<std::string> as_other{"--user", std::to_string(kOtherUser), "--runtime", runtime,
                                            "--session", session};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = as_other;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    // Refused at once, never waited on; named events still work within the process.
    EXPECT_EQ(run_bounded(with({"probe", "-"})), 1);
    EXPECT_EQ(run_bounded(with({"leave-set", "zport-test-hostile"})), 0);
    EXPECT_EQ(run_bounded(with({"wait", "zport-test-hostile", "0"})), 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, ZportSharedEventsHostile,
                         ::testing::Values(HostileCase{"FolderOfAnotherUser", false},
                                           HostileCase{"FileOfAnotherUserInTheUsersFolder", true}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(ZportSharedEvents, TheSharedMemoryFolderTakenFirstByAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
    // Without a runtime folder and a home (nobody's does not exist) the table's folder is
    // /dev/shm/zport-<uid>, which any user can make.
    if (own_folder_of(home_of(kOtherUser), kOtherUser)) GTEST_SKIP() << "the other user has a home of its own";
    const std::string folder = "/dev/shm/zport-" + std::to_string(kOtherUser);
    if (::mkdir(folder.c_str(), 0777) != 0) GTEST_SKIP() << folder << " exists already: not ours to change";
    const TempTree cleanup(folder);
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    const HeldFile hostile(folder + "/" + std::filesystem::path(zport::detail::shared_events_path("")).filename().string());
    ASSERT_TRUE(hostile.held());
    const std::vector<std::string> as_other{"--user", std::to_string(kOtherUser), "--runtime", "", "--session", ""};
    std::vector<std::string> probe = as_other;
    probe.insert(probe.end(), {"probe", "-"});
    EXPECT_EQ(run_bounded(probe), 1);
    std::vector<std::string> leave_set = as_other;
    leave_set.insert(leave_set.end(), {"leave-set", "zport-test-hostile"});
    EXPECT_EQ(run_bounded(leave_set), 0);
}

TEST(ZportSharedEvents, ASharedMemoryFolderTakenFirstByAnotherUserNoLongerStopsSharing) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
    if (!home_holds_table(home_of(0))) GTEST_SKIP() << "root's home cannot hold the table";
    const WithoutRuntimeFolder no_runtime;
    const PrivateSession session("zport-test-taken");
    // Our old place, taken first by another user: open to all, with a file of its own held.
    const std::string folder = "/dev/shm/zport-0";
    if (::mkdir(folder.c_str(), 0777) != 0) GTEST_SKIP() << folder << " exists already: not ours to change";
    const TempTree cleanup(folder);
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    ASSERT_EQ(::chown(folder.c_str(), kOtherUser, kOtherUser), 0);
    const std::string file = folder + "/" + file_name_of(session.path());
    const HeldFile hostile(file);
    ASSERT_TRUE(hostile.held());
    ASSERT_EQ(::chown(file.c_str(), kOtherUser, kOtherUser), 0);
    // Two of our processes still share the event, in the home's table.
    EventTool waiter({"--session", session.name(), "wait", "zport-test-taken", std::to_string(kMustSucceedMs)});
    ASSERT_TRUE(waiter.started());
    ASSERT_TRUE(waiter.ready());
    EXPECT_EQ(::access(session.path().c_str(), F_OK), 0) << session.path();
    EXPECT_EQ(run_bounded({"--session", session.name(), "set", "zport-test-taken"}), 0);
    EXPECT_EQ(waiter.exit_code(), 0);
    struct stat info{};
    ASSERT_EQ(::lstat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kOtherUser) << "the other user's file was touched";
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
