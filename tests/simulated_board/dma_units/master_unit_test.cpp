// cMaster / cMasterE on an access object whose DMA memory is not mapped: nothing is handed out
// and nothing is programmed.
#include <gtest/gtest.h>

#include "board_library.h"
#include "dma/master.h"
#include "rivak/control.h"

namespace {

using zando_test::utf8;

// Each test starts from reloaded default boards with board 0 open and its BAR mapped but no DMA
// memory; draining the DMA master write log here leaves only the writes the test itself causes.
class MasterWithoutMemory : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(rivak::Control::reload());
        ASSERT_TRUE(access.Ready());
        ASSERT_EQ(access.Open(0), 0);
        ASSERT_EQ(access.BARMap(), 0);
        ASSERT_FALSE(access.MemoryMapped());
        rivak::Control::take_dma_master_writes(0);
    }
    void TearDown() override {
        access.BARUnmap();
        access.Close();
    }
    zando::cRIVAK access;
};

TEST_F(MasterWithoutMemory, HandsOutNoTable) {
    zando::cMasterE master(&access);
    TMapMemData out{};
    out.Count = 0xDEAD;
    // Returns 1 and leaves out.Count at its 0xDEAD marker, so nothing of a table is copied out.
    EXPECT_EQ(master.CopyBufferTable(&out), 1);
    EXPECT_EQ(out.Count, 0xDEADu) << "untouched";
    EXPECT_EQ(utf8(master.ErrorText()), "Память не отображена в устройство");
}

TEST_F(MasterWithoutMemory, ProgramsNoDescriptors) {
    TMapMemBuffer records[4]{};
    const TMapMemData table{4, records, 0, 0};
    zando::cMasterE model_e(&access);
    zando::cMaster others(&access);
    // Both classes, called through the cMaster pointer, must refuse with 1 and the same message.
    for (zando::cMaster* master : {static_cast<zando::cMaster*>(&model_e), &others}) {
        EXPECT_EQ(master->LoadDescriptors(&table, 4, 17), 1);
        EXPECT_EQ(utf8(master->ErrorText()), "Память не отображена в устройство");
    }
    // No descriptor write reached board 0 from either master.
    EXPECT_TRUE(rivak::Control::take_dma_master_writes(0).empty());
}

}  // namespace
