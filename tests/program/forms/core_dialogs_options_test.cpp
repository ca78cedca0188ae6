// The settings dialog's work on a simulated board: second-gain limit, working mode, clock
// inversion, temperatures (a failing read reported once), the register-page gesture and the
// viewer paths; and the values reaching the configuration store.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "board/DecoderUnit.h"
#include "forms/OptionsActions.h"
#include "limits/MainDemodLimits.h"
#include "settings/ProgramSettings.h"
#include "base/ProgramGlobals.h"
#include "settings/StorClassUnit.h"
#include "text/StringsClassUnit.h"
#include "board/ZandoRegisterMap.h"
#include "board_wrapper_support.h"
#include "rivak/control.h"

using namespace prog;
using program_test::BoardWrapperTest;
using program_test::kModelCases;

namespace {

// The limit is clamped to 4032 from above. Any negative number also gives 4032, but it is not
// reported as inadmissible. Text that is not an integer in the signed 32-bit range, or that is
// empty or has inner spaces, gives 4032 and is marked inadmissible. 2147483647 fits, so it is only
// clamped.
TEST(OptionsLimit, EnteredTextsGiveTheLimit) {
    const struct {
        const char* text;
        uint32_t value;
        bool inadmissible;
    } cases[] = {
        {"5000", 4032, false}, {"4032", 4032, false},      {"4031", 4031, false}, {"0", 0, false},
        {"-1", 4032, false},   {"+100", 100, false},       {"12.5", 4032, true},  {"", 4032, true},
        {"-", 4032, true},     {"2147483648", 4032, true}, {"2147483647", 4032, false},
        {"-2147483648", 4032, false}, {"1 0", 4032, true},
    };
    for (const auto& c : cases) {
        const TLimitEntered e = EnteredMaxARU2(c.text);
        EXPECT_EQ(e.Value, c.value) << c.text;
        EXPECT_EQ(e.Inadmissible, c.inadmissible) << c.text;
    }
}

TEST(OptionsLimit, KeysOfTheLimitEdit) {
    // The key filter takes '.', but a typed fraction such as "12.5" is still refused later by
    // EnteredMaxARU2.
    for (const char32_t key : {U'0', U'9', U'.'})
        EXPECT_EQ(FilterLimitKey(key), TKeyVerdict::Take) << static_cast<uint32_t>(key);
    for (const char32_t key : {U'a', U',', U'-', U' ', U'Ю'})
        EXPECT_EQ(FilterLimitKey(key), TKeyVerdict::Refuse) << static_cast<uint32_t>(key);
}

// Only the third Ctrl+Shift+R in a row returns true, and that also resets the count.
TEST(OptionsGesture, ThreeCtrlShiftRInARowShowTheRegisterPage) {
    TGestureCounter g;
    EXPECT_FALSE(g.Press('R', true, true, false));
    // A press with the last flag set counts as a modifier alone and does not reset the count.
    EXPECT_FALSE(g.Press(0, true, true, true)) << "a modifier alone does not break the count";
    EXPECT_FALSE(g.Press('R', true, true, false));
    EXPECT_TRUE(g.Press('R', true, true, false));
    EXPECT_FALSE(g.Press('R', true, true, false)) << "counting starts again";
    // A press without Shift resets the count, so the next two presses are only the first and
    // second.
    EXPECT_FALSE(g.Press('R', true, false, false));  // Ctrl+R breaks it
    EXPECT_FALSE(g.Press('R', true, true, false));
    EXPECT_FALSE(g.Press('R', true, true, false));
    // Clear sets the count back to zero, so the press that follows would have been the third
    // without it, yet it returns false.
    g.Clear();
    EXPECT_FALSE(g.Press('R', true, true, false));
}

TEST(OptionsTexts, TemperaturesAndFolders) {
    const char16_t saved = DecimalSep;
    DecimalSep = u'.';
    EXPECT_EQ(DemTemperatureText(45.5f), "45.5 °C");
    // The float 0.1 is widened to double and printed with 15 significant digits, which shows its
    // binary error.
    EXPECT_EQ(DemTemperatureText(0.1f), "0.100000001490116 °C") << "the single value widened";
    EXPECT_EQ(DecTemperatureText(0x1234), "52 °C");
    DecimalSep = saved;
    EXPECT_EQ(FolderWithSeparator("/data/db"), "/data/db/");
    // Any run of trailing separators collapses to one, and the root "/" stays as it is.
    EXPECT_EQ(FolderWithSeparator("/data/db//"), "/data/db/");
    EXPECT_EQ(FolderWithSeparator("/"), "/");
#ifndef _WIN32
    // Away from Windows the viewer filter offers no .exe pattern.
    EXPECT_EQ(ViewerProgramFilter().find(".exe"), std::string_view::npos);
#endif
}

class OptionsBoard : public BoardWrapperTest {
protected:
    void SetUp() override {
        BoardWrapperTest::SetUp();
        if (HasFatalFailure()) return;
        Open(kModelCases[1]);
        if (HasFatalFailure()) return;
        strings.Language = kLangEnglish;
        StringsObject = &strings;
    }
    void TearDown() override {
        StringsObject = nullptr;
        BoardWrapperTest::TearDown();
    }
    TStringsClass strings;
};

// SetWorkingMode accepts a null settings pointer. Each valid mode sets the board's carrier to that
// mode's fixed value and writes the NCO word at once.
TEST_F(OptionsBoard, WorkingModeTunesTheModesCarrierAtOnce) {
    const struct {
        uint8_t mode;
        double kHz;
    } cases[] = {{1, 140000}, {2, 70000}, {0, 1000000}};
    for (const auto& c : cases) {
        // The carrier is set to a value no mode uses, so the check below proves the mode set its
        // own carrier.
        board->SCCarrFreq = 1234567;
        ASSERT_TRUE(SetWorkingMode(*board, nullptr, c.mode));
        EXPECT_EQ(board->DemMode, c.mode);
        EXPECT_EQ(board->SCCarrFreq, c.kHz);
        EXPECT_EQ(Written(DemBase + reg::kCarrierNco), CarrierNcoWord(c.kHz)) << c.kHz;
    }
    const uint32_t writes = Writes(DemBase + reg::kCarrierNco);
    // Mode 3 is refused: DemMode keeps the 0 of the last case, no NCO word is written and no
    // message is shown.
    EXPECT_FALSE(SetWorkingMode(*board, nullptr, 3));
    EXPECT_EQ(board->DemMode, 0);
    EXPECT_EQ(Writes(DemBase + reg::kCarrierNco), writes);
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
}

// From every working mode, with the simulator's carrier at either end of that mode's range, to
// every other: the carriers fit the new mode, and the configuration saved then loads back without
// a warning and unchanged.
TEST_F(OptionsBoard, AWorkingModeChangeHoldsEveryCarrierSoThatASaveLoadsBackUnwarned) {
    TDecoderClass decoder(*board);
    TProgramSettings settings;
    const std::string file = (dir_ / "mode.cfg").string();
    TStoregeClass store({*board, decoder, strings, settings}, (dir_ / "").string(), board->DeviceNum);
    store.Discard();
    for (uint8_t from = 0; from < 3; ++from) {
        for (const bool top : {false, true}) {
            for (uint8_t to = 0; to < 3; ++to) {
                SCOPED_TRACE(testing::Message() << "mode " << int{from} << (top ? " top" : " bottom") << " -> " << int{to});
                ASSERT_TRUE(SetWorkingMode(*board, &settings, from));
                const TFreqLimits range = *CarrierLimits(from);
                // The simulator carrier is put on a bound of the old mode, so the switch must
                // bring it into the new mode's range.
                settings.ImitNes = top ? range.High : range.Low;
                ASSERT_TRUE(SetWorkingMode(*board, &settings, to));
                const TFreqLimits now = *CarrierLimits(to);
                EXPECT_GE(settings.ImitNes, now.Low);
                EXPECT_LE(settings.ImitNes, now.High);
                EXPECT_EQ(board->SCCarrFreq, *WorkingModeCarrier(to));
                const double imit = settings.ImitNes, carrier = board->SCCarrFreq;
                ASSERT_TRUE(store.SaveConfig(file));
                // Both values are overwritten with 1, so only the load can bring them back.
                settings.ImitNes = 1;
                board->SCCarrFreq = 1;
                ASSERT_TRUE(store.LoadConfig(file));
                EXPECT_EQ(settings.ImitNes, imit);
                EXPECT_EQ(board->SCCarrFreq, carrier);
                EXPECT_EQ(board->DemMode, to);
                EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
                dialogs.boxes.clear();
            }
        }
    }
}

TEST_F(OptionsBoard, ClockInversionAndLimitAreWrittenAtOnce) {
    SetClockInversion(*board, 1);
    // Bit 1 of the clock-mode register holds the clock inversion.
    EXPECT_EQ(Written(DemBase + reg::kClockMode) & 2u, 2u);
    SetClockInversion(*board, 0);
    EXPECT_EQ(Written(DemBase + reg::kClockMode) & 2u, 0u);

    EXPECT_EQ(ApplyMaxARU2(*board, "100"), 100u);
    // The second-gain limit is held in bits 16..27 of its register.
    EXPECT_EQ(Written(DemBase + reg::kSecondGainLimit) >> 16 & 0xFFFu, 100u);
    EXPECT_TRUE(dialogs.boxes.empty());
    // Inadmissible text still writes the 4032 default to the board and to the register, and shows
    // warning message 11.
    EXPECT_EQ(ApplyMaxARU2(*board, "12.5"), 4032u);
    EXPECT_EQ(board->MaxARU2, 4032u);
    EXPECT_EQ(Written(DemBase + reg::kSecondGainLimit) >> 16 & 0xFFFu, 4032u);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, MessageText(kLangEnglish, 11));
    EXPECT_EQ(dialogs.boxes[0].icon, TMsgIcon::Warning);
}

