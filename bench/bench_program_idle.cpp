// The operator program idle on a simulated board, started as a process of its own for each
// demodulator clock (the default 1000 kHz and the program's top clock, 5200 kHz): the main window
// for the command line "0 <model>", its status timers running, no display and no recording.
//
// For each clock the benchmark starts itself again as a child in a fresh temporary program folder
// (mkdtemp; the board's configuration there sets the clock), and reports:
//  - start-up: from starting the child process to the first paint of its main window (the
//    program's own start, its libraries, the board's bring-up and the windows); judged on a
//    child of its own on the virtual clock, where the board's prescribed pauses take no time;
//  - idle CPU: the child's CPU per second of wall time over the idle period, with the simulated
//    board's DMA generation (the board's work, not the program's) reported apart; the idle period
//    begins once the display transforms are planned (a first run on a machine measures them) and
//    the program has settled: its CPU use in three consecutive 1 s windows steady (within 0.2 % of
//    one core or a quarter of their mean, whichever is more), so that the start-up's own work
//    (first polls, lazy loads, caches) stays out of it; at most 30 s of waiting, reported;
//  - resident size.
// Goals: start-up under 1 s with ZANDO_CLOCK=virtual; the program idle under 1 % of one core at
// the top clock (judged at every clock measured); resident under 150 MB (the resident size once
// idle). Without a display the platform is offscreen; under xvfb-run the child paints on the X
// server. Exit code 1 when a goal is missed, 2 when a child did not run to its end.
//
// bench_program_idle [--seconds=N] [--model=E|M1|M] [--clock=kHz]   (20 s, model E, both clocks)
#include <QApplication>
#include <QTimer>

#include <spawn.h>
#include <sys/resource.h>
#include <time.h>
#include <sys/wait.h>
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
#include "app/ProgramCommandLine.h"
#include "app/ProgramWindows.h"
#include "base/ProgramGlobals.h"
#include "base/SystemDialogs.h"
#include "board/RunUnitHWFunctions.h"
#include "displays/spectrum/TransformPlanner.h"
#include "rivak/control.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kDefaultClockKHz = 1000;
constexpr double kTopClockKHz = 5200;

// The process's CPU time, to the nanosecond (an idle second is a few milliseconds of it).
double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Settling: the CPU share of the latest kSteadyWindows 1 s windows, steady when they lie within
// kSteadyAbsolute of one core or kSteadyRelative of their mean, whichever is more.
constexpr int kSteadyWindows = 3;
constexpr double kSteadyAbsolute = 0.002;
constexpr double kSteadyRelative = 0.25;
constexpr int kSettleLimitSeconds = 30;

