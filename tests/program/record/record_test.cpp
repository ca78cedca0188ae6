// The record threads against the simulated board in its counter pattern: every buffer of a
// recording, in order, to a file and to shared memory; the demodulator's first buffer dropped;
// stop and restart; lost buffers counted, listed on stderr and carried in the shared-memory ring;
// errors that stop a recording but not its thread (a file-size limit among them, in a process of
// its own); targets never written (a link, a file another writer holds); the threads' priority;
// and shutdown while a display hand-over waits.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "text/StringsClassUnit.h"
#include "quosset/quosset.h"
#include "quosset/reader.h"
#include "record/RecordFile.h"
#include "record_fixture.h"
#include "ring_device.h"

namespace zando_test {
namespace {

using prog::TRecordTarget;

TRecordTarget file_target(const std::string& path) {
    TRecordTarget t;
    t.Destination = TRecordTarget::Kind::File;
    t.FileName = path;
    return t;
}

// A recording target: the file at `path`, or (memory) the shared-memory ring of `device`, with a
// reader open on it.
void open_target(bool memory, const std::string& path, uint32_t device, TRecordTarget* target,
                 std::unique_ptr<quosset::Reader>* reader) {
    *target = file_target(path);
    if (!memory) return;
    target->Destination = TRecordTarget::Kind::SharedMemory;
    ASSERT_EQ(Connect2SharedMem(0, device, kBufferBytes, &target->MemHandle), QUOSSET_OK);
    quosset::Reader::OpenResult result{};
    std::string error;
    *reader = quosset::Reader::open(device, &result, &error);
    ASSERT_NE(*reader, nullptr) << error;
}

// A display that keeps the sequence numbers of the buffers it was handed.
class CountingDisplay : public prog::TIQDisplay {
public:
    bool DisplayVisible() const override { return true; }
    void TakeBuffer(std::span<const std::byte> buffer, const prog::THandoverContext&) override {
        taken.push_back(sequence_of(buffer.data(), buffer.size(), 1));
    }
    std::vector<int64_t> taken;
};

struct Case {
    uint32_t channel;
    TRecordTarget::Kind destination;
    const char* name;
};

std::string russian(int32_t number) { return std::string(prog::MessageText(prog::kLangRussian, number)); }

// The gaps the record threads listed on stderr: buffers lost by their place in the recording
// (the buffer of the recording they came before), each place checked against its byte offset.
std::map<uint64_t, uint64_t> listed_gaps(const std::string& err) {
    std::map<uint64_t, uint64_t> gaps;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);) {
        // "...: <count> buffers lost before its buffer <at> (byte <offset>)"
        const size_t words = line.find(" buffers lost before its buffer ");
        const size_t colon = line.rfind(": ", words);
        if (words == std::string::npos || colon == std::string::npos) continue;
        unsigned long long count = 0, at = 0, offset = 0;
        const std::string tail = line.substr(colon + 2);
        EXPECT_EQ(std::sscanf(tail.c_str(), "%llu buffers lost before its buffer %llu (byte %llu)", &count, &at, &offset), 3)
            << line;
        EXPECT_EQ(offset, at * kBufferBytes) << line;
        gaps[at] += count;
    }
    return gaps;
}

// A drop of the board as a record thread listed it: `count` buffers lying directly before one of
// the recording's buffers `first` to `last` (the same buffer when placed exactly).
struct BoardGap {
    uint64_t count = 0;
    uint64_t first = 0;
    uint64_t last = 0;
};

// The board's drops the record threads listed on stderr, each line's bytes checked against its
// buffers.
std::vector<BoardGap> board_gaps(const std::string& err) {
    std::vector<BoardGap> gaps;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(", dropped by the board") == std::string::npos) continue;
        const size_t words = line.find(" buffers lost ");
        const size_t colon = line.rfind(": ", words);
        if (words == std::string::npos || colon == std::string::npos) {
            ADD_FAILURE() << line;
            continue;
        }
        const std::string tail = line.substr(colon + 2);
        unsigned long long count = 0, a = 0, b = 0, from = 0, to = 0;
        BoardGap gap;
        if (std::sscanf(tail.c_str(), "%llu buffers lost before its buffer %llu (byte %llu)", &count, &a, &to) == 3) {
            gap = {count, a, a};
            EXPECT_EQ(to, a * kBufferBytes) << line;
        } else if (std::sscanf(tail.c_str(), "%llu buffers lost between its buffers %llu and %llu (bytes %llu and %llu)",
                               &count, &a, &b, &from, &to) == 5) {
            gap = {count, a + 1, b};
            EXPECT_EQ(from, (a + 1) * kBufferBytes) << line;
            EXPECT_EQ(to, b * kBufferBytes) << line;
        } else if (std::sscanf(tail.c_str(), "%llu buffers lost between its start and its buffer %llu (bytes 0 and %llu)",
                               &count, &b, &to) == 3) {
            gap = {count, 0, b};
            EXPECT_EQ(to, b * kBufferBytes) << line;
        } else {
            ADD_FAILURE() << "unreadable gap: " << line;
            continue;
        }
        EXPECT_LT(gap.first, gap.last + 1) << line;
        gaps.push_back(gap);
    }
    return gaps;
}

