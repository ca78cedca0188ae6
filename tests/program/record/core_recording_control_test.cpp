// Recordings started and stopped as the record tab does it, on a simulated board in its counter
// pattern with the program's record threads: every source into a file holds whole buffers of its
// channel in order, in the format the source sets; shared memory is read back by the reader tool
// in a second process; and the refusals (each saying why), the question before emptying a file,
// a file another writer holds or a link that is never touched, a stop that meets a write, and
// what a stop undoes on the board.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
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
#include "base/GuiPoster.h"
#include "record/IQRWThreadUnit.h"
#include "settings/ProgramSettings.h"
#include "record/RecordControl.h"
#include "base/ProgramGlobals.h"
#include "record/RecordFile.h"
#include "text/StringsClassUnit.h"
#include "board/ZandoRegisterMap.h"
#include "board_wrapper_support.h"
#include "driver_registry.h"
#include "rivak/control.h"
#include "rivak/types.h"
#include "quosset/quosset.h"
#include "quosset/reader.h"
#include "ring_device.h"

extern char** environ;

// The shared-memory library's WriteToMem as the record threads reach it, with a gate in front that
// a test can close: the next write then waits there, inside the thread's write, until the test
// opens it again. Open, it is the library's own function.
namespace write_gate {
std::mutex mutex;
std::condition_variable changed;
bool armed = false;   // the next write stops at the gate
bool inside = false;  // a write waits at the gate
bool open = true;
}  // namespace write_gate

extern "C" int32_t WriteToMem(uint32_t Handle, const void* Block) {
    using TWrite = int32_t (*)(uint32_t, const void*);
    static const auto library = reinterpret_cast<TWrite>(::dlsym(RTLD_NEXT, "WriteToMem"));
    {
        std::unique_lock lock(write_gate::mutex);
        if (write_gate::armed) {
            write_gate::armed = false;
            write_gate::inside = true;
            write_gate::changed.notify_all();
            write_gate::changed.wait(lock, [] { return write_gate::open; });
            write_gate::inside = false;
        }
    }
    return library(Handle, Block);
}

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
        zando_test::use_driver_registry((dir_ / "rivak.reg").string(),
                                        zando_test::registry_dword("CHCount", driverChannels) +
                                            zando_test::registry_dword("BuffersPerCH", 32));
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
        control->SetDevNum(static_cast<uint8_t>(ring.number()));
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

    // The recordings' shared-memory device: this process's alone; a segment a test leaves (a
    // holder child that ended connected) goes with it, after everything below.
    zando_test::RingDevice ring;
    TStringsClass strings;
    TProgramSettings settings;
    TTaskQueue gui;
    View view;
    std::unique_ptr<TRWThread_IQ> iq;
    std::unique_ptr<TRWThread_DMD> dmd;
    std::unique_ptr<TRecordControl> control;
    bool displayOpen = false;
    bool timerOn = false;
    uint32_t driverChannels = 4;  // the driver's CHCount
};

// A driver of one data channel: the demodulator's (0) and no IQ channel.
class RecordControlOneChannel : public RecordControlTest {
protected:
    RecordControlOneChannel() { driverChannels = 1; }
};

