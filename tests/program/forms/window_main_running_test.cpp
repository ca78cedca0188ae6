// The main window between start-up and shutdown, offscreen on the simulated board: the running
// state, the status timers and what they show, the demodulator edits, and the shutdown.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QGroupBox>
#include <QStackedWidget>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>
#include <QtTest/QTest>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "forms/DecoderTabCodes.h"
#include "forms/MainStatusPoll.h"
#include "base/ProgramGlobals.h"
#include "text/StringsClassUnit.h"
#include "board/DecoderUnit.h"
#include "board/ZandoHWClass.h"
#include "board/ZandoRegisterMap.h"
#include "driver_registry.h"
#include "register_trace.h"
#include "rivak/control.h"
#include "rivak/demodulator.h"
#include "ui_Main.h"
#include "window_test_support.h"

using namespace prog;
using program_test::ProgramWindowTest;
using rivak::Control;

namespace {

bool Lit(QWidget& window, const char* lamp) {
    auto* frame = window.findChild<QFrame*>(QString::fromLatin1(lamp));
    return frame && frame->styleSheet().contains(QStringLiteral("rgb(0, 255, 0)"));
}

bool Grey(QWidget& window, const char* lamp) {
    auto* frame = window.findChild<QFrame*>(QString::fromLatin1(lamp));
    return frame && frame->styleSheet().contains(QStringLiteral("rgb(160, 160, 160)"));
}

std::string Text(QWidget& window, const char* edit) {
    auto* line = window.findChild<QLineEdit*>(QString::fromLatin1(edit));
    return line ? line->text().toStdString() : std::string("<none>");
}

// A message in the language of the running program.
std::string Msg(TMsg number) { return ProgramMessage(number); }

class MainWindowRunning : public ProgramWindowTest {
protected:
    // Opens board `number` of `model` as a command line names it.
    void Start(uint8_t number = 0, uint8_t model = kModelE) {
        mainWindow().DevNum = number;
        DeviceModel = model;
        CmdLineValid = 1;
        mainWindow().show();
        ASSERT_TRUE(mainWindow().Running()) << (dialogs.boxes.empty() ? "" : dialogs.boxes.front().text);
    }
    TZandoHWClass& board() { return *mainWindow().Board(); }
    // Types into an edit and presses Enter.
    void Enter(const char* edit, const char* text) {
        auto* line = mainWindow().findChild<QLineEdit*>(QString::fromLatin1(edit));
        ASSERT_NE(line, nullptr);
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Backspace);
        QTest::keyClicks(line, QString::fromUtf8(text));
        QTest::keyClick(line, Qt::Key_Return);
    }
    bool WaitFor(const std::function<bool()>& done, int ms = 5000) { return QTest::qWaitFor(done, ms); }
};

TEST_F(MainWindowRunning, StartUpReachesTheRunningStateAndShutdownReleasesEverythingOnce) {
    Start();
    TfmMain& main = mainWindow();
    EXPECT_NE(main.IQRWThreadObj(), nullptr);
    EXPECT_NE(main.DMDRWThreadObj(), nullptr);
    EXPECT_NE(main.Store(), nullptr);
    EXPECT_NE(main.Decoder(), nullptr);
    EXPECT_TRUE(main.Timer(1).isActive());
    EXPECT_TRUE(main.Timer(2).isActive());
    EXPECT_FALSE(main.Timer(5).isActive());
    // A first start loads the decoder (LoadDecOnStart): its status and error-rate timers run.
    EXPECT_TRUE(main.Board()->DECLoaded);
    EXPECT_TRUE(main.Timer(3).isActive());
    EXPECT_TRUE(main.Timer(4).isActive());
    EXPECT_EQ(main.Timer(1).interval(), 100);
    EXPECT_EQ(main.Timer(2).interval(), 1000);
    EXPECT_EQ(main.Timer(3).interval(), 1000);
    EXPECT_EQ(main.Timer(4).interval(), 500);
    EXPECT_EQ(main.Timer(5).interval(), 50);
    auto* tabs = main.findChild<QTabWidget*>("MainPageControl");
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->currentWidget()->objectName().toStdString(), "tsDem");
    // The tabs show the first start's settings.
    EXPECT_EQ(Text(main, "edCarrFreq"), "1000000");
    EXPECT_EQ(Text(main, "edClockFreq"), "1000");
    EXPECT_FALSE(main.findChild<QWidget*>("bRecStop")->isEnabled());

    main.close();
    EXPECT_FALSE(main.DeviceOpen());
    EXPECT_EQ(main.IQRWThreadObj(), nullptr);
    EXPECT_EQ(main.Store(), nullptr);
    EXPECT_EQ(main.Decoder(), nullptr);
    EXPECT_EQ(StringsObject, nullptr);
    for (int timer = 1; timer <= 5; ++timer) EXPECT_FALSE(main.Timer(timer).isActive()) << timer;
    EXPECT_TRUE(std::filesystem::exists(programDir() + "Config0.ini"));
    EXPECT_EQ(Control::open_handles(0), 0u);
    main.close();  // a second close finds everything released
    windows.reset();
    EXPECT_EQ(Control::calls(0, rivak::Call::Close), 1u);
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
}