bool Steady(const std::vector<double>& shares) {
    if (shares.size() < kSteadyWindows) return false;
    const auto last = shares.end() - kSteadyWindows;
    const auto [low, high] = std::minmax_element(last, shares.end());
    double mean = 0;
    for (auto it = last; it != shares.end(); ++it) mean += *it;
    mean /= kSteadyWindows;
    return *high - *low <= std::max(kSteadyAbsolute, kSteadyRelative * mean);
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

// Writes one line to the parent's pipe.
void Tell(int fd, const char* line) {
    const size_t n = std::strlen(line);
    if (::write(fd, line, n) != static_cast<ssize_t>(n)) std::fprintf(stderr, "bench_program_idle: pipe lost\n");
}

// Signals the parent at the first paint of any widget of the main window.
// With `quit`, ends the event loop then.
class TFirstPaint : public QObject {
public:
    TFirstPaint(QWidget* window, int fd, bool quit) : window_(window), fd_(fd), quit_(quit) {}
    bool eventFilter(QObject* object, QEvent* event) override {
        if (!told_ && event->type() == QEvent::Paint) {
            auto* widget = qobject_cast<QWidget*>(object);
            if (widget != nullptr && widget->window() == window_) {
                told_ = true;
                Tell(fd_, "painted\n");
                if (quit_) QTimer::singleShot(0, window_, [this] {
                    window_->close();
                    QCoreApplication::exit(0);
                });
            }
        }
        return false;
    }

private:
    QWidget* window_;
    int fd_;
    bool quit_;
    bool told_ = false;
};

// The program in this process: painted reported on `fd`, then `seconds` of idle measured, or
// with `startupOnly` the program closed once painted.
int Child(int argc, char** argv, int fd, int seconds, const std::string& model, bool startupOnly) {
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
        TFirstPaint firstPaint(windows.fmMain.get(), fd, startupOnly);
        app.installEventFilter(&firstPaint);
        QTimer::singleShot(0, &app, [&] {
            windows.fmMain->show();
            if (!windows.fmMain->Running()) {
                std::fprintf(stderr, "the program did not reach its running state\n");
                result = 1;
                QCoreApplication::exit(1);
                return;
            }
            Tell(fd, "running\n");
        });
        // The idle period starts once the window is up, the transforms are planned and the
        // program's CPU use has settled (1 s windows, Steady()).
        const uint32_t board = windows.fmMain->DevNum;
        double planning = 0;
        Clock::time_point settleStart;
        std::vector<double> shares;
        double windowCpu = 0;
        Clock::time_point windowStart;
        QTimer settle;
        settle.setInterval(1000);
        const auto measure = [&] {
            settle.stop();
            const double settled = std::chrono::duration<double>(Clock::now() - settleStart).count();
            std::string samples;
            for (double share : shares) {
                char one[16];
                std::snprintf(one, sizeof one, "%s%.4f", samples.empty() ? "" : " ", share);
                samples += one;
            }
            const bool steady = Steady(shares);
            const double cpu0 = CpuSeconds();
            const double dma0 = rivak::Control::dma_engine_cpu_seconds(board);
            const auto wall0 = Clock::now();
            QTimer::singleShot(seconds * 1000, &app, [&, cpu0, dma0, wall0, settled, samples, steady] {
                const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
                const double cpu = CpuSeconds() - cpu0;
                const double dma = rivak::Control::dma_engine_cpu_seconds(board) - dma0;
                const auto [rss, hwm] = ResidentMB();
                char text[768];
                std::snprintf(text, sizeof text,
                              "idle %.1f s: process %.4f of a core, of it the simulated board's DMA %.4f; "
                              "program %.4f of a core; resident %.1f MB, peak %.1f MB; "
                              "waited %.2f s for transform plans, then %.1f s until %s (1 s windows, shares of a "
                              "core: %s)\n",
                              wall, cpu / wall, dma / wall, (cpu - dma) / wall, rss, hwm, planning,
                              settled, steady ? "settled" : "the limit, NOT settled", samples.c_str());
                Tell(fd, text);
                // The figures the parent judges: the program's share of one core, resident MB.
                std::snprintf(text, sizeof text, "figures %.6f %.3f\n", (cpu - dma) / wall, rss);
                Tell(fd, text);
                windows.fmMain->close();
                QCoreApplication::exit(0);
            });
        };
        QObject::connect(&settle, &QTimer::timeout, &app, [&] {
            const double cpu = CpuSeconds();
            const auto now = Clock::now();
            shares.push_back((cpu - windowCpu) / std::chrono::duration<double>(now - windowStart).count());
            windowCpu = cpu;
            windowStart = now;
            if (Steady(shares) || now - settleStart >= std::chrono::seconds(kSettleLimitSeconds)) measure();
        });
        QTimer::singleShot(0, &app, [&] {
            if (result != 0 || startupOnly) return;
            const auto planStart = Clock::now();
            prog::DisplayTransformPlanner().WaitIdle();
            planning = std::chrono::duration<double>(Clock::now() - planStart).count();
            settleStart = Clock::now();
            windowStart = settleStart;
            windowCpu = CpuSeconds();
            settle.start();
        });
        const int code = app.exec();
        if (code != 0 && result == 0) result = code;
        windows.fmMain->Shutdown(true);
    }
    prog::SetDialogs(nullptr);
    return result;
}

