// The shared-memory ring through its exported functions, its reader API and the quosset_read
// tool run as a second process. Each test takes its device numbers from the test rings
// (ring_device.h), so that tests running side by side never share a segment.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "quosset/layout.h"
#include "quosset/quosset.h"
#include "quosset/reader.h"
#include "ring_device.h"

// Declared for posix_spawn, which receives it so that the tool runs with this process's
// environment.
extern char** environ;

namespace {

using quosset::Reader;
using zando_test::RingDevice;

// A block whose every 8 bytes hold its sequence number and the device.
// Reads from fd until `size` bytes came or it ends: how many came (the data is not kept).
size_t read_up_to(int fd, size_t size) {
    // The bytes go into a scratch buffer and are dropped. The loop stops at size, at end of file
    // (read returns 0 once every write end is closed) or at an error, so the count may fall short,
    // which the callers' assertions then show.
    std::vector<char> data(size);
    size_t have = 0;
    for (ssize_t got; have < size && (got = ::read(fd, data.data() + have, size - have)) > 0;)
        have += static_cast<size_t>(got);
    return have;
}

// Each full 8-byte step gets the low 32 bits of the sequence, then a fixed tag ORed with the
// device; a tail shorter than 8 bytes stays zero. Example: size 20 fills offsets 0 and 8 and
// leaves bytes 16 to 19 zero.
std::vector<std::byte> block_of(uint32_t size, uint64_t sequence, uint32_t device) {
    std::vector<std::byte> b(size);
    for (size_t at = 0; at + 8 <= size; at += 8) {
        const uint32_t words[2] = {static_cast<uint32_t>(sequence), 0xB10C0000u | device};
        std::memcpy(b.data() + at, words, sizeof words);
    }
    return b;
}

::testing::AssertionResult holds(std::span<const std::byte> data, uint64_t sequence, uint32_t device) {
    // Compares against a block built with the same size, so only the low 32 bits of the sequence
    // count; on a mismatch, the first 4 bytes are reported as the sequence found.
    const auto expected = block_of(static_cast<uint32_t>(data.size()), sequence, device);
    if (std::memcmp(data.data(), expected.data(), data.size()) == 0) return ::testing::AssertionSuccess();
    uint32_t got = 0;
    std::memcpy(&got, data.data(), sizeof got);
    return ::testing::AssertionFailure() << "block holds sequence " << got << ", expected " << sequence;
}

// Each test gets its own device from ring_. TearDown expects QUOSSET_OK even after a test has
// disconnected itself, because a repeated disconnect also returns it.
class Ring : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(DisconnectSharedMem(0, device_), QUOSSET_OK); }

    // A failed connect is only a non-fatal expectation and leaves the handle at 0, so the test
    // goes on with handle 0.
    uint32_t connect(uint32_t block_size) {
        uint32_t handle = 0;
        EXPECT_EQ(Connect2SharedMem(0, device_, block_size, &handle), QUOSSET_OK);
        return handle;
    }
    // Writes blocks first to first + count - 1, each stamped with its sequence; the ASSERT ends
    // only this helper at the first failure, not the calling test.
    void write(uint32_t handle, uint32_t size, uint64_t first, uint64_t count) {
        for (uint64_t s = first; s < first + count; ++s) {
            ASSERT_EQ(WriteToMem(handle, block_of(size, s, device_).data()), QUOSSET_OK) << s;
        }
    }
    // A failed open leaves a null reader and puts the library's error text in the failure; callers
    // assert non-null before using it.
    std::unique_ptr<Reader> open() {
        Reader::OpenResult result{};
        std::string error;
        auto r = Reader::open(device_, &result, &error);
        EXPECT_NE(r, nullptr) << error;
        return r;
    }

    RingDevice ring_;
    // Declared after ring_ because members are initialized in declaration order, so ring_ exists
    // when its number is read.
    const uint32_t device_ = ring_.number();
};

TEST_F(Ring, AReaderSeesEveryBlockInOrderThenWaits) {
    constexpr uint32_t kSize = 0x20000;
    const uint32_t h = connect(kSize);
    auto reader = open();
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->block_size(), kSize);
    std::vector<std::byte> out(kSize);
    for (uint64_t round = 0; round < 3; ++round) {
        write(h, kSize, round * 100, 100);  // more than a ring's worth over the rounds
        // Each round is read in full before the next one is written, so the reader stays within
        // the ring and misses nothing.
        for (uint64_t s = round * 100; s < round * 100 + 100; ++s) {
            const auto next = reader->next(out);
            ASSERT_EQ(next.status, Reader::Status::Block) << s;
            EXPECT_EQ(next.sequence, s);
            EXPECT_EQ(next.missed, 0u);
            ASSERT_TRUE(holds(out, s, device_));
        }
        // Once every written block has been taken, the next call returns Pending instead of a
        // block.
        EXPECT_EQ(reader->next(out).status, Reader::Status::Pending);
    }
}

