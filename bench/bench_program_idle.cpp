// The operator program idle on a simulated board: the main window started for a command line
// ("0 <model>") on the offscreen platform, its status timers running, no display and no
// recording. Prints the start-up time (show to the running state), the process's CPU per second
// of wall time with the simulated board's own DMA generation taken out, and the resident size.
// Goals: start-up under 1 s with ZANDO_CLOCK=virtual; idle under 3 % of one core and 150 MB.
//
// bench_program_idle [--seconds=N] [--model=E|M1|M]   (20 s, model E)
#include <QApplication>
#include <QTimer>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/ProgramCommandLine.h"
#include "app/ProgramWindows.h"
#include "app/ProgramGlobals.h"
#include "board/RunUnitHWFunctions.h"
#include "app/SystemDialogs.h"
#include "rivak/control.h"

namespace {

using Clock = std::chrono::steady_clock;

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// VmRSS and VmHWM of the process, MB.
std::pair<double, double> ResidentMB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    double rss = 0, hwm = 0;
    while (status >> key) {
        double kb = 0;
        if (key == "VmRSS:" && status >> kb) rss = kb / 1024;
        else if (key == "VmHWM:" && status >> kb) hwm = kb / 1024;
    }
    return {rss, hwm};
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = 20;
    std::string model = "E";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--seconds=", 0) == 0) seconds = std::atoi(arg.c_str() + 10);
        else if (arg.rfind("--model=", 0) == 0) model = arg.substr(8);
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // A scratch program folder: the operator's configuration is neither read nor written.
    const auto folder = std::filesystem::temp_directory_path() / "zando_bench_idle";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "Userconfig");
    std::filesystem::create_directories(folder / "Data");
    std::filesystem::create_directory_symlink(std::filesystem::path(prog::ProgramFolder()) / "Firmware", folder / "Firmware");
    ::setenv("ZANDO_PROGRAM_DIR", folder.c_str(), 1);

    QApplication app(argc, argv);
    prog::TStderrDialogs dialogs("bench_program_idle: box");
    prog::SetDialogs(&dialogs);
    std::string problem;
    if (!prog::BindStaticImports(&problem)) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 1;
    }
    const std::vector<std::string> params{"0", model};
    const prog::TCommandLine line = prog::ParseCommandLine(params);
    if (!line.Valid) return 2;
    int result = 0;
    {
        prog::TProgramWindows windows;
        windows.fmMain->DevNum = static_cast<uint8_t>(line.Number);
        prog::DeviceModel = line.Model;
        prog::CmdLineValid = 1;
        QTimer::singleShot(0, &app, [&] {
            const auto start = Clock::now();
            windows.fmMain->show();
            const double startup = std::chrono::duration<double>(Clock::now() - start).count();
            if (!windows.fmMain->Running()) {
                std::fprintf(stderr, "the program did not reach its running state\n");
                result = 1;
                QCoreApplication::exit(1);
                return;
            }
            std::printf("model %s: start-up to the running main window %.3f s (ZANDO_CLOCK=%s)\n", model.c_str(), startup,
                        std::getenv("ZANDO_CLOCK") ? std::getenv("ZANDO_CLOCK") : "real");
            const uint32_t board = windows.fmMain->DevNum;
            const double cpu0 = CpuSeconds();
            const double dma0 = rivak::Control::dma_engine_cpu_seconds(board);
            const auto wall0 = Clock::now();
            QTimer::singleShot(seconds * 1000, &app, [&, cpu0, dma0, wall0, board] {
                const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
                const double cpu = CpuSeconds() - cpu0;
                const double dma = rivak::Control::dma_engine_cpu_seconds(board) - dma0;
                const auto [rss, hwm] = ResidentMB();
                std::printf("idle %.1f s: process %.2f %% of one core, of it the simulated board's DMA %.2f %%; "
                            "program %.2f %% (goal < 3 %%)\n",
                            wall, 100 * cpu / wall, 100 * dma / wall, 100 * (cpu - dma) / wall);
                std::printf("resident %.1f MB, peak %.1f MB (goal < 150 MB)\n", rss, hwm);
                windows.fmMain->close();
                QCoreApplication::exit(0);
            });
        });
        const int code = app.exec();
        if (code != 0 && result == 0) result = code;
        windows.fmMain->Shutdown(true);
    }
    prog::SetDialogs(nullptr);
    std::filesystem::remove_all(folder);
    return result;
}
