// The main window's record tab, decoder tab and menus, offscreen, built on the main form with a
// simulated board in its counter pattern and the program's record threads: recordings through
// the tab's buttons, the viewers' process starts, the decoder tab's entry rules, grid and apply,
// and the menus' file commands, shortcuts and enabled items.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "record/DMDRWThreadUnit.h"
#include "board/DecoderUnit.h"
#include "board/DmaBufferTable.h"
#include "base/GuiPoster.h"
#include "record/IQRWThreadUnit.h"
#include "forms/MainDecoderTab.h"
#include "forms/MainMenus.h"
#include "forms/MainRecordTab.h"
#include "settings/ProgramSettings.h"
#include "base/ProgramGlobals.h"
#include "settings/StorClassUnit.h"
#include "text/StringsClassUnit.h"
#include "board/ZandoRegisterMap.h"
#include "board_wrapper_support.h"
#include "driver_registry.h"
#include "rivak/types.h"
#include "ui_Main.h"
#include "ring_device.h"
#include "window_test_support.h"

namespace {

using namespace prog;
using program_test::BoardWrapperTest;

// Size of one DMA buffer. The recording test expects the finished file to be a whole multiple of
// it, and at least four of them long.
constexpr uint32_t kBufferBytes = kDmaBufferSize;

// One scripted process start: the program, and its arguments kept as a list. Keeping the list lets
// a test check that a file name reaches the viewer as exactly one argument.
struct TStart {
    std::string program;
    std::vector<std::string> arguments;
};

// Boxes, file dialogs and process starts as the test scripts them.
class TScriptedDialogs final : public TSilentDialogs {
public:
    // Records every box with its icon, then returns the oldest queued answer. With no answer
    // queued, an Ok-only box gets Ok and any other button set gets No, so an unscripted
    // confirmation is declined.
    TMsgAnswer MessageBox(std::string_view text, std::string_view, TMsgIcon icon, TMsgButtons buttons) override {
        boxes.push_back({std::string(text), icon});
        if (!answers.empty()) {
            const TMsgAnswer a = answers.front();
            answers.pop_front();
            return a;
        }
        return buttons == TMsgButtons::Ok ? TMsgAnswer::Ok : TMsgAnswer::No;
    }
    // Open and save dialogs share Next, so both log their folder and filter and draw from the same
    // queue of names.
    std::optional<std::string> OpenFileName(std::string_view, std::string_view folder,
                                            std::string_view filter) override {
        return Next(folder, filter);
    }
    std::optional<std::string> SaveFileName(std::string_view, std::string_view folder,
                                            std::string_view filter) override {
        return Next(folder, filter);
    }
    // Logs the start and reports startsSucceed; no process is launched.
    bool StartProcess(std::string_view program, const std::vector<std::string>& arguments) override {
        starts.push_back({std::string(program), arguments});
        return startsSucceed;
    }
    // Box texts in the order shown. The tests compare these for equality and print the first one
    // when an expectation fails.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& b : boxes) out.push_back(b.first);
        return out;
    }

    // Every message box shown since the last clear, in order, as text and icon.
    std::vector<std::pair<std::string, TMsgIcon>> boxes;
    // Answers for the boxes, first in first out. Each box consumes one answer while any are left.
    std::deque<TMsgAnswer> answers;
    std::deque<std::optional<std::string>> files;  // taken in order; none left: cancelled
    std::vector<std::pair<std::string, std::string>> fileDialogs;  // folder, filter
    std::vector<TStart> starts;
    bool startsSucceed = true;

private:
    // The dialog is logged before the queue is checked, so a cancelled dialog still counts in
    // fileDialogs. An empty queue yields nullopt.
    std::optional<std::string> Next(std::string_view folder, std::string_view filter) {
        fileDialogs.emplace_back(std::string(folder), std::string(filter));
        if (files.empty()) return std::nullopt;
        auto f = files.front();
        files.pop_front();
        return f;
    }
};

