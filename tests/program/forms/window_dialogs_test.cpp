// The settings, signal-parameter and simulator dialogs and the About box, offscreen on a simulated
// board: what the operator does in them reaches the board (its registers) and the settings, the
// register page reads back what it wrote and refuses an index past the board's window, the
// simulator's tone appears in the board's IQ data where its carrier word puts it and is gone when
// the dialog closes, and a cancelled or closed dialog changes nothing.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QtTest/QTest>

#include <atomic>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstring>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "board/DecoderUnit.h"
#include "forms/DialogLinks.h"
#include "forms/ImitSettings.h"
#include "forms/ImitUnit.h"
#include "forms/Options.h"
#include "settings/IniFile.h"
#include "settings/ProgramSettings.h"
#include "settings/StorClassUnit.h"
#include "record/RecordChannel.h"
#include "base/ProgramGlobals.h"
#include "forms/Sigpunit.h"
#include "text/StringsClassUnit.h"
#include "text/Translations.h"
#include "text/Translator.h"
#include "forms/VerInfUnit.h"
#include "board/ZandoRegisterMap.h"
#include "board_wrapper_support.h"
#include "register_trace.h"
#include "rivak/control.h"
#include "rivak/signal_ports.h"
#include "window_test_support.h"

using namespace prog;
using program_test::BoardWrapperTest;
using program_test::kModelCases;

namespace {

constexpr uint32_t kBoard = 1;  // the model M1 board

// Parts joined into one text (one append after another: GCC 12 warns falsely about
// std::string(n, c) + "...").
std::string Join(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const std::string_view part : parts) text.append(part);
    return text;
}

// Dialogs that choose a given file or folder and remember the folder they were opened on.
class TChoosingDialogs final : public TSilentDialogs {
public:
    std::string choice;
    std::string folder;
    std::string filter;
    std::optional<std::string> OpenFileName(std::string_view, std::string_view f, std::string_view flt) override {
        folder = f;
        filter = flt;
        return choice;
    }
    std::optional<std::string> BrowseFolder(std::string_view, std::string_view) override { return choice; }
};

class DialogWindows : public BoardWrapperTest {
protected:
    void SetUp() override {
        BoardWrapperTest::SetUp();
        if (HasFatalFailure()) return;
        program_test::EnsureApplication();
        Open(kModelCases[1]);
        if (HasFatalFailure()) return;
        // English texts and a global strings object are set, so Msg and the dialogs' labels
        // compare against the English message texts.
        strings.Language = kLangEnglish;
        StringsObject = &strings;
        // The decimal separator is a global; it is saved here, restored in TearDown and set to
        // '.', so typed values such as 998.2 and shown ones such as 998.20000 use a point.
        savedSep_ = DecimalSep;
        DecimalSep = u'.';
        // The links hand out the fixture's board, settings and strings through lambdas, evaluated
        // at each call, so board.get() is read as it stands when a dialog asks.
        links = {[this] { return board.get(); }, [this] { return &settings; }, [this] { return &strings; }};
    }
    void TearDown() override {
        // The dialogs are destroyed first, while the board and the global strings object they were
        // built on are still in place; only then are the globals restored and the base teardown
        // run.
        options.reset();
        signal.reset();
        imit.reset();
        DecimalSep = savedSep_;
        // Tests set DBaseDir, a global, directly; clearing it keeps one test's folder out of the
        // next.
        DBaseDir.clear();
        StringsObject = nullptr;
        BoardWrapperTest::TearDown();
    }