TEST_F(Ring, AReaderThatFallsBehindCountsTheBlocksItMissed) {
    constexpr uint32_t kSize = 0x20000;
    const uint32_t h = connect(kSize);
    auto reader = open();
    ASSERT_NE(reader, nullptr);
    const uint32_t slots = reader->slot_count();
    ASSERT_GE(slots, 16u);
    std::vector<std::byte> out(kSize);
    // Writing slots + 7 blocks overwrites the 7 oldest. With 16 slots, blocks 0 to 22 are written
    // and the ring keeps 7 to 22, so the first read reports 7 missed and returns block 7.
    write(h, kSize, 0, slots + 7);
    auto next = reader->next(out);
    ASSERT_EQ(next.status, Reader::Status::Block);
    EXPECT_EQ(next.missed, 7u);
    EXPECT_EQ(next.sequence, 7u);
    EXPECT_TRUE(holds(out, 7, device_));
    // The rest, 8 to slots + 6, follow with nothing more missed.
    for (uint64_t s = 8; s < slots + 7; ++s) {
        next = reader->next(out);
        ASSERT_EQ(next.status, Reader::Status::Block);
        ASSERT_EQ(next.sequence, s);
        ASSERT_EQ(next.missed, 0u);
    }
    // A reader that comes late starts at the oldest block the ring still holds.
    auto late = open();
    ASSERT_NE(late, nullptr);
    // position is the oldest sequence still held, and written is the total written so far.
    EXPECT_EQ(late->position(), 7u);
    EXPECT_EQ(late->written(), slots + 7u);
}

TEST_F(Ring, TheWritersLossesAreMarkedOnTheNextBlockApartFromTheBlocksAReaderMissed) {
    constexpr uint32_t kSize = 4096;
    const uint32_t h = connect(kSize);
    auto reader = open();
    ASSERT_NE(reader, nullptr);
    const uint32_t slots = reader->slot_count();
    std::vector<std::byte> out(kSize);
    // Blocks 0..2, a gap of 5, block 3, gaps of 2 and 1 (one mark), block 4.
    write(h, kSize, 0, 3);
    ASSERT_EQ(NoteLostBlocks(h, 5), QUOSSET_OK);
    write(h, kSize, 3, 1);
    ASSERT_EQ(NoteLostBlocks(h, 2), QUOSSET_OK);
    ASSERT_EQ(NoteLostBlocks(h, 1), QUOSSET_OK);
    // A count of 0 is accepted and adds nothing, so block 4 carries 2 + 1 = 3.
    ASSERT_EQ(NoteLostBlocks(h, 0), QUOSSET_OK);
    write(h, kSize, 4, 1);
    // writer_lost() totals every note so far, 5 + 2 + 1 = 8, even before the reader has taken a
    // block.
    EXPECT_EQ(reader->writer_lost(), 8u);
    const uint64_t expected[] = {0, 0, 0, 5, 3};
    for (uint64_t s = 0; s < 5; ++s) {
        const auto next = reader->next(out);
        ASSERT_EQ(next.status, Reader::Status::Block);
        EXPECT_EQ(next.sequence, s);
        EXPECT_EQ(next.missed, 0u);
        EXPECT_EQ(next.writer_lost, expected[s]) << "block " << s;
    }
    // A writer's gap among blocks this reader missed is still reported, apart from them.
    ASSERT_EQ(NoteLostBlocks(h, 4), QUOSSET_OK);
    // Blocks 5 to slots + 6 are written while the reader is at 5, so the ring keeps 7 to slots +
    // 6. That makes 2 missed, and the 4 noted before block 5 is still handed over on block 7.
    write(h, kSize, 5, slots + 2);
    auto next = reader->next(out);
    ASSERT_EQ(next.status, Reader::Status::Block);
    EXPECT_EQ(next.missed, 2u);
    EXPECT_EQ(next.writer_lost, 4u);
    // A reader that comes later counts from the first block it reads.
    auto late = open();
    ASSERT_NE(late, nullptr);
    ASSERT_EQ(late->position(), 7u);
    for (uint64_t s = 7; s < slots + 7; ++s) {
        next = late->next(out);
        ASSERT_EQ(next.status, Reader::Status::Block);
        // Block 7 reports 0 here even though it gave the first reader 4: the gap was noted before
        // block 5, which was gone before this reader opened.
        ASSERT_EQ(next.writer_lost, 0u) << s;
    }
    ASSERT_EQ(NoteLostBlocks(h, 6), QUOSSET_OK);
    write(h, kSize, slots + 7, 1);
    next = late->next(out);
    ASSERT_EQ(next.status, Reader::Status::Block);
    EXPECT_EQ(next.writer_lost, 6u);
    // This total is the ring's, not the reader's own: 5 + 2 + 1 + 4 + 6 = 18, including gaps noted
    // before this reader opened.
    EXPECT_EQ(late->writer_lost(), 18u);
    // A handle that was never returned is refused as not connected.
    EXPECT_EQ(NoteLostBlocks(0x1234, 1), QUOSSET_E_NOT_CONNECTED);
}

