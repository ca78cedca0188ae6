// A board is open in one process at a time, as a real driver's exclusive open makes it: another
// process is refused until the holder lets go, and the system lets go for a holder that dies.
#include <cstdlib>
#include <functional>

#include "board_holder.h"
#include "rivak/driver.h"
#include "rivak_fixture.h"

namespace rivak_test {
namespace {

using rivak::Control;
using zando_test::BoardHolder;

class RivakExclusiveOpen : public RivakTest {};

TEST_F(RivakExclusiveOpen, ABoardAnotherProcessHoldsIsRefusedUntilTheHolderEndsHoweverItEnds) {
    const struct {
        const char* name;
        std::function<void(BoardHolder&)> end;
    } endings[] = {
        {"closes the board", [](BoardHolder& h) { EXPECT_EQ(h.release(), 0); }},
        {"is killed", [](BoardHolder& h) { h.kill(); }},
    };
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.name);
        BoardHolder holder(1);
        ASSERT_TRUE(holder.held()) << holder.answer();
        zp_set_last_error(0);
        EXPECT_EQ(t.Open(1), -1);
        EXPECT_EQ(zp_get_last_error(), RIVAK_ERROR_ACCESS_DENIED);
        EXPECT_EQ(Control::open_handles(1), 0u);
        EXPECT_EQ(Control::calls(1, rivak::Call::Open), 1u) << "the open reached the board and was refused";
        for (const uint32_t other : {0u, 2u}) {
            const int32_t h = open(other);
            EXPECT_EQ(t.Close(h), 0) << "board " << other << " is free";
        }
        ending.end(holder);
        const int32_t h = open(1);
        EXPECT_EQ(t.Close(h), 0);
        ASSERT_TRUE(Control::reload());
    }
}

TEST_F(RivakExclusiveOpen, ThisProcessHoldsABoardUntilItsLastHandleClosesOrAReload) {
    const int32_t a = open(1);
    const int32_t b = open(1);  // handles of one process share the board
    EXPECT_EQ(Control::open_handles(1), 2u);
    EXPECT_EQ(BoardHolder(1).answer(), "refused 5");
    ASSERT_EQ(t.Close(a), 0);
    EXPECT_EQ(BoardHolder(1).answer(), "refused 5") << "still held through the other handle";
    ASSERT_EQ(t.Close(b), 0);
    EXPECT_TRUE(BoardHolder(1).held());

    open(1);
    EXPECT_EQ(BoardHolder(1).answer(), "refused 5");
    ASSERT_TRUE(Control::reload());  // the boards go, and so do their holds
    EXPECT_TRUE(BoardHolder(1).held());
}

TEST_F(RivakExclusiveOpen, ABoardWhoseRunFolderCannotBeHadIsNotOpenedAndTheFolderIsNamed) {
    const std::string run = write_file("run", "a file, not a folder");
    const char* was = std::getenv("ZANDO_SIM_RUN");
    const std::string before = was != nullptr ? was : "";
    ::setenv("ZANDO_SIM_RUN", run.c_str(), 1);
    testing::internal::CaptureStderr();
    zp_set_last_error(0);
    const int32_t h = t.Open(0);
    const uint32_t error = zp_get_last_error();
    const std::string err = testing::internal::GetCapturedStderr();
    ::setenv("ZANDO_SIM_RUN", before.c_str(), 1);
    EXPECT_EQ(h, -1);
    EXPECT_EQ(error, ZP_ERROR_GEN_FAILURE);
    EXPECT_NE(err.find("rivak: board 0 cannot be opened: its run folder " + run + " is no folder"), std::string::npos)
        << err;
}

}  // namespace
}  // namespace rivak_test