    template <class T>
    T* Child(QWidget& window, const char* name) {
        // Looks the child up by object name anywhere below the window; a missing name fails the
        // test non-fatally, with the name reported, and yields null.
        T* found = window.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void Click(QWidget& window, const char* name) {
        QTest::mouseClick(Child<QPushButton>(window, name), Qt::LeftButton);
    }
    void Choose(QWidget& window, const char* combo, int index) {
        QComboBox* c = Child<QComboBox>(window, combo);
        c->setCurrentIndex(index);
        // Qt's setCurrentIndex alone does not emit activated, which only user interaction does, so
        // the signal is emitted by hand to run the dialog's handler as a user's choice would.
        emit c->activated(index);
    }
    std::string Text(QWidget& window, const char* edit) { return Child<QLineEdit>(window, edit)->text().toStdString(); }
    void Type(QWidget& window, const char* edit, const char* keys) {
        QLineEdit* e = Child<QLineEdit>(window, edit);
        // Clearing first and then sending each key through QTest makes the edit's own key handling
        // judge every character, as when 1ffg becomes 1FF below.
        e->clear();
        QTest::keyClicks(e, QString::fromLatin1(keys));
    }
    std::string Msg(int n) { return std::string(MessageText(kLangEnglish, n)); }

    TfmOptions& Options() {
        // Built on first use from the shared links, so a test that never opens a dialog never
        // creates it, and a second call returns the same window.
        if (!options) options = std::make_unique<TfmOptions>(links);
        return *options;
    }
    TfmSignalP& Signal() {
        if (!signal) signal = std::make_unique<TfmSignalP>(links);
        return *signal;
    }
    TfmImit& Imit() {
        if (!imit) imit = std::make_unique<TfmImit>(links);
        return *imit;
    }

    TStringsClass strings;
    TProgramSettings settings;
    TDialogLinks links;
    std::unique_ptr<TfmOptions> options;
    std::unique_ptr<TfmSignalP> signal;
    std::unique_ptr<TfmImit> imit;
    // Holds the global DecimalSep between SetUp and TearDown.
    char16_t savedSep_ = u'.';
};

// ---- settings dialog ----

TEST_F(DialogWindows, SettingsShowTheBoardAndTheSettings) {
    board->MaxARU2 = 1000;
    board->LoadDecOnStart = true;
    board->DemMode = 2;
    board->SNRKind = 1;
    settings.SignalPath = "/opt/signal";
    settings.BitFlowPath = "/opt/bits";
    // DBaseDir is a global, not a settings field; the dialog shows it in edPath3 but keeps that
    // field disabled.
    DBaseDir = "/data/db/";
    TfmOptions& o = Options();
    o.ShowDialog();
    EXPECT_FALSE(Text(o, "edHWSN").empty());
    EXPECT_FALSE(Text(o, "edMSN").empty());
    EXPECT_EQ(Text(o, "edMaxARU2"), "1000");
    EXPECT_EQ(Text(o, "edPath"), "/opt/signal");
    EXPECT_EQ(Text(o, "edPath2"), "/opt/bits");
    EXPECT_EQ(Text(o, "edPath3"), "/data/db/");
    EXPECT_FALSE(Child<QLineEdit>(o, "edPath3")->isEnabled());
    EXPECT_TRUE(Child<QCheckBox>(o, "cbLoadDecoder")->isChecked());
    EXPECT_EQ(Child<QComboBox>(o, "cbDemMode")->currentIndex(), 2);
    EXPECT_EQ(Child<QComboBox>(o, "cbSNRKind")->currentIndex(), 1);
    // Index 1 is the English entry and index 0 reads Russian, as checked below; the language was
    // set to English in SetUp.
    EXPECT_EQ(Child<QComboBox>(o, "cbLang")->currentIndex(), 1);
    // While the dialog is shown, the temperature timer runs and the register poll timer stays idle
    // until Read starts it.
    EXPECT_TRUE(Child<QTimer>(o, "TempTimer")->isActive());
    EXPECT_FALSE(Child<QTimer>(o, "TimerReg")->isActive());
    EXPECT_EQ(Child<QPushButton>(o, "bReadReg")->text().toStdString(), "Read");
    EXPECT_EQ(Child<QComboBox>(o, "cbLang")->itemText(0).toStdString(), "Russian");
    QTabWidget* pages = Child<QTabWidget>(o, "pcOptions");
    // The register page starts hidden; three Ctrl+Shift+R presses reveal it, as the tests below
    // do.
    EXPECT_FALSE(pages->isTabVisible(pages->indexOf(Child<QWidget>(o, "tbRegs"))));
    // gtest evaluates the streamed message only when the expectation fails, so front() is read
    // only when at least one box was shown.
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
}

// Whether `edit` shows its whole text (its text's width against the room inside the frame).
bool ShowsWhole(QLineEdit& edit) {
    // Example: a contents width of 200 with no text margins leaves room for 196 pixels; a text 196
    // pixels wide fits and one 197 wide does not.
    const int room = edit.contentsRect().width() - edit.textMargins().left() - edit.textMargins().right() - 4;
    return edit.fontMetrics().horizontalAdvance(edit.text()) <= room;
}

// For each language the dialog is translated and shown afresh, the register page is revealed so
// every tab is present, and the path page is brought up before anything is measured.
TEST_F(DialogWindows, SettingsPathsAndTabsAreReadableInBothLanguages) {
    settings.SignalPath = "/opt/zando/viewers/signal_view";
    settings.BitFlowPath = "/opt/zando/viewers/bitflow_view";
    DBaseDir = "/home/operator/zando/database/";
    TfmOptions& o = Options();
    for (const uint8_t language : {kLangEnglish, kLangRussian}) {
        strings.Language = language;
        TranslateWindow(o, language);
        o.ShowDialog();
        QTabWidget* pages = Child<QTabWidget>(o, "pcOptions");
        // Three Ctrl+Shift+R presses, sent to edMaxARU2, reveal the register page.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(Child<QLineEdit>(o, "edMaxARU2"), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_TRUE(pages->isTabVisible(pages->indexOf(Child<QWidget>(o, "tbRegs"))));
        pages->setCurrentWidget(Child<QWidget>(o, "tbPath"));
        // Lets the tab change and the layout settle before any widths are read.
        QApplication::processEvents();
        // A tab bar narrower than its size hint would cut or scroll its tabs.
        EXPECT_GE(pages->tabBar()->width(), pages->tabBar()->sizeHint().width()) << "tabs cut, language " << int(language);
        for (const char* path : {"edPath", "edPath2", "edPath3"})
            EXPECT_TRUE(ShowsWhole(*Child<QLineEdit>(o, path))) << path << ", language " << int(language);
        // Closed so that the next language's ShowDialog starts from a fresh show.
        o.close();
    }
}

TEST_F(DialogWindows, SettingsListsReachTheBoardAtOnceAndCallTheHooks) {
    TfmOptions& o = Options();
    int modeChanges = 0, languageChanges = 0;
    // One counter for each hook; each hook must fire exactly once for its list.
    o.OnWorkingModeChanged = [&] { ++modeChanges; };
    // The language hook checks the order (language set first) and then moves cbDemMode to 0, so
    // the check at the end shows the dialog sets the list choices again after the hook.
    o.OnLanguageChanged = [&] {
        ++languageChanges;
        EXPECT_EQ(strings.Language, kLangRussian) << "the language is set before the windows are translated";
        // A translation replaces the lists' texts; the dialog sets their choices again.
        Child<QComboBox>(o, "cbDemMode")->setCurrentIndex(0);
    };
    // A simulator carrier outside the range of the mode about to be chosen; the mode change must
    // move it to 176000, as checked below.
    settings.ImitNes = 1000000;
    // The simulator dialog is open during the mode change, so its field can be checked against the
    // moved carrier.
    Imit().ShowDialog();
    o.ShowDialog();
    Choose(o, "cbDemMode", 1);
    EXPECT_EQ(board->DemMode, 1);
    EXPECT_EQ(board->SCCarrFreq, 140000);
    EXPECT_EQ(settings.ImitNes, 176000) << "the simulator's carrier held to the IF 140 MHz range";
    Imit().ShowSettings();  // as the working-mode hook does
    EXPECT_EQ(Text(Imit(), "Edit2"), "176000");
    Imit().close();
    // The carrier NCO register carries the word for the mode's 140000 carrier.
    EXPECT_EQ(Written(DemBase + reg::kCarrierNco), CarrierNcoWord(140000));
    EXPECT_EQ(modeChanges, 1);
    Choose(o, "cbInverse", 1);
    EXPECT_EQ(board->SCInverse, 1);
    // Inversion shows as bit 1 (value 2) of the clock mode register.
    EXPECT_EQ(Written(DemBase + reg::kClockMode) & 2u, 2u);
    Choose(o, "cbSNRKind", 1);
    EXPECT_EQ(board->SNRKind, 1);
    board->LoadDecOnStart = true;
    // The click toggles the box from the true just set to false, and the board follows at once.
    QTest::mouseClick(Child<QCheckBox>(o, "cbLoadDecoder"), Qt::LeftButton);
    EXPECT_FALSE(board->LoadDecOnStart);
    // Index 0 is Russian; the hook runs once, and the mode, inversion and language lists keep
    // their choices through the retranslation.
    Choose(o, "cbLang", 0);
    EXPECT_EQ(languageChanges, 1);
    EXPECT_EQ(strings.Language, kLangRussian);
    EXPECT_EQ(Child<QComboBox>(o, "cbDemMode")->currentIndex(), 1);
    EXPECT_EQ(Child<QComboBox>(o, "cbInverse")->currentIndex(), 1);
    EXPECT_EQ(Child<QComboBox>(o, "cbLang")->currentIndex(), 0);
}

TEST_F(DialogWindows, SettingsModeListsAreLockedWhileADisplayOwnsTheCapture) {
    TfmOptions& o = Options();
    o.ShowDialog();
    // While a display owns the capture, both mode lists are disabled.
    o.SetCaptureOwned(true);
    EXPECT_FALSE(Child<QComboBox>(o, "cbDemMode")->isEnabled());
    EXPECT_FALSE(Child<QComboBox>(o, "cbInverse")->isEnabled());
    // Write counts on both registers are taken before the forced choices; emitting activated
    // bypasses the disabled widget, so only the dialog's own check can keep the board unchanged.
    const uint32_t writes = Writes(DemBase + reg::kCarrierNco) + Writes(DemBase + reg::kClockMode);
    Choose(o, "cbDemMode", 2);
    Choose(o, "cbInverse", 1);
    EXPECT_EQ(board->DemMode, 0);
    EXPECT_EQ(board->SCInverse, 0);
    EXPECT_EQ(Writes(DemBase + reg::kCarrierNco) + Writes(DemBase + reg::kClockMode), writes);
    o.SetCaptureOwned(false);
    EXPECT_TRUE(Child<QComboBox>(o, "cbDemMode")->isEnabled());
    Choose(o, "cbDemMode", 2);
    EXPECT_EQ(board->DemMode, 2);
    // Typed keys never change a mode list.
    QTest::keyClick(Child<QComboBox>(o, "cbDemMode"), Qt::Key_Down);
    QTest::keyClick(Child<QComboBox>(o, "cbDemMode"), Qt::Key_L);
    EXPECT_EQ(Child<QComboBox>(o, "cbDemMode")->currentIndex(), 2);
}

TEST_F(DialogWindows, SettingsLimitTakesEnter) {
    TfmOptions& o = Options();
    o.ShowDialog();
    // 5000 is over the limit; Return applies it, and the board takes 4032 instead.
    Type(o, "edMaxARU2", "5000");
    QTest::keyClick(Child<QLineEdit>(o, "edMaxARU2"), Qt::Key_Return);
    EXPECT_EQ(board->MaxARU2, 4032u);
    EXPECT_EQ(Text(o, "edMaxARU2"), "4032") << "the edit shows the limit in force";
    // A longer text still leaves 4032 in force and in the edit.
    Type(o, "edMaxARU2", "40314031");
    QTest::keyClick(Child<QLineEdit>(o, "edMaxARU2"), Qt::Key_Return);
    EXPECT_EQ(Text(o, "edMaxARU2"), "4032");
    // Closing and reopening reloads the edit from the board.
    o.close();
    o.ShowDialog();
    EXPECT_EQ(Text(o, "edMaxARU2"), "4032") << "and again when the dialog opens anew";
    Type(o, "edMaxARU2", "100");
    // Keypad Enter applies the value just as Return does.
    QTest::keyClick(Child<QLineEdit>(o, "edMaxARU2"), Qt::Key_Enter);
    EXPECT_EQ(board->MaxARU2, 100u);
    // The limit sits in bits 16..27 of the second gain limit register: 100 shifted up by 16 reads
    // back as 100 after >> 16 & 0xFFF.
    EXPECT_EQ(Written(DemBase + reg::kSecondGainLimit) >> 16 & 0xFFFu, 100u);
    EXPECT_TRUE(dialogs.boxes.empty());
    // The letter is dropped as it is typed, and message 10 appears as an information box before
    // any Enter.
    Type(o, "edMaxARU2", "1a");
    EXPECT_EQ(Text(o, "edMaxARU2"), "1");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, Msg(10));
    EXPECT_EQ(dialogs.boxes[0].icon, TMsgIcon::Information);
    // A fraction is refused on Enter with message 11; the board and the edit then both hold 4032.
    Type(o, "edMaxARU2", "12.5");
    QTest::keyClick(Child<QLineEdit>(o, "edMaxARU2"), Qt::Key_Return);
    EXPECT_EQ(board->MaxARU2, 4032u);
    EXPECT_EQ(dialogs.boxes.back().text, Msg(11));
    EXPECT_EQ(Text(o, "edMaxARU2"), "4032");
}

