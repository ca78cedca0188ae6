// Register access through RIVAK_Read/RIVAK_Write and the register window of RIVAK_BARMap.
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "rivak_fixture.h"

namespace rivak_test {
namespace {

using rivak::Control;

class RivakRegisters : public RivakTest {};

TEST_F(RivakRegisters, WritesLatchPerBoardAndReadBackThroughEveryHandle) {
    const int32_t e = open(0);
    const int32_t e2 = open(0);
    const int32_t m1 = open(1);
    const int32_t m = open(2);
    ASSERT_EQ(t.write(e, 0x100, 0x11111111), 0);
    ASSERT_EQ(t.write(m1, 0x100, 0x22222222), 0);
    ASSERT_EQ(t.write(m, 0x100, 0x33333333), 0);
    // The read below checks that this high offset latched like any other.
    ASSERT_EQ(t.write(e, 0xFFFC, 0xCAFEF00D), 0);

    uint32_t value = 0;
    EXPECT_EQ(t.read(e2, 0x100, &value), 0);
    EXPECT_EQ(value, 0x11111111u) << "both handles of a board reach the same registers";
    EXPECT_EQ(t.read(m1, 0x100, &value), 0);
    EXPECT_EQ(value, 0x22222222u);
    EXPECT_EQ(t.read(m, 0x100, &value), 0);
    EXPECT_EQ(value, 0x33333333u);
    EXPECT_EQ(t.read(e, 0xFFFC, &value), 0);
    EXPECT_EQ(value, 0xCAFEF00Du);
    EXPECT_EQ(t.read(e, 0x104, &value), 0);
    EXPECT_EQ(value, 0u) << "an unwritten register reads 0";

    // Bus index is the byte address / 4: address 0x100 is index 0x40 and 0x104 is index 0x41.
    const rivak::RegisterBus& bus = Control::board(0)->bus();
    EXPECT_EQ(bus.written(0x40), 0x11111111u);
    EXPECT_EQ(bus.write_count(0x40), 1u);
    // One read each, e2's of 0x100 and e's of 0x104; reads through m1 and m landed on other
    // boards.
    EXPECT_EQ(bus.read_count(0x40), 1u);
    EXPECT_EQ(bus.read_count(0x41), 1u);
}

TEST_F(RivakRegisters, UnalignedOrOutsideAddressesAreRefusedAndTouchNothing) {
    for (uint32_t i = 0; i < 3; ++i) {
        rivak::Board& board = *Control::board(i);
        // Bounds come from each board's own bus, so the same loop fits any window size.
        const uint32_t size = board.bus().window_bytes();
        SCOPED_TRACE(size);
        const int32_t h = open(i);
        // size - 4 is the last aligned register; a 0x8000-byte window ends at 0x7FFC.
        ASSERT_EQ(t.write(h, size - 4, 7), 0) << "the last register is inside";
        uint32_t value = 0;
        ASSERT_EQ(t.read(h, size - 4, &value), 0);
        EXPECT_EQ(value, 7u);

        // Unaligned addresses, the window's end and beyond, and addresses near 2^32 where address
        // + 4 wraps; each must be refused by both Write and Read.
        for (const uint32_t address : {1u, 2u, 3u, 0x102u, size, size + 4, size - 2, 0x7FFFFFFCu,
                                       0xFFFFFFFCu, 0xFFFFFFFFu}) {
            zp_set_last_error(0);
            TPortIO io{address, 0x5A5A5A5A};
            EXPECT_NE(t.Write(h, &io), 0) << std::hex << address;
            EXPECT_EQ(zp_get_last_error(), ZP_ERROR_INVALID_PARAMETER) << std::hex << address;
            zp_set_last_error(0);
            EXPECT_NE(t.Read(h, &io), 0) << std::hex << address;
            EXPECT_EQ(zp_get_last_error(), ZP_ERROR_INVALID_PARAMETER) << std::hex << address;
        }
        // Sums every register's counts: only the in-range write and read above may have reached
        // the bus.
        uint32_t writes = 0;
        uint32_t reads = 0;
        for (uint32_t index = 0; index < size / 4; ++index) {
            writes += board.bus().write_count(index);
            reads += board.bus().read_count(index);
        }
        EXPECT_EQ(writes, 1u) << "refused writes reached the bus";
        EXPECT_EQ(reads, 1u) << "refused reads reached the bus";
        // Register 0 kept its value, so no refused access at 1, 2 or 3 was rounded down onto it.
        EXPECT_EQ(board.bus().written(0), 0u);
    }
    const int32_t h = open(0);
    zp_set_last_error(0);
    // A null TPortIO is refused for Read and Write alike.
    EXPECT_NE(t.Read(h, nullptr), 0);
    EXPECT_EQ(zp_get_last_error(), ZP_ERROR_INVALID_PARAMETER);
    EXPECT_NE(t.Write(h, nullptr), 0);
}

// Handler context that records what the bus passes to its handlers; on_read answers base + index,
// so each index gives a distinct value.
struct Probe {
    uint32_t base = 0;
    uint32_t last_index = 0;
    uint32_t last_value = 0;
    int writes = 0;
    static uint32_t on_read(void* ctx, uint32_t index) { return static_cast<Probe*>(ctx)->base + index; }
    static void on_write(void* ctx, uint32_t index, uint32_t value) {
        auto* p = static_cast<Probe*>(ctx);
        p->last_index = index;
        p->last_value = value;
        ++p->writes;
    }
};

TEST_F(RivakRegisters, InstalledHandlersAnswerAccessesAtTheirIndexOnly) {
    Probe probe{0xA0000000};
    rivak::RegisterBus& bus = Control::board(1)->bus();
    // Read handler on index 5 (address 0x14), write handler on index 3 (address 0x0C).
    bus.on_read(5, &Probe::on_read, &probe);
    bus.on_write(3, &Probe::on_write, &probe);
    const int32_t h = open(1);

    ASSERT_EQ(t.write(h, 0x14, 0x1234), 0);
    uint32_t value = 0;
    ASSERT_EQ(t.read(h, 0x14, &value), 0);
    EXPECT_EQ(value, 0xA0000005u) << "a register's read and write meanings are separate";
    // Index 5 has only a read handler, so its write latches as usual and the probe sees no write.
    EXPECT_EQ(bus.written(5), 0x1234u);
    EXPECT_EQ(probe.writes, 0);

    ASSERT_EQ(t.write(h, 0x0C, 0xBEEF), 0);
    EXPECT_EQ(probe.writes, 1);
    EXPECT_EQ(probe.last_index, 3u);
    EXPECT_EQ(probe.last_value, 0xBEEFu);
    ASSERT_EQ(t.read(h, 0x0C, &value), 0);
    EXPECT_EQ(value, 0xBEEFu) << "without a read handler the latch answers";
    ASSERT_EQ(t.read(h, 0x08, &value), 0);
    EXPECT_EQ(value, 0u);

    const int32_t other = open(0);
    ASSERT_EQ(t.read(other, 0x14, &value), 0);
    EXPECT_EQ(value, 0u) << "handlers belong to their board";

    // A null handler removes the one installed.
    bus.on_read(5, nullptr, nullptr);
    ASSERT_EQ(t.read(h, 0x14, &value), 0);
    EXPECT_EQ(value, 0x1234u) << "removing the handler restores the latch";
    // preset sets a latch directly; index 7 is address 0x1C.
    bus.preset(7, 0x77);
    ASSERT_EQ(t.read(h, 0x1C, &value), 0);
    EXPECT_EQ(value, 0x77u);
}

TEST_F(RivakRegisters, NullWindowModeHandsOutNoWindowAndAccessStillWorks) {
    const int32_t h = open(0);
    uint32_t value = 0;
    ASSERT_EQ(t.write(h, 0x20, 9), 0) << "access needs no mapped window";
    // Set to a non-null address to show that BARMap writes nullptr into it in this mode.
    void* window = &value;
    ASSERT_EQ(t.BARMap(h, &window), 0);
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(t.read(h, 0x20, &value), 0);
    EXPECT_EQ(value, 9u);

    window = &value;
    // BARUnmap also writes nullptr back through its pointer.
    EXPECT_EQ(t.BARUnmap(h, &window), 0);
    EXPECT_EQ(window, nullptr);
    zp_set_last_error(0);
    EXPECT_NE(t.BARUnmap(h, &window), 0) << "unmapping twice";
    EXPECT_EQ(zp_get_last_error(), ZP_ERROR_INVALID_PARAMETER);
    EXPECT_NE(t.BARMap(h, nullptr), 0);
    EXPECT_EQ(zp_get_last_error(), ZP_ERROR_INVALID_PARAMETER);
}

TEST_F(RivakRegisters, MemoryWindowModeHandsOutPlainZeroedMemoryWithoutBoardBehaviour) {
    Control::set_window_mode(1, rivak::WindowMode::Memory);
    rivak::Board& board = *Control::board(1);
    const int32_t a = open(1);
    const int32_t b = open(1);
    void* wa = nullptr;
    void* wb = nullptr;
    ASSERT_EQ(t.BARMap(a, &wa), 0);
    ASSERT_NE(wa, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wa) % 4, 0u);
    // The window is 0x8000 bytes, held as 0x2000 32-bit words.
    ASSERT_EQ(board.window().size(), 0x8000u / 4);
    EXPECT_EQ(static_cast<void*>(board.window().data()), wa);
    auto* words = static_cast<volatile uint32_t*>(wa);
    for (uint32_t i = 0; i < 0x8000 / 4; ++i) ASSERT_EQ(words[i], 0u) << i;