// quosset_read following a device's ring into a file, as a process of its own.
class RingReaderTool {
public:
    RingReaderTool(uint32_t device, const std::string& out) {
        err_path_ = out + ".err";
        std::vector<std::string> args{std::string(ZANDO_BIN_DIR) + "/quosset_read", std::to_string(device), "--out", out};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        EXPECT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~RingReaderTool() {
        if (pid_ > 0) wait();
        std::remove(err_path_.c_str());
    }
    RingReaderTool(const RingReaderTool&) = delete;
    RingReaderTool& operator=(const RingReaderTool&) = delete;

    // Its exit code once it ended (it ends when the writer disconnects).
    int wait() {
        int status = 0;
        EXPECT_EQ(::waitpid(pid_, &status, 0), pid_);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string err() const {
        std::ifstream in(err_path_);
        return {std::istreambuf_iterator<char>(in), {}};
    }

private:
    pid_t pid_ = -1;
    std::string err_path_;
};

// The nice value of this process's thread named `name`, or nothing while there is none.
std::optional<int> thread_nice(const std::string& name) {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string n;
        std::getline(comm, n);
        if (n != name) continue;
        std::ifstream stat(task.path() / "stat");
        std::string text{std::istreambuf_iterator<char>(stat), {}};
        const size_t close = text.rfind(')');
        if (close == std::string::npos) return std::nullopt;
        std::istringstream fields(text.substr(close + 2));  // from field 3 (the state) on
        std::string field;
        for (int i = 3; i <= 19 && fields >> field; ++i)
            if (i == 19) return std::stoi(field);
    }
    return std::nullopt;
}

// Runs `trial` in a child process (a death test) and expects it to come back without a problem;
// the problem it names, if any, shows in the failure through the child's stderr.
void ExpectPassesInAProcessOfItsOwn(const std::function<std::string()>& trial) {
    EXPECT_EXIT(
        {
            const std::string problem = trial();
            std::fprintf(stderr, "%s\n", problem.empty() ? "trial passed" : problem.c_str());
            std::fflush(stderr);
            std::_Exit(problem.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "trial passed");
}

// Whether this process may raise a thread's priority to nice -10 (tried on a thread of its own).
bool may_raise_priority() {
    bool allowed = false;
    std::thread([&] { allowed = ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), -10) == 0; }).join();
    return allowed;
}

TEST_F(RecordTest, EveryBufferOfARecordingArrivesInOrderAndTheDemodulatorDropsItsFirst) {
    zando_test::RingDevice ring;  // first: it outlives the record threads
    prog::TRWThread_IQ iq(setup());
    prog::TRWThread_DMD dmd(setup());
    iq.Resume();
    dmd.Resume();
    const Case cases[] = {
        {1, TRecordTarget::Kind::File, "IQ to a file"},
        {1, TRecordTarget::Kind::SharedMemory, "IQ to shared memory"},
        {0, TRecordTarget::Kind::File, "demodulator to a file"},
        {0, TRecordTarget::Kind::SharedMemory, "demodulator to shared memory"},
    };
    constexpr uint64_t kBuffers = 12;
    const uint32_t device = ring.number();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prog::TRecordChannel& thread = c.channel == 1 ? static_cast<prog::TRecordChannel&>(iq) : dmd;
        // About 15 buffers a second on either channel (the demodulator's carries a bit a symbol).
        rivak::Control::set_dma_symbol_rate(0, c.channel == 1 ? 250e3 : 15e6);
        const std::string path = temp_file(c.name[0] == 'I' ? "iq" : "dmd");
        TRecordTarget target = file_target(path);
        std::unique_ptr<quosset::Reader> reader;
        if (c.destination == TRecordTarget::Kind::SharedMemory) {
            target.Destination = TRecordTarget::Kind::SharedMemory;
            ASSERT_EQ(Connect2SharedMem(0, device, kBufferBytes, &target.MemHandle), QUOSSET_OK);
            quosset::Reader::OpenResult result{};
            std::string error;
            reader = quosset::Reader::open(device, &result, &error);
            ASSERT_NE(reader, nullptr) << error;
        }
        const uint64_t closedBefore = thread.RecordingsClosed();
        thread.StartRecord(target);
        // The channel is off until now, so its counter says which buffer comes first.
        const uint32_t first = completed(c.channel);
        c.channel == 1 ? iq_capture(true) : demodulator_output(true);

        std::vector<int64_t> seq;
        std::vector<std::byte> block(kBufferBytes);
        uint64_t missed = 0;
        // A few blocks at a time, so that the GUI thread's turn comes round as well.
        auto drain = [&] {
            for (int i = 0; reader && i < 8; ++i) {
                const auto n = reader->next(block);
                if (n.status != quosset::Reader::Status::Block) return;
                missed += n.missed;
                seq.push_back(sequence_of(block.data(), block.size(), c.channel));
            }
        };
        ASSERT_TRUE(until([&] {
            drain();
            return thread.RecordedBytes() >= kBuffers * kBufferBytes;
        })) << thread.RecordedBytes();
        thread.StopRecord();
        // The thread counts the recording closed before it asks the GUI thread for the capture's
        // end: both are waited for.
        const bool captureOff = c.channel == 1 && c.destination == TRecordTarget::Kind::File;
        ASSERT_TRUE(until([&] {
            return thread.RecordingsClosed() == closedBefore + 1 && (!captureOff || board.ControlIQ.Master == 0);
        }));
        while (reader && reader->position() < reader->written()) drain();
        if (c.channel == 1) {
            // A file recording of the IQ channel switches the capture off as it ends.
            EXPECT_EQ(board.ControlIQ.Master, captureOff ? 0 : 1);
            iq_capture(false);
        } else {
            demodulator_output(false);
        }
        if (reader) {
            EXPECT_EQ(missed, 0u);
            EXPECT_EQ(DisconnectSharedMem(0, device), QUOSSET_OK);
        } else {
            seq = sequences(file_bytes(path), c.channel);
        }
        ASSERT_TRUE(in_order(seq));
        EXPECT_GE(seq.size(), kBuffers);
        EXPECT_EQ(seq.front(), first + (c.channel == 0 ? 1 : 0)) << "the demodulator's first buffer is dropped";
        EXPECT_EQ(thread.LostBuffers(), 0u);
        ASSERT_TRUE(until([&] { return view.last.count(c.channel) && view.last[c.channel].Closed; }));
        EXPECT_EQ(view.last[c.channel].Bytes, seq.size() * kBufferBytes);
        EXPECT_EQ(view.last[c.channel].LostBuffers, 0u);
        view.last.clear();
        std::remove(path.c_str());
    }
    EXPECT_TRUE(view.stopped.empty());
}

