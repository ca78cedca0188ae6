// Recordings started and stopped as the record tab does it, on a simulated board in its counter
// pattern with the program's record threads: every source into a file holds whole buffers of its
// channel in order, in the format the source sets; shared memory is read back by the reader tool
// in a second process; and the refusals, the question before emptying a file, and what a stop
// undoes on the board.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "record/DMDRWThreadUnit.h"
#include "board/DmaBufferTable.h"
#include "app/GuiPoster.h"
#include "record/IQRWThreadUnit.h"
#include "settings/ProgramSettings.h"
#include "record/RecordControl.h"
#include "app/ProgramGlobals.h"
#include "text/StringsClassUnit.h"
#include "board/ZandoRegisterMap.h"
#include "board_wrapper_support.h"
#include "rivak/control.h"
#include "rivak/types.h"

extern char** environ;

namespace {

using namespace prog;
using program_test::BoardWrapperTest;

constexpr uint8_t kSlot = 6;
constexpr uint32_t kBufferBytes = kDmaBufferSize;

class View : public TRecordView {
public:
    void ShowRecordStatus(uint32_t, const TRecordStatus&) override {}
    void RecordStopped(uint32_t, const std::string& message) override { stopped.push_back(message); }
    void ShowError(const std::string& message) override { errors.push_back(message); }
    std::vector<std::string> stopped, errors;
};

// The counter pattern's sequence number of a whole buffer of `channel`, or -1.
int64_t SequenceOf(const std::byte* data, size_t bytes, uint32_t channel) {
    uint32_t first[2];
    std::memcpy(first, data, sizeof first);
    if (first[1] != (rivak::kCounterTag | channel)) return -1;
    for (size_t at = 8; at + 8 <= bytes; at += 8)
        if (std::memcmp(data + at, first, sizeof first) != 0) return -1;
    return first[0];
}

std::vector<std::byte> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> raw{std::istreambuf_iterator<char>(in), {}};
    std::vector<std::byte> out(raw.size());
    if (!raw.empty()) std::memcpy(out.data(), raw.data(), raw.size());
    return out;
}

// Whole buffers of the channel, each following the one before.
::testing::AssertionResult WholeAndInOrder(const std::vector<std::byte>& data, uint32_t channel, size_t* count) {
    if (data.empty() || data.size() % kBufferBytes != 0)
        return ::testing::AssertionFailure() << "size " << data.size() << " is no whole number of buffers";
    int64_t previous = -1;
    for (size_t at = 0; at < data.size(); at += kBufferBytes) {
        const int64_t seq = SequenceOf(data.data() + at, kBufferBytes, channel);
        if (seq < 0) return ::testing::AssertionFailure() << "buffer " << at / kBufferBytes << " is not whole";
        if (previous >= 0 && seq != previous + 1)
            return ::testing::AssertionFailure() << "buffer " << seq << " follows " << previous;
        previous = seq;
    }
    *count = data.size() / kBufferBytes;
    return ::testing::AssertionSuccess();
}

class RecordControlTest : public BoardWrapperTest {
protected:
    void SetUp() override {
        BoardWrapperTest::SetUp();
        if (HasFatalFailure()) return;
        // A ring of 32 buffers a channel, so that a thread slowed by a sanitizer loses nothing.
        const auto registry = dir_ / "rivak.reg";
        std::ofstream(registry) << "Windows Registry Editor Version 5.00\r\n\r\n"
                                << "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\rivak\\Parameters]\r\n"
                                << "\"CHCount\"=dword:00000004\r\n\"BuffersPerCH\"=dword:00000020\r\n";
        ::setenv("ZANDO_REGISTRY", registry.c_str(), 1);
        UseBoards("[Board0]\nModel=M1\nSlot=6\nDmaContent=Counter\nDmaSymbolRate=250000\n");
        if (HasFatalFailure()) return;
        Open({kModelM1, 0, "M1"});
        if (HasFatalFailure()) return;
        strings.Language = kLangEnglish;
        StringsObject = &strings;
        board->GetBuffers();
        ASSERT_TRUE(board->SetBuffersSize(false));
        board->StartMaster();
        iq = std::make_unique<TRWThread_IQ>(TRecordChannel::TSetup{*board, kSlot, gui, view});
        dmd = std::make_unique<TRWThread_DMD>(TRecordChannel::TSetup{*board, kSlot, gui, view});
        board->ResetRecordCounters = [this] {
            iq->ResetCounter();
            dmd->ResetCounter();
        };
        iq->Resume();
        dmd->Resume();
        TRecordHooks hooks;
        hooks.DisplayOpen = [this] { return displayOpen; };
        hooks.ReArmTimer = [this](bool on) { timerOn = on; };
        control = std::make_unique<TRecordControl>(*board, settings, hooks);
        control->SetThreads(iq.get(), dmd.get());
        control->SetDevNum(static_cast<uint8_t>(200 + ::getpid() % 50));
    }
    void TearDown() override {
        control.reset();
        iq.reset();
        dmd.reset();
        if (StringsObject == &strings) StringsObject = nullptr;
        ::unsetenv("ZANDO_REGISTRY");
        BoardWrapperTest::TearDown();
    }

