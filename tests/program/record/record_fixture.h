// A model M1 board of the simulated driver in its counter pattern, opened and started the way the
// program does it (board object, buffer table, master), a GUI thread played by the test through a
// task queue, and a view that keeps what the record threads showed.
#ifndef ZANDO_TESTS_RECORD_FIXTURE_H
#define ZANDO_TESTS_RECORD_FIXTURE_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "record/DMDRWThreadUnit.h"
#include "board/DmaBufferTable.h"
#include "record/IQRWThreadUnit.h"
#include "record/RecordChannel.h"
#include "base/ProgramGlobals.h"
#include "board/RunUnitHWFunctions.h"
#include "board/ZandoHWClass.h"
#include "board/ZandoRegisterMap.h"
#include "board_file.h"
#include "driver_registry.h"
#include "eventually.h"
#include "rivak/control.h"

namespace zando_test {

inline constexpr uint8_t kSlot = 6;
inline constexpr uint32_t kBufferBytes = prog::kDmaBufferSize;

class RecordView : public prog::TRecordView {
public:
    void ShowRecordStatus(uint32_t channel, const prog::TRecordStatus& status) override { last[channel] = status; ++shown; }
    void RecordStopped(uint32_t channel, const std::string& message) override { stopped[channel].push_back(message); }
    void ShowError(const std::string& message) override { errors.push_back(message); }

    std::map<uint32_t, prog::TRecordStatus> last;
    std::map<uint32_t, std::vector<std::string>> stopped;
    std::vector<std::string> errors;
    int shown = 0;
};

// The sequence number the counter pattern wrote into a buffer, or -1 when the buffer is not
// whole of channel `channel`'s pattern.
inline int64_t sequence_of(const std::byte* data, size_t bytes, uint32_t channel) {
    uint32_t first[2];
    std::memcpy(first, data, sizeof first);
    if (first[1] != (rivak::kCounterTag | channel)) return -1;
    for (size_t at = 8; at + 8 <= bytes; at += 8) {
        if (std::memcmp(data + at, first, sizeof first) != 0) return -1;
    }
    return first[0];
}

// The sequence numbers of a recording's buffers, in order; -1 for a buffer that is not whole.
inline std::vector<int64_t> sequences(const std::vector<std::byte>& data, uint32_t channel) {
    std::vector<int64_t> out;
    for (size_t at = 0; at + kBufferBytes <= data.size(); at += kBufferBytes)
        out.push_back(sequence_of(data.data() + at, kBufferBytes, channel));
    if (data.size() % kBufferBytes != 0) out.push_back(-2);  // a cut buffer
    return out;
}

inline std::vector<std::byte> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> raw{std::istreambuf_iterator<char>(in), {}};
    std::vector<std::byte> out(raw.size());
    std::memcpy(out.data(), raw.data(), raw.size());
    return out;
}

// Every buffer whole and each the one after the buffer before.
inline ::testing::AssertionResult in_order(const std::vector<int64_t>& seq) {
    if (seq.empty()) return ::testing::AssertionFailure() << "no buffer";
    for (size_t i = 0; i < seq.size(); ++i) {
        if (seq[i] < 0) return ::testing::AssertionFailure() << "buffer " << i << " is not whole (" << seq[i] << ")";
        if (i > 0 && seq[i] != seq[i - 1] + 1)
            return ::testing::AssertionFailure() << "buffer " << i << " holds " << seq[i] << " after " << seq[i - 1];
    }
    return ::testing::AssertionSuccess();
}

// For a trial in a process of its own (a death test's child, which opens a board of its own in
// its set-up): while this lives, new processes hold their boards in a run folder of their own,
// since in this process's they would find the board this process holds busy.
class ChildrenOnBoardsOfTheirOwn {
public:
    ChildrenOnBoardsOfTheirOwn() {
        if (const char* run = std::getenv("ZANDO_SIM_RUN")) before_ = run;
        folder_ = ::testing::TempDir() + "zando-record-run-" + std::to_string(::getpid());
        ::setenv("ZANDO_SIM_RUN", folder_.c_str(), 1);
    }
    ~ChildrenOnBoardsOfTheirOwn() {
        ::setenv("ZANDO_SIM_RUN", before_.c_str(), 1);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    ChildrenOnBoardsOfTheirOwn(const ChildrenOnBoardsOfTheirOwn&) = delete;
    ChildrenOnBoardsOfTheirOwn& operator=(const ChildrenOnBoardsOfTheirOwn&) = delete;

private:
    std::string before_;
    std::string folder_;
};

class RecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A ring of 32 buffers a channel (half a second at the tests' rate), so that a thread
        // slowed down by a sanitizer loses nothing unless a test makes it.
        use_driver_registry(::testing::TempDir() + "zando-record-" + std::to_string(::getpid()) + ".reg",
                            registry_dword("CHCount", 4) + registry_dword("BuffersPerCH", 32));
        use_boards(one_board("M1", "DmaContent=Counter\nDmaSymbolRate=1000000\n", kSlot));
        prog::LoadDeviceLibrary(prog::kModelM1);
        prog::DeviceModel = prog::kModelM1;
        ASSERT_TRUE(prog::SetRegisterBases(prog::kModelM1));
        board.DeviceNum = 0;
        ASSERT_EQ(prog::Zando.CreateDeviceInstance(&board.DeviceNum), 0);
        board.GetBuffers();
        ASSERT_EQ(board.BuffersPerCH, 32u);
        ASSERT_TRUE(board.SetBuffersSize(false));
        board.StartMaster();
        ASSERT_TRUE(board.MasterStarted);
        for (uint32_t c = 0; c < 2; ++c) {
            counters[c] = prog::SnapshotRing(board, c).Counter;
            ASSERT_NE(counters[c], nullptr);
        }
    }

    prog::TRecordChannel::TSetup setup(uint8_t slot = kSlot) { return {board, slot, gui, view}; }

    // Completed buffers of a channel, from the driver's counter.
    uint32_t completed(uint32_t channel) {
        return std::atomic_ref<const uint32_t>(*counters[channel]).load(std::memory_order_acquire);
    }

    void iq_capture(bool on, uint8_t format = 1) {
        board.ControlIQ.Master = on ? 1 : 0;
        board.ControlIQ.Format = format;
        board.SetIQControl();
    }
    void demodulator_output(bool on) { board.WritePort(prog::DemBase + prog::reg::kDmdControl, on ? 0x110 : 0); }

    // Runs the GUI queue until the condition holds; generous, since the board runs in real time.
    bool until(const std::function<bool()>& condition, std::chrono::seconds limit = std::chrono::seconds(30)) {
        return gui.RunUntil(condition, limit);
    }

    std::string temp_file(const std::string& tag) {
        return ::testing::TempDir() + "zando-record-" + tag + "-" + std::to_string(::getpid()) + ".bin";
    }

    prog::TZandoHWClass board;
    prog::TTaskQueue gui;
    RecordView view;
    const uint32_t* counters[2] = {};
};

}  // namespace zando_test

#endif
