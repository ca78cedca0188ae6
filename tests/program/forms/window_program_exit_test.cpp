// The end of the program, offscreen on the simulated board, inside the application's own event
// loop: leaving the main window ends it with every other window, and a board that cannot be
// brought up with a loaded configuration ends it as a failed start-up does.
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include "base/ProgramGlobals.h"
#include "board/ZandoHWClass.h"
#include "rivak/control.h"
#include "text/StringsClassUnit.h"
#include "rivak/fpga_ports.h"
#include "ui_Main.h"
#include "window_test_support.h"

namespace {

using namespace prog;
using program_test::ProgramWindowTest;
using rivak::Control;
namespace fs = std::filesystem;

// Boxes recorded and declined, file dialogs answered from `files`, and an end of the program
// that ends the application's event loop as the program's own dialogs do (only while the test
// runs that loop: outside it, exit() would leave the next loop of the process ended at once).
class TExitDialogs final : public TSilentDialogs {
public:
    TMsgAnswer MessageBox(std::string_view text, std::string_view, TMsgIcon icon, TMsgButtons buttons) override {
        boxes.emplace_back(text);
        if (!failOn.empty() && text.find(failOn) != std::string_view::npos) {
            failOn.clear();
            throw std::runtime_error("the box could not be shown");
        }
        return TSilentDialogs::MessageBox(text, {}, icon, buttons);
    }
    std::optional<std::string> OpenFileName(std::string_view, std::string_view, std::string_view) override {
        if (files.empty()) return std::nullopt;
        std::string file = files.front();
        files.pop_front();
        return file;
    }
    void Terminate(int exitCode) override {
        terminations.push_back(exitCode);
        if (looping) QCoreApplication::exit(exitCode);
    }

    std::vector<std::string> boxes;
    std::string failOn;  // the next box holding this text throws instead of showing
    std::deque<std::string> files;
    std::vector<int> terminations;
    bool looping = false;
};

std::string ReadFile(const fs::path& file) {
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    return text.str();
}

class ProgramExit : public ProgramWindowTest {
protected:
    void SetUp() override {
        ProgramWindowTest::SetUp();
        SetDialogs(&script);
    }

    // Board 0 (model E) as a command line names it, in English.
    void Start() {
        std::ofstream(programDir() + "Config0.ini") << "[Options]\nLan=1\n";
        mainWindow().DevNum = 0;
        DeviceModel = kModelE;
        CmdLineValid = 1;
        mainWindow().show();
        ASSERT_TRUE(mainWindow().Running()) << (script.boxes.empty() ? "" : script.boxes.front());
    }

    // Runs the application's event loop with `scenario` as its first event, until the program
    // ends it; its result, or kNeverEnded when the loop was still running after a generous bound.
    int RunLoop(const std::function<void()>& scenario) {
        QTimer::singleShot(0, qApp, scenario);
        QTimer bound;
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, qApp, [] { QCoreApplication::exit(kNeverEnded); });
        bound.start(30000);
        script.looping = true;
        const int code = QApplication::exec();
        script.looping = false;
        return code;
    }

    // The windows of the program on screen.
    static std::vector<std::string> VisibleWindows() {
        std::vector<std::string> names;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) names.push_back(w->objectName().toStdString());
        return names;
    }

    static constexpr int kNeverEnded = 99;
    TExitDialogs script;
};

