// The displays' hold on the IQ capture, on a simulated board: one display open at a time, the
// settings taken over and given back exactly, the main window told in order.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "displays/DisplayCapture.h"
#include "base/ProgramGlobals.h"
#include "board/ZandoRegisterMap.h"
#include "board_wrapper_support.h"

namespace program_test {
namespace {

using prog::TDisplayKind;

// Opens the M1 board with known IQ settings and a capture whose host callbacks append to log, so
// tests can check both the settings and the order of calls to the main window. The histogram and
// vector diagram register close callbacks, which the capture runs to close an open display before
// another opens.
class DisplayCaptureTest : public BoardWrapperTest {
protected:
    void SetUp() override {
        BoardWrapperTest::SetUp();
        if (HasFatalFailure()) return;
        Open(kModelCases[1]);
        if (HasFatalFailure()) return;
        board->GetBuffers();  // the driver's channels, which the displays' capture needs
        // Settings from before any display: not those any display writes.
        board->ControlIQ.Master = 0;
        board->ControlIQ.Mode = 1;
        board->ControlIQ.Format = 2;
        board->ControlIQ.Musor = 1;
        board->ControlIQ.SingleMode = 1;
        board->SetIQControl();
        before = board->IQCtrl;
        capture = std::make_unique<prog::TDisplayCapture>(
            *board, prog::TDisplayHost{[this] { log.push_back("settle"); },
                                       [this](bool on) { log.push_back(on ? "menu on" : "menu off"); },
                                       [this](bool on) { log.push_back(on ? "ShowEn 1" : "ShowEn 0"); }});
        capture->Register(TDisplayKind::Histo, [this] { CloseHisto(); });
        capture->Register(TDisplayKind::VectDiag, [this] { CloseVect(); });
    }
    void TearDown() override {
        capture.reset();
        BoardWrapperTest::TearDown();
    }

    // An opening is BeginOpen, TakeOver, Opened in that order; TakeOver's first three values
    // become Master, Mode and Format, and nullopt leaves a setting as it is.
    void OpenHisto() {
        ASSERT_TRUE(capture->BeginOpen(TDisplayKind::Histo));
        capture->TakeOver(TDisplayKind::Histo, {1, 0, 0, std::nullopt, std::nullopt});
        capture->Opened(TDisplayKind::Histo);
    }
    void CloseHisto() {
        // The log entry comes before GiveBack and Closed, so the expected log shows the host's
        // "menu on" and "ShowEn 0" after it.
        log.push_back("close histo");
        capture->GiveBack(TDisplayKind::Histo);
        capture->Closed(TDisplayKind::Histo);
    }
    void OpenVect() {
        ASSERT_TRUE(capture->BeginOpen(TDisplayKind::VectDiag));
        capture->TakeOver(TDisplayKind::VectDiag, {1, 0, 0, std::nullopt, 0});
        capture->Opened(TDisplayKind::VectDiag);
    }
    void CloseVect() {
        log.push_back("close vect");
        // GiveBack restores the saved set, with 0 given for Musor, which the vector diagram's
        // opening had changed.
        capture->GiveBack(TDisplayKind::VectDiag, 0);
        capture->Closed(TDisplayKind::VectDiag);
    }
    // The last value the simulated bus took at the demodulator's IQ control register, to check
    // that IQCtrl reached the board.
    uint32_t IQWord() const { return Written(prog::DemBase + prog::reg::kIQControl); }