TEST_F(MainWindowRunning, LampsLightOnTheDefaultSceneAndGoDarkTunedAway) {
    Start();
    ASSERT_TRUE(WaitFor([&] { return Lit(mainWindow(), "iLedVN") && Lit(mainWindow(), "iLedTH"); }));
    Enter("edCarrFreq", "1006000");
    EXPECT_EQ(board().SCCarrFreq, 1006000.0);
    EXPECT_TRUE(WaitFor([&] { return !Lit(mainWindow(), "iLedVN"); }));
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
}

// Counts the restyles (style changes) of each widget it watches.
class TRestyles : public QObject {
public:
    std::map<QObject*, int> count;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::StyleChange) ++count[watched];
        return false;
    }
};

TEST_F(MainWindowRunning, LampsAreRestyledOnlyWhenTheirStateChanges) {
    Start();
    ASSERT_TRUE(WaitFor([&] { return Lit(mainWindow(), "iLedVN") && Lit(mainWindow(), "iLedTH"); }));
    QTimer& lamps = mainWindow().Timer(1);
    lamps.stop();  // only the ticks below
    auto* carrier = mainWindow().findChild<QFrame*>("iLedVN");
    auto* clock = mainWindow().findChild<QFrame*>("iLedTH");
    TRestyles restyles;
    carrier->installEventFilter(&restyles);
    clock->installEventFilter(&restyles);
    const auto tick = [&] { ASSERT_TRUE(QMetaObject::invokeMethod(&lamps, "timeout")); };
    for (int i = 0; i < 10; ++i) tick();
    EXPECT_EQ(restyles.count[carrier], 0);
    EXPECT_EQ(restyles.count[clock], 0);
    Enter("edCarrFreq", "1006000");
    EXPECT_TRUE(WaitFor([&] {
        tick();
        return !Lit(mainWindow(), "iLedVN");
    }));
    for (int i = 0; i < 10; ++i) tick();
    EXPECT_EQ(restyles.count[carrier], 1);  // once, at the change
    EXPECT_LE(restyles.count[clock], 1);
    carrier->removeEventFilter(&restyles);
    clock->removeEventFilter(&restyles);
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
}

TEST_F(MainWindowRunning, MeasuredCarrierAndClockAreNearTheTunedOnes) {
    Start();
    ASSERT_TRUE(WaitFor([&] { return !Text(mainWindow(), "edClockFreqMon").empty(); }));
    // One status tick shows the measurement; take the next, after the loops have settled. The
    // spy is connected after the window's own handler, so it counts ticks already shown.
    QSignalSpy ticks(&mainWindow().Timer(2), &QTimer::timeout);
    ASSERT_TRUE(WaitFor([&] { return ticks.count() >= 1; }));
    const double carrier = std::stod(Text(mainWindow(), "edCarrFreqMon"));
    const double clock = std::stod(Text(mainWindow(), "edClockFreqMon"));
    EXPECT_NEAR(carrier, 1000000.0, 5.0);
    EXPECT_NEAR(clock, 1000.0, 1.0);
    EXPECT_FALSE(Text(mainWindow(), "Edit17").empty());
    EXPECT_EQ(Text(mainWindow(), "edAru2").rfind(Msg(kMsgAgc2) + " = ", 0), 0u) << Text(mainWindow(), "edAru2");
}

struct TEditCase {
    const char* edit;
    uint8_t demMode;
    const char* typed;
    const char* shown;  // the edit after Enter
    std::optional<TMsg> message;  // the box shown
};

void PrintTo(const TEditCase& c, std::ostream* os) { *os << c.edit << " mode " << int(c.demMode) << " \"" << c.typed << '"'; }

class MainWindowEdits : public MainWindowRunning, public ::testing::WithParamInterface<TEditCase> {};

TEST_P(MainWindowEdits, EnterHoldsTheValueToItsLimits) {
    const TEditCase c = GetParam();
    Start();
    board().DemMode = c.demMode;
    Enter(c.edit, c.typed);
    EXPECT_EQ(Text(mainWindow(), c.edit), c.shown);
    std::vector<std::string> expected;
    if (c.message) expected.push_back(Msg(*c.message));
    EXPECT_EQ(dialogs.texts(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MainWindowEdits,
    ::testing::Values(TEditCase{"edCarrFreq", 0, "3000000", "2150000", {}},
                      TEditCase{"edCarrFreq", 0, "", "950000", kMsgInadmissible},
                      TEditCase{"edCarrFreq", 2, "", "70000", kMsgInadmissible},
                      TEditCase{"edCarrFreq", 1, "100000", "104000", {}},
                      TEditCase{"edCarrFreq", 0, "-5", "950000", kMsgOnlyNumbers},  // "-" refused, "5" below the limit
                      TEditCase{"edClockFreq", 0, "5", "11.4", {}},
                      TEditCase{"edClockFreq", 0, "9000", "5200", {}},
                      TEditCase{"edClockFreq", 0, "1e3", "13", kMsgOnlyNumbers},  // 'e' refused
                      TEditCase{"edPerStep", 0, "0", "1E-5", {}}));

TEST_F(MainWindowRunning, ClockSpinDownStopsAtItsOwnLowerBound) {
    Start();
    Enter("edClockFreq", "50");
    Enter("edPerStep", "0.1");
    QTest::mouseClick(mainWindow().findChild<QWidget*>("sbClockFreqDown"), Qt::LeftButton);
    EXPECT_EQ(board().SCClockFreq, 100.0);
    EXPECT_EQ(Text(mainWindow(), "edClockFreq"), "100");
}

TEST_F(MainWindowRunning, DemodulatorOverheatShowsOneBoxStopsItsTimerAndKeepsTheLamps) {
    UseBoards("[Board0]\nModel=E\nSlot=3\nDemodulator.Overheat=1\n");
    Start();
    ASSERT_TRUE(WaitFor([&] { return !dialogs.boxes.empty(); }));
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{Msg(kMsgDemOverheat)});
    EXPECT_FALSE(mainWindow().Timer(2).isActive());
    EXPECT_TRUE(mainWindow().Timer(1).isActive());
    EXPECT_TRUE(Text(mainWindow(), "edCarrFreqMon").empty());  // the status display stays as it was
}

TEST_F(MainWindowRunning, DecoderAndRSOverheatOnModelMShowBothBoxesInOneTick) {
    UseBoards("[Board0]\nModel=M\nSlot=3\nDecoder.Overheat=1\nDecoder2.Overheat=1\n");
    Start(0, kModelM);
    mainWindow().StartDecoderTimers();
    ASSERT_TRUE(WaitFor([&] { return dialogs.boxes.size() >= 2; }));
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{Msg(kMsgDecOverheat), Msg(kMsgRSOverheat)}));
    EXPECT_FALSE(mainWindow().Timer(3).isActive());
    EXPECT_TRUE(mainWindow().Timer(4).isActive());
}