TEST_F(OptionsBoard, TemperaturesAndAFailingRead) {
    // With no decoder loaded, only the demodulator's temperature is read.
    board->DECLoaded = false;
    TTemperatures t = ReadTemperatures(*board);
    EXPECT_FALSE(t.Failed);
    ASSERT_TRUE(t.Dem);
    EXPECT_NE(t.Dem->find(" °C"), std::string::npos);
    EXPECT_FALSE(t.Dec) << "no decoder loaded: its temperature is left as it was";
    board->DECLoaded = true;
    t = ReadTemperatures(*board);
    EXPECT_TRUE(t.Dec);
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;

    // The fault injected on board 1 makes the temperature read fail. Failed is set, no demodulator
    // text is returned, and a single box reports it.
    rivak::Control::set_fault(1, rivak::Call::Read, {1, 31, -1});
    t = ReadTemperatures(*board);
    rivak::Control::clear_faults(1);
    EXPECT_TRUE(t.Failed);
    EXPECT_FALSE(t.Dem);
    EXPECT_EQ(dialogs.boxes.size(), 1u);
}

TEST_F(OptionsBoard, SettingsReachTheConfigurationStore) {
    TDecoderClass decoder(*board);
    TProgramSettings settings;
    const std::string programDir = (dir_ / "").string();
    {
        TStoregeClass store({*board, decoder, strings, settings}, programDir, board->DeviceNum);
        ASSERT_TRUE(SetWorkingMode(*board, &settings, 2));
        SetClockInversion(*board, 1);
        ApplyMaxARU2(*board, "1000");
        board->SNRKind = 1;
        board->LoadDecOnStart = false;
        strings.Language = kLangRussian;
        settings.SignalPath = "/opt/viewer/signal";
        ASSERT_TRUE(store.SaveConfig((dir_ / "saved.cfg").string()));
    }
    std::ifstream in(dir_ / "saved.cfg");
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    // Each setting must appear as a key=value line; with Russian selected, the language key is
    // saved as Lan=0.
    for (const char* line : {"DemMode=2", "SCInverse=1", "MaxARU2=1000", "SNRKind=1", "LoadDecOnStart=0", "Lan=0",
                             "SCCarrFreq=70000", "SignalPath=/opt/viewer/signal"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

}  // namespace
