// Error boxes of one operation: each distinct text once, with its count.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/ErrorBoxBatch.h"
#include "forms/MainStatusPoll.h"
#include "program_test_support.h"

using namespace prog;

namespace {

class ErrorBatch : public ::testing::Test {
protected:
    void SetUp() override { SetDialogs(&dialogs); }
    void TearDown() override { SetDialogs(nullptr); }
    program_test::TRecordingDialogs dialogs;
};

TEST_F(ErrorBatch, WithoutABatchEveryBoxShowsAtOnce) {
    ReportError("a");
    ReportError("a");
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"a", "a"}));
    EXPECT_EQ(dialogs.boxes[0].icon, TMsgIcon::Error);
}

TEST_F(ErrorBatch, TheOutermostBatchShowsEachTextOnceInOrderWithItsCount) {
    {
        const TErrorBoxBatch outer;
        for (int i = 0; i < 3000; ++i) ReportError("write failed");
        {
            const TErrorBoxBatch inner;
            ReportError("read failed");
            ReportError("write failed");
        }
        EXPECT_TRUE(dialogs.boxes.empty());  // an inner batch does not show
        ReportError("once");
    }
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"write failed (\u00D73001)", "read failed", "once"}));
}

TEST_F(ErrorBatch, FlushShowsWhatCameSoFarAndTheBatchGoesOn) {
    const TErrorBoxBatch batch;
    ReportError("first");
    ReportError("first");
    TErrorBoxBatch::Flush();
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"first (\u00D72)"}));
    ReportError("first");
    EXPECT_EQ(dialogs.boxes.size(), 1u);
}

TEST_F(ErrorBatch, AnotherThreadsBoxIsNotHeldByThisThreadsBatch) {
    const TErrorBoxBatch batch;
    std::thread([] { ReportError("from the record thread"); }).join();
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"from the record thread"}));
}

TEST_F(ErrorBatch, ACaptureTakesWhatCameWhileOpenAndLeavesTheBatchItsOwn) {
    {
        const TErrorBoxBatch batch;
        ReportError("before");
        {
            TErrorCapture capture;
            ReportError("read failed");
            ReportError("read failed");
            ReportError("write failed");
            EXPECT_EQ(capture.Take(), (std::vector<std::string>{"read failed", "write failed"}));
            ReportError("after the take");  // not taken: goes on to the batch
        }
        EXPECT_TRUE(dialogs.boxes.empty());
    }
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"before", "after the take"}));
    {
        TErrorCapture alone;  // without a batch, what is not taken shows when it closes
        ReportError("untaken");
        EXPECT_TRUE(dialogs.boxes.size() == 2);
    }
    EXPECT_EQ(dialogs.texts().back(), "untaken");
}

TEST(PollFaults, ALastingFaultShowsOnceUntilEveryTickRunsClean) {
    TPollFaults faults;
    using Texts = std::vector<std::string>;
    struct Step {
        int source;
        Texts reported;
        Texts shown;
    };
    const Step steps[] = {
        {1, {"read at 0x10 failed", "read at 0x14 failed"}, {"read at 0x10 failed", "read at 0x14 failed"}},
        {1, {"read at 0x10 failed"}, {}},  // the same fault, next tick
        {2, {"read at 0x20 failed"}, {}},  // another tick meets it while it lasts
        {1, {}, {}},                       // tick 1 runs clean; tick 2 still fails
        {1, {"read at 0x10 failed"}, {}},  // so the fault has not cleared
        {2, {}, {}},
        {1, {}, {}},                       // every tick clean: the fault has cleared
        {2, {"PLL Error"}, {"PLL Error"}}, // the next failure is a new fault
        {3, {}, {}},                       // a clean tick of another timer clears nothing
        {2, {"PLL Error"}, {}},
    };
    int index = 0;
    for (const Step& step : steps) EXPECT_EQ(faults.Judge(step.source, step.reported), step.shown) << "step " << index++;
}

}  // namespace