TEST_F(RecordTest, AStopAndStartWithinOneBufferNeverWritesIntoTheOldFile) {
    rivak::Control::set_dma_symbol_rate(0, 320e3);  // 50 ms a buffer
    prog::TRWThread_IQ iq(setup());
    iq.Resume();
    const std::string a = temp_file("a");
    const std::string b = temp_file("b");
    iq.StartRecord(file_target(a));
    iq_capture(true);
    ASSERT_TRUE(until([&] { return iq.RecordedBytes() >= 3 * kBufferBytes; }));
    iq.StopRecord();
    iq.StartRecord(file_target(b));
    ASSERT_TRUE(until([&] { return iq.RecordingsClosed() == 1; }));
    const uint64_t sizeA = file_bytes(a).size();
    ASSERT_TRUE(until([&] { return iq.RecordedBytes() >= 3 * kBufferBytes; }));
    EXPECT_EQ(file_bytes(a).size(), sizeA) << "nothing more went into the old file";
    iq.StopRecord();
    ASSERT_TRUE(until([&] { return iq.RecordingsClosed() == 2; }));

    const auto seqA = sequences(file_bytes(a), 1);
    const auto seqB = sequences(file_bytes(b), 1);
    ASSERT_TRUE(in_order(seqA));
    ASSERT_TRUE(in_order(seqB));
    EXPECT_EQ(seqB.front(), seqA.back() + 1) << "the new file goes on with the next buffer";
    std::remove(a.c_str());
    std::remove(b.c_str());
}

TEST_F(RecordTest, BuffersRefilledBeforeTheThreadTookThemAreCountedAndEveryReaderLearnsWhere) {
    zando_test::RingDevice ring;  // first: it outlives the record threads
    rivak::Control::set_dma_symbol_rate(0, 1e6);
    prog::TRWThread_IQ iq(setup());
    CountingDisplay display;
    iq.Handover().Attach(prog::TDisplayKind::Spectr, &display);
    iq.Resume();
    const uint32_t ringSize = prog::DriverBuffersPerCH();
    const uint32_t kDevice = ring.number();
    for (const auto destination : {TRecordTarget::Kind::File, TRecordTarget::Kind::SharedMemory}) {
        const bool memory = destination == TRecordTarget::Kind::SharedMemory;
        SCOPED_TRACE(memory ? "shared memory" : "file");
        view.last.clear();
        const std::string path = temp_file("gap");
        TRecordTarget target;
        std::unique_ptr<quosset::Reader> reader;
        ASSERT_NO_FATAL_FAILURE(open_target(memory, path, kDevice, &target, &reader));
        const uint64_t closedBefore = iq.RecordingsClosed();
        const uint64_t servedBefore = iq.Handover().Served();
        ::testing::internal::CaptureStderr();
        iq.StartRecord(target);
        iq_capture(true);
        ASSERT_TRUE(until([&] { return iq.RecordedBytes() >= 2 * kBufferBytes; }));
        // The spectrum asks for a buffer and the GUI thread does not come round to it while the
        // ring wraps twice: the thread waits in the hand-over and the board refills what it did
        // not take.
        iq.Handover().SpectrGo = true;
        ASSERT_TRUE(eventually([&] { return iq.Handover().Waiting(); }));
        const uint32_t waitingAt = completed(1);
        ASSERT_TRUE(eventually([&] { return completed(1) >= waitingAt + 2 * ringSize + 2; }));
        ASSERT_TRUE(until([&] { return iq.Handover().Served() == servedBefore + 1; }));
        ASSERT_TRUE(until([&] { return iq.RecordedBytes() >= 20 * kBufferBytes; }));
        iq.StopRecord();
        ASSERT_TRUE(until([&] { return iq.RecordingsClosed() == closedBefore + 1; }));
        const std::string err = ::testing::internal::GetCapturedStderr();
        iq_capture(false);

        // The recording as its reader finds it, and the gaps the ring marks.
        std::vector<int64_t> seq;
        std::vector<uint64_t> marked;
        std::vector<std::byte> block(kBufferBytes);
        for (auto n = reader ? reader->next(block) : quosset::Reader::Next{};
             n.status == quosset::Reader::Status::Block; n = reader->next(block)) {
            EXPECT_EQ(n.missed, 0u);
            seq.push_back(sequence_of(block.data(), block.size(), 1));
            marked.push_back(n.writer_lost);
        }
        if (!memory) seq = sequences(file_bytes(path), 1);
        std::map<uint64_t, uint64_t> gaps;
        uint64_t lost = 0;
        for (size_t i = 0; i < seq.size(); ++i) {
            ASSERT_GE(seq[i], 0) << "buffer " << i << " is not whole";
            if (i == 0) continue;
            ASSERT_GT(seq[i], seq[i - 1]) << "never out of order";
            const auto gap = static_cast<uint64_t>(seq[i] - seq[i - 1] - 1);
            if (gap > 0) gaps[i] = gap;
            lost += gap;
            if (memory) {
                EXPECT_EQ(marked[i], gap) << "the ring marks block " << i;
            }
        }
        EXPECT_GE(lost, ringSize) << "the thread waited through more than a ring";
        EXPECT_EQ(iq.LostBuffers(), lost) << "every missing buffer is counted";
        EXPECT_EQ(listed_gaps(err), gaps) << err;
        EXPECT_NE(err.find("ended: " + std::to_string(seq.size()) + " buffers recorded, " + std::to_string(lost) + " lost"),
                  std::string::npos)
            << err;
        if (memory) {
            EXPECT_EQ(reader->writer_lost(), lost);
            EXPECT_EQ(DisconnectSharedMem(0, kDevice), QUOSSET_OK);
        }
        ASSERT_TRUE(until([&] { return view.last.count(1) && view.last[1].Closed; }));
        EXPECT_EQ(view.last[1].LostBuffers, lost);
        std::remove(path.c_str());
    }
    ASSERT_EQ(display.taken.size(), 2u);
    EXPECT_GE(display.taken[0], 0) << "the display got a whole copy";
}

