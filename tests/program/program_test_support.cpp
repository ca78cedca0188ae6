#include "program_test_support.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "base/ProgramGlobals.h"
#include "board/RunUnitHWFunctions.h"
#include "text/DialogTexts.h"
#include "rivak/control.h"

namespace program_test {

namespace {

// Before any test: the display transforms are planned by estimate alone (measuring the large
// lengths takes seconds, in every test process), and no test, nor a program a test starts,
// reaches the user's cache folder. ctest sets the same; this holds for a test program run by hand.
[[maybe_unused]] const bool kTransformsEstimated = [] {
    ::setenv("ZANDO_FFTW_PLANNING", "estimate", 1);
    ::setenv("XDG_CACHE_HOME", ZANDO_TEST_CACHE_DIR, 1);
    return true;
}();

}  // namespace

prog::TMsgAnswer TRecordingDialogs::MessageBox(std::string_view text, std::string_view caption,
                                               prog::TMsgIcon icon, prog::TMsgButtons buttons) {
    boxes.push_back({std::string(text), icon, buttons, caption.empty() ? prog::BoxTitle(icon) : std::string(caption)});
    if (!answers.empty()) {
        const prog::TMsgAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    switch (buttons) {
    case prog::TMsgButtons::Ok: return prog::TMsgAnswer::Ok;
    case prog::TMsgButtons::YesNo: return prog::TMsgAnswer::No;
    default: return prog::TMsgAnswer::Cancel;
    }
}

std::vector<std::string> TRecordingDialogs::texts() const {
    std::vector<std::string> out;
    for (const TBox& box : boxes) out.push_back(box.text);
    return out;
}

namespace {

constexpr unsigned kDeviceNumbers = 128;  // the library's device table

// What a process holds of the library builds when it starts: every device slot of every build
// empty (a test that ends like a program whose start-up failed leaves a failed context in its
// slot, which the library keeps until a release), and nothing of a chosen build bound.
void EmptyTheLibraries() {
    for (const uint8_t model : {prog::kModelE, prog::kModelM1, prog::kModelM}) {
        prog::TStaticBuild* build = prog::StaticBuildOf(model);
        for (unsigned n = 0; n < kDeviceNumbers; ++n) {
            uint8_t device = static_cast<uint8_t>(n);
            build->ReleaseDeviceInstance(&device);
        }
    }
    for (prog::TEntryBase* entry : prog::Zando.All()) entry->Unbind(nullptr);
}

// The program-wide values as a process starts with them.
void ResetProgramValues() {
    prog::ProgramDir.clear();
    prog::DeviceModel = 0;
    prog::CmdLineValid = 0;
    prog::UseDefaultDevice = 0;
    prog::DefaultDeviceStart = 0;
    prog::DemBase = prog::DecBase = prog::Dec2Base = prog::AuxBase = 0;
    prog::DecoderGeneration = 0;
    prog::FPGADir.clear();
    prog::DECDir.clear();
}

}  // namespace

void ProgramTest::SetUp() {
    prog::SetDialogs(&dialogs);
    std::string problem;
    ASSERT_TRUE(prog::BindStaticImports(&problem)) << problem;
    EmptyTheLibraries();
    ASSERT_TRUE(rivak::Control::reload());
    ResetProgramValues();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    dir_ = std::filesystem::temp_directory_path() / ("zando_program_" + std::to_string(::getpid()) + "_" + name);
    std::filesystem::create_directories(dir_);
    // The program's folder of this test: its own configurations and recordings, the built firmware.
    programDir_ = dir_ / "program_folder";
    std::filesystem::create_directories(programDir_ / "Userconfig");
    std::filesystem::create_directories(programDir_ / "Data");
    std::filesystem::create_directory_symlink(std::filesystem::path(ZANDO_BIN_DIR) / "Firmware", programDir_ / "Firmware");
    ::setenv("ZANDO_PROGRAM_DIR", programDir_.c_str(), 1);
}

void ProgramTest::TearDown() {
    prog::SetDialogs(nullptr);
    ::unsetenv("ZANDO_SIM");
    ::unsetenv("ZANDO_PROGRAM_DIR");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

void ProgramTest::UseBoards(std::string_view description) {
    const auto file = dir_ / "boards.ini";
    std::ofstream(file) << description;
    ::setenv("ZANDO_SIM", file.c_str(), 1);
    std::string error;
    ASSERT_TRUE(rivak::Control::reload(&error)) << error;
}

void ProgramTest::UseNoBoards() {
    // A description without boards is refused as a whole: the driver then presents none.
    const auto file = dir_ / "boards.ini";
    std::ofstream(file) << "; no boards\n";
    ::setenv("ZANDO_SIM", file.c_str(), 1);
    rivak::Control::reload();
    ASSERT_EQ(rivak::Control::board_count(), 0u);
}

}  // namespace program_test