    std::unique_ptr<prog::TDisplayCapture> capture;
    std::vector<std::string> log;
    uint32_t before = 0;
};

TEST_F(DisplayCaptureTest, OpeningOneDisplayClosesTheOtherAndTheSettingsComeBackExactly) {
    OpenHisto();
    EXPECT_EQ(capture->Open(), TDisplayKind::Histo);
    EXPECT_EQ(board->ControlIQ.Master, 1);
    EXPECT_EQ(board->ControlIQ.Mode, 0);
    EXPECT_EQ(board->ControlIQ.Format, 0);
    EXPECT_EQ(board->ControlIQ.Musor, 1);  // the histogram keeps it
    EXPECT_EQ(IQWord(), board->IQCtrl);
    // The saved set is Master, Mode and Format from before the opening: 0, 1, 2.
    EXPECT_EQ(capture->Saved(TDisplayKind::Histo), (prog::TSavedCapture{0, 1, 2}));

    // BeginOpen for the vector runs the histogram's registered close first, so the histogram's set
    // is given back and dropped and the vector saves the same 0, 1, 2.
    OpenVect();  // the histogram's close runs first
    EXPECT_EQ(capture->Open(), TDisplayKind::VectDiag);
    EXPECT_FALSE(capture->Saved(TDisplayKind::Histo).has_value());
    EXPECT_EQ(capture->Saved(TDisplayKind::VectDiag), (prog::TSavedCapture{0, 1, 2}));
    EXPECT_EQ(board->ControlIQ.Musor, 0);

    CloseVect();
    EXPECT_FALSE(capture->Open().has_value());
    EXPECT_EQ(board->ControlIQ.Master, 0);
    EXPECT_EQ(board->ControlIQ.Mode, 1);
    EXPECT_EQ(board->ControlIQ.Format, 2);
    EXPECT_EQ(board->ControlIQ.SingleMode, 1);
    // Musor := 0 is the vector diagram's undo; the rest of the word is as before.
    EXPECT_EQ(board->IQCtrl, before & ~(1u << 6));
    EXPECT_EQ(IQWord(), board->IQCtrl);

    const std::vector<std::string> expected = {"settle", "menu off", "ShowEn 1",                      // histogram
                                               "close histo", "menu on", "ShowEn 0",                   // its close
                                               "settle", "menu off", "ShowEn 1",                       // vector
                                               "close vect", "menu on", "ShowEn 0"};
    EXPECT_EQ(log, expected);
}

// After the first close nothing is saved, so the second writes no IQ register and keeps a Format
// changed in between.
TEST_F(DisplayCaptureTest, ASecondCloseWritesNothing) {
    OpenHisto();
    CloseHisto();
    const uint32_t writes = Writes(prog::DemBase + prog::reg::kIQControl);
    board->ControlIQ.Format = 1;  // changed since (a recording source, say)
    CloseHisto();
    EXPECT_EQ(Writes(prog::DemBase + prog::reg::kIQControl), writes);
    EXPECT_EQ(board->ControlIQ.Format, 1);
}

TEST_F(DisplayCaptureTest, AnOpenDisplayWithoutACloseIsGivenBackByTheNextOpening) {
    // With the histogram's close registered as null, the vector's BeginOpen gives the histogram's
    // settings back itself, so the settings from before are there after the vector closes.
    capture->Register(TDisplayKind::Histo, nullptr);
    OpenHisto();
    OpenVect();
    CloseVect();
    EXPECT_EQ(board->ControlIQ.Mode, 1);
    EXPECT_EQ(board->ControlIQ.Format, 2);
    EXPECT_EQ(board->ControlIQ.Master, 0);
}

TEST_F(DisplayCaptureTest, TheSpectrumsSingleModeAndTheOneSavedSet) {
    ASSERT_TRUE(capture->BeginOpen(TDisplayKind::Spectr));
    capture->TakeOver(TDisplayKind::Spectr, {1, 1, 1, 0, std::nullopt});
    // With true as GiveBack's last argument, SingleMode ends at 0 and not at its earlier 1, while
    // Format comes back to 2.
    capture->TakeOver(TDisplayKind::Spectr, {1, 1, 1, 1, std::nullopt});  // keeps the first saved set
    EXPECT_EQ(capture->Saved(TDisplayKind::Spectr), (prog::TSavedCapture{0, 1, 2}));
    EXPECT_TRUE(capture->GiveBack(TDisplayKind::Spectr, std::nullopt, true));
    capture->Closed(TDisplayKind::Spectr);
    EXPECT_EQ(board->ControlIQ.SingleMode, 0);
    EXPECT_EQ(board->ControlIQ.Format, 2);
}

// TrackingOff sets both monitor flags to 1, writes them into the modulation word and saves the
// earlier pair once; GiveBack restores the pair and writes again, three writes in all. A display
// that never calls TrackingOff saves nothing and causes no write.
TEST_F(DisplayCaptureTest, TrackingIsOffWhileADisplayThatAsksForItIsOpenAndComesBackExactly) {
    struct Case {
        const char* name;
        TDisplayKind kind;
        bool trackingOff;
        uint8_t carrMon, clockFreqMon;  // before the opening
    };
    const Case cases[] = {
        {"spectrum, both tracking", TDisplayKind::Spectr, true, 0, 0},
        {"panorama, clock held", TDisplayKind::Panorama, true, 0, 1},
        {"fine panorama, carrier held", TDisplayKind::PanoramaFine, true, 1, 0},
        {"histogram leaves tracking alone", TDisplayKind::Histo, false, 0, 0},
    };
    const uint32_t modulation = prog::DemBase + prog::reg::kModulation;
    // Bit 3 of the modulation word carries the carrier flag and bit 4 the clock flag.
    const auto flags = [](uint32_t word) { return std::pair{(word >> 3) & 1u, (word >> 4) & 1u}; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board->SCCarrMon = c.carrMon;
        board->SCClockFreqMon = c.clockFreqMon;
        // The case's flags are written first, and writes are counted from there.
        board->SetKindOFModulation();
        const uint32_t writes = Writes(modulation);
        ASSERT_TRUE(capture->BeginOpen(c.kind));
        capture->TakeOver(c.kind, {1, 1, 1, std::nullopt, std::nullopt});
        if (c.trackingOff) {
            capture->TrackingOff(c.kind);
            capture->TrackingOff(c.kind);  // a second call keeps the flags from before the opening
        }
        capture->Opened(c.kind);
        if (c.trackingOff) {
            EXPECT_EQ(board->SCCarrMon, 1);
            EXPECT_EQ(board->SCClockFreqMon, 1);
            EXPECT_EQ(flags(Written(modulation)), (std::pair{1u, 1u}));
            EXPECT_EQ(capture->SavedTracking(c.kind), (prog::TSavedTracking{c.carrMon, c.clockFreqMon}));
        } else {
            EXPECT_EQ(Writes(modulation), writes);
            EXPECT_FALSE(capture->SavedTracking(c.kind).has_value());
        }
        EXPECT_TRUE(capture->GiveBack(c.kind));
        capture->Closed(c.kind);
        EXPECT_EQ(board->SCCarrMon, c.carrMon);
        EXPECT_EQ(board->SCClockFreqMon, c.clockFreqMon);
        EXPECT_EQ(flags(Written(modulation)), (std::pair{uint32_t{c.carrMon}, uint32_t{c.clockFreqMon}}));
        EXPECT_EQ(Writes(modulation), writes + (c.trackingOff ? 3u : 0u));  // two calls, one give-back
        EXPECT_FALSE(capture->SavedTracking(c.kind).has_value());
        // The first GiveBack used up what was saved, so a second returns false.
        EXPECT_FALSE(capture->GiveBack(c.kind));  // nothing left to give back
    }
}

// The spectrum registered no close, so the histogram's BeginOpen gives the spectrum's settings
// back itself, tracking flags included; Format is 2 again once the histogram closes.
TEST_F(DisplayCaptureTest, TrackingComesBackWhenTheNextOpeningGivesBackForADisplayThatDidNotClose) {
    board->SCCarrMon = 0;
    board->SCClockFreqMon = 0;
    ASSERT_TRUE(capture->BeginOpen(TDisplayKind::Spectr));  // the spectrum registered no close here
    capture->TakeOver(TDisplayKind::Spectr, {1, 1, 1, 0, std::nullopt});
    capture->TrackingOff(TDisplayKind::Spectr);
    capture->Opened(TDisplayKind::Spectr);
    EXPECT_EQ(board->SCCarrMon, 1);
    OpenHisto();
    EXPECT_EQ(board->SCCarrMon, 0);
    EXPECT_EQ(board->SCClockFreqMon, 0);
    EXPECT_EQ(capture->Open(), TDisplayKind::Histo);
    CloseHisto();
    EXPECT_EQ(board->ControlIQ.Format, 2);
}

}  // namespace
}  // namespace program_test