TEST_F(RecordTest, WhatTheBoardDroppedWhileTheBusStalledIsCountedAndCarriedInTheRing) {
    zando_test::RingDevice ring;  // first: it outlives the record threads
    rivak::Control::set_dma_symbol_rate(0, 2e6);  // 8 ms a buffer
    prog::TRWThread_IQ iq(setup());
    iq.Resume();
    const uint32_t kDevice = ring.number();
    for (const auto destination : {TRecordTarget::Kind::File, TRecordTarget::Kind::SharedMemory}) {
        const bool memory = destination == TRecordTarget::Kind::SharedMemory;
        SCOPED_TRACE(memory ? "shared memory" : "file");
        view.last.clear();
        const std::string path = temp_file("stall");
        TRecordTarget target;
        std::unique_ptr<quosset::Reader> reader;
        ASSERT_NO_FATAL_FAILURE(open_target(memory, path, kDevice, &target, &reader));
        const uint64_t closedBefore = iq.RecordingsClosed();
        const uint32_t overflowBefore = board.ReadPort(prog::DemBase + 0x0A) >> 16;
        iq.StartRecord(target);
        iq_capture(true);
        ASSERT_TRUE(until([&] { return iq.RecordedBytes() >= 3 * kBufferBytes; }));
        rivak::Control::stall_dma(0, 1000);
        const uint64_t after = iq.RecordedBytes() + 10 * kBufferBytes;
        ASSERT_TRUE(until([&] { return iq.RecordedBytes() >= after; }));
        iq.StopRecord();
        ASSERT_TRUE(until([&] { return iq.RecordingsClosed() == closedBefore + 1 && view.last.count(1) && view.last[1].Closed; }));
        const uint32_t overflow = (board.ReadPort(prog::DemBase + 0x0A) >> 16) - overflowBefore;
        EXPECT_GT(overflow, 0u) << "the stall made the board drop data";
        EXPECT_EQ(view.last[1].LostBuffers, overflow) << "shown, not hidden";
        EXPECT_NE(prog::RecordLossText(view.last[1]).find(std::to_string(overflow)), std::string::npos);
        if (memory) {
            EXPECT_EQ(reader->writer_lost(), overflow) << "a reader of the ring learns it too";
            EXPECT_EQ(DisconnectSharedMem(0, kDevice), QUOSSET_OK);
        }
        iq_capture(false);
        std::remove(path.c_str());
    }
}