// Boxes that stay open as a person leaves them: the first runs the event loop until
// `keepOpen` lets it go.
class TLingeringDialogs final : public TSilentDialogs {
public:
    TMsgAnswer MessageBox(std::string_view text, std::string_view caption, TMsgIcon icon, TMsgButtons buttons) override {
        texts.emplace_back(text);
        ++open;
        mostOpen = std::max(mostOpen, open);
        if (opened) opened();
        if (texts.size() == 1) closedByItself = QTest::qWaitFor([this] { return !keepOpen(); }, 10000);
        --open;
        return TSilentDialogs::MessageBox(text, caption, icon, buttons);
    }
    std::function<bool()> keepOpen;
    std::function<void()> opened;  // runs as a box opens, before it waits
    std::vector<std::string> texts;
    int open = 0;
    int mostOpen = 0;
    bool closedByItself = false;
};

TEST_F(MainWindowRunning, ALastingReadFaultShowsOneBoxAndUnknownReadoutsUntilItClears) {
    Start();
    // The first box stays open until every status timer has ticked while it was open, but the
    // one whose tick shows it (Qt does not re-enter a timer's event); none of those ticks may
    // open a box of its own.
    std::vector<std::unique_ptr<QSignalSpy>> ticks;
    TLingeringDialogs lingering;
    lingering.keepOpen = [&] {
        if (ticks.empty())
            for (int timer = 1; timer <= 5; ++timer)
                if (mainWindow().Timer(timer).isActive())
                    ticks.push_back(std::make_unique<QSignalSpy>(&mainWindow().Timer(timer), &QTimer::timeout));
        return std::count_if(ticks.begin(), ticks.end(), [](const auto& spy) { return spy->count() == 0; }) > 1;
    };
    SetDialogs(&lingering);
    Control::set_fault(0, rivak::Call::Read, rivak::Fault{});
    ASSERT_TRUE(WaitFor([&] { return lingering.open == 0 && !lingering.texts.empty(); }, 10000));
    EXPECT_TRUE(lingering.closedByItself) << "the timers ticked while the first box was open";
    // The fault lasts: every timer ticks on, failing, and shows no box of its own.
    QSignalSpy lampTicks(&mainWindow().Timer(1), &QTimer::timeout);
    QSignalSpy statusTicks(&mainWindow().Timer(2), &QTimer::timeout);
    ASSERT_TRUE(WaitFor([&] { return lampTicks.count() >= 10 && statusTicks.count() >= 2; }, 10000));
    EXPECT_EQ(lingering.texts.size(), 1u) << lingering.texts.back();
    EXPECT_EQ(lingering.mostOpen, 1);
    for (const std::string& text : lingering.texts) EXPECT_NE(text, Msg(kMsgDemOverheat));
    EXPECT_TRUE(mainWindow().Timer(1).isActive());
    EXPECT_TRUE(mainWindow().Timer(2).isActive());
    // Nothing read looks like a reading: no green lamp, no frozen counter.
    for (const char* lamp : {"iLedVN", "iLedTH"}) EXPECT_TRUE(Grey(mainWindow(), lamp)) << lamp;
    for (const char* edit : {"Edit17", "edCarrFreqMon", "edClockFreqMon", "edDecErrors"})
        EXPECT_EQ(Text(mainWindow(), edit), Msg(kMsgUnknown)) << edit;
    EXPECT_NE(Text(mainWindow(), "edAru2").find(Msg(kMsgUnknown)), std::string::npos);

    // The fault clears: the readouts come back; when it returns, it is a new fault with its box.
    Control::clear_faults(0);
    // Cleared once every timer has ticked clean since (the spies hear a tick after the window's
    // own handler has run it).
    std::vector<std::unique_ptr<QSignalSpy>> clean;
    for (int timer = 1; timer <= 5; ++timer)
        if (mainWindow().Timer(timer).isActive())
            clean.push_back(std::make_unique<QSignalSpy>(&mainWindow().Timer(timer), &QTimer::timeout));
    ASSERT_TRUE(WaitFor([&] {
        return std::all_of(clean.begin(), clean.end(), [](const auto& spy) { return spy->count() > 0; });
    }));
    EXPECT_TRUE(WaitFor([&] { return Lit(mainWindow(), "iLedVN") && Text(mainWindow(), "Edit17") != Msg(kMsgUnknown); }));
    EXPECT_EQ(lingering.texts.size(), 1u);
    Control::set_fault(0, rivak::Call::Read, rivak::Fault{});
    EXPECT_TRUE(WaitFor([&] { return lingering.texts.size() == 2; }));
    Control::clear_faults(0);
    SetDialogs(&dialogs);
}

