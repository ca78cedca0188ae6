// The hand-over of IQ buffers to the displays: which displays are served and in which order, which
// flags stay raised, the board values of the moment, failures shown once, and waits abandoned.
#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "displays/DisplayHandover.h"
#include "base/GuiPoster.h"
#include "eventually.h"

namespace {

using prog::TDisplayHandover;
using prog::TDisplayKind;

// Holds one line of text per TakeBuffer call, and all displays share it, so the order in which the
// handover serves them shows in a single list.
struct Log {
    std::vector<std::string> calls;
};

// A display whose visibility, kept request and failure each test sets through its public fields. A
// buffer of 7s served with clock 5200 and modulation 2 logs "vector 7 5200 2".
class Display : public prog::TIQDisplay {
public:
    Display(Log& log, std::string name) : log_(log), name_(std::move(name)) {}
    bool DisplayVisible() const override { return visible; }
    bool KeepsRequest() const override { return keeps; }
    void TakeBuffer(std::span<const std::byte> buffer, const prog::THandoverContext& context) override {
        log_.calls.push_back(name_ + " " + std::to_string(static_cast<int>(buffer[0])) + " " +
                             std::to_string(static_cast<int>(context.SCClockFreq)) + " " +
                             std::to_string(context.SCModKind));
        // Keeps the pointer it was handed, so a test can check the display got a copy and not the
        // delivered buffer.
        data = buffer.data();
        // Throws only after logging, so a failing call still counts in the log: three deliveries
        // to the panorama and histogram make six entries.
        if (throws) throw std::runtime_error(name_ + " failed");
    }
    bool visible = true;
    bool keeps = false;
    bool throws = false;
    const std::byte* data = nullptr;

private:
    Log& log_;
    std::string name_;
};

class Handover : public ::testing::Test {
protected:
    // Delivers `buffer` from another thread while this one plays the GUI thread.
    bool deliver(std::vector<std::byte>& buffer) {
        // Deliver waits for the GUI thread, so it runs on its own thread while this one plays the
        // GUI queue.
        std::jthread record([&](std::stop_token stop) { result = handover.Deliver(buffer, stop); });
        // count is served plus abandoned before this delivery, so waiting until the sum exceeds it
        // means this delivery ended one way or the other. After two deliveries count is 2, and the
        // wait ends at 3.
        EXPECT_TRUE(gui.RunUntil([&] { return handover.Served() + handover.Abandoned() > count; },
                                 std::chrono::seconds(30)));
        record.join();
        // Taken after the join so the next call waits for a fresh outcome.
        count = handover.Served() + handover.Abandoned();
        return result;
    }

    prog::TTaskQueue gui;
    double clock = 5200;
    uint8_t modulation = 2;
    std::vector<std::string> errors;
    // The context lambda reads clock and modulation only when called, so a change made before
    // delivering shows in the log. The error callback collects each text shown.
    TDisplayHandover handover{gui, [this] { return prog::THandoverContext{clock, modulation}; },
                              [this](const std::string& text) { errors.push_back(text); }};
    Log log;
    Display vector{log, "vector"}, panorama{log, "panorama"}, fine{log, "fine"}, spectrum{log, "spectrum"},
        histogram{log, "histogram"};
    // Sixty-four bytes of 7, so every logged first byte is 7.
    std::vector<std::byte> buffer = std::vector<std::byte>(64, std::byte{7});
    bool result = false;
    uint64_t count = 0;