    words[0x40] = 0xFEEDu;
    words[0x1FFF] = 1;  // the last word is inside
    ASSERT_EQ(t.BARMap(b, &wb), 0);
    EXPECT_EQ(wb, wa) << "one window per board";
    EXPECT_EQ(static_cast<volatile uint32_t*>(wb)[0x40], 0xFEEDu);
    EXPECT_EQ(board.bus().write_count(0x40), 0u) << "the plain window has no board behaviour";

    ASSERT_EQ(t.BARUnmap(a, &wa), 0);
    EXPECT_EQ(wa, nullptr);
    ASSERT_EQ(t.Close(b), 0) << "closing unmaps too";
    // After a's unmap and b's close no handle holds the window.
    EXPECT_EQ(board.window_maps(), 0u);

    const int32_t c = open(1);
    void* wc = nullptr;
    ASSERT_EQ(t.BARMap(c, &wc), 0);
    EXPECT_EQ(static_cast<volatile uint32_t*>(wc)[0x40], 0u) << "a new first mapping starts zeroed";
}

// Several threads at once (the program's record threads and its GUI thread all reach the driver):
// every access lands, counts add up, and opening and closing meanwhile disturbs nothing.
TEST_F(RivakRegisters, ConcurrentCallersEachSeeTheirOwnRegisters) {
    constexpr uint32_t kThreads = 6;
    constexpr uint32_t kRounds = 2000;
    std::vector<int32_t> handles;
    // Six handles, two per board: threads i and i + 3 share board i % 3.
    for (uint32_t i = 0; i < kThreads; ++i) handles.push_back(open(i % 3));
    std::vector<uint32_t> mismatches(kThreads, 0);
    {
        // jthreads join when this vector is destroyed at the end of the block, so the checks below
        // run after every thread is done.
        std::vector<std::jthread> threads;
        for (uint32_t i = 0; i < kThreads; ++i) {
            threads.emplace_back([&, i] {
                // Registers no device model of any board claims (0x200 is model M's
                // demodulator bank, whose registers read back what the board measures).
                const uint32_t address = 0xF00 + 4 * i;
                for (uint32_t r = 0; r < kRounds; ++r) {
                    uint32_t value = 0;
                    // Values r * 16 + i differ between threads within a round because i < 16, so
                    // reading another thread's value counts as a mismatch.
                    if (t.write(handles[i], address, r * 16 + i) != 0 ||
                        t.read(handles[i], address, &value) != 0 || value != r * 16 + i) {
                        ++mismatches[i];
                    }
                }
            });
        }
        // A seventh thread opens and closes 200 handles across the boards meanwhile; a failed open
        // or close is counted against thread 0.
        threads.emplace_back([&] {
            for (uint32_t r = 0; r < 200; ++r) {
                const int32_t h = t.Open(r % 3);
                if (h == -1 || t.Close(h) != 0) ++mismatches[0];
            }
        });
    }
    for (uint32_t i = 0; i < kThreads; ++i) {
        EXPECT_EQ(mismatches[i], 0u) << i;
        // Address 0xF00 + 4i is register index 0x3C0 + i, written once per round.
        EXPECT_EQ(Control::board(i % 3)->bus().write_count(0x3C0 + i), kRounds) << i;
    }
    for (uint32_t b = 0; b < 3; ++b) {
        // Two threads per board at 2000 writes each; the seventh thread's opens and closes leave 2
        // handles per board.
        EXPECT_EQ(Control::calls(b, rivak::Call::Write), 2 * kRounds) << b;
        EXPECT_EQ(Control::open_handles(b), 2u) << b;
    }
}

// A reload while other threads read and write through their handles: an access lands on the
// board the handle was opened on or is refused, never reaches the boards the reload made, and
// once the reload is over every access through an old handle is refused.
TEST_F(RivakRegisters, AccessesRacingAReloadLandOnTheirOwnBoardOrAreRefused) {
    constexpr uint32_t kThreads = 6;
    constexpr uint32_t kBeforeReload = 500;  // accesses each thread makes before the reload starts
    std::vector<int32_t> handles;
    for (uint32_t i = 0; i < kThreads; ++i) handles.push_back(open(i % 3));
    // Counts threads that reached kBeforeReload rounds or stopped early; the main thread waits for
    // all six before reloading.
    std::atomic<uint32_t> ready{0};
    // Set only after reload returns, so a thread that reads true before its write knows the reload
    // was over.
    std::atomic<bool> reloaded{false};
    std::vector<uint32_t> landed(kThreads, 0);
    std::vector<uint32_t> wrong(kThreads, 0);
    {
        std::vector<std::jthread> threads;
        for (uint32_t i = 0; i < kThreads; ++i) {
            threads.emplace_back([&, i] {
                const uint32_t address = 0xF00 + 4 * i;  // no device model claims these
                // Refused: an invalid handle, nothing else.
                auto refused = [&](int32_t result) {
                    if (result == 0) return false;
                    if (zp_get_last_error() != ZP_ERROR_INVALID_HANDLE) ++wrong[i];
                    return true;
                };
                bool counted = false;  // in `ready`
                for (uint32_t r = 1;; ++r) {
                    // Read before the write: if the reload was already over, this write must be
                    // refused.
                    const bool after = reloaded.load();
                    if (refused(t.write(handles[i], address, r))) break;
                    ++landed[i];
                    uint32_t value = 0;
                    const int32_t read = t.read(handles[i], address, &value);
                    // Reached only after a write that succeeded; if the reload had finished before
                    // it, that success is wrong.
                    if (after) ++wrong[i];  // the reload was over: the write had to be refused
                    if (refused(read)) break;
                    if (value != r) ++wrong[i];
                    if (r == kBeforeReload) {
                        ready.fetch_add(1);
                        counted = true;
                    }
                    // One round after the reload is seen to be over ends the loop.
                    if (after) break;
                }
                if (!counted) ready.fetch_add(1);  // refused early (a fault): the reload need not wait
                uint32_t value = 0;
                while (!reloaded.load()) std::this_thread::yield();
                // After the reload, both a write and a read through the old handle must fail.
                if (t.write(handles[i], address, 1) == 0 || t.read(handles[i], address, &value) == 0) ++wrong[i];
            });
        }
        while (ready.load() < kThreads) std::this_thread::yield();
        // Reloads while the threads keep reading and writing.
        EXPECT_TRUE(Control::reload());
        reloaded.store(true);
    }
    for (uint32_t i = 0; i < kThreads; ++i) {
        EXPECT_EQ(wrong[i], 0u) << i;
        EXPECT_GE(landed[i], kBeforeReload) << i;
        // The new boards' counts start at 0, so any count here is an access through an old handle.
        EXPECT_EQ(Control::board(i % 3)->bus().write_count(0x3C0 + i), 0u) << i << ": an old handle reached a new board";
        EXPECT_EQ(Control::board(i % 3)->bus().read_count(0x3C0 + i), 0u) << i;
    }
    for (uint32_t b = 0; b < 3; ++b) {
        EXPECT_EQ(Control::calls(b, rivak::Call::Write), 0u) << b;
        EXPECT_EQ(Control::calls(b, rivak::Call::Read), 0u) << b;
        // The old handles belonged to the boards that went, so none are open on the new ones.
        EXPECT_EQ(Control::open_handles(b), 0u) << b;
    }
}

}  // namespace
}  // namespace rivak_test
