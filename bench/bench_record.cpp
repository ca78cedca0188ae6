// Recording through the record threads at the program's top rate: the IQ channel at the 5200 kHz
// clock in 16-bit IQ (8 bytes a symbol, 41.6 MB/s) for N seconds to a file and to shared memory,
// then the demodulator channel to a file while every IQ buffer goes to a display hand-over (a
// waterfall that keeps its request). The board carries its scene's signal, as in the program.
// Prints the rate written, the buffers lost (by the thread and by the board), the record
// thread's CPU, and the disk's own sequential write rate measured in the same run in the same
// folder with a file of the recording's size. A file recording's rate counts until its data are
// on the disk: the file is synced once the recording closed it (the sync is timed and shown), as
// a recording larger than the page cache would be held to the disk's pace anyway.
// Goals: no buffer lost; a file recording at least 90 % of the disk's rate where the disk is the
// limit; the record thread under 10 % of a core for shared memory.
//
// bench_record [--seconds=N] [--dir=FOLDER] [--buffers-per-channel=B]
//   (30 s; the program's Data/ folder; the driver's BuffersPerCH, 4 by default as the driver's)
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_verdict.h"
#include "record/DMDRWThreadUnit.h"
#include "record/IQRWThreadUnit.h"
#include "base/ProgramGlobals.h"
#include "board/RunUnitHWFunctions.h"
#include "board/ZandoHWClass.h"
#include "board/ZandoRegisterMap.h"
#include "driver_registry.h"
#include "quosset/quosset.h"
#include "rivak/control.h"
#include "zport/zport.h"

namespace {

using Clock = std::chrono::steady_clock;

class QuietView : public prog::TRecordView {
public:
    void ShowRecordStatus(uint32_t channel, const prog::TRecordStatus& status) override { last[channel] = status; }
    void RecordStopped(uint32_t, const std::string& message) override {
        std::fprintf(stderr, "recording stopped: %s\n", message.c_str());
    }
    void ShowError(const std::string& message) override { std::fprintf(stderr, "error: %s\n", message.c_str()); }
    prog::TRecordStatus last[2];
};

class Waterfall : public prog::TIQDisplay {
public:
    bool DisplayVisible() const override { return true; }
    bool KeepsRequest() const override { return true; }
    void TakeBuffer(std::span<const std::byte> buffer, const prog::THandoverContext&) override {
        sum += static_cast<unsigned>(buffer[buffer.size() / 2]);
        ++taken;
    }
    uint64_t taken = 0;
    unsigned sum = 0;
};

// CPU seconds of this process's thread named `name`.
double thread_cpu(const char* name) {
    const long tick = ::sysconf(_SC_CLK_TCK);
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string n;
        std::getline(comm, n);
        if (n != name) continue;
        std::ifstream stat(task.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const size_t close = line.rfind(')');
        if (close == std::string::npos) return 0;
        // Fields after the name: state is the 3rd; utime and stime the 14th and 15th.
        unsigned long long utime = 0, stime = 0;
        const char* p = line.c_str() + close + 2;
        for (int field = 3; field < 14 && p; ++field) {
            p = std::strchr(p, ' ');
            if (p) ++p;
        }
        if (!p || std::sscanf(p, "%llu %llu", &utime, &stime) != 2) return 0;
        return static_cast<double>(utime + stime) / static_cast<double>(tick);
    }
    return 0;
}

// The folder's sequential write rate (MB/s): `bytes` in 128 KiB writes, synced to the disk.
double disk_rate(const std::string& dir, uint64_t bytes) {
    const std::string path = dir + "/bench_record_disk.tmp";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return 0;
    std::vector<char> block(0x20000, 'z');
    const auto start = Clock::now();
    uint64_t written = 0;
    while (written < bytes) {
        if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) break;
        written += block.size();
    }
    ::fsync(fd);
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(fd);
    ::unlink(path.c_str());
    return static_cast<double>(written) / 1e6 / s;
}

// Seconds to sync a closed file to the disk.
double sync_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    const auto start = Clock::now();
    ::fsync(fd);
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(fd);
    return s;
}