// Builds one simulated M1 board in slot 6 with counter DMA content, the decoder and storage on it,
// and the real main form. On that form it wires the record tab with both record threads, the
// decoder tab and the menus, each with hooks that the tests can observe.
class RecordingWindowTest : public BoardWrapperTest {
protected:
    // Order matters: the scripted dialogs go in before any widget can raise a box, and the
    // registry and boards before the board opens. The decoder and storage take *board, so they are
    // made only after Open succeeds. Each HasFatalFailure check stops setup after a failed
    // assertion in the step above it.
    void SetUp() override {
        BoardWrapperTest::SetUp();
        if (HasFatalFailure()) return;
        program_test::EnsureApplication();
        SetDialogs(&script);
        // The registry file gives 4 channels with 32 buffers each. TearDown unsets ZANDO_REGISTRY
        // so the next test starts without it.
        zando_test::use_driver_registry((dir_ / "rivak.reg").string(), zando_test::registry_dword("CHCount", 4) +
                                                                          zando_test::registry_dword("BuffersPerCH", 32));
        UseBoards("[Board0]\nModel=M1\nSlot=6\nDmaContent=Counter\nDmaSymbolRate=250000\n");
        if (HasFatalFailure()) return;
        Open({kModelM1, 0, "M1"});
        if (HasFatalFailure()) return;
        strings.Language = kLangEnglish;
        StringsObject = &strings;
        decoder = std::make_unique<TDecoderClass>(*board);
        store = std::make_unique<TStoregeClass>(TStoreTargets{*board, *decoder, strings, settings},
                                                dir_.string() + "/", board->DeviceNum);
        strings.Language = kLangEnglish;
        // Buffers are fetched and sized and the master is started before the record threads
        // resume, so the threads begin with a board already delivering data.
        board->GetBuffers();
        ASSERT_TRUE(board->SetBuffersSize(false));
        board->StartMaster();

        window = std::make_unique<QMainWindow>();
        form.setupUi(window.get());
        // The record tab asks DisplayOpen through this hook; the tests leave displayOpen false.
        // ReArm requests are stored in timerOn.
        TRecordHooks recordHooks;
        recordHooks.DisplayOpen = [this] { return displayOpen; };
        recordHooks.ReArmTimer = [this](bool on) { timerOn = on; };
        recordTab = std::make_unique<TMainRecordTab>(form, *board, settings, recordHooks);
        iq = std::make_unique<TRWThread_IQ>(TRecordChannel::TSetup{*board, 6, gui, *recordTab});
        dmd = std::make_unique<TRWThread_DMD>(TRecordChannel::TSetup{*board, 6, gui, *recordTab});
        // A counter reset on the board reaches both threads, so a new recording counts from zero
        // in iq and dmd alike.
        board->ResetRecordCounters = [this] {
            iq->ResetCounter();
            dmd->ResetCounter();
        };
        iq->Resume();
        dmd->Resume();
        // The threads are already resumed when the tab receives them, so a Start click records at
        // once.
        recordTab->SetThreads(iq.get(), dmd.get());
        recordTab->SetDevNum(static_cast<uint8_t>(ring.number()));
        // Every decoder apply calls this hook, including an apply that refuses a field, so
        // decoderTimerStarts counts applies.
        decoderTab = std::make_unique<TMainDecoderTab>(form, *board, *decoder, [this] { ++decoderTimerStarts; });
        menus = std::make_unique<TMainMenus>(form, *board, *store, settings, *recordTab, *decoderTab, Hooks());
        // Fills the widgets from the settings and the decoder before the window shows, so the
        // first checks in each test see current values.
        recordTab->ShowRecordSettings();
        decoderTab->UpdateDecoder();
        window->show();
    }
    // Teardown runs in dependency order. The menus go first because they hold the tabs, the
    // storage and the settings. The tab is detached from the threads before they are destroyed,
    // and the tab goes before the window whose form it uses. StringsObject is cleared only if it
    // still points at this fixture's strings.
    void TearDown() override {
        menus.reset();
        decoderTab.reset();
        if (recordTab) recordTab->SetThreads(nullptr, nullptr);
        iq.reset();
        dmd.reset();
        recordTab.reset();
        window.reset();
        store.reset();
        decoder.reset();
        if (StringsObject == &strings) StringsObject = nullptr;
        ::unsetenv("ZANDO_REGISTRY");
        BoardWrapperTest::TearDown();
    }

    // Each menu hook appends a fixed name to calls, so a test can check which hooks a command ran
    // and in what order. The Open hooks for the display windows are left empty here.
    TMenuHooks Hooks() {
        TMenuHooks h;
        h.CloseDisplays = [this] { calls.push_back("close displays"); };
        h.UpdateSChannel = [this] { calls.push_back("update"); };
        h.Retranslate = [this] { calls.push_back("retranslate"); };
        h.RefreshSettingsDialog = [this] { calls.push_back("settings"); };
        return h;
    }
    // English text of message number n.
    std::string Text(int32_t n) const { return std::string(MessageText(kLangEnglish, n)); }
    std::string Path(const char* name) const { return (dir_ / name).string(); }
    // Runs the GUI task queue until the condition holds or 60 seconds pass. It returns false on
    // timeout, which the tests assert against.
    bool Until(const std::function<bool()>& condition) { return gui.RunUntil(condition, std::chrono::seconds(60)); }
    void Click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    // The decoder block's writes since the trace's mark.
    size_t DecoderWrites() const {
        // Counts writes whose word index (byte address / 4) lies in the 32 words from DecBase. For
        // example, byte address 4*(DecBase+31) counts and 4*(DecBase+32) does not.
        size_t n = 0;
        for (const auto& w : trace->Read())
            if (w.address / 4 >= DecBase && w.address / 4 < DecBase + 32) ++n;
        return n;
    }
    // Starts an IQ 16-bit file recording through the tab.
    void StartIQRecording(const std::string& path) {
        form.cbRecSource->setCurrentIndex(kRecSourceIQ16);
        form.cbRecDest->setCurrentIndex(kRecDestFile);
        form.edRecFileName->setText(QString::fromStdString(path));
        Click(form.bRecStart);
        ASSERT_TRUE(recordTab->Recording());
    }

