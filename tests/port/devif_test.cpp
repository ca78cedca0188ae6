// The device-interface list. The driver may or may not load here (it registers its own class);
// these tests use a class of their own.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "zport/zport.h"

namespace {

constexpr const char* kClass = "{5a4e0d1c-0000-4000-8000-7a706f727474}";
constexpr const char* kFirst =
    "\\\\?\\pci#ven_bbbb&dev_0018#1#{5a4e0d1c-0000-4000-8000-7a706f727474}";
constexpr const char* kSecond =
    "\\\\?\\pci#ven_bbbb&dev_0019#2#{5a4e0d1c-0000-4000-8000-7a706f727474}";

uint32_t count_of(const char* cls) {
    // The count starts at a value no test expects, so a call that reports success without writing
    // the count still fails the comparison.
    uint32_t count = 0xFFFF;
    EXPECT_EQ(zp_devif_count(cls, &count), ZP_ERROR_SUCCESS);
    return count;
}

std::string path_of(const char* cls, uint32_t index) {
    std::array<char, 256> out{};
    size_t needed = 0;
    EXPECT_EQ(zp_devif_path(cls, index, out.data(), out.size(), &needed), ZP_ERROR_SUCCESS);
    // The buffer is zero-filled, so a failed call returns an empty string.
    return out.data();
}

class ZportDevif : public ::testing::Test {
protected:
    // The list outlives each test in the process. Each test therefore starts and ends with the
    // class empty, and TearDown also stops any pending forced failures, even when a test ended
    // early.
    void SetUp() override { zp_devif_clear(kClass); }
    void TearDown() override {
        zp_devif_fail_queries(0);
        zp_devif_clear(kClass);
    }
};

TEST_F(ZportDevif, ListsDevicesInTheOrderTheyWereAdded) {
    EXPECT_EQ(count_of(kClass), 0u);
    zp_devif_add(kClass, kFirst);
    zp_devif_add(kClass, kSecond);
    // Adding a path that is already listed changes neither the count nor the order.
    zp_devif_add(kClass, kFirst);  // registered already
    EXPECT_EQ(count_of(kClass), 2u);
    EXPECT_EQ(path_of(kClass, 0), kFirst);
    EXPECT_EQ(path_of(kClass, 1), kSecond);
    std::array<char, 256> out{};
    // An index equal to the count ends the enumeration, and a null `needed` is accepted.
    EXPECT_EQ(zp_devif_path(kClass, 2, out.data(), out.size(), nullptr), ZP_ERROR_NO_MORE_ITEMS);
    // An unknown class is not an error; it just has no entries.
    EXPECT_EQ(count_of("{00000000-0000-0000-0000-000000000000}"), 0u);
}

TEST_F(ZportDevif, ClassNamesIgnoreLetterCase) {
    zp_devif_add(kClass, kFirst);
    EXPECT_EQ(count_of("{5A4E0D1C-0000-4000-8000-7A706F727474}"), 1u);
}

TEST_F(ZportDevif, ClearRemovesTheClassOnly) {
    constexpr const char* other = "{5a4e0d1c-0000-4000-8000-000000000002}";
    zp_devif_add(kClass, kFirst);
    zp_devif_add(other, kSecond);
    zp_devif_clear(kClass);
    EXPECT_EQ(count_of(kClass), 0u);
    EXPECT_EQ(count_of(other), 1u);
    zp_devif_clear(other);
}

TEST_F(ZportDevif, SmallBufferReportsTheSizeNeeded) {
    zp_devif_add(kClass, kFirst);
    // This size includes the terminator. One byte less fails, reports the full size and leaves the
    // buffer untouched.
    const size_t size = std::string(kFirst).size() + 1;
    std::vector<char> out(size, '#');
    size_t needed = 0;
    EXPECT_EQ(zp_devif_path(kClass, 0, out.data(), size - 1, &needed),
              ZP_ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(needed, size);
    EXPECT_EQ(out[0], '#');
    // A null buffer with zero capacity works as a size query.
    EXPECT_EQ(zp_devif_path(kClass, 0, nullptr, 0, &needed), ZP_ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(zp_devif_path(kClass, 0, out.data(), size, &needed), ZP_ERROR_SUCCESS);
    EXPECT_STREQ(out.data(), kFirst);
}

TEST_F(ZportDevif, FailedQueriesCountDownOverCountAndPath) {
    zp_devif_add(kClass, kFirst);
    // The next two queries fail, whichever call makes them; the third and later ones succeed
    // again.
    zp_devif_fail_queries(2);
    uint32_t count = 0;
    std::array<char, 256> out{};
    EXPECT_EQ(zp_devif_count(kClass, &count), ZP_ERROR_GEN_FAILURE);
    EXPECT_EQ(zp_devif_path(kClass, 0, out.data(), out.size(), nullptr), ZP_ERROR_GEN_FAILURE);
    EXPECT_EQ(zp_get_last_error(), ZP_ERROR_GEN_FAILURE);
    EXPECT_EQ(count_of(kClass), 1u);
    EXPECT_EQ(path_of(kClass, 0), kFirst);
}

TEST_F(ZportDevif, ConcurrentRegistrationsAndQueriesAgree) {
    // Four threads each add 50 distinct paths, so none of them counts as a duplicate and exactly
    // 200 must be listed. The interleaved counts only have to complete; their values are not
    // checked.
    constexpr int kThreads = 4;
    constexpr int kEach = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kEach; ++i) {
                char path[64];
                std::snprintf(path, sizeof path, "dev-%d-%d", t, i);
                zp_devif_add(kClass, path);
                uint32_t count = 0;
                zp_devif_count(kClass, &count);
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(count_of(kClass), static_cast<uint32_t>(kThreads * kEach));
}

TEST(ZportDriver, LoadsOnceWhateverTheOutcome) {
    // The driver is built by its own target and may be absent; either way the answer is stable.
    const void* first = zp_driver();
    // Only a failed load returns null, and it leaves ZP_ERROR_MOD_NOT_FOUND as the last error.
    if (first == nullptr) {
        EXPECT_EQ(zp_get_last_error(), ZP_ERROR_MOD_NOT_FOUND);
    }
    EXPECT_EQ(zp_driver(), first);
}

}  // namespace