TEST_F(MainWindowRunning, AReadFaultsBoxOpensOverReadoutsThatAlreadyReadUnknown) {
    Start();
    // Readings first, in every readout of the running ticks.
    ASSERT_TRUE(WaitFor([&] {
        return !Text(mainWindow(), "Edit17").empty() && !Text(mainWindow(), "edClockFreqMon").empty() &&
               !Text(mainWindow(), "edDecErrors").empty() && !Grey(mainWindow(), "iLedVN");
    }));
    // No tick runs while the box is open: what they showed must not pass for a reading.
    std::map<std::string, std::string> shown;
    bool lampsGrey = false;
    TLingeringDialogs lingering;
    lingering.keepOpen = [] { return false; };
    lingering.opened = [&] {
        if (!shown.empty()) return;
        for (const char* edit : {"Edit17", "edCarrFreqMon", "edClockFreqMon", "edDecErrors", "edAru2"})
            shown[edit] = Text(mainWindow(), edit);
        lampsGrey = Grey(mainWindow(), "iLedVN") && Grey(mainWindow(), "iLedTH");
    };
    SetDialogs(&lingering);
    Control::set_fault(0, rivak::Call::Read, rivak::Fault{});
    const bool boxShown = WaitFor([&] { return !lingering.texts.empty(); }, 10000);
    Control::clear_faults(0);
    SetDialogs(&dialogs);
    ASSERT_TRUE(boxShown);
    EXPECT_TRUE(lampsGrey);
    for (const char* edit : {"Edit17", "edCarrFreqMon", "edClockFreqMon", "edDecErrors"})
        EXPECT_EQ(shown[edit], Msg(kMsgUnknown)) << edit;
    EXPECT_NE(shown["edAru2"].find(Msg(kMsgUnknown)), std::string::npos) << shown["edAru2"];
}

TEST_F(MainWindowRunning, PacketCounterResetWritesItsWord) {
    Start();
    const uint32_t before = Control::calls(0, rivak::Call::Write);
    QTest::mouseClick(mainWindow().findChild<QWidget*>("BitBtn2"), Qt::LeftButton);
    EXPECT_EQ(Control::calls(0, rivak::Call::Write), before + 1);
}

}  // namespace

namespace {

TEST_F(MainWindowRunning, ViewMenuOpensOneDisplayAtATimeAndTheShutdownClosesIt) {
    Start();
    const TControlIQ before = board().ControlIQ;
    auto* ui = &mainWindow().Form();
    ASSERT_NE(windows->fmHistogramm, nullptr);
    ui->mHistogramm->trigger();
    EXPECT_TRUE(windows->fmHistogramm->isVisible());
    EXPECT_TRUE(mainWindow().ShowEn);
    EXPECT_FALSE(ui->mConfig->isEnabled());
    ui->mVectDiag->trigger();
    EXPECT_FALSE(windows->fmHistogramm->isVisible());
    EXPECT_TRUE(windows->fmVectDiag->isVisible());
    windows->fmVectDiag->close();
    EXPECT_FALSE(mainWindow().ShowEn);
    EXPECT_TRUE(ui->mConfig->isEnabled());
    EXPECT_EQ(board().ControlIQ.Master, before.Master);
    EXPECT_EQ(board().ControlIQ.Mode, before.Mode);
    EXPECT_EQ(board().ControlIQ.Format, before.Format);

    ui->mSpectr->trigger();
    EXPECT_TRUE(windows->fmSpectr->isVisible());
    ui->mPanorama->trigger();
    EXPECT_FALSE(windows->fmSpectr->isVisible());
    EXPECT_TRUE(windows->fmPanorama->isVisible());
    mainWindow().close();
    EXPECT_EQ(windows->fmPanorama, nullptr);
    EXPECT_EQ(windows->fmHistogramm, nullptr);
    EXPECT_EQ(windows->capture, nullptr);
    EXPECT_TRUE(std::filesystem::exists(programDir() + "Config0.ini"));
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
}

}  // namespace

namespace {

TEST_F(MainWindowRunning, WithoutDecoderAtStartTheDecoderTimersWaitForTheFirstApply) {
    std::ofstream(programDir() + "Config0.ini") << "[Demodulator]\nLoadDecOnStart=0\n";
    Start();
    EXPECT_FALSE(board().LoadDecOnStart);
    EXPECT_FALSE(board().DECLoaded);
    EXPECT_FALSE(mainWindow().Timer(3).isActive());
    EXPECT_FALSE(mainWindow().Timer(4).isActive());
}

}  // namespace