// A program folder of its own: configurations and recordings empty, the built firmware, and the
// board's configuration setting the clock.
std::filesystem::path MakeFolder(const std::filesystem::path& programFolder, double clockKHz) {
    std::string pattern = (std::filesystem::temp_directory_path() / "zando_bench_idle_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    const std::filesystem::path folder = pattern;
    std::filesystem::create_directories(folder / "Userconfig");
    std::filesystem::create_directories(folder / "Data");
    std::filesystem::create_directory_symlink(programFolder / "Firmware", folder / "Firmware");
    char config[128];
    std::snprintf(config, sizeof config, "[Demodulator]\r\nSCClockFreq=%.0f\r\n", clockKHz);
    std::ofstream(folder / "Config0.ini", std::ios::binary) << config;
    return folder;
}

constexpr double kStartupGoalSeconds = 1.0;
constexpr double kIdleGoal = 0.01;  // of one core
constexpr double kResidentGoalMB = 150;

// Starts this program as a child for one clock; prints what it reports and judges it: the
// start-up alone on the virtual clock with `startupOnly`, else the idle program. Only a child
// that reached its running state (the board brought up) and ended well is judged: a first paint
// alone may be that of a program failing to start. False when the child did not run to its end.
bool RunOne(const std::filesystem::path& programFolder, double clockKHz, int seconds, const std::string& model,
            bool startupOnly) {
    const std::filesystem::path folder = MakeFolder(programFolder, clockKHz);
    if (folder.empty()) {
        std::perror("bench_program_idle: mkdtemp");
        return false;
    }
    ::setenv("ZANDO_PROGRAM_DIR", folder.c_str(), 1);
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return false;
    std::vector<std::string> argTexts{(programFolder / "bench_program_idle").string(),
                                      "--child-fd=" + std::to_string(pipeFds[1]),
                                      "--seconds=" + std::to_string(seconds), "--model=" + model};
    if (startupOnly) argTexts.emplace_back("--startup-only");
    std::vector<char*> args;
    for (std::string& text : argTexts) args.push_back(text.data());
    args.push_back(nullptr);
    // The start-up's own child on the virtual clock, the idle one on the clock this runs on.
    const char* runClock = std::getenv("ZANDO_CLOCK");
    const std::string clockName = startupOnly ? "virtual" : runClock != nullptr ? runClock : "real";
    std::vector<std::string> envTexts;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "ZANDO_CLOCK=", 12) != 0) envTexts.emplace_back(*e);
    if (clockName != "real") envTexts.push_back("ZANDO_CLOCK=" + clockName);
    std::vector<char*> env;
    for (std::string& text : envTexts) env.push_back(text.data());
    env.push_back(nullptr);
    pid_t pid = 0;
    const auto start = Clock::now();
    if (::posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, args.data(), env.data()) != 0) {
        std::perror("bench_program_idle: posix_spawn");
        return false;
    }
    ::close(pipeFds[1]);
    FILE* reports = ::fdopen(pipeFds[0], "r");
    char line[1024];
    bool painted = false;
    bool running = false;
    bool judged = false;
    double startup = 0;
    while (reports != nullptr && std::fgets(line, sizeof line, reports) != nullptr) {
        double programShare = 0, residentMB = 0;
        if (std::strcmp(line, "running\n") == 0) {
            running = true;
        } else if (!painted && std::strcmp(line, "painted\n") == 0) {
            painted = true;
            startup = std::chrono::duration<double>(Clock::now() - start).count();
            std::printf("clock %.0f kHz, model %s: process start to the first painted main window %.3f s "
                        "(ZANDO_CLOCK=%s, platform %s)\n",
                        clockKHz, model.c_str(), startup, clockName.c_str(),
                        std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "default");
        } else if (std::sscanf(line, "figures %lf %lf", &programShare, &residentMB) == 2) {
            judged = true;
            zbench::Goal(programShare < kIdleGoal, "program idle at %.0f kHz under %.2f of a core (%.4f of a core)",
                         clockKHz, kIdleGoal, programShare);
            zbench::Goal(residentMB < kResidentGoalMB, "resident at %.0f kHz under %.0f MB (%.1f MB)", clockKHz,
                         kResidentGoalMB, residentMB);
        } else {
            std::printf("clock %.0f kHz, model %s: %s", clockKHz, model.c_str(), line);
        }
        std::fflush(stdout);
    }
    if (reports != nullptr) std::fclose(reports);
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    const bool ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!painted) std::printf("clock %.0f kHz: the main window was never painted\n", clockKHz);
    if (!running) std::printf("clock %.0f kHz: the program never reached its running state\n", clockKHz);
    if (startupOnly && painted && running && ended) {
        zbench::Goal(startup < kStartupGoalSeconds, "start-up on the virtual clock under %.1f s (%.3f s)",
                     kStartupGoalSeconds, startup);
    }
    return ended && painted && running && (startupOnly || judged);
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = 20;
    int childFd = -1;
    bool startupOnly = false;
    std::string model = "E";
    std::vector<double> clocks{kDefaultClockKHz, kTopClockKHz};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--seconds=", 0) == 0) seconds = std::atoi(arg.c_str() + 10);
        else if (arg.rfind("--model=", 0) == 0) model = arg.substr(8);
        else if (arg.rfind("--clock=", 0) == 0) clocks = {std::atof(arg.c_str() + 8)};
        else if (arg.rfind("--child-fd=", 0) == 0) childFd = std::atoi(arg.c_str() + 11);
        else if (arg == "--startup-only") startupOnly = true;
    }
    if (childFd >= 0) return Child(argc, argv, childFd, seconds, model, startupOnly);
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The built program folder (the benchmark lies in it), before any run points elsewhere.
    const std::filesystem::path programFolder = prog::ProgramFolder();
    bool ran = RunOne(programFolder, clocks.front(), seconds, model, true);
    for (double clock : clocks) ran = RunOne(programFolder, clock, seconds, model, false) && ran;
    if (!ran) std::fprintf(stderr, "cannot run: a child did not run to its end; its goals are not judged\n");
    return ran ? zbench::ExitCode() : zbench::kExitCannotRun;
}
