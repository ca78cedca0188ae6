// Error boxes of one operation: each distinct text once, with its count.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "app/ErrorBoxBatch.h"
#include "program_test_support.h"

using namespace prog;

namespace {

class ErrorBatch : public ::testing::Test {
protected:
    // SetDialogs sends the boxes that ReportError shows to this fixture's recorder. TearDown sets
    // it back to nullptr so that no later report reaches the recorder after the fixture is gone.
    void SetUp() override { SetDialogs(&dialogs); }
    void TearDown() override { SetDialogs(nullptr); }
    program_test::TRecordingDialogs dialogs;
};

TEST_F(ErrorBatch, WithoutABatchEveryBoxShowsAtOnce) {
    ReportError("a");
    ReportError("a");
    // With no TErrorBoxBatch alive, a repeated text is not merged. Each call adds its own box with
    // the Error icon.
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"a", "a"}));
    EXPECT_EQ(dialogs.boxes[0].icon, TMsgIcon::Error);
}

TEST_F(ErrorBatch, TheOutermostBatchShowsEachTextOnceInOrderWithItsCount) {
    {
        const TErrorBoxBatch outer;
        // These 3000 reports, plus the one made inside the inner batch, give the single box "write
        // failed (×3001)". It comes first because this text was reported first.
        for (int i = 0; i < 3000; ++i) ReportError("write failed");
        {
            const TErrorBoxBatch inner;
            ReportError("read failed");
            ReportError("write failed");
        }
        // The inner batch has ended, but its two reports only joined the outer batch's counts.
        EXPECT_TRUE(dialogs.boxes.empty());  // an inner batch does not show
        ReportError("once");
    }
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"write failed (\u00D73001)", "read failed", "once"}));
}

TEST_F(ErrorBatch, FlushShowsWhatCameSoFarAndTheBatchGoesOn) {
    const TErrorBoxBatch batch;
    ReportError("first");
    ReportError("first");
    // Flush shows the texts counted so far while the batch stays open. The next "first" is held
    // again, so the box count stays at 1.
    TErrorBoxBatch::Flush();
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"first (\u00D72)"}));
    ReportError("first");
    EXPECT_EQ(dialogs.boxes.size(), 1u);
}

TEST_F(ErrorBatch, AnotherThreadsBoxIsNotHeldByThisThreadsBatch) {
    const TErrorBoxBatch batch;
    // A batch holds only its own thread's reports. The report from the joined thread is already
    // shown.
    std::thread([] { ReportError("from the record thread"); }).join();
    EXPECT_EQ(dialogs.texts(), (std::vector<std::string>{"from the record thread"}));
}

}  // namespace
