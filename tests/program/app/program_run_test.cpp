// The program itself, started as a process from a folder of its own: what it does when a build
// or a function is missing, or the command line names no board. Its boxes go to stderr on the
// offscreen platform.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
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

namespace fs = std::filesystem;

namespace {

const char* const kProgramFiles[] = {"ZANDO_TDMA_1CH", "libzport.so",   "librivak.so",   "libtervio.so",
                                     "libzandoe.so",   "libzandom1.so", "libzandom.so",  "libquosset.so"};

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
    for (const char* args : {"1 E", "255 e", "3 м1"}) {
        const RunResult r = Run(args);
        EXPECT_EQ(r.exitCode, 1) << args << ": " << r.err;
        EXPECT_NE(r.err.find("E51 Устройство ZANDO не найдено!"), std::string::npos) << args << ": " << r.err;
    }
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
    // Reported in the language of the configuration (a first start's: English).
    EXPECT_NE(r.err.find("File " + (dir_ / "Firmware/FPGA/M1_M2/LOAD_RAM.BIT").string() + " not found!"),
              std::string::npos)
        << r.err;
}

// A board another program holds: this one ends on the open's error, exit code 1, and writes no
// configuration (the other program's is the board's).
TEST_F(ProgramRun, ABoardAnotherProgramHoldsEndsTheStartWithTheOpensErrorAndWritesNothing) {
    CopyProgram();
    fs::create_directory_symlink(fs::path(ZANDO_BIN_DIR) / "Firmware", dir_ / "Firmware");
    zando_test::BoardHolder holder(0);
    ASSERT_TRUE(holder.held()) << holder.answer();
    const RunResult r = Run("0 E");
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("E52 Не удалось открыть устройство ZANDO!"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Could not open device 0; gle = 0005"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "Config0.ini"));
    EXPECT_EQ(holder.release(), 0) << "the other program kept the board";
}

}  // namespace

namespace {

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

TEST_F(ProgramRun, TermSignalRunsTheShutdownAndKeepsTheConfiguration) {
    CopyProgram();
    fs::create_directory_symlink(fs::path(ZANDO_BIN_DIR) / "Firmware", dir_ / "Firmware");
    const std::string program = (dir_ / "ZANDO_TDMA_1CH").string();
    std::vector<std::string> args{program, "0", "E"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env{"QT_QPA_PLATFORM=offscreen", "ZANDO_CLOCK=virtual", "HOME=" + dir_.string()};
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
    // A signal during start-up is taken when the start-up has finished, so any moment after the
    // program catches it will do.
    const bool catches = WaitCatches(pid, SIGTERM, 30);
    if (!catches) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        FAIL() << "the program ended, or never came to catch SIGTERM";
    }
    ::kill(pid, SIGTERM);
    const auto status = WaitChild(pid, 30);
    if (!status) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        FAIL() << "the program did not end after SIGTERM";
    }
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    // The shutdown wrote the board's configuration.
    EXPECT_TRUE(fs::exists(dir_ / "Config0.ini"));
}

}  // namespace
