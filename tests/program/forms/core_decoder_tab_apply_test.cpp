// The decoder apply on the simulated boards: for each decoder type it writes what a load of that
// decoder writes (image and parameters, from the driver's register trace) with the IQ capture off
// and the DMA master stopped, resets the record counters while the master stands, starts the
// decoder timers and restores capture and master; a refused field loads nothing but restarts all.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "board/DecoderApply.h"
#include "board/DecoderUnit.h"
#include "base/ProgramGlobals.h"
#include "board/ZandoRegisterMap.h"
#include "board_wrapper_support.h"

namespace {

using namespace prog;
using program_test::BoardWrapperTest;
using program_test::kModelCases;
using program_test::TModelCase;

class DecoderApplyTest : public BoardWrapperTest, public ::testing::WithParamInterface<TModelCase> {
protected:
    DecoderApplyTest() { traceRegisters = true; }  // every test reads the words written

    void SetUp() override {
        BoardWrapperTest::SetUp();
        if (HasFatalFailure()) return;
        Open(GetParam());
        if (HasFatalFailure()) return;
        decoder = std::make_unique<TDecoderClass>(*board);
        board->GetBuffers();
        ASSERT_TRUE(board->SetBuffersSize(false));
        board->ControlIQ.Master = 1;
        board->ControlIQ.Format = 1;
        board->SetIQControl();
        board->StartMaster();
        board->ResetRecordCounters = [this] {
            ++resets;
            resetWithMasterRunning = resetWithMasterRunning || board->MasterStarted;
        };
        hooks.StartDecoderTimers = [this] { ++timerStarts; };
    }
    void TearDown() override {
        decoder.reset();
        BoardWrapperTest::TearDown();
    }

    // Where in the trace: the decoder block's writes, and the IQ control words.
    struct TSplit {
        std::vector<std::pair<uint32_t, uint32_t>> Decoder;  // offset, value
        std::vector<std::pair<size_t, uint32_t>> IQ;         // position, word
        size_t FirstDecoder = SIZE_MAX;
    };
    TSplit Split() const {
        TSplit s;
        const auto writes = trace->Read();
        for (size_t i = 0; i < writes.size(); ++i) {
            if (writes[i].board != GetParam().board) continue;
            const uint32_t index = writes[i].address / 4;
            if (index >= DecBase && index < DecBase + 32) {
                if (s.FirstDecoder == SIZE_MAX) s.FirstDecoder = i;
                s.Decoder.emplace_back(index - DecBase, writes[i].value);
            }
            if (index == DemBase + reg::kIQControl) s.IQ.emplace_back(i, writes[i].value);
        }
        return s;
    }

    std::unique_ptr<TDecoderClass> decoder;
    TDecoderApplyHooks hooks;
    int resets = 0;
    bool resetWithMasterRunning = false;
    int timerStarts = 0;
};

TEST_P(DecoderApplyTest, EachTypeLoadsItsImageAndParametersWhileTheDataStandStill) {
    decoder->UWord_1 = {1, 1024, 0x1F, 0xABCDE, 7, 0x3, 0x12345};
    decoder->SSK = {1, 1, 100, 200};
    decoder->DVB_RCS = {11, 6, 1};
    for (uint8_t type : {kDecoderNSK, kDecoderSSK, kDecoderDVB_RCS}) {
        SCOPED_TRACE(static_cast<int>(type));
        decoder->DecoderType = type;
        // What a load of this decoder alone writes to the decoder block.
        trace->Mark();
        ASSERT_TRUE(decoder->LoadDecoder());
        const auto reference = Split().Decoder;
        ASSERT_GT(reference.size(), 100u);

        trace->Mark();
        resets = 0;
        timerStarts = 0;
        int stored = 0;
        hooks.StoreFields = [&] {
            ++stored;
            EXPECT_FALSE(board->MasterStarted) << "fields are stored with the master stopped";
            return true;
        };
        EXPECT_TRUE(ApplyDecoder(*board, *decoder, hooks));
        const TSplit s = Split();
        EXPECT_EQ(s.Decoder, reference);
        ASSERT_GE(s.IQ.size(), 2u);
        EXPECT_EQ(s.IQ.front().second & 0x10u, 0u) << "capture off first";
        EXPECT_LT(s.IQ.front().first, s.FirstDecoder);
        EXPECT_EQ(s.IQ.back().second & 0x10u, 0x10u) << "capture back on";
        EXPECT_GT(s.IQ.back().first, s.FirstDecoder);
        EXPECT_EQ(s.IQ.back().second >> 29 & 3u, 1u);
        EXPECT_EQ(stored, 1);
        EXPECT_EQ(resets, 1);
        EXPECT_FALSE(resetWithMasterRunning);
        EXPECT_EQ(timerStarts, 1);
        EXPECT_TRUE(board->MasterStarted);
        EXPECT_EQ(board->ControlIQ.Master, 1);
        EXPECT_TRUE(board->DECLoaded);
    }
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.texts().front();
}

TEST_P(DecoderApplyTest, ARefusedFieldLoadsNothingButStartsTheTimersAndTheMasterAgain) {
    trace->Mark();
    hooks.StoreFields = [] { return false; };
    EXPECT_FALSE(ApplyDecoder(*board, *decoder, hooks));
    const TSplit s = Split();
    EXPECT_TRUE(s.Decoder.empty());
    EXPECT_EQ(timerStarts, 1);
    EXPECT_EQ(resets, 1);
    EXPECT_TRUE(board->MasterStarted);
    EXPECT_EQ(board->ControlIQ.Master, 1);
    ASSERT_FALSE(s.IQ.empty());
    EXPECT_EQ(s.IQ.back().second & 0x10u, 0x10u);
    EXPECT_FALSE(board->DECLoaded);
}

TEST_P(DecoderApplyTest, WithoutTheTabTheFieldsAreLoadedAsTheyAre) {
    decoder->DecoderType = kDecoderSSK;
    trace->Mark();
    ASSERT_TRUE(decoder->LoadDecoder());
    const auto reference = Split().Decoder;
    trace->Mark();
    EXPECT_TRUE(ApplyDecoder(*board, *decoder, {}));
    EXPECT_EQ(Split().Decoder, reference);
    EXPECT_TRUE(board->MasterStarted);
}

INSTANTIATE_TEST_SUITE_P(Models, DecoderApplyTest, ::testing::ValuesIn(kModelCases), program_test::ModelCaseName);

}  // namespace