namespace {

// A field in the running main window, focused in the active window (the menu's shortcuts need
// both).
QLineEdit* Focused(TfmMain& main, const char* name) {
    auto* edit = main.findChild<QLineEdit*>(QString::fromLatin1(name));
    if (!edit) return nullptr;
    main.activateWindow();
    if (!QTest::qWaitForWindowActive(&main)) return nullptr;
    edit->setFocus();
    return edit;
}

TEST_F(MainWindowRunning, FieldsEditLikeAnyLineEditRefuseLettersAndLeaveCtrlAToTheMenu) {
    Start();
    QLineEdit* carrier = Focused(mainWindow(), "edCarrFreq");
    ASSERT_NE(carrier, nullptr);
    carrier->setText(QStringLiteral("1000"));
    carrier->setCursorPosition(0);
    QTest::keyClick(carrier, Qt::Key_Delete);
    EXPECT_EQ(carrier->text(), QStringLiteral("000"));
    QTest::keyClick(carrier, Qt::Key_X);
    EXPECT_EQ(carrier->text(), QStringLiteral("000"));
    ASSERT_EQ(dialogs.texts(), std::vector<std::string>{Msg(kMsgOnlyNumbers)});
    EXPECT_EQ(dialogs.boxes[0].icon, TMsgIcon::Information);

    QAction* saveDecoder = mainWindow().findChild<QAction*>(QStringLiteral("mSaveDec"));
    ASSERT_NE(saveDecoder, nullptr);
    int saves = 0;
    QObject::connect(saveDecoder, &QAction::triggered, [&saves] { ++saves; });
    QTest::keyClick(carrier, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(saves, 1) << "Ctrl+A is the menu's";
    EXPECT_FALSE(carrier->hasSelectedText());

    mainWindow().findChild<QTabWidget*>(QStringLiteral("MainPageControl"))
        ->setCurrentWidget(mainWindow().findChild<QWidget*>(QStringLiteral("tsDec")));
    QLineEdit* hex = Focused(mainWindow(), "Edit2");
    ASSERT_NE(hex, nullptr);
    hex->setText(QStringLiteral("1F"));
    hex->end(false);
    QTest::keyClick(hex, Qt::Key_Backspace);
    QTest::keyClick(hex, Qt::Key_G);
    EXPECT_EQ(hex->text(), QStringLiteral("1"));
    EXPECT_EQ(dialogs.texts().back(), Msg(kMsgHexOnly));
    QTest::keyClick(hex, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(saves, 2);
}

TEST_F(MainWindowRunning, ADecoderValuePastItsTypingLengthIsEditedInPlaceAndEnterShowsWhatItTook) {
    std::ofstream(programDir() + "Config0.ini") << "[Decoder]\r\nUWord_1.ADD_SCR_IQ_Pol=1193046\r\nSSK.Addres=9876\r\n";
    Start();
    mainWindow().findChild<QTabWidget*>(QStringLiteral("MainPageControl"))
        ->setCurrentWidget(mainWindow().findChild<QWidget*>(QStringLiteral("tsDec")));
    QLineEdit* polynomial = Focused(mainWindow(), "Edit2");
    ASSERT_NE(polynomial, nullptr);
    ASSERT_EQ(polynomial->text(), QStringLiteral("123456"));
    // The last digit selected and typed over; Backspace and a digit; nothing past six digits.
    polynomial->setSelection(5, 1);
    QTest::keyClick(polynomial, Qt::Key_7);
    EXPECT_EQ(polynomial->text(), QStringLiteral("123457"));
    QTest::keyClick(polynomial, Qt::Key_Backspace);
    QTest::keyClick(polynomial, Qt::Key_8);
    EXPECT_EQ(polynomial->text(), QStringLiteral("123458"));
    QTest::keyClick(polynomial, Qt::Key_9);
    EXPECT_EQ(polynomial->text(), QStringLiteral("123458"));
    QTest::keyClick(polynomial, Qt::Key_Return);
    EXPECT_EQ(mainWindow().Decoder()->UWord_1.ADD_SCR_IQ_Pol, 0x123458u);
    EXPECT_EQ(polynomial->text(), QStringLiteral("123458"));
    // A pasted word longer than the decoder's 24 bits: Enter shows the bits it took.
    QApplication::clipboard()->setText(QStringLiteral("abcdef012"));
    polynomial->selectAll();
    QTest::keyClick(polynomial, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(polynomial, Qt::Key_Return);
    EXPECT_EQ(mainWindow().Decoder()->UWord_1.ADD_SCR_IQ_Pol, 0xDEF012u);
    EXPECT_EQ(polynomial->text(), QStringLiteral("DEF012"));
    // The four-digit SSK address the same way, and a refused value gives way to the one in force.
    QLineEdit* address = Focused(mainWindow(), "Edit14");
    ASSERT_NE(address, nullptr);
    address->setSelection(3, 1);
    QTest::keyClick(address, Qt::Key_5);
    QTest::keyClick(address, Qt::Key_Return);
    EXPECT_EQ(mainWindow().Decoder()->SSK.Addres, 9875u);
    address->clear();
    QTest::keyClick(address, Qt::Key_Return);
    EXPECT_EQ(dialogs.texts().back(), Msg(kMsgFieldValue) + "\n" + Msg(kMsgFieldName) + " Seq. 1/2 K=36 BPSK: Address");
    EXPECT_EQ(address->text(), QStringLiteral("9875"));
}

TEST_F(MainWindowRunning, LongDecoderValuesSurviveStartUpAndShutdownWhole) {
    std::ofstream(programDir() + "Config0.ini")
        << "[Decoder]\r\nUWord_1.ADD_SCR_IQ_Pol=1193046\r\nUWord_2.Inf_SCR_Pol=11259375\r\nSSK.Addres=9876\r\n";
    Start();
    EXPECT_EQ(Text(mainWindow(), "Edit2"), "123456");
    EXPECT_EQ(Text(mainWindow(), "Edit11"), "ABCDEF");
    EXPECT_EQ(Text(mainWindow(), "Edit14"), "9876");
    ASSERT_TRUE(board().DECLoaded);
    EXPECT_EQ(mainWindow().Decoder()->UWord_1.ADD_SCR_IQ_Pol, 0x123456u);
    EXPECT_EQ(mainWindow().Decoder()->UWord_2.Inf_SCR_Pol, 0xABCDEFu);
    EXPECT_EQ(mainWindow().Decoder()->SSK.Addres, 9876u);
    // The lengths bind typing: five hex digits, four address digits.
    const std::pair<const char*, const char*> typed[] = {{"Edit2", "12345"}, {"Edit4", "123"}, {"Edit14", "1234"},
                                                         {"Edit15", "12345"}};
    for (const auto& [name, kept] : typed) {
        auto* edit = mainWindow().findChild<QLineEdit*>(QString::fromLatin1(name));
        ASSERT_NE(edit, nullptr) << name;
        const QString before = edit->text();
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("1234567"));
        EXPECT_EQ(edit->text().toStdString(), kept) << name;
        edit->setText(before);  // not entered: the fields keep their values
    }
    mainWindow().close();
    std::ifstream file(programDir() + "Config0.ini");
    const std::string saved((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(saved.find("UWord_1.ADD_SCR_IQ_Pol=1193046"), std::string::npos) << saved;
    EXPECT_NE(saved.find("UWord_2.Inf_SCR_Pol=11259375"), std::string::npos) << saved;
    EXPECT_NE(saved.find("SSK.Addres=9876"), std::string::npos) << saved;
}


// Every field of the decoder tab after Enter shows the value in force, whatever was pasted into
// it: more than the field's bits, a value out of its range, no number. A decimal field refuses
// what it cannot hold (its box) and keeps its value; a scrambler word keeps the decoder's 24 bits.
TEST_F(MainWindowRunning, EveryDecoderFieldShowsTheValueInForceAfterEnter) {
    Start();
    TDecoderClass& d = *mainWindow().Decoder();
    mainWindow().findChild<QTabWidget*>(QStringLiteral("MainPageControl"))
        ->setCurrentWidget(mainWindow().findChild<QWidget*>(QStringLiteral("tsDec")));
    struct TField {
        const char* edit;
        bool hex;
        uint32_t max;  // a decimal field's largest value
        std::function<uint32_t()> value;
        const char* name = "";  // how a decimal field's refusal names it (the program speaks English)
    };
    const TField fields[] = {
        {"Edit1", false, 65535, [&] { return uint32_t{d.UWord_1.PacketSize}; }, "Unique word 1: Packet size"},
        {"Edit2", true, 0, [&] { return d.UWord_1.ADD_SCR_IQ_Pol; }},
        {"Edit3", true, 0, [&] { return d.UWord_1.ADD_SCR_IQ_Set; }},
        {"Edit4", false, 255, [&] { return uint32_t{d.UWord_1.INF_SCR_Set_Shift}; },
         "Unique word 1: Inf. scrambler set shift"},
        {"Edit5", true, 0, [&] { return d.UWord_1.Inf_SCR_Pol; }},
        {"Edit6", true, 0, [&] { return d.UWord_1.Inf_SCR_Set; }},
        {"Edit7", false, 65535, [&] { return uint32_t{d.UWord_2.PacketSize}; }, "Unique word 2: Packet size"},
        {"Edit8", true, 0, [&] { return d.UWord_2.ADD_SCR_IQ_Pol; }},
        {"Edit9", true, 0, [&] { return d.UWord_2.ADD_SCR_IQ_Set; }},
        {"Edit10", false, 255, [&] { return uint32_t{d.UWord_2.INF_SCR_Set_Shift}; },
         "Unique word 2: Inf. scrambler set shift"},
        {"Edit11", true, 0, [&] { return d.UWord_2.Inf_SCR_Pol; }},
        {"Edit12", true, 0, [&] { return d.UWord_2.Inf_SCR_Set; }},
        {"Edit13", false, 65535, [&] { return uint32_t{d.OutPacketSize}; }, "Common options: Output packet size"},
        {"Edit14", false, 9999, [&] { return d.SSK.Addres; }, "Seq. 1/2 K=36 BPSK: Address"},
        {"Edit15", false, 65535, [&] { return d.SSK.Len; }, "Seq. 1/2 K=36 BPSK: Length"},
    };
    struct TPaste {
        const char* text;
        std::optional<uint32_t> hex;  // what a scrambler word keeps of it
        bool decimalTaken;            // a decimal field takes it (else it keeps its value)
    };
    const TPaste pastes[] = {
        {"FFFFFFFF", 0xFFFFFF, false},       // more than the bits of every field
        {"123456789", 0x456789, false},      // longer than the decoder's word; 123456789 beyond every range
        {"1000000", 0, false},               // the 25th bit alone; beyond every decimal range
        {"4294967296", 0x967296, false},     // beyond 32 bits
        {"xyz", 0, false},                   // no number (a decimal field refuses the paste itself)
        {"", 0, false},                      // nothing
        {"12", 0x12, true},                  // a plain value: taken as it stands
    };
    // The second unique word's panel unfolded; each field's page of the decoder types shown.
    mainWindow().findChild<QGroupBox*>(QStringLiteral("CategoryPanel2"))->setChecked(true);
    auto* pages = mainWindow().findChild<QStackedWidget*>(QStringLiteral("Notebook1"));
    ASSERT_NE(pages, nullptr);
    for (const TField& f : fields) {
        for (int page = 0; page < pages->count(); ++page)
            if (pages->widget(page)->findChild<QLineEdit*>(QString::fromLatin1(f.edit))) pages->setCurrentIndex(page);
        QLineEdit* edit = Focused(mainWindow(), f.edit);
        ASSERT_NE(edit, nullptr) << f.edit;
        ASSERT_TRUE(edit->isVisible() && edit->hasFocus()) << f.edit;
        for (const TPaste& p : pastes) {
            SCOPED_TRACE(::testing::Message() << f.edit << " <- \"" << p.text << "\"");
            const uint32_t before = f.value();
            QApplication::clipboard()->setText(QString::fromLatin1(p.text));
            edit->selectAll();
            if (*p.text == '\0')
                QTest::keyClick(edit, Qt::Key_Delete);
            else
                QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
            dialogs.boxes.clear();
            const std::string entered = edit->text().toStdString();
            QTest::keyClick(edit, Qt::Key_Return);
            uint32_t expected = before;
            if (f.hex) expected = *p.hex;
            else if (p.decimalTaken) expected = static_cast<uint32_t>(std::stoul(p.text));
            EXPECT_EQ(f.value(), expected);
            EXPECT_EQ(edit->text().toStdString(), f.hex ? HexFieldText(expected) : DecimalFieldText(expected));
            // A decimal field says why it kept its value (not when the edit refused the paste and
            // still showed it); a scrambler word never refuses.
            const bool refused = !f.hex && !p.decimalTaken && entered != DecimalFieldText(before);
            EXPECT_EQ(dialogs.boxes.size(), refused ? 1u : 0u) << entered;
            // The box names the field, so that the operator need not guess which one it was.
            if (refused && dialogs.boxes.size() == 1) {
                EXPECT_TRUE(dialogs.boxes[0].text.ends_with(std::string("\nField: ") + f.name)) << dialogs.boxes[0].text;
            }
        }
        // The largest value a decimal field holds is taken whole.
        if (!f.hex) {
            edit->setText(QString::number(f.max));
            QTest::keyClick(edit, Qt::Key_Return);
            EXPECT_EQ(f.value(), f.max) << f.edit;
            EXPECT_EQ(edit->text().toStdString(), DecimalFieldText(f.max)) << f.edit;
        }
    }
}

// A carrier beyond the board's convertor (model M1: 2100000 kHz at most): from the board's file it
// is held to the convertor's top and listed; typed, the library refuses it and the field, the
// measured carrier and the file written at exit keep the carrier the board is on.
TEST_F(MainWindowRunning, ACarrierTheConvertorRefusesIsNeverShownOrSavedAsInForce) {
    // The first M1 board (the command line counts the model's boards) is board 1 of the driver.
    std::ofstream(programDir() + "Config1.ini") << "[Demodulator]\r\nSCCarrFreq=2120000\r\n";
    Start(0, kModelM1);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text,
              Msg(kMsgValuesChanged) + programDir() + "Config1.ini: SCCarrFreq=2120000 -> 2100000");
    EXPECT_EQ(board().SCCarrFreq, 2100000.0);
    EXPECT_EQ(Text(mainWindow(), "edCarrFreq"), "2100000");

    Enter("edCarrFreq", "1000000");
    EXPECT_EQ(board().SCCarrFreq, 1000000.0);
    dialogs.boxes.clear();
    Enter("edCarrFreq", "2120000");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_NE(dialogs.boxes[0].text.find("SetCarrierMulti"), std::string::npos) << dialogs.boxes[0].text;
    EXPECT_EQ(board().SCCarrFreq, 1000000.0);
    EXPECT_EQ(Text(mainWindow(), "edCarrFreq"), "1000000");
    // The measured carrier comes from the carrier in force.
    auto measured = [&] {
        const std::string text = Text(mainWindow(), "edCarrFreqMon");
        return !text.empty() && std::abs(std::strtod(text.c_str(), nullptr) - 1000000.0) < 5.0;
    };
    EXPECT_TRUE(WaitFor(measured)) << Text(mainWindow(), "edCarrFreqMon");
    mainWindow().close();
    std::ifstream file(programDir() + "Config1.ini");
    const std::string saved((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(saved.find("SCCarrFreq=1000000\r\n"), std::string::npos) << saved;
}

}  // namespace

namespace {

// The signal displays on a driver of `channels` data channels, through the Viewing menu as the
// operator opens them; the register trace shows what reached the board.
class DisplaysOnDriverChannels : public MainWindowRunning, public ::testing::WithParamInterface<uint32_t> {
protected:
    void SetUp() override {
        MainWindowRunning::SetUp();
        if (HasFatalFailure()) return;
        trace = std::make_unique<program_test::TTraceFile>(dir_);
        ASSERT_TRUE(zando_test::use_driver_registry((dir_ / "rivak.reg").string(),
                                                    zando_test::registry_dword("CHCount", GetParam())));
        std::string error;
        ASSERT_TRUE(rivak::Control::reload(&error)) << error;
    }
    void TearDown() override {
        MainWindowRunning::TearDown();
        trace.reset();
        ::unsetenv("ZANDO_REGISTRY");
    }

    struct Display {
        const char* name;
        QAction* Ui::TfmMain::*item;
        QWidget* (*window)(prog::TProgramWindows&);
    };
    static constexpr Display kDisplays[] = {
        {"vector diagram", &Ui::TfmMain::mVectDiag, [](prog::TProgramWindows& w) -> QWidget* { return w.fmVectDiag.get(); }},
        {"panorama", &Ui::TfmMain::mPanorama, [](prog::TProgramWindows& w) -> QWidget* { return w.fmPanorama.get(); }},
        {"spectrum", &Ui::TfmMain::mSpectr, [](prog::TProgramWindows& w) -> QWidget* { return w.fmSpectr.get(); }},
        {"histogram", &Ui::TfmMain::mHistogramm, [](prog::TProgramWindows& w) -> QWidget* { return w.fmHistogramm.get(); }},
    };
    uint32_t IQIndex() const { return DemBase + reg::kIQControl; }

    std::unique_ptr<program_test::TTraceFile> trace;
};

// Without the IQ channel every display is refused with the channel and the driver's count, opens
// no window and writes nothing of its take-over; the menu opens the next one just the same (and
// a window shown by other means closes at once). With both channels each opens and takes over.
TEST_P(DisplaysOnDriverChannels, ADisplayOpensOnlyWhenTheDriverHasTheIQChannel) {
    const bool refused = GetParam() < 2;
    Start();
    ASSERT_EQ(board().DriverChannels, GetParam());
    ASSERT_NE(windows->capture, nullptr);
    const std::string refusal = Msg(kMsgDisplayNoChannel) + "1 (" + Msg(kMsgDriverChannels) + ": 1)";
    const TControlIQ before = board().ControlIQ;
    const uint8_t carrMon = board().SCCarrMon, clockMon = board().SCClockFreqMon;
    for (const Display& d : kDisplays) {
        SCOPED_TRACE(d.name);
        QWidget* window = d.window(*windows);
        ASSERT_NE(window, nullptr);
        dialogs.boxes.clear();
        trace->Mark();
        (mainWindow().Form().*d.item)->trigger();
        if (!refused) {
            EXPECT_TRUE(window->isVisible());
            EXPECT_TRUE(windows->capture->Open().has_value());
            EXPECT_FALSE(program_test::ValuesAt(trace->Read(), 0, IQIndex()).empty()) << "the capture taken over";
            EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
            window->close();
            EXPECT_FALSE(windows->capture->Open().has_value());
            continue;
        }
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, refusal);
        EXPECT_EQ(dialogs.boxes[0].icon, TMsgIcon::Error);
        EXPECT_FALSE(window->isVisible());
        EXPECT_FALSE(windows->capture->Open().has_value());
        EXPECT_TRUE(trace->Read().empty()) << "nothing reached the board";
        EXPECT_FALSE(mainWindow().ShowEn);
        EXPECT_TRUE(mainWindow().Form().mConfig->isEnabled());

        // Shown by other means than the menu, the window refuses as well and closes at once.
        dialogs.boxes.clear();
        window->show();
        ASSERT_TRUE(WaitFor([&] { return !window->isVisible(); }));
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, refusal);
        EXPECT_TRUE(program_test::ValuesAt(trace->Read(), 0, IQIndex()).empty());
        EXPECT_TRUE(program_test::ValuesAt(trace->Read(), 0, DemBase + reg::kModulation).empty());
        EXPECT_FALSE(windows->capture->Open().has_value());
        EXPECT_FALSE(mainWindow().ShowEn);
        EXPECT_TRUE(mainWindow().Form().mConfig->isEnabled());
    }
    // The capture and the tracking are as they were: nothing was saved that a close would give back.
    EXPECT_EQ(board().ControlIQ.Master, before.Master);
    EXPECT_EQ(board().ControlIQ.Mode, before.Mode);
    EXPECT_EQ(board().ControlIQ.Format, before.Format);
    EXPECT_EQ(board().SCCarrMon, carrMon);
    EXPECT_EQ(board().SCClockFreqMon, clockMon);
    // No record thread waits for a hand-over that no display will serve.
    if (refused) {
        EXPECT_FALSE(mainWindow().IQRWThreadObj()->Handover().Requested());
    }
    mainWindow().close();
    EXPECT_FALSE(mainWindow().DeviceOpen());
}

INSTANTIATE_TEST_SUITE_P(Channels, DisplaysOnDriverChannels, ::testing::Values(1u, 2u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                             return std::to_string(info.param) + "Channels";
                         });

}  // namespace