struct Outcome {
    double mb_per_s = 0;
    uint64_t lost = 0;
    double cpu_share = 0;
    uint64_t bytes = 0;
    double sync_s = 0;  // file recordings: the sync after the close
};

bool board_up(prog::TZandoHWClass& board) {
    prog::LoadDeviceLibrary(prog::kModelM1);
    prog::DeviceModel = prog::kModelM1;
    prog::SetRegisterBases(prog::kModelM1);
    board.DeviceNum = 0;
    if (prog::Zando.CreateDeviceInstance(&board.DeviceNum) != 0) return false;
    board.GetBuffers();
    if (!board.SetBuffersSize(false)) return false;
    board.StartMaster();
    rivak::Control::set_dma_symbol_rate(0, 5.2e6);
    return true;
}

Outcome record(prog::TRecordChannel& thread, prog::TTaskQueue& gui, QuietView& view, const prog::TRecordTarget& target,
               const char* thread_name, double seconds) {
    const double cpu0 = thread_cpu(thread_name);
    const uint64_t closed = thread.RecordingsClosed();
    const auto start = Clock::now();
    thread.StartRecord(target);
    gui.RunUntil([&] { return Clock::now() - start >= std::chrono::duration<double>(seconds); },
                 std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000) + 1000));
    thread.StopRecord();
    gui.RunUntil([&] { return thread.RecordingsClosed() > closed && view.last[thread.ChannelID()].Closed; },
                 std::chrono::seconds(10));
    const double recorded = std::chrono::duration<double>(Clock::now() - start).count();
    Outcome o;
    o.cpu_share = (thread_cpu(thread_name) - cpu0) / recorded;
    if (target.Destination == prog::TRecordTarget::Kind::File) o.sync_s = sync_file(target.FileName);
    const double elapsed = recorded + o.sync_s;
    o.bytes = view.last[thread.ChannelID()].Bytes;
    o.mb_per_s = static_cast<double>(o.bytes) / 1e6 / elapsed;
    o.lost = view.last[thread.ChannelID()].LostBuffers;
    view.last[thread.ChannelID()] = {};
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 30;
    int buffers = 4;
    std::string dir;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--seconds=", 10) == 0) {
            seconds = std::atof(argv[i] + 10);
        } else if (std::strncmp(argv[i], "--buffers-per-channel=", 22) == 0) {
            buffers = std::atoi(argv[i] + 22);
            if (buffers < 2 || buffers > 32) {
                std::fprintf(stderr, "--buffers-per-channel takes 2..32\n");
                return 2;
            }
        } else if (std::strncmp(argv[i], "--dir=", 6) == 0) {
            dir = argv[i] + 6;
        } else {
            std::fprintf(stderr, "usage: bench_record [--seconds=N] [--dir=FOLDER] [--buffers-per-channel=B]\n");
            return 2;
        }
    }
    if (!(seconds > 0)) seconds = 30;
    if (dir.empty()) dir = prog::ProgramFolder() + "Data";
    std::filesystem::create_directories(dir);

    // One model M1 board with its default scene, on the real clock.
    const std::string ini = dir + "/bench_record_board.ini";
    std::ofstream(ini) << "[Board0]\nModel=M1\nSlot=4\n";
    ::setenv("ZANDO_SIM", ini.c_str(), 1);
    const std::string reg = dir + "/bench_record_driver.reg";
    zando_test::use_driver_registry(reg, zando_test::registry_dword("BuffersPerCH", static_cast<uint32_t>(buffers)));
    zp_clock_set_virtual(0);
    if (!rivak::Control::reload()) return 2;

    prog::TZandoHWClass board;
    if (!board_up(board)) {
        std::fprintf(stderr, "the board does not come up\n");
        return 2;
    }
    prog::TTaskQueue gui;
    QuietView view;
    const prog::TRecordChannel::TSetup setup{board, 4, gui, view};
    prog::TRWThread_IQ iq(setup);
    prog::TRWThread_DMD dmd(setup);
    iq.Resume();
    dmd.Resume();

    std::printf("folder %s; %u buffers a channel\n", dir.c_str(), board.BuffersPerCH);
    std::printf("%-44s %10s %8s %12s %10s\n", "recording", "MB/s", "lost", "thread core", "sync s");

    board.ControlIQ.Master = 1;
    board.ControlIQ.Format = 1;
    board.SetIQControl();
    prog::TRecordTarget file;
    file.FileName = dir + "/bench_record_iq.bin";
    const Outcome f = record(iq, gui, view, file, "zando-rec-ch1", seconds);
    std::printf("%-44s %10.1f %8llu %12.3f %10.2f\n", "IQ, 5200 kHz, to a file (synced)", f.mb_per_s,
                static_cast<unsigned long long>(f.lost), f.cpu_share, f.sync_s);
    std::filesystem::remove(file.FileName);
    // The disk alone, the same size in the same folder.
    const double disk = disk_rate(dir, std::max<uint64_t>(f.bytes, 1u << 20));
    std::printf("%-44s %10.1f %8s %12s\n", "the disk alone: sequential write + sync", disk, "", "");

    board.ControlIQ.Master = 1;  // the file recording switched the capture off
    board.SetIQControl();
    prog::TRecordTarget memory;
    memory.Destination = prog::TRecordTarget::Kind::SharedMemory;
    if (Connect2SharedMem(0, 0, 0x20000, &memory.MemHandle) != QUOSSET_OK) return 2;
    const Outcome m = record(iq, gui, view, memory, "zando-rec-ch1", seconds);
    DisconnectSharedMem(0, 0);
    std::printf("%-44s %10.1f %8llu %12.3f\n", "IQ, 5200 kHz, to shared memory", m.mb_per_s,
                static_cast<unsigned long long>(m.lost), m.cpu_share);

    Waterfall waterfall;
    iq.Handover().Attach(prog::TDisplayKind::PanoramaFine, &waterfall);
    iq.Handover().PanoramaGoP = true;
    // Both channels at the 5200 kHz clock: the demodulator's bit a symbol is 650 kB/s.
    board.WritePort(prog::DemBase + prog::reg::kDmdControl, 0x110);
    const uint32_t served0 = static_cast<uint32_t>(iq.Handover().Served());
    const uint32_t taken0 = iq.IRQCounter();
    file.FileName = dir + "/bench_record_dmd.bin";
    const Outcome d = record(dmd, gui, view, file, "zando-rec-ch0", seconds);
    std::filesystem::remove(file.FileName);
    const uint32_t served = static_cast<uint32_t>(iq.Handover().Served()) - served0;
    const uint32_t taken = iq.IRQCounter() - taken0;
    std::printf("%-44s %10.2f %8llu %12.3f %10.2f\n", "demodulator to a file, IQ to a display", d.mb_per_s,
                static_cast<unsigned long long>(d.lost), d.cpu_share, d.sync_s);
    std::printf("IQ buffers handed to the display: %u of %u taken\n", served, taken);

    zbench::Goal(f.lost == 0 && m.lost == 0 && d.lost == 0, "no buffer lost (%llu, %llu, %llu)",
                 static_cast<unsigned long long>(f.lost), static_cast<unsigned long long>(m.lost),
                 static_cast<unsigned long long>(d.lost));
    if (disk > 1.1 * 41.6) {
        std::printf("the disk (%.1f MB/s) is not the limit at 41.6 MB/s: its rate is not judged\n", disk);
    } else {
        zbench::Goal(f.mb_per_s >= 0.9 * disk, "a file recording at least 0.9 of the disk's rate (%.2f)",
                     disk > 0 ? f.mb_per_s / disk : 0.0);
    }
    zbench::Goal(m.cpu_share < 0.10, "the record thread under 0.10 of a core for shared memory (%.3f of a core)",
                 m.cpu_share);
    std::filesystem::remove(ini);
    std::filesystem::remove(reg);
    return zbench::ExitCode();
}