// The sources of the IQ channel are refused before anything is touched, saying which channel the
// driver lacks; the decoder's channel records; the threads never read the driver's counters past
// its one channel (a sanitizer build sees any such read).
TEST_F(RecordControlOneChannel, ASourceWhoseChannelTheDriverLacksIsRefusedAndTheOtherRecords) {
    EXPECT_EQ(board->DriverChannels, 1u);
    EXPECT_TRUE(board->HasChannel(0));
    EXPECT_FALSE(board->HasChannel(1));
    EXPECT_NE(board->ChannelCounter(0), nullptr);
    EXPECT_EQ(board->ChannelCounter(1), nullptr);
    struct Case {
        const char* name;
        uint8_t source;
        uint8_t destination;
        bool refused;
    };
    const Case cases[] = {
        {"ADC 16 bit into a file", kRecSourceAdc16, kRecDestFile, true},
        {"IQ 8 bit into a file", kRecSourceIQ8, kRecDestFile, true},
        {"IQ 16 bit into shared memory", kRecSourceIQ16, kRecDestSharedMem, true},
        {"decoder into a file", kRecSourceDecoder, kRecDestFile, false},
    };
    const std::string refusal = Text(kMsgRecordNoChannel) + "1 (" + Text(kMsgDriverChannels) + ": 1)";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.boxes.clear();
        board->WriteDemDec = c.source;
        board->MemOrFile = c.destination;
        const std::string path = Path(c.name);
        const uint32_t iqWord = board->IQCtrl;
        const uint64_t closed = dmd->RecordingsClosed();
        EXPECT_EQ(control->Start(path, nullptr), !c.refused);
        EXPECT_EQ(control->Recording(), !c.refused);
        if (c.refused) {
            ASSERT_EQ(dialogs.boxes.size(), 1u);
            EXPECT_EQ(dialogs.boxes[0].text, refusal);
            EXPECT_EQ(dialogs.boxes[0].icon, TMsgIcon::Error);
            EXPECT_FALSE(iq->Go());
            EXPECT_EQ(board->IQCtrl, iqWord);
            EXPECT_FALSE(std::filesystem::exists(path)) << "a refused start creates nothing";
            continue;
        }
        rivak::Control::set_dma_symbol_rate(0, 15e6);
        ASSERT_TRUE(Until([&] { return dmd->RecordedBytes() >= 3 * kBufferBytes; })) << dmd->RecordedBytes();
        control->Stop();
        ASSERT_TRUE(Until([&] { return dmd->RecordingsClosed() == closed + 1; }));
        size_t count = 0;
        EXPECT_TRUE(WholeAndInOrder(FileBytes(path), 0, &count));
        EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.texts().front();
    }
    EXPECT_EQ(iq->IRQCounter(), 0u);
    EXPECT_TRUE(view.stopped.empty()) << view.stopped.front();
}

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
        // A name pasted with a line break and a tab records under the name without them, which
        // the settings keep.
        const std::string typed = c.channel == 0 ? path.substr(0, 1) + "\r\n" + path.substr(1) + "\t" : path;
        ASSERT_TRUE(control->Start(typed, &size));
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
    const uint8_t device = static_cast<uint8_t>(ring.number());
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

// The system's text for what opening `path` for writing gives, as a second opinion.
std::string SystemReason(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ::close(fd);
        return "(the system allowed it)";
    }
    return std::strerror(errno);
}