TEST_F(Ring, ConnectAndDisconnectAreIdempotentAndOldHandlesAreRefused) {
    const uint32_t h = connect(4096);
    uint32_t again = 0;
    // Connecting again with the same block size is not an error and returns the handle already
    // held.
    EXPECT_EQ(Connect2SharedMem(0, device_, 4096, &again), QUOSSET_OK);
    EXPECT_EQ(again, h);
    // A different block size for a device that is already connected is refused.
    EXPECT_EQ(Connect2SharedMem(0, device_, 8192, &again), QUOSSET_E_BLOCK_SIZE);
    write(h, 4096, 0, 3);
    auto reader = open();
    ASSERT_NE(reader, nullptr);

    EXPECT_EQ(DisconnectSharedMem(0, device_), QUOSSET_OK);
    EXPECT_EQ(DisconnectSharedMem(0, device_), QUOSSET_OK);
    // The old handle is refused after the disconnect; the block's content does not matter here.
    EXPECT_EQ(WriteToMem(h, block_of(4096, 3, device_).data()), QUOSSET_E_NOT_CONNECTED);
    // The reader that had it open reads what was left, then learns that the writer went.
    std::vector<std::byte> out(4096);
    for (uint64_t s = 0; s < 3; ++s) EXPECT_EQ(reader->next(out).status, Reader::Status::Block);
    // The 3 blocks written before the disconnect can still be read, and Closed follows them.
    EXPECT_EQ(reader->next(out).status, Reader::Status::Closed);
    Reader::OpenResult result{};
    std::string error;
    EXPECT_EQ(Reader::open(device_, &result, &error), nullptr);
    EXPECT_EQ(result, Reader::OpenResult::NoSegment);
    EXPECT_NE(error.find("no writer"), std::string::npos) << error;

    // A reconnect gives a new handle, and the handle from before the disconnect stays refused.
    const uint32_t fresh = connect(4096);
    EXPECT_NE(fresh, h);
    EXPECT_EQ(WriteToMem(h, block_of(4096, 0, device_).data()), QUOSSET_E_NOT_CONNECTED);
    EXPECT_EQ(WriteToMem(fresh, block_of(4096, 0, device_).data()), QUOSSET_OK);
}

TEST_F(Ring, ADisconnectDuringWritesEndsThemCleanly) {
    const uint32_t h = connect(0x20000);
    // Both are shared with the writer thread, hence atomic; last keeps the first result other than
    // QUOSSET_OK.
    std::atomic<uint64_t> written{0};
    std::atomic<int32_t> last{QUOSSET_OK};
    std::thread writer([&] {
        const auto block = block_of(0x20000, 0, device_);
        for (;;) {
            const int32_t r = WriteToMem(h, block.data());
            if (r != QUOSSET_OK) {
                last = r;
                return;
            }
            written.fetch_add(1);
        }
    });
    // Allows up to 20 s for 50 writes, so that the disconnect falls among running writes; a writer
    // that stalls shows up in the count check below instead of hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (written.load() < 50 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_EQ(DisconnectSharedMem(0, device_), QUOSSET_OK);
    // The join returns only because the writer's loop ends at its first failing write, which the
    // disconnect has to cause.
    writer.join();
    EXPECT_GE(written.load(), 50u);
    EXPECT_EQ(last.load(), QUOSSET_E_NOT_CONNECTED);
}

TEST(RingArguments, BadArgumentsAreRefused) {
    RingDevice ring;
    const uint32_t d = ring.number();
    uint32_t h = 0;
    struct Case {
        int32_t mode;
        uint32_t device;
        uint32_t size;
        uint32_t* handle;
    };
    // Each case has one bad argument: mode 1, device 256, block size 0, one past
    // QUOSSET_MAX_BLOCK_SIZE, or a null handle pointer; every other argument in the case is valid.
    const Case cases[] = {
        {1, d, 4096, &h},
        {0, 256, 4096, &h},
        {0, d, 0, &h},
        {0, d, QUOSSET_MAX_BLOCK_SIZE + 1, &h},
        {0, d, 4096, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Connect2SharedMem(c.mode, c.device, c.size, c.handle), QUOSSET_E_ARGUMENT)
            << c.mode << " " << c.device << " " << c.size;
    }
    // d is not connected here, yet the result is QUOSSET_E_ARGUMENT, so a null block is refused
    // before the handle is looked up.
    EXPECT_EQ(WriteToMem(d, nullptr), QUOSSET_E_ARGUMENT);
    // A handle that no connect returned is refused as not connected rather than as a bad argument.
    EXPECT_EQ(WriteToMem(0x100 | d, "x"), QUOSSET_E_NOT_CONNECTED);
    EXPECT_EQ(DisconnectSharedMem(0, 256), QUOSSET_E_ARGUMENT);
    // Mode 1 is refused here just as it is by Connect2SharedMem.
    EXPECT_EQ(DisconnectSharedMem(1, d), QUOSSET_E_ARGUMENT);
    EXPECT_STREQ(QuossetResultText(QUOSSET_E_NOT_CONNECTED), "not connected");
}