TEST_F(ProgramExit, ExitWithEveryDialogOpenEndsTheLoopAndClosesThemAll) {
    Start();
    Ui::TfmMain& form = mainWindow().Form();
    std::vector<std::string> opened;
    const std::string flowViewer = (dir_ / "flow-viewer").string();
    const int code = RunLoop([&] {
        form.mConfig->trigger();
        form.N8->trigger();
        form.mAbout->trigger();
        form.bSigParams->click();
        opened = VisibleWindows();
        // Typed into the settings dialog and never confirmed: its close hands it over.
        windows->fmOptions->findChild<QLineEdit*>(QStringLiteral("edPath2"))->setText(QString::fromStdString(flowViewer));
        form.mExit->trigger();
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(script.terminations, std::vector<int>{0});
    std::sort(opened.begin(), opened.end());
    EXPECT_EQ(opened, (std::vector<std::string>{"fmImit", "fmMain", "fmOptions", "fmSignalP", "fmVerInf"}));
    EXPECT_TRUE(VisibleWindows().empty()) << VisibleWindows().front();
    // Shut down: board released, the configuration written with the dialog's edit.
    EXPECT_FALSE(mainWindow().DeviceOpen());
    EXPECT_EQ(ZandoHWObject, nullptr);
    EXPECT_EQ(Control::open_handles(0), 0u);
    EXPECT_NE(ReadFile(programDir() + "Config0.ini").find("BitFlowPath=" + flowViewer), std::string::npos);
    EXPECT_TRUE(script.boxes.empty()) << script.boxes.front();
}

// The session ends while a box is open: the box's own loop returns first, and the handler that
// opened it finds the board still there; the shutdown runs once the program's loop has returned.
TEST_F(ProgramExit, SessionEndDuringAnOpenBoxEndsItsLoopBeforeTheBoardIsReleased) {
    Start();
    std::optional<bool> boardAfterBox;
    const int code = RunLoop([&] {
        QDialog box(&mainWindow());
        box.setModal(true);
        QTimer::singleShot(0, &box, [&] { mainWindow().EndSessionQuery(); });
        box.exec();
        boardAfterBox = ZandoHWObject != nullptr && mainWindow().DeviceOpen();
    });
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(boardAfterBox.has_value()) << "the box never returned";
    EXPECT_TRUE(*boardAfterBox);
    // What the program does after its loop.
    mainWindow().Shutdown();
    EXPECT_EQ(Control::open_handles(0), 0u);
    EXPECT_TRUE(fs::exists(programDir() + "Config0.ini"));
    EXPECT_TRUE(script.boxes.empty()) << script.boxes.front();
}

// A configuration loaded, and the board refuses its bring-up: the reason is shown, nothing
// polls the board after, the program ends with exit code 1 and the board's own configuration
// file keeps what it held (the values that failed are not made the board's).
TEST_F(ProgramExit, FailedBringUpAfterALoadEndsTheProgramWithExitCode1) {
    const struct {
        const char* name;
        std::function<void(const fs::path& programDir)> fail;
        const char* shown;
    } cases[] = {
        {"image refused",
         [](const fs::path&) {
             rivak::FpgaPorts::set_fpga_fault(0, rivak::firmware::Kind::Dem, rivak::FpgaFault::NeverDone);
         },
         "FPGALoad"},
        {"image missing",
         [](const fs::path& programDir) {
             // The program folder's own firmware, without the demodulator image.
             const fs::path firmware = programDir / "Firmware";
             fs::remove(firmware);
             fs::copy(fs::path(ZANDO_BIN_DIR) / "Firmware", firmware, fs::copy_options::recursive);
             fs::remove(FPGADir + "tdma_e.BIT");
         },
         "tdma_e.BIT not found!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        windows = std::make_unique<TProgramWindows>();
        script.boxes.clear();
        script.terminations.clear();
        Start();
        const std::string boardFile = ReadFile(programDir() + "Config0.ini");
        const std::string loaded = (dir_ / "tuned.cfg").string();
        mainWindow().Board()->SCCarrFreq = 1002000;
        ASSERT_TRUE(mainWindow().Store()->SaveConfig(loaded));
        c.fail(programDir_);
        script.files = {loaded};
        Ui::TfmMain& form = mainWindow().Form();
        const int code = RunLoop([&] { form.mOpenConf->trigger(); });
        EXPECT_EQ(code, 1);
        EXPECT_EQ(script.terminations, std::vector<int>{1});
        ASSERT_FALSE(script.boxes.empty());
        EXPECT_NE(script.boxes.front().find(c.shown), std::string::npos) << script.boxes.front();
        EXPECT_FALSE(mainWindow().Running());
        for (int timer = 1; timer <= 5; ++timer) EXPECT_FALSE(mainWindow().Timer(timer).isActive()) << timer;
        EXPECT_FALSE(Control::dma_running(0));
        // What the program does after its loop: the shutdown, the windows gone.
        windows.reset();
        EXPECT_EQ(Control::open_handles(0), 0u);
        EXPECT_EQ(ReadFile(programDir() + "Config0.ini"), boardFile);
        rivak::FpgaPorts::set_fpga_fault(0, rivak::firmware::Kind::Dem, rivak::FpgaFault::None);
    }
}


// A board file that cannot be written: every way of leaving the main window says so in its box
// and then ends the program with exit code 1; a later start-up's clean exit is 0 again.
TEST_F(ProgramExit, AConfigurationThatCannotBeWrittenEndsTheProgramWithExitCode1) {
    const struct {
        const char* name;
        std::function<void(TfmMain&)> leave;
    } cases[] = {
        {"File > Exit", [](TfmMain& w) { w.Form().mExit->trigger(); }},
        {"close box", [](TfmMain& w) { w.close(); }},
        {"session end", [](TfmMain& w) { w.EndSessionQuery(); }},
    };
    const std::string save = std::string(MessageText(kLangEnglish, 190));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        windows = std::make_unique<TProgramWindows>();
        SetDialogs(&script);
        script.boxes.clear();
        script.terminations.clear();
        Start();
        if (HasFatalFailure()) return;
        fs::remove(programDir() + "Config0.ini");
        fs::create_directory(programDir() + "Config0.ini");
        const int code = RunLoop([&] { c.leave(mainWindow()); });
        EXPECT_EQ(code, 1);
        EXPECT_EQ(script.terminations, std::vector<int>{1});
        EXPECT_TRUE(mainWindow().ConfigurationUnsaved());
        EXPECT_EQ(Control::open_handles(0), 0u);
        // Said first: in a box when someone is there to read it (the session's end says it on stderr).
        if (std::string_view(c.name) != "session end") {
            ASSERT_EQ(script.boxes.size(), 1u);
            EXPECT_EQ(script.boxes[0].rfind(save + programDir() + "Config0.ini: ", 0), 0u) << script.boxes[0];
        }
        fs::remove(programDir() + "Config0.ini");
    }
    // A configuration written: exit code 0.
    windows = std::make_unique<TProgramWindows>();
    SetDialogs(&script);
    script.terminations.clear();
    Start();
    if (HasFatalFailure()) return;
    EXPECT_EQ(RunLoop([&] { mainWindow().close(); }), 0);
    EXPECT_EQ(script.terminations, std::vector<int>{0});
    EXPECT_FALSE(mainWindow().ConfigurationUnsaved());
}

// The save at exit ends in an exception (here the box of its failed write throws): it is said as a
// failed save is, naming the file and the exception, and the exit goes on to its end.
TEST_F(ProgramExit, AnExceptionInTheSaveAtExitIsSaidAndTheExitGoesOn) {
    fs::create_directory(programDir() + "Config0.ini");  // a board file that can be neither read nor written
    mainWindow().DevNum = 0;
    DeviceModel = kModelE;
    CmdLineValid = 1;
    mainWindow().show();
    ASSERT_TRUE(mainWindow().Running()) << (script.boxes.empty() ? "" : script.boxes.front());
    script.boxes.clear();
    const std::string save = std::string(MessageText(kLangEnglish, 190));
    script.failOn = save;
    const int code = RunLoop([&] { mainWindow().Form().mExit->trigger(); });
    // The configuration was not written: a failure for whoever started the program.
    EXPECT_EQ(code, 1);
    EXPECT_EQ(script.terminations, std::vector<int>{1});
    EXPECT_FALSE(mainWindow().DeviceOpen());
    EXPECT_EQ(ZandoHWObject, nullptr);
    EXPECT_EQ(Control::open_handles(0), 0u);
    // The failed write's box (which threw), then the failed save with the exception's text.
    ASSERT_EQ(script.boxes.size(), 2u);
    EXPECT_EQ(script.boxes[0].rfind(save + programDir() + "Config0.ini: ", 0), 0u) << script.boxes[0];
    EXPECT_EQ(script.boxes[1], save + programDir() + "Config0.ini: the box could not be shown");
    EXPECT_TRUE(fs::is_directory(programDir() + "Config0.ini"));
}

}  // namespace