    std::string Path(const char* name) const { return (dir_ / name).string(); }
    std::string Text(int32_t n) const { return std::string(MessageText(kLangEnglish, n)); }
    // Plays the GUI thread until the condition holds; the 50 ms re-arm of a single-shot capture
    // is played by each turn while the timer is on.
    bool Until(const std::function<bool()>& condition) {
        return gui.RunUntil(
            [&] {
                if (timerOn) board->SetIQControl();
                return condition();
            },
            std::chrono::seconds(60));
    }

    TStringsClass strings;
    TProgramSettings settings;
    TTaskQueue gui;
    View view;
    std::unique_ptr<TRWThread_IQ> iq;
    std::unique_ptr<TRWThread_DMD> dmd;
    std::unique_ptr<TRecordControl> control;
    bool displayOpen = false;
    bool timerOn = false;
};

// The tests that read the words written from the register trace.
class RecordControlTraced : public RecordControlTest {
protected:
    RecordControlTraced() { traceRegisters = true; }
};

TEST_F(RecordControlTraced, EachSourceRecordsWholeBuffersOfItsChannelAndFormatIntoTheFile) {
    struct Case {
        uint8_t source;
        uint32_t channel;
        int format;  // IQ control format bits, -1 for the decoder
        const char* name;
    };
    const Case cases[] = {
        {kRecSourceAdc16, 1, 2, "adc16"}, {kRecSourceIQ8, 1, 0, "iq8"}, {kRecSourceIQ16, 1, 1, "iq16"},
        {kRecSourceDecoder, 0, -1, "decoder"}};
    constexpr size_t kBuffers = 6;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rivak::Control::set_dma_symbol_rate(0, c.channel == 1 ? 250e3 : 15e6);
        TRecordChannel& thread = c.channel == 1 ? static_cast<TRecordChannel&>(*iq) : *dmd;
        board->WriteDemDec = c.source;
        board->MemOrFile = kRecDestFile;
        const std::string path = Path(c.name);
        const uint64_t closed = thread.RecordingsClosed();
        std::string size;
        ASSERT_TRUE(control->Start(path, &size));
        EXPECT_EQ(settings.RecFName, path);
        EXPECT_EQ(size, "0 " + Text(kMsgKb));
        EXPECT_TRUE(control->Recording());
        EXPECT_EQ(control->RecordingIQ(), c.channel == 1);
        if (c.format >= 0) {
            EXPECT_EQ((board->IQCtrl >> 29) & 3u, static_cast<uint32_t>(c.format));
            EXPECT_EQ(board->ControlIQ.Master, 1);
            EXPECT_EQ(board->ControlIQ.SingleMode, c.source == kRecSourceAdc16 ? 1 : 0);
            EXPECT_EQ(timerOn, c.source == kRecSourceAdc16);
        } else {
            EXPECT_EQ(control->DecoderRecordWord(), kDecoderRecordWord);
        }
        ASSERT_TRUE(Until([&] { return thread.RecordedBytes() >= kBuffers * kBufferBytes; })) << thread.RecordedBytes();
        control->Stop();
        EXPECT_FALSE(control->Recording());
        EXPECT_FALSE(timerOn);
        EXPECT_EQ(board->ControlIQ.SingleMode, 0);
        ASSERT_TRUE(Until([&] { return thread.RecordingsClosed() == closed + 1; }));
        size_t count = 0;
        ASSERT_TRUE(WholeAndInOrder(FileBytes(path), c.channel, &count));
        EXPECT_GE(count, kBuffers);
        EXPECT_EQ(count * kBufferBytes, thread.RecordedBytes());
        if (c.channel == 1) {
            // The IQ thread switched the capture off as it closed the file.
            ASSERT_TRUE(Until([&] { return board->ControlIQ.Master == 0; }));
        }
    }
    // The decoder record word went on for the decoder's recording and back to what it was.
    EXPECT_EQ(TracedValues(DemBase + reg::kDmdControl), (std::vector<uint32_t>{kDecoderRecordWord, 0}));
    EXPECT_TRUE(view.stopped.empty());
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.texts().front();
}

TEST_F(RecordControlTest, SharedMemoryIsReadBackByTheReaderToolInASecondProcess) {
    const std::string tool = ZANDO_BIN_DIR "/quosset_read";
    ASSERT_TRUE(std::filesystem::exists(tool));
    board->WriteDemDec = kRecSourceIQ16;
    board->MemOrFile = kRecDestSharedMem;
    const uint8_t device = static_cast<uint8_t>(200 + ::getpid() % 50);
    std::string size;
    ASSERT_TRUE(control->Start("", &size));
    EXPECT_EQ(size, "0 " + Text(kMsgKb)) << "the unit in the chosen language";
    // The reader process follows the ring while the recording runs.
    const std::string out = Path("shm.bin");
    const std::string dev = std::to_string(device);
    std::vector<std::string> args = {tool, dev, "--blocks", "8", "--out", out};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    int status = -1;
    ASSERT_TRUE(Until([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }));
    control->Stop();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    size_t count = 0;
    ASSERT_TRUE(WholeAndInOrder(FileBytes(out), 1, &count));
    EXPECT_EQ(count, 8u);
    // After shared memory nothing else switches the capture off: the stop does.
    EXPECT_EQ(board->ControlIQ.Master, 0);
    EXPECT_EQ((board->IQCtrl >> 4) & 1u, 0u);
    EXPECT_TRUE(view.stopped.empty()) << view.stopped.front();
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.texts().front();
}

