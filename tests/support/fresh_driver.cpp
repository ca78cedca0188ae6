// Linked into a test program whose cases share one process (a whole or shuffled run): every case
// starts from what a process of its own would give it. A case may point ZANDO_SIM or
// ZANDO_REGISTRY at a file of its own, arm faults or failing device queries, or leave handles
// open; each case gets back the environment the process started with and a driver rebuilt from
// it (fresh boards, no faults, counters at zero).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "rivak/control.h"

namespace {

// The variables the driver and the registry read at a rebuild that tests change.
constexpr const char* kVariables[] = {"ZANDO_SIM", "ZANDO_REGISTRY", "ZANDO_TRACE"};

class FreshDriver : public ::testing::EmptyTestEventListener {
public:
    FreshDriver() {
        for (std::size_t i = 0; i < std::size(kVariables); ++i) {
            if (const char* value = std::getenv(kVariables[i])) saved_[i] = value;
        }
    }

    void OnTestStart(const ::testing::TestInfo&) override {
        for (std::size_t i = 0; i < std::size(kVariables); ++i) {
            if (saved_[i]) {
                ::setenv(kVariables[i], saved_[i]->c_str(), 1);
            } else {
                ::unsetenv(kVariables[i]);
            }
        }
        rivak::Control::fail_device_queries(0);
        std::string error;
        // The case's own checks fail on a driver without boards; this says why.
        if (!rivak::Control::reload(&error)) std::fprintf(stderr, "fresh driver: %s\n", error.c_str());
    }

private:
    std::optional<std::string> saved_[std::size(kVariables)];
};

// Registered before main: the programs use GoogleTest's own main.
[[maybe_unused]] const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshDriver);
    return true;
}();

}  // namespace