TEST_F(RecordControlTest, RefusalsLeaveTheControlIdleAndSayWhy) {
    const std::string outside = Path("outside.bin");
    std::ofstream(outside) << "not a recording";
    std::filesystem::create_symlink(outside, Path("link.bin"));
    std::filesystem::create_directory(Path("folder.bin"));
    ASSERT_EQ(::mkfifo(Path("pipe.bin").c_str(), 0600), 0);
    // sysfs takes no new files, whoever asks (the system's reason varies with the machine).
    const std::string unwritable = "/sys/zando-record.bin";
    struct Case {
        const char* name;
        uint8_t source;
        bool display;
        std::string file;  // as typed; relative names lie in the test's folder
        bool threads;
        std::string text;  // the whole box
    };
    const std::string e22 = Text(kMsgBadRecordFile) + "\n";
    const Case cases[] = {
        {"IQ source with a display open", kRecSourceIQ16, true, Path("x.bin"), true, Text(kMsgDisplayOpenIQ)},
        {"ADC source with a display open", kRecSourceAdc16, true, Path("x.bin"), true, Text(kMsgDisplayOpenIQ)},
        {"empty file name", kRecSourceIQ16, false, "", true, e22 + Text(kMsgRecordNoName)},
        {"file in a missing folder", kRecSourceIQ16, false, Path("no/such/x.bin"), true,
         e22 + Path("no/such/x.bin") + ": " + std::strerror(ENOENT)},
        {"folder the program may not write", kRecSourceIQ16, false, unwritable, true,
         e22 + unwritable + ": " + SystemReason(unwritable)},
        {"a folder's name", kRecSourceIQ16, false, Path("folder.bin"), true,
         e22 + Path("folder.bin") + ": " + std::strerror(EISDIR)},
        {"a symbolic link", kRecSourceIQ16, false, Path("link.bin"), true,
         e22 + Path("link.bin") + ": " + Text(kMsgRecordLink)},
        {"a pipe nobody reads", kRecSourceDecoder, false, Path("pipe.bin"), true,
         e22 + Path("pipe.bin") + ": " + Text(kMsgRecordNotRegular)},
        {"no record threads", kRecSourceIQ16, false, Path("x.bin"), false, Text(kMsgBadRecordFile)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.boxes.clear();
        dialogs.answers = {TMsgAnswer::Yes};  // a question would be answered, and be seen
        board->WriteDemDec = c.source;
        board->MemOrFile = kRecDestFile;
        displayOpen = c.display;
        control->SetThreads(c.threads ? iq.get() : nullptr, c.threads ? dmd.get() : nullptr);
        const uint32_t iqWord = board->IQCtrl;
        EXPECT_FALSE(control->Start(c.file, nullptr));
        EXPECT_FALSE(control->Recording());
        EXPECT_FALSE(iq->Go());
        EXPECT_FALSE(dmd->Go());
        EXPECT_EQ(board->IQCtrl, iqWord);
        ASSERT_EQ(dialogs.boxes.size(), 1u) << dialogs.texts().front();
        EXPECT_EQ(dialogs.boxes[0].text, c.text);
    }
    EXPECT_EQ(std::filesystem::file_size(outside), 15u) << "what the link points to is untouched";
    EXPECT_FALSE(std::filesystem::exists(Path("x.bin"))) << "a refused start creates nothing";
}

// A relative name records into the program's Data/ folder, whatever folder the program was
// started from, and the settings keep (and the field shows) the full path; a refusal names it.
TEST_F(RecordControlTest, ARelativeNameRecordsIntoTheProgramsDataFolder) {
    const std::string saved = ProgramDir;
    ProgramDir = Path("program") + "/";
    std::filesystem::create_directories(ProgramDir + "Data");
    board->WriteDemDec = kRecSourceIQ16;
    board->MemOrFile = kRecDestFile;
    const struct {
        std::string typed;
        std::string file;  // what is recorded into
        bool started;
    } cases[] = {
        {"rec_test.dat", ProgramDir + "Data/rec_test.dat", true},
        {"\trec_\r\nkept.dat", ProgramDir + "Data/rec_kept.dat", true},
        {Path("absolute.dat"), Path("absolute.dat"), true},
        {"no/such/x.dat", ProgramDir + "Data/no/such/x.dat", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        dialogs.boxes.clear();
        const uint64_t closed = iq->RecordingsClosed();
        EXPECT_EQ(control->Start(c.typed, nullptr), c.started);
        EXPECT_EQ(settings.RecFName, c.file);
        if (!c.started) {
            ASSERT_EQ(dialogs.boxes.size(), 1u);
            EXPECT_EQ(dialogs.boxes[0].text, Text(kMsgBadRecordFile) + "\n" + c.file + ": " + std::strerror(ENOENT));
            continue;
        }
        ASSERT_TRUE(Until([&] { return iq->RecordedBytes() >= kBufferBytes; }));
        control->Stop();
        ASSERT_TRUE(Until([&] { return iq->RecordingsClosed() == closed + 1; }));
        size_t count = 0;
        EXPECT_TRUE(WholeAndInOrder(FileBytes(c.file), 1, &count));
        EXPECT_GE(count, 1u);
    }
    EXPECT_FALSE(std::filesystem::exists("rec_test.dat")) << "nothing in the folder the test runs in";
    // A viewer is handed the same file.
    EXPECT_EQ(RecordFilePath("rec_test.dat", ProgramDir), ProgramDir + "Data/rec_test.dat");
    EXPECT_EQ(RecordFilePath("", ProgramDir), "");
    ProgramDir = saved;
}

TEST_F(RecordControlTest, AFileAnotherWriterHoldsIsNeverCut) {
    // Program A records into the file; program B (another board, the same folder) starts a
    // recording to the same name and would answer Yes.
    board->WriteDemDec = kRecSourceIQ16;
    board->MemOrFile = kRecDestFile;
    const std::string path = Path("rec.bin");
    ASSERT_TRUE(control->Start(path, nullptr));
    ASSERT_TRUE(Until([&] { return iq->RecordedBytes() >= 3 * kBufferBytes; }));
    TProgramSettings settingsB;
    TRecordControl programB(*board, settingsB, {});
    programB.SetThreads(iq.get(), dmd.get());
    dialogs.answers = {TMsgAnswer::Yes};
    EXPECT_FALSE(programB.Start(path, nullptr));
    ASSERT_EQ(dialogs.boxes.size(), 1u) << "no question: the file is not B's to empty";
    EXPECT_EQ(dialogs.boxes[0].text, Text(kMsgBadRecordFile) + "\n" + path + ": " + Text(kMsgRecordBusy));
    // A writes on into a file that still holds everything from its first buffer.
    const uint64_t more = iq->RecordedBytes() + 3 * kBufferBytes;
    ASSERT_TRUE(Until([&] { return iq->RecordedBytes() >= more; }));
    control->Stop();
    ASSERT_TRUE(Until([&] { return iq->RecordingsClosed() == 1; }));
    size_t count = 0;
    ASSERT_TRUE(WholeAndInOrder(FileBytes(path), 1, &count));
    EXPECT_EQ(count * kBufferBytes, iq->RecordedBytes());
    EXPECT_TRUE(view.stopped.empty()) << view.stopped.front();
}

TEST_F(RecordControlTest, AStopThatMeetsAWriteToSharedMemoryIsNoFailure) {
    board->WriteDemDec = kRecSourceIQ16;
    board->MemOrFile = kRecDestSharedMem;
    const uint32_t device = ring.number();
    {
        std::lock_guard lock(write_gate::mutex);
        write_gate::armed = true;
        write_gate::open = false;
    }
    ASSERT_TRUE(control->Start("", nullptr));
    quosset::Reader::OpenResult result{};
    std::string error;
    auto reader = quosset::Reader::open(device, &result, &error);
    ASSERT_NE(reader, nullptr) << error;
    // The thread is inside its first write when the operator stops.
    ASSERT_TRUE(Until([] {
        std::lock_guard lock(write_gate::mutex);
        return write_gate::inside;
    }));
    const uint64_t closed = iq->RecordingsClosed();
    control->Stop();
    EXPECT_FALSE(control->Recording());
    {
        std::lock_guard lock(write_gate::mutex);
        write_gate::open = true;
    }
    write_gate::changed.notify_all();
    ASSERT_TRUE(Until([&] { return iq->RecordingsClosed() == closed + 1; }));
    gui.RunPending();
    EXPECT_TRUE(view.stopped.empty()) << view.stopped.front();
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.texts().front();
    std::vector<std::byte> block(kBufferBytes);
    EXPECT_EQ(reader->next(block).status, quosset::Reader::Status::Closed) << "the block after the stop was dropped";
    // The next recording into shared memory goes on as usual.
    ASSERT_TRUE(control->Start("", nullptr));
    ASSERT_TRUE(Until([&] { return iq->RecordedBytes() >= 2 * kBufferBytes; }));
    control->Stop();
    EXPECT_TRUE(view.stopped.empty()) << view.stopped.front();
}

TEST_F(RecordControlTest, ASharedMemoryAnotherProcessHoldsIsNamedWithThatProcess) {
    const uint32_t device = ring.number();
    int ready[2], done[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(done, O_CLOEXEC), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        ::close(ready[0]);
        ::close(done[1]);
        uint32_t handle = 0;
        const char verdict = Connect2SharedMem(0, device, kBufferBytes, &handle) == 0 ? 'y' : 'n';
        (void)!::write(ready[1], &verdict, 1);
        char byte;
        (void)!::read(done[0], &byte, 1);  // until the test closes its end
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(done[0]);
    char verdict = 0;
    ASSERT_EQ(::read(ready[0], &verdict, 1), 1);
    ::close(ready[0]);
    board->WriteDemDec = kRecSourceIQ16;
    board->MemOrFile = kRecDestSharedMem;
    const bool started = control->Start("", nullptr);
    ::close(done[1]);
    int status = 0;
    ::waitpid(holder, &status, 0);
    ASSERT_EQ(verdict, 'y');
    EXPECT_FALSE(started);
    EXPECT_FALSE(control->Recording());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, Text(kMsgConnectFailed) + "\nthe shared memory " + quosset::segment_name(device) +
                                         " is written by another process (process " + std::to_string(holder) + ")");
}

TEST_F(RecordControlTraced, StoppingADecoderRecordingWritesTheIQControlWordUnlessADisplayHoldsIt) {
    board->WriteDemDec = kRecSourceDecoder;
    board->MemOrFile = kRecDestFile;
    for (const bool display : {false, true}) {
        SCOPED_TRACE(display ? "display open" : "no display");
        displayOpen = display;
        board->ControlIQ.SingleMode = 1;
        ASSERT_TRUE(control->Start(Path(display ? "dec-display.bin" : "dec.bin"), nullptr));
        const auto before = TracedValues(DemBase + reg::kIQControl);
        control->Stop();
        const auto after = TracedValues(DemBase + reg::kIQControl);
        ASSERT_EQ(after.size(), before.size() + (display ? 0 : 1));
        if (!display) {
            EXPECT_EQ((after.back() >> 5) & 1u, 0u) << "single-shot mode off";
            EXPECT_EQ(board->ControlIQ.SingleMode, 0);
        }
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

// The board goes away while a recording runs (its driver reloaded): the thread stops it with its
// message, and the stop the record tab then makes writes nothing to the board that went (each
// word would be refused with a box of its own); the file keeps what was recorded.
TEST_F(RecordControlTest, TheStopAfterTheBoardWentWritesNothingToItAndTheFileKeepsItsBuffers) {
    rivak::Control::set_dma_symbol_rate(0, 15e6);
    board->WriteDemDec = kRecSourceDecoder;  // its stop writes the IQ control word and the decoder's
    board->MemOrFile = kRecDestFile;
    const std::string path = Path("vanish.bin");
    ASSERT_TRUE(control->Start(path, nullptr));
    ASSERT_TRUE(Until([&] { return dmd->RecordedBytes() >= 3 * kBufferBytes; }));
    ASSERT_TRUE(rivak::Control::reload());
    ASSERT_TRUE(Until([&] { return !view.stopped.empty(); }));
    EXPECT_EQ(view.stopped, std::vector<std::string>{Text(kMsgRecordBoardLost)});
    const size_t boxes = dialogs.boxes.size();
    control->Stop();  // as the record tab does on the stop
    EXPECT_FALSE(control->Recording());
    EXPECT_EQ(dialogs.boxes.size(), boxes) << dialogs.texts().back();
    size_t count = 0;
    EXPECT_TRUE(WholeAndInOrder(FileBytes(path), 0, &count));
    EXPECT_GE(count, 3u);
}

}  // namespace