// A stall of the bus makes the board drop buffers between two it delivers. The counter pattern
// numbers the board's data, so the hole shows in the recording: the thread lists the drop at a
// place that holds it (exactly, or between two buffers when the board's count cannot tell more),
// and a ring's reader, quosset_read, finds the writer's loss marked at the first block surely
// after it.
TEST_F(RecordTest, ADropOfTheBoardIsListedWhereItLiesAndMarkedInTheRing) {
    zando_test::RingDevice ring;  // first: it outlives the record threads
    struct StallCase {
        uint32_t channel;
        TRecordTarget::Kind destination;
        double symbolRate;  // IQ: 8 ms a buffer; demodulator: 70 ms
        const char* name;
    };
    const StallCase cases[] = {
        {1, TRecordTarget::Kind::File, 2e6, "IQ to a file"},
        {1, TRecordTarget::Kind::SharedMemory, 2e6, "IQ to shared memory"},
        {0, TRecordTarget::Kind::File, 15e6, "demodulator to a file"},
        {0, TRecordTarget::Kind::SharedMemory, 15e6, "demodulator to shared memory"},
    };
    prog::TRWThread_IQ iq(setup());
    prog::TRWThread_DMD dmd(setup());
    iq.Resume();
    dmd.Resume();
    const uint32_t device = ring.number();
    for (const StallCase& c : cases) {
        SCOPED_TRACE(c.name);
        const bool memory = c.destination == TRecordTarget::Kind::SharedMemory;
        prog::TRecordChannel& thread = c.channel == 1 ? static_cast<prog::TRecordChannel&>(iq) : dmd;
        rivak::Control::set_dma_symbol_rate(0, c.symbolRate);
        const std::string path = temp_file("drop");
        const std::string ringCopy = temp_file("drop-ring");
        TRecordTarget target = file_target(path);
        std::unique_ptr<RingReaderTool> tool;
        if (memory) {
            target.Destination = TRecordTarget::Kind::SharedMemory;
            ASSERT_EQ(Connect2SharedMem(0, device, kBufferBytes, &target.MemHandle), QUOSSET_OK);
            tool = std::make_unique<RingReaderTool>(device, ringCopy);
        }
        auto overflow = [&] {
            const uint32_t word = board.ReadPort(prog::DemBase + 0x0A);
            return c.channel == 1 ? word >> 16 : word & 0xFFFFu;
        };
        const uint32_t overflowBefore = overflow();
        const uint64_t closedBefore = thread.RecordingsClosed();
        view.last.clear();
        ::testing::internal::CaptureStderr();
        thread.StartRecord(target);
        c.channel == 1 ? iq_capture(true) : demodulator_output(true);
        ASSERT_TRUE(until([&] { return thread.RecordedBytes() >= 3 * kBufferBytes; }));
        rivak::Control::stall_dma(0, 400);
        // The board counts what it dropped when the stall ends; the thread lists it once the
        // GUI thread read the count for it.
        ASSERT_TRUE(until([&] { return thread.LostBuffers() > 0; }));
        const uint64_t after = thread.RecordedBytes() + 3 * kBufferBytes;
        ASSERT_TRUE(until([&] { return thread.RecordedBytes() >= after; }));
        thread.StopRecord();
        ASSERT_TRUE(until([&] { return thread.RecordingsClosed() == closedBefore + 1 && view.last.count(c.channel) && view.last[c.channel].Closed; }));
        const std::string err = ::testing::internal::GetCapturedStderr();
        c.channel == 1 ? iq_capture(false) : demodulator_output(false);
        const uint32_t dropped = overflow() - overflowBefore;
        ASSERT_GT(dropped, 0u) << "the stall made the board drop data";

        std::vector<int64_t> seq;
        if (memory) {
            EXPECT_EQ(DisconnectSharedMem(0, device), QUOSSET_OK);
            EXPECT_EQ(tool->wait(), 0) << tool->err();
            seq = sequences(file_bytes(ringCopy), c.channel);
        } else {
            seq = sequences(file_bytes(path), c.channel);
        }
        // Where the recording lacks buffers by their numbers.
        std::map<uint64_t, uint64_t> holes;
        for (size_t i = 0; i < seq.size(); ++i) {
            ASSERT_GE(seq[i], 0) << "buffer " << i << " is not whole";
            if (i > 0 && seq[i] != seq[i - 1] + 1) holes[i] = static_cast<uint64_t>(seq[i] - seq[i - 1] - 1);
        }
        ASSERT_FALSE(holes.empty());
        uint64_t missing = 0;
        for (const auto& [at, size] : holes) missing += size;
        EXPECT_EQ(missing, dropped) << "the holes are what the board dropped";

        // Every hole lies where a line put it: before each buffer of the recording, the lines
        // place at least the buffers the holes before it lack and at most those that may lie
        // before it. (A machine that holds the engine back after the stall makes it drop a
        // few more buffers there, listed apart.)
        const std::vector<BoardGap> gaps = board_gaps(err);
        ASSERT_FALSE(gaps.empty()) << err;
        std::map<uint64_t, uint64_t> marks;
        for (size_t k = 0; k <= seq.size(); ++k) {
            uint64_t surely = 0, possibly = 0, holesBefore = 0;
            for (const BoardGap& g : gaps) {
                if (g.last <= k) surely += g.count;
                if (g.first <= k) possibly += g.count;
            }
            for (const auto& [at, size] : holes)
                if (at <= k) holesBefore += size;
            EXPECT_LE(surely, holesBefore) << "before buffer " << k << ": " << err;
            EXPECT_LE(holesBefore, possibly) << "before buffer " << k << ": " << err;
        }
        for (const BoardGap& g : gaps) {
            EXPECT_LT(g.last, seq.size()) << "placed before a buffer of the recording: " << err;
            marks[g.last] += g.count;
        }
        EXPECT_EQ(thread.LostBuffers(), dropped);
        EXPECT_EQ(view.last[c.channel].LostBuffers, dropped) << "shown";
        EXPECT_NE(err.find(std::to_string(dropped) + " lost (" + std::to_string(dropped) + " of them dropped by the board)"),
                  std::string::npos)
            << err;
        if (memory) {
            // The ring marks the first block surely after each drop: its line's last buffer.
            std::map<uint64_t, uint64_t> reported;
            std::istringstream lines(tool->err());
            for (std::string line; std::getline(lines, line);) {
                unsigned long long count = 0, block = 0;
                if (std::sscanf(line.c_str(), "quosset_read: the writer lost %llu blocks before block %llu", &count, &block) == 2)
                    reported[block] += count;
            }
            EXPECT_EQ(reported, marks) << tool->err() << err;
        }
        std::remove(path.c_str());
        std::remove(ringCopy.c_str());
    }
    EXPECT_TRUE(view.stopped.empty());
}

