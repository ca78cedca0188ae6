// The program itself, started as a process from a folder of its own: what it does when a build
// or a function is missing, or the command line names no board. Its boxes go to stderr on the
// offscreen platform.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "board_holder.h"
#include "driver_registry.h"

namespace fs = std::filesystem;

namespace {

const char* const kProgramFiles[] = {"ZANDO_TDMA_1CH", "libzport.so",   "librivak.so",   "libtervio.so",
                                     "libzandoe.so",   "libzandom1.so", "libzandom.so",  "libquosset.so"};

// Waits up to `seconds` for the child; its wait status, or nullopt while it still runs.
std::optional<int> WaitChild(pid_t pid, int seconds) {
    for (int i = 0; i < seconds * 20; ++i) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return status;
        ::usleep(50'000);
    }
    return std::nullopt;
}

// Waits up to `seconds` until the child catches `signal` (its handler installed, as
// /proc/<pid>/status shows it); false when it never did or the child ended.
bool WaitCatches(pid_t pid, int signal, int seconds) {
    const std::string status = "/proc/" + std::to_string(pid) + "/status";
    for (int i = 0; i < seconds * 20; ++i) {
        std::ifstream in(status);
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("SigCgt:", 0) != 0) continue;
            const unsigned long long caught = std::stoull(line.substr(7), nullptr, 16);
            if (caught >> (signal - 1) & 1u) return true;
        }
        if (WaitChild(pid, 0).has_value()) return false;
        ::usleep(50'000);
    }
    return false;
}

struct RunResult {
    int exitCode = -1;
    std::string err;
};

class ProgramRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("zando_program_run_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // The program folder, without `leaveOut`.
    void CopyProgram(const std::string& leaveOut = {}) {
        for (const char* file : kProgramFiles)
            if (file != leaveOut) fs::copy_file(fs::path(ZANDO_BIN_DIR) / file, dir_ / file);
    }

    RunResult Run(const std::string& args, const std::string& environment = {}) {
        const fs::path err = dir_ / "stderr.txt";
        const std::string command = "cd '" + dir_.string() + "' && env QT_QPA_PLATFORM=offscreen ZANDO_CLOCK=virtual " +
                                    environment + " ./ZANDO_TDMA_1CH " + args + " </dev/null >/dev/null 2>'" +
                                    err.string() + "'";
        const int status = std::system(command.c_str());
        RunResult result;
        if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
        std::stringstream text;
        text << std::ifstream(err).rdbuf();
        result.err = text.str();
        return result;
    }

    // Starts the program from its folder with these arguments and variables (besides the
    // offscreen platform, the virtual clock, HOME and the test's simulated-board variables); its
    // stderr goes to stderr.txt.
    pid_t Spawn(std::vector<std::string> args, std::vector<std::string> env) {
        const std::string program = (dir_ / "ZANDO_TDMA_1CH").string();
        args.insert(args.begin(), program);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (const char* e : {"QT_QPA_PLATFORM=offscreen", "ZANDO_CLOCK=virtual"}) env.emplace_back(e);
        env.push_back("HOME=" + dir_.string());
        // The simulated boards of this test alone: without its run folder the program would lock
        // its board in the machine-wide one, where another test's program may hold it.
        for (const char* name : {"ZANDO_SIM_RUN", "ZANDO_SIM", "ZANDO_REGISTRY"})
            if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string err = (dir_ / "stderr.txt").string();
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        EXPECT_EQ(::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }
    // Starts the program without a command line, waits until its stderr holds `said` (nothing to
    // wait for when empty), then ends it with SIGTERM, which must end it with exit code 0.
    void RunWithoutCommandLine(const std::string& said) {
        const pid_t pid = Spawn({}, {});
        bool shown = said.empty();
        for (int i = 0; i < 600 && !shown && !WaitChild(pid, 0); ++i) {
            shown = ReadErr().find(said) != std::string::npos;
            if (!shown) ::usleep(50'000);
        }
        const bool caught = WaitCatches(pid, SIGTERM, 30);
        ::kill(pid, caught ? SIGTERM : SIGKILL);
        const auto status = WaitChild(pid, 30);
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(caught && shown) << ReadErr();
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << ReadErr();
    }
    std::string ReadErr() const {
        std::stringstream text;
        text << std::ifstream(dir_ / "stderr.txt").rdbuf();
        return text.str();
    }

    fs::path dir_;
};

TEST_F(ProgramRun, MissingBuildStopsBeforeAnyWindow) {
    CopyProgram("libzandom.so");
    const RunResult r = Run("0 E");
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("The board library zandom.dll (" + (dir_ / "libzandom.so").string() + ") cannot be loaded"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("zandoe.dll"), std::string::npos) << r.err;  // the others are fine
}

TEST_F(ProgramRun, BuildWithoutItsFunctionsStopsTheProgram) {
    CopyProgram("libzandom.so");
    fs::copy_file(fs::path(ZANDO_STUB_DIR) / "libzandom.so", dir_ / "libzandom.so");
    const RunResult r = Run("");
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("The board library zandom.dll has no function ReleaseDeviceInstance, GetModuleSerialNumber, "
                         "GetModuleVersion, GetLConvertorType, GetLConvertorSerialNumber, GetLConvertorVersion."),
              std::string::npos)
        << r.err;
}

TEST_F(ProgramRun, CommandLineNumberPastTheBoardsOfTheModelIsRefused) {
    CopyProgram();
    // The default boards: 0 model E, 1 model M1, 2 model M. Command-line numbers count the
    // boards of the model; the message names them with their start-menu numbers.
    const struct {
        const char* args;
        const char* numbers;
    } cases[] = {{"1 E", "0 (0)"}, {"255 e", "0 (0)"}, {"3 м1", "0 (1)"}, {"1 M", "0 (2)"}};
    for (const auto& c : cases) {
        const RunResult r = Run(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.args << ": " << r.err;
        EXPECT_NE(r.err.find("E51 Устройство ZANDO не найдено!\nНомера плат этой модели в командной строке (в скобках "
                             "номер в меню запуска): " +
                             std::string(c.numbers) + "\n"),
                  std::string::npos)
            << c.args << ": " << r.err;
    }
    std::ofstream(dir_ / "two.ini") << "[Board0]\nModel=M\nSlot=3\n[Board1]\nModel=E\nSlot=4\n[Board2]\nModel=M\nSlot=5\n";
    RunResult r = Run("2 M", "ZANDO_SIM='" + (dir_ / "two.ini").string() + "'");
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("(в скобках номер в меню запуска): 0 (0), 1 (2)\n"), std::string::npos) << r.err;
    r = Run("0 M1", "ZANDO_SIM='" + (dir_ / "two.ini").string() + "'");
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("(в скобках номер в меню запуска): плат этой модели нет\n"), std::string::npos) << r.err;
}

TEST_F(ProgramRun, NoBoardEndsTheProgram) {
    CopyProgram();
    std::ofstream(dir_ / "none.ini") << "; no boards\n";
    const RunResult r = Run("0 M", "ZANDO_SIM='" + (dir_ / "none.ini").string() + "'");
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("E51 Устройство ZANDO не найдено!"), std::string::npos) << r.err;
}

TEST_F(ProgramRun, MissingFirmwareEndsTheProgramWithExitCode1) {
    CopyProgram();  // no Firmware folder
    const RunResult r = Run("0 M1");
    EXPECT_EQ(r.exitCode, 1) << r.err;
    // Reported in the language of the configuration (a first start's: English), naming the folder.
    EXPECT_NE(r.err.find("E266 The board's firmware folder is missing: " + (dir_ / "Firmware/").string()),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "Config1.ini"));  // a failed start-up writes no configuration
}