    zando_test::RingDevice ring;  // the shared-memory device the record tab is set to
    TScriptedDialogs script;
    TStringsClass strings;
    TProgramSettings settings;
    TTaskQueue gui;
    std::unique_ptr<TDecoderClass> decoder;
    std::unique_ptr<TStoregeClass> store;
    std::unique_ptr<QMainWindow> window;
    Ui::TfmMain form;
    std::unique_ptr<TMainRecordTab> recordTab;
    std::unique_ptr<TRWThread_IQ> iq;
    std::unique_ptr<TRWThread_DMD> dmd;
    std::unique_ptr<TMainDecoderTab> decoderTab;
    std::unique_ptr<TMainMenus> menus;
    bool displayOpen = false;
    bool timerOn = false;
    int decoderTimerStarts = 0;
    std::vector<std::string> calls;
};

// The tests that read the words written from the register trace.
class RecordingWindowTraced : public RecordingWindowTest {
protected:
    // Set in the constructor, which gtest runs before SetUp, so tracing is already on when the
    // board opens.
    RecordingWindowTraced() { traceRegisters = true; }
};

// Checks the tab's button states before, during and after a recording, the source written to the
// board, the typed name taken without Enter, and the size shown at start, while running and after
// the file closes.
TEST_F(RecordingWindowTest, TheTabRecordsAFileAndShowsItsSize) {
    EXPECT_TRUE(form.bRecStart->isEnabled());
    EXPECT_FALSE(form.bRecStop->isEnabled());
    const std::string path = Path("tab.bin");
    StartIQRecording(path);
    EXPECT_EQ(board->WriteDemDec, kRecSourceIQ16);
    EXPECT_EQ(settings.RecFName, path) << "a typed name counts without Enter";
    EXPECT_EQ(form.edRecFileSize->text().toStdString(), "0 Kb");
    EXPECT_FALSE(form.bRecStart->isEnabled());
    EXPECT_FALSE(form.cbRecSource->isEnabled());
    EXPECT_FALSE(form.cbRecDest->isEnabled());
    EXPECT_TRUE(form.bRecStop->isEnabled());
    // Waits for at least four buffers on disk before stopping, so the file is known to hold data.
    ASSERT_TRUE(Until([&] { return iq->RecordedBytes() >= 4 * kBufferBytes; }));
    ASSERT_TRUE(Until([&] { return form.edRecFileSize->text() != "0 Kb"; }));
    Click(form.bRecStop);
    EXPECT_FALSE(recordTab->Recording());
    EXPECT_TRUE(form.bRecStart->isEnabled());
    EXPECT_FALSE(form.bRecStop->isEnabled());
    // Waits until the thread has closed the file, so file_size sees its final length.
    ASSERT_TRUE(Until([&] { return iq->RecordingsClosed() == 1; }));
    const auto bytes = std::filesystem::file_size(path);
    EXPECT_EQ(bytes % kBufferBytes, 0u);
    EXPECT_GE(bytes, 4 * kBufferBytes);
    ASSERT_TRUE(Until([&] {
        char expected[64];
        // The shown size is bytes / 1024, truncated: 1,049,600 bytes must read "1025 Kb".
        std::snprintf(expected, sizeof expected, "%llu Kb", static_cast<unsigned long long>(bytes / 1024));
        // The last text gives the lost buffers' count, none here.
        return form.edRecFileSize->text().toStdString() == expected && form.edRecLost->text() == "buffers lost: 0";
    })) << form.edRecFileSize->text().toStdString() << " / " << form.edRecLost->text().toStdString();
    // gtest builds the streamed message only on failure, when boxes is not empty, so front() is
    // reached only when a box exists.
    EXPECT_TRUE(script.boxes.empty()) << script.texts().front();
}