TEST_F(DialogWindows, RegisterPageReadsBackWhatItWroteAndRefusesIndexesPastTheWindow) {
    TfmOptions& o = Options();
    o.ShowDialog();
    QTabWidget* pages = Child<QTabWidget>(o, "pcOptions");
    const int regs = pages->indexOf(Child<QWidget>(o, "tbRegs"));
    // Each press is checked to leave the page hidden until the last one: hidden before presses 0,
    // 1 and 2, and visible after the third.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(pages->isTabVisible(regs)) << i;
        QTest::keyClick(Child<QLineEdit>(o, "edMaxARU2"), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    }
    EXPECT_TRUE(pages->isTabVisible(regs));

    Type(o, "edWriteAdr", "1ffg");  // g is dropped; capitals shown
    EXPECT_EQ(Text(o, "edWriteAdr"), "1FF");
    // 0x1FFF is the last address inside the window 0..1FFF named in the refusal message below.
    Type(o, "edWriteAdr", "1fff");
    Type(o, "edWriteVal", "a5f0");
    Click(o, "bWriteReg");
    EXPECT_EQ(Written(0x1FFF), 0xA5F0u);
    Type(o, "edReadAdr", "1FFF");
    Click(o, "bReadReg");
    // A single read shows the value as eight hex digits and as 32 bits: 0xA5F0 is 1010 0101 1111
    // 0000 below 16 zero bits.
    EXPECT_EQ(Child<QPlainTextEdit>(o, "mReadReg")->toPlainText().toStdString(),
              "HEX : 0000A5F0\nBIN : 00000000000000001010010111110000");
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;

    // Refused before any call reaches the driver (which counts every call made).
    const uint32_t writeCalls = rivak::Control::calls(kBoard, rivak::Call::Write);
    // One address just past the window and two far past it; each gives message 11 with the range
    // appended.
    for (const char* address : {"2000", "40000000", "40001FFF"}) {
        Type(o, "edWriteAdr", address);
        Click(o, "bWriteReg");
    }
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>(3, Msg(11) + " (0..1FFF)"));
    EXPECT_EQ(rivak::Control::calls(kBoard, rivak::Call::Write), writeCalls);
}