// A FIFO named as the registry export or the board description file is refused as a file that
// cannot be read: the start goes on to its usual end instead of hanging in the open. (`timeout`
// after the variables turns a hang into a failure, exit code 137, instead of a stuck suite.)
TEST_F(ProgramRun, AFifoNamedByASettingNeverHangsTheStart) {
    CopyProgram();  // no Firmware folder: a start that gets past the board ends there
    const std::string fifo = (dir_ / "settings.fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string guard = " timeout -s KILL 600";
    const RunResult registry = Run("0 M1", "ZANDO_REGISTRY='" + fifo + "'" + guard);
    EXPECT_EQ(registry.exitCode, 1) << registry.err;
    EXPECT_NE(registry.err.find("E266 "), std::string::npos) << registry.err;
    const RunResult boards = Run("0 M1", "ZANDO_SIM='" + fifo + "'" + guard);
    EXPECT_EQ(boards.exitCode, 1) << boards.err;
    EXPECT_NE(boards.err.find("E51 "), std::string::npos) << boards.err;
}

// A program folder of one's own, empty: the folders the program writes into are made, the
// firmware folder looked in is named, and nothing of the configuration is written.
TEST_F(ProgramRun, FreshFolderGetsItsFoldersAndNoConfiguration) {
    CopyProgram();
    const fs::path fresh = dir_ / "fresh";
    fs::create_directory(fresh);
    const RunResult r = Run("0 E", "ZANDO_PROGRAM_DIR='" + fresh.string() + "'");
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("The board's firmware folder is missing: " + (fresh / "Firmware/").string()), std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::is_directory(fresh / "Data"));
    EXPECT_TRUE(fs::is_directory(fresh / "Userconfig"));
    EXPECT_FALSE(fs::exists(fresh / "Config0.ini"));

    // With the firmware but a RAM table larger than the RAM: named and refused, the start-up goes on.
    fs::create_directories(fresh / "Firmware");
    for (const auto& entry : fs::directory_iterator(fs::path(ZANDO_BIN_DIR) / "Firmware"))
        if (entry.path().filename() != "RAM") fs::create_directory_symlink(entry.path(), fresh / "Firmware" / entry.path().filename());
    fs::create_directory(fresh / "Firmware/RAM");
    std::ofstream(fresh / "Firmware/RAM/PhAmpl12.dat", std::ios::binary) << std::string(8193, '\0');
    const pid_t pid = Spawn({"0", "E"}, {"ZANDO_PROGRAM_DIR=" + fresh.string()});
    const std::string refused = "E268 The file has the wrong size: " + (fresh / "Firmware/RAM/PhAmpl12.dat").string() +
                                ": 8193 bytes, at most 8192";
    // The handler is set before the bring-up reads the table: wait for the box itself.
    bool named = false;
    for (int i = 0; i < 30 * 20 && !named && !WaitChild(pid, 0).has_value(); ++i) {
        named = ReadErr().find(refused) != std::string::npos;
        if (!named) ::usleep(50'000);
    }
    const bool caught = named && WaitCatches(pid, SIGTERM, 30);
    ::kill(pid, caught ? SIGTERM : SIGKILL);
    const auto status = WaitChild(pid, 30);
    EXPECT_TRUE(named) << ReadErr();
    ASSERT_TRUE(caught && status && WIFEXITED(*status)) << "the program did not come up and end";
}

// A board another program holds: this one ends on the open's error, saying the board is busy in
// the language of the board's configuration (English without one), title included, exit code 1,
// and writes no configuration (the other program's is the board's).
TEST_F(ProgramRun, ABoardAnotherProgramHoldsEndsTheStartWithTheOpensErrorAndWritesNothing) {
    CopyProgram();
    fs::create_directory_symlink(fs::path(ZANDO_BIN_DIR) / "Firmware", dir_ / "Firmware");
    zando_test::BoardHolder holder(0);
    ASSERT_TRUE(holder.held()) << holder.answer();
    const struct {
        const char* lan;  // Lan of Config0.ini; nullptr: no configuration
        const char* box;
    } cases[] = {
        {nullptr, "Error: E52 Unable to open ZANDO device! The board is in use by another program."},
        {"0", "Ошибка: E52 Не удалось открыть устройство ZANDO! Плата занята другой программой."},
        {"1", "Error: E52 Unable to open ZANDO device! The board is in use by another program."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lan ? c.lan : "no configuration");
        fs::remove(dir_ / "Config0.ini");
        const std::string config = c.lan ? std::string("[Options]\r\nLan=") + c.lan + "\r\n" : std::string();
        if (c.lan) std::ofstream(dir_ / "Config0.ini", std::ios::binary) << config;
        const RunResult r = Run("0 E");
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find(c.box), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Could not open device 0; gle = 0005"), std::string::npos) << r.err;
        // The board's file is left as it was, or not made.
        if (c.lan) {
            std::stringstream kept;
            kept << std::ifstream(dir_ / "Config0.ini", std::ios::binary).rdbuf();
            EXPECT_EQ(kept.str(), config);
        } else {
            EXPECT_FALSE(fs::exists(dir_ / "Config0.ini"));
        }
    }
    EXPECT_EQ(holder.release(), 0) << "the other program kept the board";
}

}  // namespace