// Cancelling the dialog keeps the old name. The dialog opens in ProgramDir + "Data", and a chosen
// name goes to both the settings and the edit.
TEST_F(RecordingWindowTest, TheFileButtonTakesOnlyAConfirmedName) {
    settings.RecFName = "old.bin";
    recordTab->ShowRecordSettings();
    // script.files is empty here, so the dialog returns nullopt.
    Click(form.bRecFeleName);  // cancelled
    EXPECT_EQ(settings.RecFName, "old.bin");
    ASSERT_EQ(script.fileDialogs.size(), 1u);
    EXPECT_EQ(script.fileDialogs[0].first, ProgramDir + "Data");
    script.files = {Path("new.bin")};
    Click(form.bRecFeleName);
    EXPECT_EQ(settings.RecFName, Path("new.bin"));
    EXPECT_EQ(form.edRecFileName->text().toStdString(), Path("new.bin"));
}

// Both viewer buttons must start their program with RecFName as a single argument, even though it
// holds spaces and a semicolon. A missing file or an empty path gives its viewer-missing box and
// no start. A failed start gives a box with the program path appended after a space.
TEST_F(RecordingWindowTest, TheViewersStartWithTheirProgramAndTheRecordFileAsTheirOneArgument) {
    const std::string viewer = Path("viewer");
    // The file only has to exist: the Path("missing") case below shows that a path with no file
    // behind it is refused.
    std::ofstream(viewer) << "#!/bin/sh\n";
    settings.SignalPath = viewer;
    settings.BitFlowPath = viewer;
    settings.RecFName = "/data/a file; rm -rf x.bin";
    Click(form.bSignal);
    Click(form.bBitFlow);
    ASSERT_EQ(script.starts.size(), 2u);
    for (const TStart& s : script.starts) {
        EXPECT_EQ(s.program, viewer);
        EXPECT_EQ(s.arguments, std::vector<std::string>{settings.RecFName});
    }
    EXPECT_TRUE(script.boxes.empty());

    settings.SignalPath = Path("missing");
    settings.BitFlowPath = "";
    Click(form.bSignal);
    Click(form.bBitFlow);
    EXPECT_EQ(script.texts(),
              (std::vector<std::string>{Text(kMsgSignalViewerMissing), Text(kMsgBitFlowViewerMissing)}));
    // Still two starts from the first round: neither missing viewer was started.
    EXPECT_EQ(script.starts.size(), 2u);

    script.boxes.clear();
    settings.SignalPath = viewer;
    script.startsSucceed = false;
    Click(form.bSignal);
    EXPECT_EQ(script.texts(), std::vector<std::string>{Text(kMsgViewerStartFailed) + " " + viewer});
}

// A viewer path that arrives from an opened configuration is confirmed before its first run. No
// blocks the start, Yes starts it, and later clicks do not ask again, which leaves two boxes in
// total.
TEST_F(RecordingWindowTest, AViewerPathFromAnOpenedConfigurationIsConfirmedBeforeItFirstRuns) {
    const std::string viewer = Path("viewer");
    std::ofstream(viewer) << "#!/bin/sh\n";
    const std::string cfg = Path("with-viewer.cfg");
    settings.SignalPath = viewer;
    // The path is saved in the configuration and then cleared, so only the load can bring it back.
    ASSERT_TRUE(store->SaveConfig(cfg));
    settings.SignalPath.clear();
    script.files = {cfg};
    form.mOpenConf->trigger();
    ASSERT_EQ(settings.SignalPath, viewer);
    // Drops the boxes the load raised, so the counts below cover only the confirmations.
    script.boxes.clear();

    script.answers = {TMsgAnswer::No};
    Click(form.bSignal);
    EXPECT_TRUE(script.starts.empty());
    ASSERT_EQ(script.boxes.size(), 1u);
    EXPECT_EQ(script.boxes[0].first, Text(kMsgViewerConfirm) + "\n" + viewer);
    script.answers = {TMsgAnswer::Yes};
    Click(form.bSignal);
    EXPECT_EQ(script.starts.size(), 1u);
    Click(form.bSignal);
    EXPECT_EQ(script.starts.size(), 2u);
    EXPECT_EQ(script.boxes.size(), 2u) << "asked once";
}

// Opening a configuration while recording must stop the recording. That means both the tab and the
// IQ thread, whose Go turns false. It must also show the stop message, run all four hooks in
// order, and open the dialog in Userconfig with the configuration filter listed first.
TEST_F(RecordingWindowTest, AConfigurationLoadDuringARecordingStopsItWithAMessage) {
    const std::string cfg = Path("plain.cfg");
    ASSERT_TRUE(store->SaveConfig(cfg));
    StartIQRecording(Path("running.bin"));
    script.files = {cfg};
    form.mOpenConf->trigger();
    EXPECT_FALSE(recordTab->Recording());
    EXPECT_FALSE(iq->Go());
    EXPECT_TRUE(form.bRecStart->isEnabled());
    ASSERT_FALSE(script.boxes.empty());
    EXPECT_EQ(script.boxes[0].first, Text(kMsgRecordStoppedForLoad));
    EXPECT_EQ(calls, (std::vector<std::string>{"close displays", "update", "retranslate", "settings"}));
    ASSERT_EQ(script.fileDialogs.size(), 1u);
    EXPECT_EQ(script.fileDialogs[0].first, ProgramDir + "Userconfig");
    // rfind(x, 0) == 0 is a prefix test: the filter string must begin with that entry.
    EXPECT_EQ(script.fileDialogs[0].second.rfind("Configuration (*.cfg)", 0), 0u) << "configurations preselected";
}