    void attach_all() {
        handover.Attach(TDisplayKind::VectDiag, &vector);
        handover.Attach(TDisplayKind::Panorama, &panorama);
        handover.Attach(TDisplayKind::PanoramaFine, &fine);
        handover.Attach(TDisplayKind::Spectr, &spectrum);
        handover.Attach(TDisplayKind::Histo, &histogram);
    }
};

TEST_F(Handover, ServesTheRaisedDisplaysInOrderAndLowersTheirFlagsByTheRules) {
    attach_all();
    struct Case {
        bool waterfall;
        bool panoramaFine;  // PanoramaGoP afterwards
    };
    // Waterfall off means the fine panorama keeps no request and its flag drops. Waterfall on sets
    // fine.keeps, and PanoramaGoP stays raised after serving.
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.waterfall);
        log.calls.clear();
        fine.keeps = c.waterfall;
        for (TDisplayKind kind : {TDisplayKind::VectDiag, TDisplayKind::Panorama, TDisplayKind::PanoramaFine,
                                  TDisplayKind::Spectr, TDisplayKind::Histo})
            handover.Flag(kind) = true;
        clock = c.waterfall ? 100 : 5200;  // read when served, not when raised
        ASSERT_TRUE(deliver(buffer));
        const std::string k = c.waterfall ? " 7 100 2" : " 7 5200 2";
        EXPECT_EQ(log.calls, (std::vector<std::string>{"vector" + k, "panorama" + k, "fine" + k, "spectrum" + k,
                                                       "histogram" + k}));
        EXPECT_FALSE(handover.VectDiagGo);
        EXPECT_TRUE(handover.PanoramaGo) << "the panorama lowers its own flag";
        EXPECT_EQ(handover.PanoramaGoP.load(), c.panoramaFine) << "kept while the waterfall is on";
        EXPECT_FALSE(handover.SpectrGo);
        EXPECT_FALSE(handover.HistoGo);
        EXPECT_NE(vector.data, buffer.data()) << "a copy, not the DMA buffer";
    }
}

TEST_F(Handover, AHiddenDisplayIsNeitherServedNorLowered) {
    attach_all();
    histogram.visible = false;
    handover.HistoGo = true;
    handover.SpectrGo = true;
    ASSERT_TRUE(deliver(buffer));
    // Only the spectrum is served; the hidden histogram is skipped.
    EXPECT_EQ(log.calls, std::vector<std::string>{"spectrum 7 5200 2"});
    EXPECT_TRUE(handover.HistoGo);
}

TEST_F(Handover, NothingIsPostedWithoutARequest) {
    attach_all();
    std::stop_source never;
    EXPECT_TRUE(handover.Deliver(buffer, never.get_token()));
    // With no flag raised, Deliver returns true at once and posts nothing, so the queue runs zero
    // tasks.
    EXPECT_EQ(gui.RunPending(), 0u);
    handover.PanoramaGoP = true;
    handover.VectDiagGo = handover.PanoramaGo = handover.SpectrGo = handover.HistoGo = handover.PanoramaLGo = true;
    handover.ClearRequests();
    EXPECT_TRUE(handover.PanoramaGoP) << "the thread's start leaves the fine panorama's request";
    EXPECT_FALSE(handover.VectDiagGo || handover.PanoramaGo || handover.SpectrGo || handover.HistoGo ||
                 handover.PanoramaLGo);
}

TEST_F(Handover, ADisplayFailureIsShownOnceAndTheRecordThreadGoesOn) {
    attach_all();
    panorama.throws = true;
    handover.PanoramaGo = true;
    handover.HistoGo = true;
    // HistoGo is raised again each turn because serving lowers it. PanoramaGo stays raised because
    // the panorama lowers its own flag, so the panorama is served and fails on all three turns.
    for (int i = 0; i < 3; ++i) {
        handover.HistoGo = true;
        ASSERT_TRUE(deliver(buffer)) << i;
    }
    EXPECT_EQ(errors, std::vector<std::string>{"panorama failed"});
    EXPECT_EQ(log.calls.size(), 6u) << "the histogram after the failing panorama is still served";
    panorama.throws = false;
    // A successful panorama call in between lets the next failure be shown again.
    ASSERT_TRUE(deliver(buffer));
    panorama.throws = true;
    ASSERT_TRUE(deliver(buffer));
    EXPECT_EQ(errors.size(), 2u) << "shown again after it worked in between";
}

TEST_F(Handover, AWaitIsAbandonedWhenTheThreadIsToldToStop) {
    attach_all();
    handover.SpectrGo = true;
    {
        // Deliver waits on a GUI thread that never runs here. Leaving the scope requests stop and
        // joins, which is what ends the wait.
        std::jthread record([&](std::stop_token stop) { result = handover.Deliver(buffer, stop); });
        ASSERT_TRUE(zando_test::eventually([&] { return handover.Waiting(); }));
    }  // request_stop and join: returns although the GUI thread never ran
    EXPECT_FALSE(result);
    EXPECT_EQ(handover.Abandoned(), 1u);
    gui.RunPending();
    EXPECT_TRUE(log.calls.empty()) << "the abandoned hand-over is not served late";
    // The abandoned hand-over served nobody, so the spectrum's request stays raised.
    EXPECT_TRUE(handover.SpectrGo);
}

}  // namespace