namespace {

// SIGTERM, and SIGHUP (the launching terminal closed), run the shutdown: the configuration kept.
TEST_F(ProgramRun, TermAndHangUpSignalsRunTheShutdownAndKeepTheConfiguration) {
    CopyProgram();
    fs::create_directory_symlink(fs::path(ZANDO_BIN_DIR) / "Firmware", dir_ / "Firmware");
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        fs::remove(dir_ / "Config0.ini");
        const pid_t pid = Spawn({"0", "E"}, {});
        // A signal during start-up is taken when the start-up has finished, so any moment after
        // the program catches it will do.
        if (!WaitCatches(pid, signal, 30)) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            FAIL() << "the program ended, or never came to catch the signal";
        }
        ::kill(pid, signal);
        const auto status = WaitChild(pid, 30);
        if (!status) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            FAIL() << "the program did not end after the signal";
        }
        ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
        EXPECT_EQ(WEXITSTATUS(*status), 0) << ReadErr();
        // The shutdown wrote the board's configuration.
        EXPECT_TRUE(fs::exists(dir_ / "Config0.ini"));
    }
}

// SIGTERM with a board file that cannot be written (here a folder of that name): the shutdown
// says so on stderr and the program ends with exit code 1.
TEST_F(ProgramRun, ASignalShutdownThatCannotWriteTheConfigurationEndsWithExitCode1) {
    CopyProgram();
    fs::create_directory_symlink(fs::path(ZANDO_BIN_DIR) / "Firmware", dir_ / "Firmware");
    fs::create_directory(dir_ / "Config0.ini");
    const pid_t pid = Spawn({"0", "E"}, {});
    if (!WaitCatches(pid, SIGTERM, 30)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        FAIL() << "the program ended, or never came to catch the signal: " << ReadErr();
    }
    ::kill(pid, SIGTERM);
    const auto status = WaitChild(pid, 30);
    if (!status) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        FAIL() << "the program did not end after the signal";
    }
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 1) << ReadErr();
    EXPECT_NE(ReadErr().find("E190 "), std::string::npos) << ReadErr();
}