TEST_F(DialogWindows, RegisterPollStartsStopsAndEndsWithTheDialog) {
    TfmOptions& o = Options();
    o.ShowDialog();
    // Seeds the address the poll will read.
    board->WritePort(0x1FFE, 0x1234);
    Type(o, "edReadAdr", "1FFE");
    // With the poll box checked, Read starts the timer, and its button shows message 37 instead of
    // Read.
    Child<QCheckBox>(o, "cbTimerReg")->setChecked(true);
    QTimer* timer = Child<QTimer>(o, "TimerReg");
    Click(o, "bReadReg");
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(Child<QPushButton>(o, "bReadReg")->text().toStdString(), Msg(37));
    // Each tick appends one line with only the eight hex digits, unlike the HEX/BIN form of a
    // single read.
    o.TimerRegTimer();
    o.TimerRegTimer();
    EXPECT_EQ(Child<QPlainTextEdit>(o, "mReadReg")->toPlainText().toStdString(), "00001234\n00001234");
    EXPECT_TRUE(timer->isActive());
    Child<QCheckBox>(o, "cbTimerReg")->setChecked(false);
    EXPECT_TRUE(timer->isActive()) << "clearing the box does not stop the poll";
    // With the box checked again, Read stops the poll and restores the button's text.
    Child<QCheckBox>(o, "cbTimerReg")->setChecked(true);
    Click(o, "bReadReg");
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(Child<QPushButton>(o, "bReadReg")->text().toStdString(), "Read") << "at rest the button reads as it opened";
    Click(o, "bReadReg");
    EXPECT_TRUE(timer->isActive());
    // Closing the dialog stops both the poll and the temperature timer.
    o.close();
    EXPECT_FALSE(timer->isActive());
    EXPECT_FALSE(Child<QTimer>(o, "TempTimer")->isActive());
}

TEST_F(DialogWindows, AFailingTemperatureReadIsReportedOnce) {
    TfmOptions& o = Options();
    o.ShowDialog();
    QTimer* timer = Child<QTimer>(o, "TempTimer");
    // A good read shows the temperature with a degree suffix and keeps the timer running.
    o.TempTimerTimer();
    EXPECT_NE(Text(o, "edDemTemp").find(" °C"), std::string::npos);
    EXPECT_TRUE(timer->isActive());
    // Makes the driver's read calls fail for the board; the next tick must show exactly one box
    // and stop its own timer.
    rivak::Control::set_fault(kBoard, rivak::Call::Read, {1, 31, -1});
    o.TempTimerTimer();
    EXPECT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_FALSE(timer->isActive()) << "no new box a second later";
    // With the driver's failures cleared, hiding and showing the dialog again lets ShowDialog
    // restart the timer.
    rivak::Control::clear_faults(kBoard);
    o.hide();
    o.ShowDialog();
    EXPECT_TRUE(timer->isActive()) << "the next show reads again";
}