// Segments this library did not make: planted under the device's name before anyone connects.
class Planted : public ::testing::Test {
protected:
    void TearDown() override {
        // Its result is ignored because the test may never have connected; the unlink then removes
        // whatever segment, planted or replaced, lies under the name.
        DisconnectSharedMem(0, device_);
        ::shm_unlink(quosset::segment_name(device_).c_str());
    }
    void plant(mode_t mode, const std::string& content) {
        const std::string name = quosset::segment_name(device_);
        ::shm_unlink(name.c_str());
        // O_EXCL makes planting fail rather than reuse an existing segment; the unlink above
        // clears any segment left under the name.
        const int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, mode);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        // shm_open's mode is reduced by the umask, so fchmod sets the exact permission bits the
        // test asks for.
        ASSERT_EQ(::fchmod(fd, mode), 0);
        // The write also gives the segment its size, which is 8192 bytes in these tests.
        ASSERT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
        ::close(fd);
    }
    RingDevice ring_;
    const uint32_t device_ = ring_.number();
};

TEST_F(Planted, ASegmentOthersMayAccessIsRefusedByBothSides) {
    // Mode 0644 lets other users read the segment.
    plant(0644, std::string(8192, 'x'));
    uint32_t h = 0;
    EXPECT_EQ(Connect2SharedMem(0, device_, 4096, &h), QUOSSET_E_FOREIGN);
    Reader::OpenResult result{};
    std::string error;
    EXPECT_EQ(Reader::open(device_, &result, &error), nullptr);
    EXPECT_EQ(result, Reader::OpenResult::Foreign);
    EXPECT_NE(error.find("not trusted"), std::string::npos) << error;
    struct stat st {};
    // The refusal leaves the planted segment in place; /dev/shm is where Linux exposes POSIX
    // shared memory names.
    EXPECT_EQ(::stat(("/dev/shm" + quosset::segment_name(device_)).c_str(), &st), 0) << "left alone";
}

TEST_F(Planted, ASegmentOfTheEarlierLayoutIsRefusedByTheReaderAndReplacedByTheWriter) {
    // What a writer of layout version 1 left: its header (the same first 72 bytes) over a ring of
    // bare stamps.
    quosset_header v1{};
    v1.magic = QUOSSET_MAGIC;
    v1.version = 1;
    v1.header_bytes = sizeof v1;
    v1.block_size = 4096;
    v1.state = QUOSSET_STATE_LIVE;
    v1.writer_pid = 1;
    std::string content(reinterpret_cast<const char*>(&v1), sizeof v1);
    // Zero padding after the header gives the same 8192-byte size as the other planted segments.
    content.resize(8192);
    plant(0600, content);
    Reader::OpenResult result{};
    std::string error;
    EXPECT_EQ(Reader::open(device_, &result, &error), nullptr);
    EXPECT_EQ(result, Reader::OpenResult::Corrupt);
    EXPECT_NE(error.find("layout version 1, this library reads version 2"), std::string::npos) << error;

    uint32_t h = 0;
    // The writer does not refuse the old layout: it replaces the segment and connects.
    ASSERT_EQ(Connect2SharedMem(0, device_, 4096, &h), QUOSSET_OK) << QuossetErrorText();
    ASSERT_EQ(WriteToMem(h, block_of(4096, 0, device_).data()), QUOSSET_OK);
    auto reader = Reader::open(device_, &result, &error);
    ASSERT_NE(reader, nullptr) << error;
    std::vector<std::byte> out(4096);
    EXPECT_EQ(reader->next(out).status, Reader::Status::Block);
}

TEST_F(Planted, ACorruptSegmentIsRefusedByTheReaderAndReplacedByTheWriter) {
    // A segment made of nothing but 'x' bytes fails the magic check.
    plant(0600, std::string(8192, 'x'));
    Reader::OpenResult result{};
    std::string error;
    EXPECT_EQ(Reader::open(device_, &result, &error), nullptr);
    EXPECT_EQ(result, Reader::OpenResult::Corrupt);
    EXPECT_NE(error.find("magic"), std::string::npos) << error;

    uint32_t h = 0;
    // The writer's replacement gives a ring that a reader can open and read block 0 from.
    ASSERT_EQ(Connect2SharedMem(0, device_, 4096, &h), QUOSSET_OK);
    ASSERT_EQ(WriteToMem(h, block_of(4096, 0, device_).data()), QUOSSET_OK);
    auto reader = Reader::open(device_, &result, &error);
    ASSERT_NE(reader, nullptr) << error;
    std::vector<std::byte> out(4096);
    const auto next = reader->next(out);
    EXPECT_EQ(next.status, Reader::Status::Block);
    EXPECT_TRUE(holds(out, 0, device_));
}

// ---- a writer in another process ----

// A child process that connects `device`, writes `blocks` blocks and then waits until it is
// killed (or the parent goes).
struct ChildWriter {
    pid_t pid = -1;