TEST_F(RecordTest, ShutdownWhileAHandOverWaitsAbandonsIt) {
    rivak::Control::set_dma_symbol_rate(0, 1e6);
    CountingDisplay display;
    {
        prog::TRWThread_IQ iq(setup());
        iq.Handover().Attach(prog::TDisplayKind::Histo, &display);
        iq.Resume();
        iq_capture(true);
        // Raised once the thread runs: it lowers the requests as it starts.
        ASSERT_TRUE(eventually([&] { return iq.IRQCounter() > 0; }));
        iq.Handover().HistoGo = true;
        // The hand-over is queued for the GUI thread, which is busy right here.
        ASSERT_TRUE(eventually([&] { return iq.Handover().Waiting(); }));
    }  // the destructor returns although the GUI thread never served it
    gui.RunPending();
    EXPECT_TRUE(display.taken.empty()) << "an abandoned hand-over is never served";
}

// A file-size limit (prlimit --fsize) with its signal at the default, which ends a process: the
// recording takes it as a full disk (a message, whole buffers only) and the process goes on. Run
// in a process of its own, since the limit and the signal are the process's; what went wrong
// comes back on its stderr.
TEST_F(RecordTest, AFileSizeLimitIsAFullDiskAndTheProgramGoesOn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const ChildrenOnBoardsOfTheirOwn children;
    auto trial = [&]() -> std::string {
        ::signal(SIGXFSZ, SIG_DFL);
        rivak::Control::set_dma_symbol_rate(0, 1e6);
        rlimit old{};
        if (::getrlimit(RLIMIT_FSIZE, &old) != 0) return "getrlimit failed";
        rlimit small = old;
        small.rlim_cur = 3 * kBufferBytes + kBufferBytes / 2;
        if (::setrlimit(RLIMIT_FSIZE, &small) != 0) return "setrlimit failed";
        prog::TRWThread_IQ iq(setup());
        iq.Resume();
        const std::string path = temp_file("full");
        iq.StartRecord(file_target(path));
        iq_capture(true);
        if (!until([&] { return !view.stopped[1].empty(); })) return "the recording did not stop";
        const std::string& text = view.stopped[1][0];
        if (text.rfind("E202 ", 0) != 0 || text.find(std::strerror(EFBIG)) == std::string::npos ||
            text.find(path) == std::string::npos)
            return "message: " + text;
        const auto seq = sequences(file_bytes(path), 1);
        if (seq.size() != 3 || !in_order(seq)) return "the file holds " + std::to_string(seq.size()) + " buffers, not 3 whole ones";
        if (iq.IsTerminated()) return "the thread ended";
        if (::setrlimit(RLIMIT_FSIZE, &old) != 0) return "setrlimit failed";
        iq.StartRecord(file_target(path));
        iq_capture(true);  // the failed file recording switched the capture off
        if (!until([&] { return iq.RecordedBytes() >= 5 * kBufferBytes; })) return "no second recording";
        iq.StopRecord();
        if (!until([&] { return iq.RecordingsClosed() == 2; })) return "the second recording did not close";
        if (!in_order(sequences(file_bytes(path), 1))) return "the second recording is not whole";
        if (view.stopped[1].size() != 1) return "more than one stop";
        std::remove(path.c_str());
        return {};
    };
    ExpectPassesInAProcessOfItsOwn(trial);
}

TEST_F(RecordTest, TheThreadNeverWritesThroughALinkNorIntoAFileAnotherWriterHolds) {
    rivak::Control::set_dma_symbol_rate(0, 1e6);
    const std::string outside = temp_file("outside");
    std::ofstream(outside) << "somebody else's file";
    const std::string link = temp_file("link");
    std::remove(link.c_str());
    std::filesystem::create_symlink(outside, link);
    const std::string held = temp_file("held");
    std::ofstream(held) << "another writer's recording";
    const int other = ::open(held.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    prog::TRWThread_IQ iq(setup());
    iq.Resume();
    const struct {
        std::string path;
        int32_t reason;
    } cases[] = {{link, prog::kMsgRecordLink}, {held, prog::kMsgRecordBusy}};
    size_t stops = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        iq.StartRecord(file_target(c.path));
        iq_capture(true);
        ASSERT_TRUE(until([&] { return view.stopped[1].size() == stops + 1; }));
        EXPECT_EQ(view.stopped[1][stops], russian(prog::kMsgRecordFileOpen) + " " + c.path + ": " + russian(c.reason));
        ++stops;
    }
    ::close(other);
    EXPECT_EQ(std::filesystem::file_size(outside), 20u);
    EXPECT_EQ(std::filesystem::file_size(held), 26u);
    std::remove(link.c_str());
    std::remove(outside.c_str());
    std::remove(held.c_str());
}