TEST_F(DialogWindows, PathDialogsAndClosingTakeThePathsOver) {
    DBaseDir.clear();  // a main window earlier in the process may have set it
    settings.SignalPath = "/opt/signal";
    settings.BitFlowPath = "/opt/bits";
    TfmOptions& o = Options();
    int closes = 0;
    // Counts the close hook; Escape below must call it once.
    o.OnCloseButton = [&] { ++closes; };
    o.ShowDialog();
    Click(o, "bPath");  // the recording dialogs choose nothing: a cancel
    EXPECT_EQ(settings.SignalPath, "/opt/signal");
    EXPECT_EQ(Text(o, "edPath"), "/opt/signal");

    // A chooser that answers with a file; it is swapped in only around the click, and the shared
    // dialogs are put back right after.
    TChoosingDialogs chooser;
    chooser.choice = "/usr/bin/bitview";
    SetDialogs(&chooser);
    Click(o, "bPath2");
    SetDialogs(&dialogs);
    EXPECT_EQ(settings.BitFlowPath, "/usr/bin/bitview");
    EXPECT_EQ(Text(o, "edPath2"), "/usr/bin/bitview");
    // The file dialog opens on the program's Data folder, and its filter offers no .exe files.
    EXPECT_EQ(chooser.folder, ProgramDir + "Data/");
    EXPECT_EQ(chooser.filter.find(".exe"), std::string::npos);

    // Typed but not applied; Escape closes the dialog, the close takes the typed path over, and
    // the chosen bit-flow path and the empty database folder are kept.
    Type(o, "edPath", "/opt/typed");
    QTest::keyClick(Child<QLineEdit>(o, "edPath"), Qt::Key_Escape);
    EXPECT_FALSE(o.isVisible());
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(settings.SignalPath, "/opt/typed");
    EXPECT_EQ(settings.BitFlowPath, "/usr/bin/bitview");
    EXPECT_EQ(DBaseDir, "");
}

// ---- signal-parameter dialog ----

class SignalWindow : public DialogWindows {
protected:
    // Set in the constructor, which runs before the base SetUp; trace->Mark and trace->Read are
    // used below to see the register writes made after a point.
    SignalWindow() { traceRegisters = true; }

    // Row 0 of a word grid numbers the columns 1..64; row 1 holds the word's characters, which
    // Cell and TypeIn use.
    QTableWidget* Grid(const char* name) { return Child<QTableWidget>(Signal(), name); }
    std::string Cell(const char* grid, int column) { return Grid(grid)->item(1, column)->text().toStdString(); }
    void TypeIn(const char* grid, int column, const char* keys) {
        // Selects the cell before the keys, so typing starts at that column.
        Grid(grid)->setCurrentCell(1, column);
        QTest::keyClicks(Grid(grid), QString::fromLatin1(keys));
    }
};

TEST_F(SignalWindow, TypingFillsTheCellsAndApplyLoadsTheBoard) {
    TfmSignalP& s = Signal();
    s.ShowDialog();
    EXPECT_TRUE(dialogs.boxes.empty());
    // Column 63's header reads 64; the word cells start as x before any typing.
    EXPECT_EQ(Grid("sgUW1")->item(0, 63)->text().toStdString(), "64");
    EXPECT_EQ(Cell("sgUW1", 0), "x");
    // Each accepted character fills its cell and moves one column right: 0123 fills columns 0..3
    // and leaves the cursor on 4.
    TypeIn("sgUW1", 0, "0123");
    EXPECT_EQ(Cell("sgUW1", 3), "3");
    EXPECT_EQ(Grid("sgUW1")->currentColumn(), 4);
    // Neither 7 nor a is taken: cell 4 keeps its x and the cursor stays where it was.
    TypeIn("sgUW1", 4, "7a");
    EXPECT_EQ(Cell("sgUW1", 4), "x");
    EXPECT_EQ(Grid("sgUW1")->currentColumn(), 4);
    // A character typed in the last column wraps the cursor to column 0.
    TypeIn("sgUW2", 63, "2");
    EXPECT_EQ(Grid("sgUW2")->currentColumn(), 0);
    // After apply the board holds Length 63, FiOpt 1 and ARU2.TimeLow 1, which these three steps
    // lead to.
    Child<QSpinBox>(s, "SpinEdit1")->stepDown();
    Child<QSpinBox>(s, "SpinEdit2")->stepUp();
    Child<QSpinBox>(s, "SpinEdit5")->stepUp();
    // Writes from here on belong to the apply.
    trace->Mark();
    Click(s, "BitBtn1");
    EXPECT_FALSE(s.isVisible());
    // Untouched cells stay x: 4 typed characters and 60 x make up the 64-character word.
    EXPECT_EQ(board->UWord.UWStr, Join({"0123", std::string(60, 'x')}));
    EXPECT_EQ(board->UWord.UWAlt, Join({std::string(63, 'x'), "2"}));
    EXPECT_EQ(board->UWord.Length, 63);
    EXPECT_EQ(board->UWord.FiOpt, 1);
    EXPECT_EQ(board->ARU2.TimeLow, 1);
    const auto written = trace->Read();
    // Each of the five register areas must have at least one write among those traced since the
    // mark.
    for (const uint32_t offset : {reg::kAmplTable, reg::kPhaseTable, reg::kFreqTable, reg::kCorrelator,
                                  reg::kSecondGainControl})
        EXPECT_FALSE(program_test::ValuesAt(written, kBoard, DemBase + offset).empty()) << offset;
    // Bits 28..30 of the second gain control register carry the TimeLow value of 1.
    EXPECT_EQ(Written(DemBase + reg::kSecondGainControl) >> 28 & 7u, 1u);
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
}

