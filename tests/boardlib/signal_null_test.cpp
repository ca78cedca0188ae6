// Every signal-path export refuses a device without its module (an empty slot, a failed open)
// and every null argument with -1 and its own text, in every build.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "signal_exports.h"

using namespace zando_test;

namespace {

// One named call of one export with fixed arguments. The name serves twice: as the trace label and
// as the prefix the library must put in its error text. The call gets the exports table and a
// pointer to a board number, so each case can be run against any number.
struct Refusal {
    std::string name;
    std::function<int32_t(const SignalExports&, uint8_t*)> call;
};

// Inherits SignalTest's setup. It empties the fixture folder, asserts the reload, and opens the
// build's default board n; teardown releases n.
class SignalRefusal : public SignalTest {};

// The null cases run first on the opened board, so the write counter on n measures them alone. The
// good calls then run against slot 7, number 200, and finally board n after its open was made to
// fail.
TEST_P(SignalRefusal, NoModuleAndNullArgumentsAreRefused) {
    const char path[] = "/nonexistent";
    double d = 1e6;
    float f = 1.0f;
    int32_t i = 0;
    uint32_t u = 0;
    uint8_t b = 0;
    TSignalParams params{};
    uint16_t taps[13] = {};
    TEQCoeffTable table{1, taps, taps};
    TDMPXParams dmpx{};

    // Calls with good arguments: refused only for want of the module.
    const Refusal good[] = {
        {"SetTiming", [&](auto& e, uint8_t* dev) { return e.SetTiming(dev, &d); }},
        {"SetSignalType", [&](auto& e, uint8_t* dev) { return e.SetSignalType(dev, &b, &b); }},
        {"GetSignalParameters", [&](auto& e, uint8_t* dev) { return e.GetSignalParameters(dev, &params); }},
        {"GetBitStatus", [&](auto& e, uint8_t* dev) { return e.GetBitStatus(dev, &u); }},
        {"LoadPackMode", [&](auto& e, uint8_t* dev) { return e.LoadPackMode(dev, path); }},
        {"FilterLoad", [&](auto& e, uint8_t* dev) { return e.FilterLoad(dev, path, &b, &b); }},
        {"EQManualCoeffLoad", [&](auto& e, uint8_t* dev) { return e.EQManualCoeffLoad(dev, &table); }},
        {"EQGetCoeff", [&](auto& e, uint8_t* dev) { return e.EQGetCoeff(dev, &table); }},
        {"EQControl", [&](auto& e, uint8_t* dev) { return e.EQControl(dev, &i); }},
        {"EQErrorTblLoad", [&](auto& e, uint8_t* dev) { return e.EQErrorTblLoad(dev, path); }},
        {"DMPXControl", [&](auto& e, uint8_t* dev) { return e.DMPXControl(dev, &dmpx); }},
        {"DMPXStatus", [&](auto& e, uint8_t* dev) { return e.DMPXStatus(dev, &u); }},
        {"DMPXLoad", [&](auto& e, uint8_t* dev) { return e.DMPXLoad(dev, path); }},
        {"ISOCVRTSetTiming", [&](auto& e, uint8_t* dev) { return e.ISOCVRTSetTiming(dev, &f, &f); }},
        {"ISOCVRTGetLoading", [&](auto& e, uint8_t* dev) { return e.ISOCVRTGetLoading(dev, &i); }},
        {"SimulatorSetCarrier", [&](auto& e, uint8_t* dev) { return e.SimulatorSetCarrier(dev, &d); }},
        {"SimulatorSetTiming", [&](auto& e, uint8_t* dev) { return e.SimulatorSetTiming(dev, &d); }},
        {"SimulatorControl", [&](auto& e, uint8_t* dev) { return e.SimulatorControl(dev, &i); }},
        {"SimulatorLoad", [&](auto& e, uint8_t* dev) { return e.SimulatorLoad(dev, path); }},
    };
    // Each null argument of each export, on the opened board.
    TEQCoeffTable no_upper{1, nullptr, taps}, no_lower{1, taps, nullptr};
    // Each entry passes exactly one null and keeps the other arguments valid, so a refusal can
    // only come from that one argument. The coefficient table cases check each pointer field
    // inside the table, not just the table pointer.
    const Refusal null_args[] = {
        {"SetTiming", [&](auto& e, uint8_t* dev) { return e.SetTiming(dev, nullptr); }},
        {"SetSignalType", [&](auto& e, uint8_t* dev) { return e.SetSignalType(dev, nullptr, &b); }},
        {"SetSignalType", [&](auto& e, uint8_t* dev) { return e.SetSignalType(dev, &b, nullptr); }},
        {"GetSignalParameters", [&](auto& e, uint8_t* dev) { return e.GetSignalParameters(dev, nullptr); }},
        {"GetBitStatus", [&](auto& e, uint8_t* dev) { return e.GetBitStatus(dev, nullptr); }},
        {"LoadPackMode", [&](auto& e, uint8_t* dev) { return e.LoadPackMode(dev, nullptr); }},
        {"FilterLoad", [&](auto& e, uint8_t* dev) { return e.FilterLoad(dev, nullptr, &b, &b); }},
        {"FilterLoad", [&](auto& e, uint8_t* dev) { return e.FilterLoad(dev, path, nullptr, &b); }},
        {"FilterLoad", [&](auto& e, uint8_t* dev) { return e.FilterLoad(dev, path, &b, nullptr); }},
        {"EQManualCoeffLoad", [&](auto& e, uint8_t* dev) { return e.EQManualCoeffLoad(dev, nullptr); }},
        {"EQManualCoeffLoad", [&](auto& e, uint8_t* dev) { return e.EQManualCoeffLoad(dev, &no_upper); }},
        {"EQManualCoeffLoad", [&](auto& e, uint8_t* dev) { return e.EQManualCoeffLoad(dev, &no_lower); }},
        {"EQGetCoeff", [&](auto& e, uint8_t* dev) { return e.EQGetCoeff(dev, nullptr); }},
        {"EQGetCoeff", [&](auto& e, uint8_t* dev) { return e.EQGetCoeff(dev, &no_upper); }},
        {"EQGetCoeff", [&](auto& e, uint8_t* dev) { return e.EQGetCoeff(dev, &no_lower); }},
        {"EQControl", [&](auto& e, uint8_t* dev) { return e.EQControl(dev, nullptr); }},
        {"EQErrorTblLoad", [&](auto& e, uint8_t* dev) { return e.EQErrorTblLoad(dev, nullptr); }},
        {"DMPXControl", [&](auto& e, uint8_t* dev) { return e.DMPXControl(dev, nullptr); }},
        {"DMPXStatus", [&](auto& e, uint8_t* dev) { return e.DMPXStatus(dev, nullptr); }},
        {"DMPXLoad", [&](auto& e, uint8_t* dev) { return e.DMPXLoad(dev, nullptr); }},
        {"ISOCVRTSetTiming", [&](auto& e, uint8_t* dev) { return e.ISOCVRTSetTiming(dev, nullptr, &f); }},
        {"ISOCVRTSetTiming", [&](auto& e, uint8_t* dev) { return e.ISOCVRTSetTiming(dev, &f, nullptr); }},
        {"ISOCVRTGetLoading", [&](auto& e, uint8_t* dev) { return e.ISOCVRTGetLoading(dev, nullptr); }},
        {"SimulatorSetCarrier", [&](auto& e, uint8_t* dev) { return e.SimulatorSetCarrier(dev, nullptr); }},
        {"SimulatorSetTiming", [&](auto& e, uint8_t* dev) { return e.SimulatorSetTiming(dev, nullptr); }},
        {"SimulatorControl", [&](auto& e, uint8_t* dev) { return e.SimulatorControl(dev, nullptr); }},
        {"SimulatorLoad", [&](auto& e, uint8_t* dev) { return e.SimulatorLoad(dev, nullptr); }},
    };

    // Copies the number into a local because the exports take a pointer to it. Each refusal must
    // return -1 and leave exactly that text, with the number in brackets and a line end. For
    // example, SetTiming on slot 7 must leave "SetTiming [7]: " followed by the fixed message.
    const auto expect_refused = [&](const Refusal& r, uint8_t dev, const std::string& why) {
        SCOPED_TRACE(r.name + " " + why);
        uint8_t number = dev;
        EXPECT_EQ(r.call(x, &number), -1);
        EXPECT_EQ(lib.error(), r.name + " [" + std::to_string(dev) + "]: NULL-объект или NULL-параметр\n");
    };

    // Only writes on board n are counted. An unchanged count after all the null cases shows that
    // none of them reached a register.
    const uint32_t writes_before = rivak::Control::calls(n, rivak::Call::Write);
    for (const Refusal& r : null_args) expect_refused(r, n, "null argument");
    EXPECT_EQ(rivak::Control::calls(n, rivak::Call::Write), writes_before) << "a refusal touches no register";

    // A slot never filled, a number past the table, and a context whose open failed.
    for (const Refusal& r : good) expect_refused(r, 7, "empty slot");
    // 200 must still be refused with the same text, showing "[200]", rather than being used as an
    // index.
    for (const Refusal& r : good) expect_refused(r, 200, "number past the table");
    // Board n is released and the reload asserted before the fault is set, as in SetUp, so that
    // the next create runs against the fault.
    lib.release(n);
    ASSERT_TRUE(rivak::Control::reload());
    // With this BarMap fault, create must return 1. That leaves a context whose open failed, and
    // each good call on n must then be refused like an empty slot.
    rivak::Control::set_fault(n, rivak::Call::BarMap, {3, 31, -1});
    EXPECT_EQ(lib.create(n), 1);
    for (const Refusal& r : good) expect_refused(r, n, "failed open");
}

// Runs the whole suite once per entry of kSignalBuilds; PrintTo names each run by its file.
INSTANTIATE_TEST_SUITE_P(Builds, SignalRefusal, ::testing::ValuesIn(kSignalBuilds));

}  // namespace