TEST_F(RecordTest, TheRecordThreadsAskForAHigherPriorityAndSayOnceWhenItIsRefused) {
    // Where the process may raise it, both threads run at nice -10.
    if (may_raise_priority()) {
        prog::TRWThread_IQ iq(setup());
        prog::TRWThread_DMD dmd(setup());
        iq.Resume();
        dmd.Resume();
        EXPECT_TRUE(eventually([] { return thread_nice("zando-rec-ch1") == -10 && thread_nice("zando-rec-ch0") == -10; }));
    }
    // Where it may not, they keep the normal one, and the program says so once. In a process of
    // its own, without the privilege: the line is said once per process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const ChildrenOnBoardsOfTheirOwn children;
    auto trial = [&]() -> std::string {
        const std::string errPath = temp_file("priority-err");
        const int errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (errFd < 0) return "no stderr file";
        const int savedErr = ::dup(2);
        ::dup2(errFd, 2);
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_NICE, &none);
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return "cannot give up root";
        if (may_raise_priority()) return "the privilege is still there";
        // The normal priority is the one the process runs at (a test run under nice has its own).
        const int normal = ::getpriority(PRIO_PROCESS, 0);
        {
            prog::TRWThread_IQ iq(setup());
            prog::TRWThread_DMD dmd(setup());
            iq.Resume();
            dmd.Resume();
            iq_capture(true);
            demodulator_output(true);
            // A thread takes buffers only after its priority was asked for.
            if (!eventually([&] { return iq.IRQCounter() > 0 && dmd.IRQCounter() > 0; })) return "no buffers taken";
            if (thread_nice("zando-rec-ch1") != normal || thread_nice("zando-rec-ch0") != normal)
                return "a thread's priority changed";
        }
        ::dup2(savedErr, 2);
        std::ifstream in(errPath);
        const std::string err{std::istreambuf_iterator<char>(in), {}};
        size_t lines = 0;
        for (size_t at = err.find("the record threads keep the normal priority"); at != std::string::npos;
             at = err.find("the record threads keep the normal priority", at + 1))
            ++lines;
        if (lines != 1 || err.find("nice -10 was refused") == std::string::npos)
            return std::to_string(lines) + " lines about the priority in: " + err;
        return {};
    };
    ExpectPassesInAProcessOfItsOwn(trial);
}

TEST_F(RecordTest, AChannelEventThatCannotBeOpenedStopsTheRecordingWithAMessage) {
    prog::TRWThread_DMD dmd(setup(99));  // no board in slot 99
    EXPECT_EQ(dmd.EventName(), "Global\\rivak99evnt0");
    dmd.Resume();
    dmd.StartRecord(file_target(temp_file("noevent")));
    ASSERT_TRUE(until([&] { return !view.stopped[0].empty(); }));
    EXPECT_EQ(view.stopped[0][0].rfind("E200 ", 0), 0u) << view.stopped[0][0];
    EXPECT_NE(view.stopped[0][0].find("Global\\rivak99evnt0"), std::string::npos) << view.stopped[0][0];
    EXPECT_FALSE(dmd.IsTerminated());
    EXPECT_TRUE(dmd.Go()) << "the window decides when to go idle";
}

TEST_F(RecordTest, ARestartedRingIsFollowedFromItsFirstBuffer) {
    zando_test::RingDevice ring;  // first: it outlives the record threads
    rivak::Control::set_dma_symbol_rate(0, 1e6);
    prog::TRWThread_IQ iq(setup());
    board.ResetRecordCounters = [&] { iq.ResetCounter(); };
    iq.Resume();
    const std::string path = temp_file("restart");
    TRecordTarget target;
    target.Destination = TRecordTarget::Kind::SharedMemory;
    ASSERT_EQ(Connect2SharedMem(0, ring.number(), kBufferBytes, &target.MemHandle), QUOSSET_OK);
    quosset::Reader::OpenResult result{};
    std::string error;
    auto reader = quosset::Reader::open(ring.number(), &result, &error);
    ASSERT_NE(reader, nullptr) << error;
    iq.StartRecord(target);
    iq_capture(true);
    ASSERT_TRUE(until([&] { return iq.RecordedBytes() >= 6 * kBufferBytes; }));
    // What the bring-up does to a running master.
    board.StopMaster();
    board.ResetRecordCounters();
    board.StartMaster();
    const uint64_t before = iq.RecordedBytes();
    ASSERT_TRUE(until([&] { return iq.RecordedBytes() >= before + 6 * kBufferBytes; }));
    iq.StopRecord();
    ASSERT_TRUE(until([&] { return iq.RecordingsClosed() == 1; }));
    std::vector<int64_t> seq;
    std::vector<std::byte> block(kBufferBytes);
    for (auto n = reader->next(block); n.status == quosset::Reader::Status::Block; n = reader->next(block)) {
        EXPECT_EQ(n.missed, 0u);
        seq.push_back(sequence_of(block.data(), block.size(), 1));
    }
    EXPECT_EQ(DisconnectSharedMem(0, ring.number()), QUOSSET_OK);
    size_t restart = 0;
    for (size_t i = 1; i < seq.size(); ++i)
        if (seq[i] == 0) restart = i;
    ASSERT_GT(restart, 0u) << "the ring restarted at buffer 0";
    EXPECT_TRUE(in_order({seq.begin(), seq.begin() + static_cast<std::ptrdiff_t>(restart)}));
    EXPECT_TRUE(in_order({seq.begin() + static_cast<std::ptrdiff_t>(restart), seq.end()}));
    EXPECT_EQ(iq.LostBuffers(), 0u);
}