// The grid judges a key press as every field does: a shortcut types nothing.
TEST_F(SignalWindow, AShortcutTypesNothingAndBackspaceEmptiesTheCell) {
    Signal().ShowDialog();
    QTableWidget* grid = Grid("sgUW1");
    grid->setCurrentCell(1, 5);
    // Ctrl+2 and Alt+3 type nothing and leave the cursor on column 5.
    QTest::keyClick(grid, Qt::Key_2, Qt::ControlModifier);
    QTest::keyClick(grid, Qt::Key_3, Qt::AltModifier);
    EXPECT_EQ(Cell("sgUW1", 5), "x");
    EXPECT_EQ(grid->currentColumn(), 5);
    // Backspace empties the cell without moving the cursor.
    QTest::keyClick(grid, Qt::Key_Backspace);
    EXPECT_EQ(Cell("sgUW1", 5), "");
    QTest::keyClick(grid, Qt::Key_2, Qt::ShiftModifier);  // Shift alone still types
    EXPECT_EQ(Cell("sgUW1", 5), "2");
}

TEST_F(SignalWindow, AShortWordWarnsAndIsNotAppliedTheWrongCellShown) {
    // A ten-character alternate word is short of the grid's 64 cells, so showing the dialog warns
    // with message 141.
    board->UWord.UWAlt = std::string(10, '1');
    TfmSignalP& s = Signal();
    s.ShowDialog();
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{Msg(141)});
    EXPECT_EQ(Cell("sgUW2", 9), "1");
    EXPECT_EQ(Cell("sgUW2", 10), "");
    // Backspace makes column 20 of the first word wrong as well.
    TypeIn("sgUW1", 20, "\b");
    trace->Mark();
    // Apply refuses: the dialog stays open, message 141 is shown a second time, the cursor goes to
    // the first wrong cell and nothing is written.
    Click(s, "BitBtn1");
    EXPECT_TRUE(s.isVisible());
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>(2, Msg(141)));
    EXPECT_EQ(Grid("sgUW1")->currentColumn(), 20) << "the first wrong cell is shown";
    EXPECT_TRUE(trace->Read().empty());
    EXPECT_EQ(board->UWord.UWStr, std::string(64, 'x'));
    // With the first word whole again, apply stops on the alternate word's first empty cell,
    // column 10, and shows a third box.
    TypeIn("sgUW1", 20, "1");
    Click(s, "BitBtn1");
    EXPECT_EQ(Grid("sgUW2")->currentColumn(), 10);
    EXPECT_EQ(dialogs.boxes.size(), 3u);
    EXPECT_TRUE(trace->Read().empty());
}

TEST_F(SignalWindow, ClosedByItsFrameItChangesNothing) {
    TfmSignalP& s = Signal();
    s.ShowDialog();
    TypeIn("sgUW1", 0, "3333");
    // A spin step and typed cells, then a close by the frame: the board keeps its word and its
    // PacketDelay of 64, and no register is written.
    Child<QSpinBox>(s, "SpinEdit3")->stepDown();
    trace->Mark();
    s.close();
    EXPECT_EQ(board->UWord.UWStr, std::string(64, 'x'));
    EXPECT_EQ(board->PacketDelay, 64);
    EXPECT_TRUE(trace->Read().empty());
    s.ShowDialog();
    EXPECT_EQ(Cell("sgUW1", 0), "x") << "each show reloads from the board";
}

// ---- simulator dialog ----

class ImitWindow : public DialogWindows {
protected:
    std::string ToneFile() {
        // A tone of 16 samples a period.
        const std::string path = (dir_ / "tone.bin").string();
        // Raw 16-bit samples, low byte first, written byte by byte so the file's order does not
        // depend on the host.
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < 16; ++i) {
            // Example: i = 2 gives 16000 cos(pi/4) = 11313.7, rounded to 11314; i = 4 gives 0 and
            // i = 8 gives -16000.
            const auto s = static_cast<int16_t>(std::lround(16000.0 * std::cos(2.0 * std::numbers::pi * i / 16.0)));
            out.put(static_cast<char>(s & 0xFF));
            out.put(static_cast<char>((s >> 8) & 0xFF));
        }
        return path;
    }
    // One one-shot buffer of the IQ channel in 16-bit IQ, as complex samples.
    std::vector<std::complex<double>> CaptureIq() {
        // The ring of IQ channel 1's buffers, with its counter of filled buffers.
        const TRingSnapshot ring = SnapshotRing(*board, 1);
        EXPECT_NE(ring.Counter, nullptr);
        EXPECT_FALSE(ring.Buffers.empty());
        // Returns an empty vector when the ring is missing, and callers assert that the result is
        // not empty.
        if (!ring.Counter || ring.Buffers.empty()) return {};
        // The counter is read atomically with acquire order, since it changes while this thread
        // polls it.
        auto counter = [&] { return std::atomic_ref<const uint32_t>(*ring.Counter).load(std::memory_order_acquire); };
        const uint32_t before = counter();
        board->ControlIQ.Mode = 1;
        board->ControlIQ.Master = 1;
        board->ControlIQ.SingleMode = 1;
        board->ControlIQ.Format = 1;
        // Applies the four fields set just before it.
        board->SetIQControl();
        // Polls every 200 microseconds for up to 30 seconds; on time-out the check below fails,
        // but the slot is still read.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (counter() == before && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        EXPECT_NE(counter(), before) << "no buffer came";
        // The counter's value before the capture names the slot the new buffer lands in: with 4
        // buffers and a count of 6, that is slot 2.
        const auto buffer = ring.Buffers[before % ring.Buffers.size()];
        std::vector<std::complex<double>> z;
        for (size_t at = 0; at + 4 <= buffer.size(); at += 4) {
            uint32_t w = 0;
            std::memcpy(&w, buffer.data() + at, 4);
            z.emplace_back(static_cast<int16_t>(w & 0xFFFF), static_cast<int16_t>(w >> 16));
        }
        return z;
    }
    // Power of the line at f Hz in IQ data of `rate` samples a second.
    static double Line(const std::vector<std::complex<double>>& z, double f, double rate) {
        std::complex<double> acc = 0;
        // One bin of a discrete Fourier transform, each sample turned back by 2 pi f i / rate; at
        // f = rate/4 the turn is a quarter circle per sample.
        for (size_t i = 0; i < z.size(); ++i) acc += z[i] * std::polar(1.0, -2.0 * std::numbers::pi * f * i / rate);
        // std::norm gives the squared magnitude, a power, so the ratios below compare powers.
        return std::norm(acc);
    }
};