TEST_F(RecordControlTest, RefusalsLeaveTheControlIdle) {
    struct Case {
        const char* name;
        uint8_t source;
        bool display;
        std::string file;
        bool threads;
        int32_t message;
        program_test::TBox box;
    };
    const Case cases[] = {
        {"IQ source with a display open", kRecSourceIQ16, true, "x.bin", true, kMsgDisplayOpenIQ, {}},
        {"ADC source with a display open", kRecSourceAdc16, true, "x.bin", true, kMsgDisplayOpenIQ, {}},
        {"empty file name", kRecSourceIQ16, false, "", true, kMsgBadRecordFile, {}},
        {"file in a missing folder", kRecSourceIQ16, false, "no/such/x.bin", true, kMsgBadRecordFile, {}},
        {"no record threads", kRecSourceIQ16, false, "x.bin", false, kMsgBadRecordFile, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.boxes.clear();
        board->WriteDemDec = c.source;
        board->MemOrFile = kRecDestFile;
        displayOpen = c.display;
        control->SetThreads(c.threads ? iq.get() : nullptr, c.threads ? dmd.get() : nullptr);
        const uint32_t iqWord = board->IQCtrl;
        EXPECT_FALSE(control->Start(c.file.empty() ? "" : Path(c.file.c_str()), nullptr));
        EXPECT_FALSE(control->Recording());
        EXPECT_FALSE(iq->Go());
        EXPECT_EQ(board->IQCtrl, iqWord);
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, Text(c.message));
    }
}

TEST_F(RecordControlTest, TheDecoderSourceRecordsWhileADisplayIsOpen) {
    displayOpen = true;
    board->WriteDemDec = kRecSourceDecoder;
    board->MemOrFile = kRecDestFile;
    EXPECT_TRUE(control->Start(Path("dec.bin"), nullptr));
    EXPECT_TRUE(dmd->Go());
    EXPECT_FALSE(control->RecordingIQ());
    control->Stop();
    EXPECT_FALSE(dmd->Go());
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(RecordControlTest, AnExistingFileIsEmptiedOnlyWhenTheOperatorAgrees) {
    const std::string path = Path("old.bin");
    std::ofstream(path) << "an earlier recording";
    board->WriteDemDec = kRecSourceIQ8;
    board->MemOrFile = kRecDestFile;
    dialogs.answers = {TMsgAnswer::No};
    EXPECT_FALSE(control->Start(path, nullptr));
    EXPECT_FALSE(control->Recording());
    EXPECT_EQ(std::filesystem::file_size(path), 20u) << "No keeps the file";
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].icon, TMsgIcon::Question);
    EXPECT_EQ(dialogs.boxes[0].text, Text(kMsgRecordFileExists) + "\n" + path);

    dialogs.answers = {TMsgAnswer::Yes};
    EXPECT_TRUE(control->Start(path, nullptr));
    EXPECT_TRUE(control->Recording());
    control->Stop();
}

TEST_F(RecordControlTest, ASourceNoListItemStandsForCreatesTheFileAndRecordsNothing) {
    board->WriteDemDec = 7;
    board->MemOrFile = kRecDestFile;
    const std::string path = Path("none.bin");
    EXPECT_TRUE(control->Start(path, nullptr));
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(iq->Go());
    EXPECT_FALSE(dmd->Go());
    EXPECT_TRUE(control->Recording());
    control->Stop();
    EXPECT_FALSE(control->Recording());
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

TEST_F(RecordControlTest, StopEndsTheRecordingAlsoWhileADisplayHoldsTheCapture) {
    board->WriteDemDec = kRecSourceIQ16;
    board->MemOrFile = kRecDestFile;
    ASSERT_TRUE(control->Start(Path("held.bin"), nullptr));
    displayOpen = true;  // as if a display had taken the capture meanwhile
    const uint32_t word = board->IQCtrl;
    control->Stop();
    EXPECT_FALSE(iq->Go()) << "the recording ends";
    EXPECT_EQ(board->IQCtrl, word) << "the capture word stays with the display";
    EXPECT_FALSE(control->Recording());
}

TEST_F(RecordControlTest, ALoadStopsARunningRecordingWithAMessage) {
    board->WriteDemDec = kRecSourceIQ16;
    board->MemOrFile = kRecDestFile;
    control->StopForLoad();
    EXPECT_TRUE(dialogs.boxes.empty()) << "nothing to stop";
    ASSERT_TRUE(control->Start(Path("load.bin"), nullptr));
    control->StopForLoad();
    EXPECT_FALSE(control->Recording());
    EXPECT_FALSE(iq->Go());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, Text(kMsgRecordStoppedForLoad));
}

}  // namespace