// The board goes away while both threads run (its driver reloaded under them): the recording
// stops once, with its message, and its file keeps every whole buffer recorded until then; the
// threads leave the old ring (which the driver keeps until the board is released after them) and
// run on, and a recording started afterwards stops the same way. Under AddressSanitizer this is
// also the proof that no thread reads memory the reload freed.
class BoardVanishes : public RecordTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(BoardVanishes, TheRecordingEndsOnceWithItsMessageAndKeepsWhatItRecorded) {
    const uint32_t channel = GetParam();
    rivak::Control::set_dma_symbol_rate(0, 1e6);
    prog::TRWThread_IQ iq(setup());
    prog::TRWThread_DMD dmd(setup());
    prog::TRecordChannel& recording = channel == 1 ? static_cast<prog::TRecordChannel&>(iq) : dmd;
    iq.Resume();
    dmd.Resume();
    const std::string path = temp_file("vanish");
    recording.StartRecord(file_target(path));
    if (channel == 1)
        iq_capture(true);
    else
        demodulator_output(true);
    ASSERT_TRUE(until([&] { return recording.RecordedBytes() >= 4 * kBufferBytes; }));

    ASSERT_TRUE(rivak::Control::reload());
    // The stop is the last the thread posts of that recording.
    ASSERT_TRUE(until([&] { return !view.stopped[channel].empty() && iq.BoardLost() && dmd.BoardLost(); }));
    EXPECT_EQ(recording.RecordingsClosed(), 1u);
    EXPECT_EQ(view.stopped[channel], std::vector<std::string>{russian(prog::kMsgRecordBoardLost)});
    EXPECT_TRUE(view.stopped[1 - channel].empty());
    EXPECT_TRUE(view.errors.empty());
    const std::vector<std::byte> data = file_bytes(path);
    EXPECT_EQ(data.size(), recording.RecordedBytes());
    EXPECT_GE(data.size(), 4 * kBufferBytes);
    EXPECT_TRUE(in_order(sequences(data, channel)));
    EXPECT_TRUE(view.last[channel].Closed);

    const std::string later = temp_file("vanish-later");
    recording.StartRecord(file_target(later));
    ASSERT_TRUE(until([&] { return view.stopped[channel].size() == 2; }));
    EXPECT_EQ(recording.RecordingsClosed(), 2u);
    EXPECT_EQ(view.stopped[channel].back(), russian(prog::kMsgRecordBoardLost));
    EXPECT_FALSE(iq.IsTerminated());
    EXPECT_FALSE(dmd.IsTerminated());
    std::remove(path.c_str());
    std::remove(later.c_str());
}

INSTANTIATE_TEST_SUITE_P(Channels, BoardVanishes, ::testing::Values(1u, 0u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) { return info.param == 1 ? "IQ" : "Demodulator"; });

TEST(RecordText, TheSizeFieldShowsRoundedKilobytesAndTheLossFieldTheLostBuffers) {
    prog::TStringsClass strings;
    prog::StringsObject = &strings;
    struct Case {
        uint8_t language;
        prog::TRecordStatus status;
        const char* size;
        const char* loss;
    };
    const Case cases[] = {
        {prog::kLangRussian, {0x20000, 0, false}, "128 кБ", ""},
        {prog::kLangEnglish, {3 * 0x20000, 0, false}, "384 Kb", ""},
        {prog::kLangEnglish, {1535, 0, false}, "1 Kb", ""},
        {prog::kLangEnglish, {1536, 0, false}, "2 Kb", ""},
        {prog::kLangEnglish, {0x20000, 5, false}, "128 Kb", "buffers lost: 5"},
        {prog::kLangEnglish, {0x20000, 7, true}, "128 Kb", "buffers lost: 7"},
        {prog::kLangRussian, {0, 2, true}, "0 кБ", "потеряно буферов: 2"},
        {prog::kLangEnglish, {3 * 0x20000, 0, true}, "384 Kb", "buffers lost: 0"},
    };
    for (const Case& c : cases) {
        strings.Language = c.language;
        EXPECT_EQ(prog::RecordSizeText(c.status), c.size);
        EXPECT_EQ(prog::RecordLossText(c.status), c.loss);
    }
    prog::StringsObject = nullptr;
    for (int32_t number = prog::kMsgRecordEventMissing; number <= prog::kMsgDisplayFailed; ++number) {
        for (const uint8_t language : {prog::kLangRussian, prog::kLangEnglish})
            EXPECT_FALSE(prog::MessageText(language, number).empty()) << number;
    }
}

}  // namespace
}  // namespace zando_test