TEST_F(ImitWindow, TheToneAppearsWhereTheCarrierWordPutsItAndGoesWithTheDialog) {
    // The hardware must start for the capture to bring buffers.
    ASSERT_TRUE(board->InitializeHW());
    // IF 140 MHz, demodulator and simulator both at 120 MHz.
    board->DemMode = 1;
    board->SCCarrFreq = 120000;
    board->SetCarrierFreq(120000);
    // The simulator runs on the tone file at the same 120000 carrier with a clock setting of 1000,
    // which apply turns into 998.20000, as checked below.
    settings.ImitFName = ToneFile();
    settings.ImitNes = 120000;
    settings.ImitTakt = 1000;
    TfmImit& m = Imit();
    m.ShowDialog();
    // The simulator dialog stays above other windows.
    EXPECT_TRUE(m.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(Text(m, "Edit2"), "120000");
    Click(m, "BitBtn1");
    ASSERT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
    EXPECT_EQ(Text(m, "Edit3"), "998.20000");
    // After apply, the simulator's port holds the carrier word for 120000.
    EXPECT_EQ(rivak::SignalPorts::simulator(kBoard)->carrier_word, ImitCarrierWord(120000));

    const double tone = ADCClock / 187.0 / 16.0;  // 62.4 kHz from the carrier
    const double rate = 2e6;                      // two samples a symbol of 1000 kHz
    const auto on = CaptureIq();
    ASSERT_FALSE(on.empty());
    // The tone must show on both sides of the carrier, each side with more than 100 times the
    // power at 300 kHz, which serves as the reference.
    EXPECT_GT(Line(on, tone, rate), 100.0 * Line(on, 300e3, rate));
    EXPECT_GT(Line(on, -tone, rate), 100.0 * Line(on, 300e3, rate));

    // Closing turns the simulator off and writes 0 to its control register; a second capture then
    // holds less than a thousandth of the tone's earlier power.
    m.close();
    EXPECT_FALSE(rivak::SignalPorts::simulator(kBoard)->on);
    EXPECT_EQ(Written(DemBase + reg::kSimControl), 0u);
    const auto off = CaptureIq();
    ASSERT_FALSE(off.empty());
    EXPECT_LT(Line(off, tone, rate), Line(on, tone, rate) / 1000.0);
}

TEST_F(ImitWindow, FieldsTakeWhatTheDialogWritesAndBadTextsGiveMessage25) {
    settings.ImitFName = ToneFile();
    TfmImit& m = Imit();
    m.ShowDialog();
    EXPECT_EQ(Text(m, "Edit1"), settings.ImitFName);
    // The clock field opens on 1000 here, and of the typed 998.2x- only 998.2 is kept.
    EXPECT_EQ(Text(m, "Edit3"), "1000");
    Type(m, "Edit3", "998.2x-");
    EXPECT_EQ(Text(m, "Edit3"), "998.2");
    // Apply starts the simulator and stores 998.2, parsed with the '.' set in SetUp.
    Click(m, "BitBtn1");
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
    EXPECT_TRUE(rivak::SignalPorts::simulator(kBoard)->on);
    EXPECT_EQ(settings.ImitTakt, 998.2);
    // An empty carrier field makes apply fail with message 25, shown once.
    Type(m, "Edit2", "");
    Click(m, "BitBtn1");
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{Msg(25)});
    // A closed dialog stops the generator, also after a failed apply.
    m.close();
    EXPECT_FALSE(rivak::SignalPorts::simulator(kBoard)->on);
}

