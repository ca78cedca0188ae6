// The thread's last error.
#include <gtest/gtest.h>

#include <thread>

#include "zport/zport.h"

namespace {

// A new thread starts at ZP_ERROR_SUCCESS, and its own set does not change the main thread's
// value, which is still ZP_ERROR_GEN_FAILURE after the join.
TEST(ZportLastError, IsKeptPerThread) {
    zp_set_last_error(ZP_ERROR_GEN_FAILURE);
    uint32_t seen_by_other = 1;
    std::thread other([&] {
        seen_by_other = zp_get_last_error();
        zp_set_last_error(ZP_ERROR_MORE_DATA);
    });
    other.join();
    EXPECT_EQ(seen_by_other, ZP_ERROR_SUCCESS);
    EXPECT_EQ(zp_get_last_error(), ZP_ERROR_GEN_FAILURE);
}

}  // namespace