// Six file commands, each with a cancelled dialog, must leave the board, the decoder, the tab, the
// hooks and the directory unchanged. The empty Edit13 would show up either as a refused-apply box
// or as a refilled edit.
TEST_F(RecordingWindowTraced, MenuCommandsWithCancelledDialogsChangeNothing) {
    // Counts the directory's entries so a written file would change the count.
    const auto before = std::distance(std::filesystem::directory_iterator(dir_), {});
    decoder->DecoderType = kDecoderSSK;
    form.Edit13->clear();  // an apply would refuse it
    trace->Mark();
    for (QAction* a : {form.mOpenConf, form.mSaveConf, form.N7, form.N6, form.mOpenDec, form.mSaveDec}) {
        SCOPED_TRACE(a->objectName().toStdString());
        a->trigger();
    }
    EXPECT_EQ(script.fileDialogs.size(), 6u);
    EXPECT_TRUE(trace->Read().empty()) << "no register written";
    EXPECT_TRUE(script.boxes.empty()) << script.texts().front();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(decoderTimerStarts, 0) << "no decoder apply";
    EXPECT_EQ(decoder->DecoderType, kDecoderSSK);
    EXPECT_TRUE(form.Edit13->text().isEmpty()) << "the tab was not refreshed";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), before) << "no file written";
}