    // The pipe carries the child's result back: one byte, 'y' when it connected and wrote every
    // block, otherwise 'n'.
    ChildWriter(uint32_t device, uint32_t blocks) {
        int ready[2];
        EXPECT_EQ(::pipe2(ready, O_CLOEXEC), 0);
        pid = ::fork();
        // The child never returns into the test: after sending its verdict it pauses until a
        // signal ends it, so the segment stays held by a live process.
        if (pid == 0) {
            ::close(ready[0]);
            uint32_t h = 0;
            char verdict = Connect2SharedMem(0, device, 4096, &h) == QUOSSET_OK ? 'y' : 'n';
            for (uint32_t s = 0; s < blocks && verdict == 'y'; ++s)
                if (WriteToMem(h, block_of(4096, s, device).data()) != QUOSSET_OK) verdict = 'n';
            (void)!::write(ready[1], &verdict, 1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        // The parent's write end is closed first, so a child that dies before writing makes this
        // read return 0 instead of blocking.
        char verdict = 0;
        EXPECT_EQ(::read(ready[0], &verdict, 1), 1);
        EXPECT_EQ(verdict, 'y') << "the child could not write";
        ::close(ready[0]);
    }
    // Kills it and waits until it is gone (a zombie would still look alive).
    void kill() {
        // There is nothing to do after an earlier kill or a failed fork.
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Reset so that a second call, such as the destructor's, does nothing.
        pid = -1;
    }
    ~ChildWriter() { kill(); }
};

TEST(WriterProcess, ASegmentAnotherProcessWritesIsRefusedNamingThatProcess) {
    RingDevice ring;
    const uint32_t kDevice = ring.number();
    ChildWriter child(kDevice, 1);
    const pid_t holder = child.pid;
    uint32_t h = 0;
    // While the child holds the segment, this process's connect is refused as busy.
    EXPECT_EQ(Connect2SharedMem(0, kDevice, 4096, &h), QUOSSET_E_BUSY);
    const std::string why = QuossetErrorText();
    EXPECT_NE(why.find(quosset::segment_name(kDevice)), std::string::npos) << why;
    EXPECT_NE(why.find("(process " + std::to_string(holder) + ")"), std::string::npos) << why;
    child.kill();
    // Once the child is reaped, the same connect succeeds and the error text is empty again.
    ASSERT_EQ(Connect2SharedMem(0, kDevice, 4096, &h), QUOSSET_OK) << QuossetErrorText();
    EXPECT_STREQ(QuossetErrorText(), "");
    EXPECT_EQ(DisconnectSharedMem(0, kDevice), QUOSSET_OK);
}

// ---- the tool, as a second process ----

struct Tool {
    pid_t pid = -1;
    std::string err_path;

    // stdout_fd: where the tool's standard output goes (-1: /dev/null).
    Tool(const std::vector<std::string>& args, const std::string& tag, int stdout_fd = -1) {
        // The stderr file name carries the tag and this process's id, so tests in one process and
        // test processes running side by side keep separate files.
        err_path = ::testing::TempDir() + "quosset-" + tag + "-" + std::to_string(::getpid()) + ".err";
        std::vector<std::string> all{std::string(ZANDO_BIN_DIR) + "/quosset_read"};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // argv points into all, which stays alive until posix_spawn returns.
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (stdout_fd >= 0) {
            // dup2 leaves the new descriptor 1 without the close-on-exec flag, so a pipe end made
            // with O_CLOEXEC still becomes the tool's output.
            posix_spawn_file_actions_adddup2(&actions, stdout_fd, 1);
        } else {
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        }
        EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Tool() {
        // A tool not yet waited for is killed and reaped, so no test leaves one running.
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        std::remove(err_path.c_str());
    }
    Tool(const Tool&) = delete;
    Tool& operator=(const Tool&) = delete;
    int wait() {
        int status = 0;
        EXPECT_EQ(::waitpid(pid, &status, 0), pid);
        pid = -1;
        // Returns the exit code, or -1 when the tool ended by a signal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // wait(), but a tool that has not ended within `limit` (a hang, not a slow run) is killed:
    // -1.
    int wait_at_most(std::chrono::seconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        // With WNOHANG, waitpid returns 0 while the tool runs; it is polled every 5 ms until the
        // tool ends or the deadline passes.
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                ADD_FAILURE() << "the tool still runs after " << limit.count() << " s";
                return -1;  // the destructor kills it
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string err() const {
        std::ifstream in(err_path);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

uint64_t file_size(const std::string& path) {
    struct stat st {};
    // Returns 0 when the file does not exist yet, as before the tool has written anything.
    return ::stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

TEST(ReaderProcess, SeesEveryBlockOfSeveralRingsInOrder) {
    RingDevice ring;
    const uint32_t kDevice = ring.number();
    constexpr uint32_t kSize = 1024;
    uint32_t h = 0;
    ASSERT_EQ(Connect2SharedMem(0, kDevice, kSize, &h), QUOSSET_OK);
    Reader::OpenResult result{};
    std::string error;
    // The ring's slot count comes from a reader opened just for this, which is dropped at the end
    // of the statement.
    const uint32_t slots = Reader::open(kDevice, &result, &error)->slot_count();
    const uint64_t total = 3 * uint64_t{slots};
    const std::string out = ::testing::TempDir() + "quosset-out-" + std::to_string(::getpid()) + ".bin";
    // --blocks makes the tool read total blocks, three rings' worth, and write them to out.
    Tool tool({std::to_string(kDevice), "--blocks", std::to_string(total), "--out", out}, "every");
    // The writer never waits for readers; the test paces itself by what the reader has written
    // out, keeping within half a ring of it, so that nothing may be missed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (uint64_t s = 0; s < total; ++s) {
        // Writes wait while the writer is half a ring or more ahead of the blocks in the file.
        // Example: with 16 slots and 2 blocks in the file, blocks up to 9 go at once and block 10
        // waits.
        while (s - file_size(out) / kSize >= slots / 2) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the reader stopped at " << file_size(out) / kSize;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ASSERT_EQ(WriteToMem(h, block_of(kSize, s, kDevice).data()), QUOSSET_OK);
    }
    EXPECT_EQ(tool.wait(), 0) << tool.err();
    EXPECT_NE(tool.err().find(std::to_string(total) + " blocks read, 0 missed"), std::string::npos) << tool.err();
    std::ifstream in(out, std::ios::binary);
    std::vector<std::byte> block(kSize);
    for (uint64_t s = 0; s < total; ++s) {
        ASSERT_TRUE(in.read(reinterpret_cast<char*>(block.data()), kSize)) << s;
        ASSERT_TRUE(holds(block, s, kDevice)) << "block " << s;
    }
    // The file holds exactly total blocks, with nothing after them.
    EXPECT_EQ(in.peek(), EOF);
    EXPECT_EQ(DisconnectSharedMem(0, kDevice), QUOSSET_OK);
    std::remove(out.c_str());
}

TEST(ReaderProcess, ReportsTheBlocksItMissedWhileItsOutputWasBlocked) {
    RingDevice ring;
    const uint32_t kDevice = ring.number();
    constexpr uint32_t kSize = 0x20000;  // larger than a pipe holds
    uint32_t h = 0;
    ASSERT_EQ(Connect2SharedMem(0, kDevice, kSize, &h), QUOSSET_OK);
    Reader::OpenResult result{};
    std::string error;
    const uint32_t slots = Reader::open(kDevice, &result, &error)->slot_count();
    int pipe_fds[2];
    ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
    // The tool writes to the pipe, and the parent's copy of the write end is closed right after,
    // so the read loop below ends at end of file once the tool exits.
    Tool tool({std::to_string(kDevice), "--blocks", std::to_string(slots + 1)}, "missed", pipe_fds[1]);
    ::close(pipe_fds[1]);
    ASSERT_EQ(WriteToMem(h, block_of(kSize, 0, kDevice).data()), QUOSSET_OK);
    // Once output arrives the reader has taken block 0 and hangs in its write to the full pipe;
    // meanwhile the ring wraps over blocks 1 to 5.
    pollfd ready{pipe_fds[0], POLLIN, 0};
    // Block 0 appearing in the pipe is the sign that the reader has started; the wait lasts up to
    // 20 s.
    ASSERT_EQ(::poll(&ready, 1, 20000), 1);
    // Blocks 1 to slots + 5 are written without waiting; the ring keeps the last slots of them, 6
    // to slots + 5, so the reader misses exactly blocks 1 to 5.
    for (uint64_t s = 1; s <= slots + 5; ++s) ASSERT_EQ(WriteToMem(h, block_of(kSize, s, kDevice).data()), QUOSSET_OK);

    std::vector<std::byte> all;
    std::byte chunk[65536];
    // Draining the pipe lets the blocked tool finish; reading stops at end of file once the tool
    // exits.
    for (ssize_t got; (got = ::read(pipe_fds[0], chunk, sizeof chunk)) > 0;) all.insert(all.end(), chunk, chunk + got);
    ::close(pipe_fds[0]);
    EXPECT_EQ(tool.wait(), 0) << tool.err();
    EXPECT_NE(tool.err().find("missed 5 blocks before block 6"), std::string::npos) << tool.err();
    EXPECT_NE(tool.err().find(std::to_string(slots + 1) + " blocks read, 5 missed"), std::string::npos) << tool.err();
    // That makes slots + 1 blocks in all: block 0, then block i + 5 at each position i from 1 to
    // slots.
    ASSERT_EQ(all.size(), uint64_t{slots + 1} * kSize);
    EXPECT_TRUE(holds(std::span(all).first(kSize), 0, kDevice));
    for (uint64_t i = 1; i <= slots; ++i) {
        ASSERT_TRUE(holds(std::span(all).subspan(i * kSize, kSize), i + 5, kDevice)) << i;
    }
    EXPECT_EQ(DisconnectSharedMem(0, kDevice), QUOSSET_OK);
}

TEST(ReaderProcess, EndsWhenTheWriterGoesFirst) {
    RingDevice ring;
    const uint32_t kDevice = ring.number();
    uint32_t h = 0;
    ASSERT_EQ(Connect2SharedMem(0, kDevice, 4096, &h), QUOSSET_OK);
    for (uint64_t s = 0; s < 3; ++s) ASSERT_EQ(WriteToMem(h, block_of(4096, s, kDevice).data()), QUOSSET_OK);
    int pipe_fds[2];
    ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
    Tool tool({std::to_string(kDevice), "--blocks", "10"}, "gone", pipe_fds[1]);
    ::close(pipe_fds[1]);
    // Disconnect once the reader has passed on the three blocks there are.
    ASSERT_EQ(read_up_to(pipe_fds[0], 3 * 4096), 3u * 4096);
    // Disconnecting before the 10 requested blocks have come makes the tool exit with 1.
    ASSERT_EQ(DisconnectSharedMem(0, kDevice), QUOSSET_OK);
    EXPECT_EQ(tool.wait(), 1);
    ::close(pipe_fds[0]);
    EXPECT_NE(tool.err().find("the writer disconnected after 3 of 10 blocks"), std::string::npos) << tool.err();
}

TEST(ReaderProcess, ReportsTheWritersLossesApartFromItsOwnMisses) {
    RingDevice ring;
    const uint32_t kDevice = ring.number();
    uint32_t h = 0;
    ASSERT_EQ(Connect2SharedMem(0, kDevice, 4096, &h), QUOSSET_OK);
    for (uint64_t s = 0; s < 4; ++s) {
        if (s == 2) {
            ASSERT_EQ(NoteLostBlocks(h, 7), QUOSSET_OK);
        }
        ASSERT_EQ(WriteToMem(h, block_of(4096, s, kDevice).data()), QUOSSET_OK);
    }
    ASSERT_EQ(NoteLostBlocks(h, 2), QUOSSET_OK);  // after the last block: in the count only
    int pipe_fds[2];
    ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
    // Without --blocks, the tool reads until the writer disconnects and then exits with 0, unlike
    // the --blocks case that ends early.
    Tool tool({std::to_string(kDevice)}, "lost", pipe_fds[1]);
    ::close(pipe_fds[1]);
    ASSERT_EQ(read_up_to(pipe_fds[0], 4 * 4096), 4u * 4096);
    ASSERT_EQ(DisconnectSharedMem(0, kDevice), QUOSSET_OK);
    EXPECT_EQ(tool.wait(), 0) << tool.err();
    ::close(pipe_fds[0]);
    EXPECT_NE(tool.err().find("the writer lost 7 blocks before block 2"), std::string::npos) << tool.err();
    EXPECT_NE(tool.err().find("the writer lost 2 blocks after its last block"), std::string::npos) << tool.err();
    // 9 is 7 + 2: the note attached to a block and the note after the last block both count.
    EXPECT_NE(tool.err().find("4 blocks read, 0 missed, 9 lost by the writer"), std::string::npos) << tool.err();
}

TEST(ReaderProcess, AKilledWritersSegmentIsStaleAndTheNextWriterTakesItOver) {
    RingDevice ring;
    const uint32_t kDevice = ring.number();
    // The child connects, writes blocks 0 to 4 and stays alive, holding the segment.
    ChildWriter child(kDevice, 5);
    const pid_t writer = child.pid;
    Reader::OpenResult result{};
    std::string error;
    auto reader = Reader::open(kDevice, &result, &error);
    ASSERT_NE(reader, nullptr) << error;
    EXPECT_EQ(reader->writer_pid(), writer);
    EXPECT_FALSE(reader->writer_died());
    child.kill();

    // A reader that follows it reads what is left, then learns that the writer died.
    std::vector<std::byte> out(4096);
    // next still hands over the 5 blocks the dead writer left.
    for (uint64_t s = 0; s < 5; ++s) ASSERT_EQ(reader->next(out).status, Reader::Status::Block) << s;
    // The process is looked at now and then: a wait learns it.
    EXPECT_EQ(reader->wait_next(out, 20000).status, Reader::Status::Abandoned);
    EXPECT_TRUE(reader->writer_died());
    // The tool, coming after the death, reads nothing of the stale segment and fails.
    Tool tool({std::to_string(kDevice)}, "dead");
    // The tool exits with 1, and its message carries the dead writer's id and the count of stale
    // blocks.
    EXPECT_EQ(tool.wait(), 1) << tool.err();
    EXPECT_NE(tool.err().find("(process " + std::to_string(writer) + ") ended without disconnecting"), std::string::npos)
        << tool.err();
    EXPECT_NE(tool.err().find("5 blocks are stale"), std::string::npos) << tool.err();

    // The next writer takes the name over with a fresh ring.
    uint32_t h = 0;
    // The stale segment does not make the next connect busy: it succeeds and starts a fresh ring,
    // with written at 0 and this process as the writer.
    ASSERT_EQ(Connect2SharedMem(0, kDevice, 4096, &h), QUOSSET_OK) << QuossetErrorText();
    auto fresh = Reader::open(kDevice, &result, &error);
    ASSERT_NE(fresh, nullptr) << error;
    EXPECT_EQ(fresh->written(), 0u);
    EXPECT_EQ(fresh->writer_pid(), ::getpid());
    EXPECT_FALSE(fresh->writer_died());
    ASSERT_EQ(WriteToMem(h, block_of(4096, 0, kDevice).data()), QUOSSET_OK);
    const auto next = fresh->next(out);
    EXPECT_EQ(next.status, Reader::Status::Block);
    EXPECT_TRUE(holds(out, 0, kDevice));
    EXPECT_EQ(DisconnectSharedMem(0, kDevice), QUOSSET_OK);
    // A reader opened on the taken-over ring sees Closed after its writer disconnects.
    EXPECT_EQ(fresh->next(out).status, Reader::Status::Closed);
}

TEST(ReaderProcess, WithoutASegmentItSaysSoAndFails) {
    RingDevice ring;  // a number under which no segment lies
    const std::string device = std::to_string(ring.number());
    Tool none({device}, "none");
    // The tool exits with 2 both when nothing lies under the device and when the device number is
    // bad.
    EXPECT_EQ(none.wait(), 2);
    EXPECT_NE(none.err().find("no writer is connected to device " + device), std::string::npos) << none.err();
    // 256 is refused as a device number, so the tool prints its usage.
    Tool bad({"256"}, "bad");
    EXPECT_EQ(bad.wait(), 2);
    EXPECT_NE(bad.err().find("usage"), std::string::npos) << bad.err();
}

// ---- a damaged segment ----

// A live segment whose header a stray write changed: a state no writer sets, or no writing process
// named. Nothing tells then whether the writer lives or closed it: the tool fails (exit 2) with the
// reason, found when it opens the segment or while it follows it, and never waits on or takes the
// data for a clean close.
struct Damage {
    // name labels the case in SCOPED_TRACE, offset and value say what is written where in the
    // header, and reason is the text that both the reader and the tool must report.
    const char* name;
    size_t offset;
    int32_t value;
    const char* reason;
};
const Damage kDamages[] = {
    {"a state no writer sets", offsetof(quosset_header, state), 9, "the segment's state 9 is none a writer sets"},
    {"writer process 0", offsetof(quosset_header, writer_pid), 0, "the segment names no writing process (process 0)"},
    {"a negative writer process", offsetof(quosset_header, writer_pid), -5,
     "the segment names no writing process (process -5)"},
};

// Writes `value` into the device's header as a stray writer would (the mapping sees it at once).
void damage(uint32_t device, const Damage& d) {
    // Opens a second descriptor for the same object; the writer's mapping shares its pages, so the
    // write shows there without any notice to the writer.
    const int fd = ::shm_open(quosset::segment_name(device).c_str(), O_RDWR | O_CLOEXEC, 0);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    EXPECT_EQ(::pwrite(fd, &d.value, sizeof d.value, static_cast<off_t>(d.offset)),
              static_cast<ssize_t>(sizeof d.value));
    ::close(fd);
}

TEST(ReaderProcess, ADamagedSegmentIsRefusedWhenTheToolOpensIt) {
    for (const Damage& d : kDamages) {
        SCOPED_TRACE(d.name);
        // A fresh device for each case, so each damage lands on an undamaged segment.
        RingDevice ring;
        const uint32_t device = ring.number();
        uint32_t h = 0;
        ASSERT_EQ(Connect2SharedMem(0, device, 4096, &h), QUOSSET_OK);
        for (uint64_t s = 0; s < 2; ++s) ASSERT_EQ(WriteToMem(h, block_of(4096, s, device).data()), QUOSSET_OK);
        damage(device, d);
        Reader::OpenResult result{};
        std::string error;
        EXPECT_EQ(Reader::open(device, &result, &error), nullptr);
        EXPECT_EQ(result, Reader::OpenResult::Corrupt);
        EXPECT_NE(error.find(d.reason), std::string::npos) << error;
        Tool tool({std::to_string(device)}, "damaged");
        // wait_at_most turns a tool that waits on the damaged segment into a test failure instead
        // of a hung test.
        EXPECT_EQ(tool.wait_at_most(std::chrono::seconds(20)), 2) << tool.err();
        EXPECT_NE(tool.err().find("is not usable: " + std::string(d.reason)), std::string::npos) << tool.err();
        // The writer still disconnects cleanly from its damaged segment.
        EXPECT_EQ(DisconnectSharedMem(0, device), QUOSSET_OK);
    }
}

TEST(ReaderProcess, ASegmentDamagedWhileTheToolFollowsItEndsTheToolWithTheReason) {
    for (const Damage& d : kDamages) {
        SCOPED_TRACE(d.name);
        RingDevice ring;
        const uint32_t device = ring.number();
        uint32_t h = 0;
        ASSERT_EQ(Connect2SharedMem(0, device, 4096, &h), QUOSSET_OK);
        for (uint64_t s = 0; s < 2; ++s) ASSERT_EQ(WriteToMem(h, block_of(4096, s, device).data()), QUOSSET_OK);
        int pipe_fds[2];
        ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
        Tool tool({std::to_string(device)}, "damaged-later", pipe_fds[1]);
        ::close(pipe_fds[1]);
        // Damaged once the tool has passed on the two blocks there are, and waits for more.
        ASSERT_EQ(read_up_to(pipe_fds[0], 2 * 4096), 2u * 4096);
        // By now the tool is waiting for block 2, so the damage is found while it follows the
        // segment, not when it opens it.
        damage(device, d);
        EXPECT_EQ(tool.wait_at_most(std::chrono::seconds(20)), 2) << tool.err();
        ::close(pipe_fds[0]);
        EXPECT_NE(tool.err().find("is damaged: " + std::string(d.reason)), std::string::npos) << tool.err();
        // The summary still counts the 2 blocks read before the damage.
        EXPECT_NE(tool.err().find("2 blocks read, 0 missed"), std::string::npos) << tool.err();
        EXPECT_EQ(DisconnectSharedMem(0, device), QUOSSET_OK);
    }
}

}  // namespace