// A driver of one data channel (no IQ channel): the program comes up, its record threads start and
// end without reading past the driver's counters (a sanitizer build of the program would stop it
// with a report), and the shutdown ends it with exit code 0.
TEST_F(ProgramRun, ADriverOfOneChannelRunsAndEndsCleanly) {
    CopyProgram();
    fs::create_directory_symlink(fs::path(ZANDO_BIN_DIR) / "Firmware", dir_ / "Firmware");
    const char* const before = std::getenv("ZANDO_REGISTRY");
    const std::string saved = before ? before : "";
    ASSERT_TRUE(zando_test::use_driver_registry((dir_ / "rivak.reg").string(), zando_test::registry_dword("CHCount", 1)));
    const pid_t pid = Spawn({"0", "E"}, {});
    if (before) ::setenv("ZANDO_REGISTRY", saved.c_str(), 1);
    else ::unsetenv("ZANDO_REGISTRY");
    // A signal during start-up is taken once the start-up, record threads included, is done.
    if (!WaitCatches(pid, SIGTERM, 60)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        FAIL() << "the program ended, or never came to catch the signal: " << ReadErr();
    }
    ::kill(pid, SIGTERM);
    const auto status = WaitChild(pid, 60);
    if (!status) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        FAIL() << "the program did not end after the signal";
    }
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status) << ": " << ReadErr();
    EXPECT_EQ(WEXITSTATUS(*status), 0) << ReadErr();
    EXPECT_EQ(ReadErr().find("AddressSanitizer"), std::string::npos) << ReadErr();
    EXPECT_TRUE(fs::exists(dir_ / "Config0.ini")) << "the shutdown ran";
}

// Without a command line the stored default board opens at once; a stored board that is not
// there brings the start menu with the reason.
TEST_F(ProgramRun, StoredDefaultBoardOpensWithoutACommandLine) {
    CopyProgram();
    fs::create_directory_symlink(fs::path(ZANDO_BIN_DIR) / "Firmware", dir_ / "Firmware");
    for (const int number : {2, 9}) {
        SCOPED_TRACE(number);
        const bool present = number == 2;  // board 2 is the model M board
        fs::remove(dir_ / "Config2.ini");
        std::ofstream(dir_ / "DefaultDevice.ini", std::ios::trunc) << "[Device]\nModel=16\nDeviceNumber=" << number << "\n";
        // The reason is shown with the start menu (on stderr offscreen); the program waits there.
        RunWithoutCommandLine(present ? "" : "The default board is not present; choose a board in the start menu: "
                                             "ZANDO-M, Device number 9");
        if (HasFatalFailure()) return;
        // Only the opened board's shutdown writes its configuration.
        EXPECT_EQ(fs::exists(dir_ / "Config2.ini"), present) << ReadErr();
    }
}

}  // namespace

namespace {

// A stored default board that another program holds: the start menu comes with the reason in one
// box of one language, the language of that board's configuration (English without one), title
// included; offscreen the box reads "<title>: <text>" on stderr.
TEST_F(ProgramRun, BusyDefaultBoardIsSaidInOneLanguage) {
    CopyProgram();
    fs::create_directory_symlink(fs::path(ZANDO_BIN_DIR) / "Firmware", dir_ / "Firmware");
    zando_test::BoardHolder holder(0);
    ASSERT_TRUE(holder.held()) << holder.answer();
    std::ofstream(dir_ / "DefaultDevice.ini", std::ios::trunc) << "[Device]\nModel=18\nDeviceNumber=0\n";
    struct TCase {
        const char* lan;  // Lan of Config0.ini; nullptr: no configuration
        const char* box;
    };
    const TCase cases[] = {
        {nullptr, "Warning: The default board is in use by another program; choose a board in the start menu: "
                  "ZANDO-E, Device number 0"},
        {"0", "Предупреждение: Плата по умолчанию занята другой программой; выберите плату в меню запуска: "
              "ZANDO-E, номер платы 0, серийный номер "},
        {"1", "Warning: The default board is in use by another program; choose a board in the start menu: "
              "ZANDO-E, Device number 0"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.lan ? c.lan : "no configuration");
        fs::remove(dir_ / "Config0.ini");
        if (c.lan) std::ofstream(dir_ / "Config0.ini") << "[Options]\r\nLan=" << c.lan << "\r\n";
        RunWithoutCommandLine(c.box);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(holder.release(), 0) << "the other program kept the board";
}

}  // namespace