// Every path the dialogs keep in the settings, pasted or chosen with control characters (a
// line break, a tab, which a file name may hold): the settings keep it without them, the field
// shows what is kept, the simulator works on that name, and the settings file takes it all in one
// save that succeeds.
TEST_F(ImitWindow, PathsWithControlCharactersAreKeptWithoutThemAndTheSaveSucceeds) {
    TDecoderClass decoder(*board);
    // A storage object over the board, decoder, strings and settings in the fixture's folder; its
    // Discard runs before any path is set.
    TStoregeClass store({*board, decoder, strings, settings}, (dir_ / "").string(), 0);
    store.Discard();
    const std::string tone = ToneFile();
    // Example: /opt/viewers/edPath/pasted/ becomes a tab, /opt/, CR LF, viewers/edPath/pasted/ and
    // an ESC; the kept name must be the original without them.
    auto pasted = [](std::string_view name) { return Join({"\t", name.substr(0, 5), "\r\n", name.substr(5), "\x1B"}); };
    struct TField {
        const char* field;
        std::function<std::string()> kept;  // where the settings keep it
        bool chosen;                         // set by the file dialog's choice rather than pasted
    };
    const TField options[] = {
        {"edPath", [&] { return settings.SignalPath; }, false},
        {"edPath2", [&] { return settings.BitFlowPath; }, false},
        {"edPath3", [] { return DBaseDir; }, false},
        {"edPath", [&] { return settings.SignalPath; }, true},
        {"edPath2", [&] { return settings.BitFlowPath; }, true},  // the database folder's button is disabled
    };
    TfmOptions& o = Options();
    TChoosingDialogs chooser;
    for (const TField& f : options) {
        SCOPED_TRACE(::testing::Message() << f.field << (f.chosen ? " chosen" : " pasted"));
        // Each round gets its own name, so a value left from an earlier round cannot pass.
        const std::string name = Join({"/opt/viewers/", f.field, f.chosen ? "/chosen/" : "/pasted/"});
        o.ShowDialog();
        if (f.chosen) {
            chooser.choice = pasted(name);
            SetDialogs(&chooser);
            // The chooser answers with the control characters, and the field shows the name
            // without them at once.
            Click(o, std::string_view(f.field) == "edPath" ? "bPath" : "bPath2");
            SetDialogs(&dialogs);
            EXPECT_EQ(Text(o, f.field), name);
        } else {
            Child<QLineEdit>(o, f.field)->setText(QString::fromStdString(pasted(name)));
        }
        // Closing takes the field over into the settings; the field then shows what was kept.
        o.close();
        EXPECT_EQ(f.kept(), name);
        EXPECT_EQ(Text(o, f.field), name);
    }

    TfmImit& m = Imit();
    for (const bool chosen : {false, true}) {
        SCOPED_TRACE(chosen ? "simulator chosen" : "simulator pasted");
        // Cleared so that each round's name comes from the field alone.
        settings.ImitFName.clear();
        m.ShowDialog();
        if (chosen) {
            chooser.choice = pasted(tone);
            SetDialogs(&chooser);
            Click(m, "bPath");
            SetDialogs(&dialogs);
            EXPECT_EQ(Text(m, "Edit1"), tone);
        } else {
            Child<QLineEdit>(m, "Edit1")->setText(QString::fromStdString(pasted(tone)));
        }
        Click(m, "BitBtn1");
        EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
        EXPECT_TRUE(rivak::SignalPorts::simulator(kBoard)->on) << "the kept name is the file used";
        EXPECT_EQ(settings.ImitFName, tone);
        EXPECT_EQ(Text(m, "Edit1"), tone);
        m.close();
    }

    const std::string file = (dir_ / "paths.cfg").string();
    // One save of everything kept; the file is read back with TIniFile to check the Options and
    // Demodulator entries.
    ASSERT_TRUE(store.SaveConfig(file));
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
    const TIniFile saved(file);
    EXPECT_EQ(saved.ReadString("Options", "SignalPath", ""), settings.SignalPath);
    EXPECT_EQ(saved.ReadString("Options", "DBasePath", ""), DBaseDir);
    EXPECT_EQ(saved.ReadString("Demodulator", "ImitFName", ""), tone);
}

TEST_F(ImitWindow, ACancelledFileDialogKeepsTheName) {
    // The default dialogs choose nothing, so bPath acts as a cancel and Edit1 keeps the name.
    settings.ImitFName = "/tmp/kept.bin";
    TfmImit& m = Imit();
    m.ShowDialog();
    Click(m, "bPath");
    EXPECT_EQ(Text(m, "Edit1"), "/tmp/kept.bin");
}

// ---- translation ----

TEST_F(DialogWindows, EveryTranslatedTextFindsItsControl) {
    // The About box is built here as well, so all four windows are checked.
    TfmVerInf about;
    for (QWidget* window : std::initializer_list<QWidget*>{&Options(), &Signal(), &Imit(), &about}) {
        const std::string name = window->objectName().toStdString();
        // Each window's table is found by the window's object name.
        const TTranslationTable* table = FindTranslationTable(name);
        ASSERT_NE(table, nullptr) << name;
        for (const TTranslationRow& row : table->rows) {
            // Rows with no control name are skipped.
            if (row.control.empty()) continue;
            const QString control = QString::fromUtf8(row.control.data(), static_cast<qsizetype>(row.control.size()));
            QObject* found = window->findChild<QObject*>(control);
            EXPECT_NE(found, nullptr) << name << "." << row.control;
            // For a list row the item index must be below the list's count, so the translation
            // lands on an existing entry.
            if (auto* box = qobject_cast<QComboBox*>(found); box && row.property == TTextProperty::Item) {
                EXPECT_LT(row.item, box->count()) << name << "." << row.control;
            }
        }
    }
}

// ---- About box ----

TEST_F(DialogWindows, AboutShowsTheVersionAndCloses) {
    TfmVerInf about;
    about.ShowDialog();
    // Shown before any translation, the About box reads in Russian, although the strings object is
    // set to English.
    EXPECT_EQ(Child<QLabel>(about, "Panel")->text().toStdString(), "Версия программы :  v1.00");
    EXPECT_EQ(Child<QPlainTextEdit>(about, "Memo1")->toPlainText().toStdString(),
              "v1.00:\n- совместная поддержка устройств ЗАНДО-М, ЗАНДО-Е и ЗАНДО-М1");
    TranslateWindow(about, kLangEnglish);
    EXPECT_EQ(Child<QPlainTextEdit>(about, "Memo1")->toPlainText().toStdString(),
              "v1.00:\n- joint support of the ZANDO-M, ZANDO-E and ZANDO-M1 boards");
    // bApply closes the box.
    Click(about, "bApply");
    EXPECT_FALSE(about.isVisible());
}

}  // namespace