// A name without an extension gets the filter's extension ("conf" becomes conf.cfg, "dem" becomes
// dem.prm). A name that already has one, "dec.txt", is kept as typed. Each dialog's filter list
// must start with the given entry.
TEST_F(RecordingWindowTest, AConfirmedSaveWritesItsFileWithTheDefaultExtension) {
    const struct {
        QAction* action;
        const char* name;
        const char* file;
        const char* filter;
    } cases[] = {{form.mSaveConf, "conf", "conf.cfg", "Cofiguration (*.cfg)"},
                 {form.N6, "dem", "dem.prm", "Dem parametrs (*.prm)"},
                 {form.mSaveDec, "dec.txt", "dec.txt", "Cofiguration (*.cfg)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        script.files = {Path(c.name)};
        script.fileDialogs.clear();
        c.action->trigger();
        EXPECT_TRUE(std::filesystem::exists(Path(c.file)));
        ASSERT_EQ(script.fileDialogs.size(), 1u);
        EXPECT_EQ(script.fileDialogs[0].second.rfind(c.filter, 0), 0u) << script.fileDialogs[0].second;
    }
    EXPECT_TRUE(script.boxes.empty()) << script.texts().front();
}

// Loading demodulator parameters must write the frequency-table word exactly 1024 times. It runs
// only the close-displays and update hooks, not the retranslate and settings hooks that a
// configuration load adds.
TEST_F(RecordingWindowTraced, ADemodulatorParameterLoadRewritesTheTablesIncludingTheFrequencyTable) {
    const std::string prm = Path("dem.prm");
    ASSERT_TRUE(store->SaveDemparamConfig(prm));
    script.files = {prm};
    trace->Mark();
    form.N7->trigger();
    const auto writes = trace->Read();
    size_t freq = 0;
    // The trace holds byte addresses, so the word index is compared with DemBase +
    // reg::kFreqTable.
    for (const auto& w : writes) freq += w.address / 4 == DemBase + reg::kFreqTable ? 1 : 0;
    EXPECT_EQ(freq, 1024u);
    EXPECT_EQ(calls, (std::vector<std::string>{"close displays", "update"}));
    EXPECT_EQ(script.fileDialogs[0].second.rfind("Dem parametrs (*.prm)", 0), 0u) << "parameters preselected";
}

// Checks each action's shortcut, and that the window menus start disabled because Hooks() sets no
// Open hook. Setting only OpenSpectr enables Spectrum alone, and its trigger calls that hook once.
TEST_F(RecordingWindowTest, MenusHaveTheirShortcutsAndAreEnabledAsTheirWindowsExist) {
    const std::pair<QAction*, QKeySequence> keys[] = {
        {form.mOpenConf, QKeySequence(Qt::CTRL | Qt::Key_O)}, {form.mSaveConf, QKeySequence(Qt::CTRL | Qt::Key_S)},
        {form.mOpenDec, QKeySequence(Qt::CTRL | Qt::Key_D)},  {form.mSaveDec, QKeySequence(Qt::CTRL | Qt::Key_A)},
        {form.mVectDiag, QKeySequence(Qt::Key_F5)},           {form.mPanorama, QKeySequence(Qt::Key_F6)},
        {form.mSpectr, QKeySequence(Qt::Key_F7)},             {form.mHistogramm, QKeySequence(Qt::Key_F8)},
        {form.mHelp, QKeySequence(Qt::Key_F1)}};
    for (const auto& [action, key] : keys) EXPECT_EQ(action->shortcut(), key) << action->objectName().toStdString();
    for (QAction* a :
         {form.mVectDiag, form.mPanorama, form.mSpectr, form.mHistogramm, form.mConfig, form.N8, form.mAbout})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_FALSE(form.mDBOpen->isEnabled());
    EXPECT_FALSE(form.mSaveCur->isEnabled());

    int opened = 0;
    TMenuHooks h = Hooks();
    h.OpenSpectr = [&] { ++opened; };
    menus->SetHooks(h);
    EXPECT_TRUE(form.mSpectr->isEnabled());
    EXPECT_FALSE(form.mHistogramm->isEnabled());
    form.mSpectr->trigger();
    EXPECT_EQ(opened, 1);
}

// With ProgramDir set to the test directory and no Help folder, Help shows a box starting with the
// no-help text and starts nothing. Once Help/Help.html exists next to another file, xdg-open
// receives exactly that file's path.
TEST_F(RecordingWindowTest, HelpOpensTheInstalledDocumentOrSaysThatNoneIsInstalled) {
    const std::string saved = ProgramDir;
    ProgramDir = dir_.string() + "/";
    form.mHelp->trigger();
    ASSERT_EQ(script.boxes.size(), 1u);
    EXPECT_EQ(script.boxes[0].first.rfind(Text(kMsgNoHelp), 0), 0u);
    EXPECT_TRUE(script.starts.empty());
    std::filesystem::create_directories(dir_ / "Help");
    std::ofstream(dir_ / "Help" / "notes.txt") << "x";
    std::ofstream(dir_ / "Help" / "Help.html") << "<html></html>";
    form.mHelp->trigger();
    // ProgramDir is restored before the asserts, because a failing ASSERT returns from the test
    // and would leave it changed.
    ProgramDir = saved;
    ASSERT_EQ(script.starts.size(), 1u);
    EXPECT_EQ(script.starts[0].program, "xdg-open");
    EXPECT_EQ(script.starts[0].arguments, std::vector<std::string>{(dir_ / "Help" / "Help.html").string()});
}

// The decoder's values map onto the tab. ABBA = 1 checks both twin boxes, Speed 6 is list index 4,
// DVB_RCS shows page 2, and 0x1F shows as five upper-case hex digits, "0001F".
TEST_F(RecordingWindowTest, TheDecoderTabShowsItsFieldsAndTakesOnlyWhatFits) {
    decoder->ABBA = 1;
    decoder->DVB_RCS.Speed = 6;
    decoder->DecoderType = kDecoderDVB_RCS;
    decoder->UWord_1.ADD_SCR_IQ_Pol = 0x1F;
    decoderTab->UpdateDecoder();
    EXPECT_TRUE(form.CheckBox1->isChecked());
    EXPECT_TRUE(form.CheckBox5->isChecked());
    EXPECT_EQ(form.ComboBox6->currentIndex(), 4);
    EXPECT_EQ(form.Notebook1->currentIndex(), 2);
    EXPECT_EQ(form.Edit2->text().toStdString(), "0001F");
    for (QComboBox* list : {form.ComboBox4, form.ComboBox6, form.ComboBox7}) EXPECT_FALSE(list->isEditable());

    // The second unique word's panel starts folded.
    EXPECT_TRUE(form.Edit1->isVisibleTo(form.CategoryPanel1));
    EXPECT_FALSE(form.Edit7->isVisibleTo(form.CategoryPanel2));
    form.CategoryPanel2->setChecked(true);
    EXPECT_TRUE(form.Edit7->isVisibleTo(form.CategoryPanel2));
    EXPECT_TRUE(form.Edit7->isEnabled());

    // Picking list index 1 sets the decoder type to SSK at once and turns to page 1.
    form.ComboBox5->setCurrentIndex(1);
    EXPECT_EQ(decoder->DecoderType, kDecoderSSK);
    EXPECT_EQ(form.Notebook1->currentIndex(), 1);

    // Hexadecimal edits: other keys are refused with kMsgHexOnly.
    form.Edit2->clear();
    form.Edit2->setFocus();
    // '1' is taken and 'g' is refused with one box. "Fa" is taken with its case as typed, giving
    // "1Fa". Enter then stores 0x1FA and rewrites the text as "001FA".
    QTest::keyClicks(form.Edit2, "1g");
    QTest::keyClicks(form.Edit2, "Fa");
    EXPECT_EQ(form.Edit2->text().toStdString(), "1Fa");
    ASSERT_EQ(script.boxes.size(), 1u);
    EXPECT_EQ(script.boxes[0].first, Text(kMsgHexOnly));
    QTest::keyClick(form.Edit2, Qt::Key_Return);
    EXPECT_EQ(decoder->UWord_1.ADD_SCR_IQ_Pol, 0x1FAu);
    EXPECT_EQ(form.Edit2->text().toStdString(), "001FA") << "Enter shows the value in force as the tab does";

    // A decimal value its field cannot hold is refused, not cut.
    script.boxes.clear();
    // Entering 300 in a field whose limit is 255 leaves the value at 9. The box names the limit
    // and the field, and the edit reverts to "9". Entering 255, the limit itself, is accepted.
    decoder->UWord_1.INF_SCR_Set_Shift = 9;
    form.Edit4->setText("300");
    QTest::keyClick(form.Edit4, Qt::Key_Return);
    EXPECT_EQ(decoder->UWord_1.INF_SCR_Set_Shift, 9);
    ASSERT_EQ(script.boxes.size(), 1u);
    EXPECT_EQ(script.boxes[0].first, Text(kMsgValueTooLarge) + " 255\n" + Text(kMsgFieldName) +
                                         " Unique word 1: Inf. scrambler set shift");
    EXPECT_EQ(form.Edit4->text().toStdString(), "9") << "the refused text gives way to the value in force";
    form.Edit4->setText("255");
    QTest::keyClick(form.Edit4, Qt::Key_Return);
    EXPECT_EQ(decoder->UWord_1.INF_SCR_Set_Shift, 255);
    QTest::keyClicks(form.Edit4, "x");
    EXPECT_EQ(form.Edit4->text().toStdString(), "255") << "digits only";

    // The twin boxes of the two pages follow each other.
    Click(form.CheckBox5);
    EXPECT_EQ(decoder->ABBA, 0);
    EXPECT_FALSE(form.CheckBox1->isChecked());
}

TEST_F(RecordingWindowTest, TheSSKGridIsReadOnlyAndARowPickFillsTheTwoEdits) {
    // Row i holds Addr[i] = 100+i and PLen[i] = 200+i, so row 3 must give 103 and 203.
    for (uint32_t i = 0; i < 16; ++i) {
        decoder->Addr[i] = 100 + i;
        decoder->PLen[i] = 200 + i;
    }
    decoderTab->RefreshTable();
    QTableWidget* grid = form.ValueListEditor1;
    ASSERT_EQ(grid->rowCount(), 16);
    EXPECT_EQ(grid->item(15, 0)->text().toStdString(), "115");
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    // Shows the SSK page so the grid is laid out and visualRect gives a real cell to click.
    form.Notebook1->setCurrentIndex(1);
    const QRect cell = grid->visualRect(grid->model()->index(3, 1));
    QTest::mousePress(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_EQ(form.Edit14->text().toStdString(), "103");
    EXPECT_EQ(form.Edit15->text().toStdString(), "203");
    EXPECT_EQ(decoder->SSK.Addres, 0u) << "the fields follow on Enter or at the apply";

    // The refresh button reads the decoder's table.
    decoder->Addr.fill(7);
    Click(form.BitBtn1);
    EXPECT_NE(grid->item(0, 0)->text().toStdString(), "7");
}

// A refused apply still restarts the master and the decoder timer, writes no decoder word and
// leaves DECLoaded false. A valid SSK apply writes over 100 decoder words, stores OutPacketSize
// 188 and raises no box. The status readout follows.
TEST_F(RecordingWindowTraced, TheApplyLoadsTheDecoderAndShowsItsStatus) {
    // An empty decimal edit refuses the apply, which still restarts everything.
    form.Edit13->clear();
    trace->Mark();
    Click(form.bDecLoad);
    EXPECT_EQ(DecoderWrites(), 0u);
    ASSERT_EQ(script.boxes.size(), 1u);
    EXPECT_EQ(script.boxes[0].first, Text(25) + "\n" + Text(kMsgFieldName) + " Common options: Output packet size");
    EXPECT_EQ(decoderTimerStarts, 1);
    EXPECT_TRUE(board->MasterStarted);
    EXPECT_FALSE(board->DECLoaded);

    script.boxes.clear();
    form.Edit13->setText("188");
    form.ComboBox5->setCurrentIndex(kDecoderSSK);
    trace->Mark();
    Click(form.bDecLoad);
    EXPECT_GT(DecoderWrites(), 100u) << "image and parameters";
    EXPECT_TRUE(board->DECLoaded);
    EXPECT_EQ(decoder->OutPacketSize, 188);
    // Two applies so far, refused or not, give two timer starts.
    EXPECT_EQ(decoderTimerStarts, 2);
    EXPECT_TRUE(script.boxes.empty()) << script.texts().front();

    decoderTab->ShowDecoderErrors();
    // Three significant digits and a signed two-digit exponent: "1,23E-05".
    const std::string rate = form.edDecErrors->text().toStdString();
    // 'd' needs a digit, '.' accepts either decimal separator and '+' either sign. For example,
    // "9.87E+01" fits.
    const std::string shape = "d.ddE+dd";
    ASSERT_EQ(rate.size(), shape.size()) << rate;
    for (size_t i = 0; i < rate.size(); ++i) {
        const char c = rate[i];
        const bool fits = shape[i] == 'd'   ? (c >= '0' && c <= '9')
                          : shape[i] == '.' ? (c == '.' || c == ',')
                          : shape[i] == '+' ? (c == '+' || c == '-')
                                            : c == shape[i];
        EXPECT_TRUE(fits) << rate;
    }
    char count[16];
    // The packet count must appear as a plain unsigned decimal with no grouping.
    std::snprintf(count, sizeof count, "%u", decoder->PCount);
    EXPECT_EQ(form.Edit16->text().toStdString(), count);
}

// The file is saved as DVB_RCS with packet size 53. The type is then changed to NSK and the tab
// refreshed, so the restored values can only come from the file. The load must reselect index 2,
// show 53, write over 100 decoder words and start the timer once.
TEST_F(RecordingWindowTraced, ADecoderFileIsLoadedAndAppliedAtOnce) {
    decoder->DecoderType = kDecoderDVB_RCS;
    decoder->OutPacketSize = 53;
    const std::string file = Path("dec.cfg");
    ASSERT_TRUE(store->SaveDecoderConfig(file));
    decoder->DecoderType = kDecoderNSK;
    decoderTab->UpdateDecoder();
    script.files = {file};
    trace->Mark();
    form.mOpenDec->trigger();
    EXPECT_EQ(decoder->DecoderType, kDecoderDVB_RCS);
    EXPECT_EQ(form.ComboBox5->currentIndex(), 2);
    EXPECT_EQ(form.Edit13->text().toStdString(), "53");
    EXPECT_GT(DecoderWrites(), 100u);
    EXPECT_EQ(decoderTimerStarts, 1);
}

}  // namespace

namespace {

// Whether `edit` shows its whole text (its text's width against the room inside the frame).
bool ShowsWhole(const QLineEdit& edit) {
    // The whole text shows if its advance width fits the contents width less both text margins and
    // 4 more pixels. For example, a 120-pixel contents rect with no margins leaves 116.
    const int room = edit.contentsRect().width() - edit.textMargins().left() - edit.textMargins().right() - 4;
    return edit.fontMetrics().horizontalAdvance(edit.text()) <= room;
}

// At the main window's fixed size, the record tab's size and lost-buffers texts must read whole in
// Russian and in English. The size is 99,999,999 KiB, shown as that number followed by the unit
// text, and the lost count follows the lost text after one space.
TEST_F(RecordingWindowTest, RecordSizeAndLostBuffersAreReadWholeInBothLanguages) {
    window->setFixedSize(607, 575);  // the main window's size
    form.MainPageControl->setCurrentWidget(form.tsRec);
    for (const uint8_t language : {kLangRussian, kLangEnglish}) {
        strings.Language = language;
        TRecordStatus status;
        status.Bytes = uint64_t{99'999'999} * 1024;  // about 100 GB
        status.LostBuffers = 1'234'567;
        // Both channels get the same status, so the expected texts hold whichever channel the tab
        // shows.
        for (const uint32_t channel : {0u, 1u}) recordTab->ShowRecordStatus(channel, status);
        // Lets pending layout and paint events run before the widths are measured.
        QApplication::processEvents();
        EXPECT_EQ(form.edRecFileSize->text().toStdString(), "99999999 " + std::string(MessageText(language, 3)));
        EXPECT_EQ(form.edRecLost->text().toStdString(), std::string(MessageText(language, kMsgRecordLost)) + " 1234567");
        EXPECT_TRUE(ShowsWhole(*form.edRecFileSize)) << form.edRecFileSize->text().toStdString();
        EXPECT_TRUE(ShowsWhole(*form.edRecLost)) << form.edRecLost->text().toStdString();
    }
}

}  // namespace
