// Every export that takes a pointer refuses a null one with its own code and text, in every
// build, before it touches a register; and every export refuses a device without its module
// (a slot never filled, a number past the table, a context whose open failed, no number at all).
// One table says it for all of them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "firmware_exports.h"
#include "register_traffic.h"
#include "zando.h"
#include "zport/zport.h"

namespace zando_test {
namespace {

// The words every null refusal ends with; refusal_text puts them after the export's text name and
// device number, and ADeviceWithoutItsModuleIsRefused expects the same words when there is no
// module, except for RAMLoad.
constexpr const char* kNull = "NULL-объект или NULL-параметр";

// One export's refusal. `call` binds the export from the build and calls it for the device
// number given; INT32_MIN when the build has no such export.
using Call = std::function<int32_t(const BoardLibrary&, uint8_t*)>;
// One row of the refusal table. The checks compare what `call` returns with `result` and compare
// lib.error() with the text refusal_text builds from `text_name`, the device number and `ending`.
// The label only names the row in failure traces, so two rows may share a text name, as with
// exports that take two pointers.
struct Refusal {
    std::string label;      // what the trace shows: the export and the argument left null
    std::string text_name;  // the export as its texts name it
    int32_t result = -1;    // what the refusal returns
    const char* ending = "\n";  // what follows the text (some exports end it without a line end)
    Call call;
};

// Binds an export by name with the type zando.h declares for it; nullptr when this build has none.
#define ZANDO_EXPORT(name) reinterpret_cast<decltype(&::name)>(zp_get_proc(lib.handle(), #name))
// A call of `name` with these arguments; an export the build lacks gives INT32_MIN.
#define ZANDO_CALL(name, ...)                                                    \
    [&](const BoardLibrary& lib, [[maybe_unused]] uint8_t* dev) -> int32_t {     \
        auto fn = ZANDO_EXPORT(name);                                            \
        return fn ? static_cast<int32_t>(fn(__VA_ARGS__)) : INT32_MIN;           \
    }

// The arguments the calls take when they are not left null.
struct Arguments {
    // The non-null arguments only need to be valid pointers of the right type. Every call that
    // carries them is expected to be refused for another reason first, so the path never has to
    // exist and the numbers never reach a board.
    const char* path = "/nonexistent";
    double d = 1e8;
    float f = 1.0f;
    int32_t i = 0;
    uint32_t u = 0;
    uint32_t words[2] = {0, 0};
    uint8_t b = 0;
    // Four text exports in good_arguments write into this buffer. Both tests end by checking it
    // still holds this value, which shows a refusal writes nothing into the caller's text.
    char text[16] = "untouched";
    TGCValues gc{};
    TTimingControl timing{};
    TSignalParams params{};
    uint16_t taps[13] = {};
    // A table whose two tap pointers are both set, both aimed at the same 13 entries. no_upper and
    // no_lower each clear one of them, so EQManualCoeffLoad and EQGetCoeff get one row per tap
    // pointer.
    TEQCoeffTable table{1, taps, taps};
    TEQCoeffTable no_upper{1, nullptr, taps};
    TEQCoeffTable no_lower{1, taps, nullptr};
    TDMPXParams dmpx{};
    TMapMemData buffers{};
    TInterruptInfo info{};
    TOverflowCounters overflow{};
    uint8_t data[16] = {};
    // Used by the register access exports when a device has no module; null_arguments passes
    // nullptr there instead.
    TPortIO io{0, 0};
};

// Each pointer argument of each export left null in turn, on an opened board.
std::vector<Refusal> null_arguments(Arguments& a) {
    // Builds a row whose label and text name are given separately, because labels such as
    // "FPGALoad kind" add the argument left null. Most exports refuse with -1 and a line end, so
    // those are the defaults. Rows that differ pass both: MeasureCarrier returns -1 with no line
    // end, and ReadChannelData, _devinp and _devoutp return 1 with no line end.
    auto refusal = [](std::string label, std::string name, Call call, int32_t result = -1, const char* ending = "\n") {
        return Refusal{std::move(label), std::move(name), result, ending, std::move(call)};
    };
    // Each row runs on its own against the opened board, so the order only groups the exports. An
    // export with several pointer arguments appears once per pointer, and each of its other
    // pointers is filled from `a`. That way the one null pointer is the only reason left to
    // refuse.
    return {
        // module
        refusal("GetModuleSerialNumber", "GetModuleSerialNumber", ZANDO_CALL(GetModuleSerialNumber, dev, nullptr)),
        refusal("GetModuleVersion", "GetModuleVersion", ZANDO_CALL(GetModuleVersion, dev, nullptr)),
        refusal("GetLConvertorSerialNumber", "GetLConvertorSerialNumber", ZANDO_CALL(GetLConvertorSerialNumber, dev, nullptr)),
        refusal("GetLConvertorVersion", "GetLConvertorVersion", ZANDO_CALL(GetLConvertorVersion, dev, nullptr)),
        refusal("GetInterfaceVersion", "GetInterfaceVersion", ZANDO_CALL(GetInterfaceVersion, dev, nullptr)),
        refusal("GetPCBTemperature", "GetPCBTemperature", ZANDO_CALL(GetPCBTemperature, dev, nullptr)),
        refusal("GetFPGATemperature", "GetFPGATemperature", ZANDO_CALL(GetFPGATemperature, dev, nullptr)),
        refusal("sSynthLoad", "sSynthLoad", ZANDO_CALL(sSynthLoad, dev, nullptr)),
        refusal("GetLConvertorType", "GetLConvertorType", ZANDO_CALL(GetLConvertorType, dev, nullptr)),
        // firmware
        refusal("FPGALoad kind", "FPGALoad", ZANDO_CALL(FPGALoad, dev, nullptr, a.path)),
        refusal("FPGALoad path", "FPGALoad", ZANDO_CALL(FPGALoad, dev, "DEM", nullptr)),
        refusal("RAMLoad", "RAMLoad", ZANDO_CALL(RAMLoad, dev, nullptr)),
        // carrier, gain chain, timing
        refusal("SetCarrier", "SetCarrier", ZANDO_CALL(SetCarrier, dev, nullptr)),
        refusal("SetCarrierMulti", "SetCarrierMulti", ZANDO_CALL(SetCarrierMulti, dev, nullptr)),
        refusal("MeasureCarrier", "MeasureCarrier", ZANDO_CALL(MeasureCarrier, dev, 0, nullptr), -1, ""),
        refusal("AttenuatorControl", "Attenuator", ZANDO_CALL(AttenuatorControl, dev, nullptr)),
        refusal("FirstGainControl", "FirstGainCtrl", ZANDO_CALL(FirstGainControl, dev, nullptr)),
        refusal("SecondGainControl", "SecondGainCtrl", ZANDO_CALL(SecondGainControl, dev, nullptr)),
        refusal("GetGCValues", "GetGCValues", ZANDO_CALL(GetGCValues, dev, nullptr)),
        refusal("GetGCValuesMulti", "GetGCValuesMulti", ZANDO_CALL(GetGCValuesMulti, dev, nullptr)),
        refusal("SetTiming", "SetTiming", ZANDO_CALL(SetTiming, dev, nullptr)),
        refusal("GetTimingControl", "GetTimingControl", ZANDO_CALL(GetTimingControl, dev, nullptr)),
        refusal("MeasureTiming", "MeasureTiming", ZANDO_CALL(MeasureTiming, dev, 0, nullptr)),
        refusal("SetTimingMode", "SetTimingMode", ZANDO_CALL(SetTimingMode, dev, nullptr)),
        // signal path
        refusal("SetSignalType modulation", "SetSignalType", ZANDO_CALL(SetSignalType, dev, nullptr, &a.b)),
        refusal("SetSignalType code rate", "SetSignalType", ZANDO_CALL(SetSignalType, dev, &a.b, nullptr)),
        refusal("GetSignalParameters", "GetSignalParameters", ZANDO_CALL(GetSignalParameters, dev, nullptr)),
        refusal("GetBitStatus", "GetBitStatus", ZANDO_CALL(GetBitStatus, dev, nullptr)),
        refusal("LoadPackMode", "LoadPackMode", ZANDO_CALL(LoadPackMode, dev, nullptr)),
        refusal("FilterLoad directory", "FilterLoad", ZANDO_CALL(FilterLoad, dev, nullptr, &a.b, &a.b)),
        refusal("FilterLoad kind", "FilterLoad", ZANDO_CALL(FilterLoad, dev, a.path, nullptr, &a.b)),
        refusal("FilterLoad index", "FilterLoad", ZANDO_CALL(FilterLoad, dev, a.path, &a.b, nullptr)),
        refusal("EQManualCoeffLoad", "EQManualCoeffLoad", ZANDO_CALL(EQManualCoeffLoad, dev, nullptr)),
        refusal("EQManualCoeffLoad upper taps", "EQManualCoeffLoad", ZANDO_CALL(EQManualCoeffLoad, dev, &a.no_upper)),
        refusal("EQManualCoeffLoad lower taps", "EQManualCoeffLoad", ZANDO_CALL(EQManualCoeffLoad, dev, &a.no_lower)),
        refusal("EQGetCoeff", "EQGetCoeff", ZANDO_CALL(EQGetCoeff, dev, nullptr)),
        refusal("EQGetCoeff upper taps", "EQGetCoeff", ZANDO_CALL(EQGetCoeff, dev, &a.no_upper)),
        refusal("EQGetCoeff lower taps", "EQGetCoeff", ZANDO_CALL(EQGetCoeff, dev, &a.no_lower)),
        refusal("EQControl", "EQControl", ZANDO_CALL(EQControl, dev, nullptr)),
        refusal("EQErrorTblLoad", "EQErrorTblLoad", ZANDO_CALL(EQErrorTblLoad, dev, nullptr)),
        refusal("DMPXControl", "DMPXControl", ZANDO_CALL(DMPXControl, dev, nullptr)),
        refusal("DMPXStatus", "DMPXStatus", ZANDO_CALL(DMPXStatus, dev, nullptr)),
        refusal("DMPXLoad", "DMPXLoad", ZANDO_CALL(DMPXLoad, dev, nullptr)),
        refusal("ISOCVRTSetTiming first", "ISOCVRTSetTiming", ZANDO_CALL(ISOCVRTSetTiming, dev, nullptr, &a.f)),
        refusal("ISOCVRTSetTiming second", "ISOCVRTSetTiming", ZANDO_CALL(ISOCVRTSetTiming, dev, &a.f, nullptr)),
        refusal("ISOCVRTGetLoading", "ISOCVRTGetLoading", ZANDO_CALL(ISOCVRTGetLoading, dev, nullptr)),
        refusal("SimulatorSetCarrier", "SimulatorSetCarrier", ZANDO_CALL(SimulatorSetCarrier, dev, nullptr)),
        refusal("SimulatorSetTiming", "SimulatorSetTiming", ZANDO_CALL(SimulatorSetTiming, dev, nullptr)),
        refusal("SimulatorControl", "SimulatorControl", ZANDO_CALL(SimulatorControl, dev, nullptr)),
        refusal("SimulatorLoad", "SimulatorLoad", ZANDO_CALL(SimulatorLoad, dev, nullptr)),
        // DMA master, data channels, channel control
        refusal("MasterLoad", "MasterLoad", ZANDO_CALL(MasterLoad, dev, nullptr)),
        refusal("MasterStart", "MasterStart", ZANDO_CALL(MasterStart, dev, nullptr)),
        refusal("MasterGetBuffers", "MasterGetBuffers", ZANDO_CALL(MasterGetBuffers, dev, nullptr)),
        refusal("MasterGetInterruptInfo", "MasterGetInterruptInfo", ZANDO_CALL(MasterGetInterruptInfo, dev, nullptr)),
        refusal("ReadChannelData buffer", "ReadChannelData",
                ZANDO_CALL(ReadChannelData, dev, 1, nullptr, sizeof a.data, &a.u, 0), 1, ""),
        refusal("ReadChannelData count", "ReadChannelData",
                ZANDO_CALL(ReadChannelData, dev, 1, a.data, sizeof a.data, nullptr, 0), 1, ""),
        refusal("IQControl", "IQControl", ZANDO_CALL(IQControl, dev, nullptr)),
        refusal("DMDControl", "DMDControl", ZANDO_CALL(DMDControl, dev, nullptr)),
        refusal("DMA3CHControl", "DMA3CHControl", ZANDO_CALL(DMA3CHControl, dev, nullptr)),
        refusal("PLLControl", "PLLControl", ZANDO_CALL(PLLControl, dev, nullptr)),
        refusal("CircuitReset", "CircuitReset", ZANDO_CALL(CircuitReset, dev, nullptr)),
        refusal("OverflowCounters", "OverflowCounters", ZANDO_CALL(OverflowCounters, dev, nullptr)),
        // register access
        refusal("_devinp", "_devinp", ZANDO_CALL(_devinp, dev, nullptr), 1, ""),
        refusal("_devoutp", "_devoutp", ZANDO_CALL(_devoutp, dev, nullptr), 1, ""),
    };
}

// Each export with good arguments, for a device that has no module.
std::vector<Refusal> good_arguments(Arguments& a) {
    // The text name is copied before `name` is moved into the label. Moving first would leave the
    // text name empty. Rows whose text name differs from their label are written out directly
    // further down, as with AttenuatorControl, which texts call Attenuator.
    auto refusal = [](std::string name, Call call, int32_t result = -1, const char* ending = "\n") {
        std::string text_name = name;
        return Refusal{std::move(name), std::move(text_name), result, ending, std::move(call)};
    };
    // Every argument here is valid, so the only reason left to refuse is the device. This list
    // also holds exports that take no pointer besides the device number, such as ADCLoad,
    // ADCLoadMulti and MasterStop. Those exports have no row in null_arguments.
    return {
        refusal("GetModuleSerialNumber", ZANDO_CALL(GetModuleSerialNumber, dev, a.text)),
        refusal("GetModuleVersion", ZANDO_CALL(GetModuleVersion, dev, a.text)),
        refusal("GetLConvertorSerialNumber", ZANDO_CALL(GetLConvertorSerialNumber, dev, a.text)),
        refusal("GetLConvertorVersion", ZANDO_CALL(GetLConvertorVersion, dev, a.text)),
        refusal("GetInterfaceVersion", ZANDO_CALL(GetInterfaceVersion, dev, &a.u)),
        refusal("GetPCBTemperature", ZANDO_CALL(GetPCBTemperature, dev, &a.f)),
        refusal("GetFPGATemperature", ZANDO_CALL(GetFPGATemperature, dev, &a.f)),
        refusal("sSynthLoad", ZANDO_CALL(sSynthLoad, dev, &a.d)),
        refusal("GetLConvertorType", ZANDO_CALL(GetLConvertorType, dev, &a.b)),
        refusal("FPGALoad", ZANDO_CALL(FPGALoad, dev, "DEM", a.path)),
        refusal("RAMLoad", ZANDO_CALL(RAMLoad, dev, a.path)),
        refusal("ADCLoad", ZANDO_CALL(ADCLoad, dev)),
        refusal("ADCLoadMulti", ZANDO_CALL(ADCLoadMulti, dev)),
        refusal("SetCarrier", ZANDO_CALL(SetCarrier, dev, &a.d)),
        refusal("SetCarrierMulti", ZANDO_CALL(SetCarrierMulti, dev, &a.d)),
        refusal("MeasureCarrier", ZANDO_CALL(MeasureCarrier, dev, 0, &a.d), -1, ""),
        Refusal{"AttenuatorControl", "Attenuator", -1, "\n", ZANDO_CALL(AttenuatorControl, dev, &a.i)},
        Refusal{"FirstGainControl", "FirstGainCtrl", -1, "\n", ZANDO_CALL(FirstGainControl, dev, &a.u)},
        Refusal{"SecondGainControl", "SecondGainCtrl", -1, "\n", ZANDO_CALL(SecondGainControl, dev, a.words)},
        refusal("GetGCValues", ZANDO_CALL(GetGCValues, dev, &a.gc)),
        refusal("GetGCValuesMulti", ZANDO_CALL(GetGCValuesMulti, dev, &a.gc)),
        refusal("SetTiming", ZANDO_CALL(SetTiming, dev, &a.d)),
        refusal("GetTimingControl", ZANDO_CALL(GetTimingControl, dev, &a.timing)),
        refusal("MeasureTiming", ZANDO_CALL(MeasureTiming, dev, 0, &a.d)),
        refusal("SetTimingMode", ZANDO_CALL(SetTimingMode, dev, &a.i)),
        refusal("SetSignalType", ZANDO_CALL(SetSignalType, dev, &a.b, &a.b)),
        refusal("GetSignalParameters", ZANDO_CALL(GetSignalParameters, dev, &a.params)),
        refusal("GetBitStatus", ZANDO_CALL(GetBitStatus, dev, &a.u)),
        refusal("LoadPackMode", ZANDO_CALL(LoadPackMode, dev, a.path)),
        refusal("FilterLoad", ZANDO_CALL(FilterLoad, dev, a.path, &a.b, &a.b)),
        refusal("EQManualCoeffLoad", ZANDO_CALL(EQManualCoeffLoad, dev, &a.table)),
        refusal("EQGetCoeff", ZANDO_CALL(EQGetCoeff, dev, &a.table)),
        refusal("EQControl", ZANDO_CALL(EQControl, dev, &a.i)),
        refusal("EQErrorTblLoad", ZANDO_CALL(EQErrorTblLoad, dev, a.path)),
        refusal("DMPXControl", ZANDO_CALL(DMPXControl, dev, &a.dmpx)),
        refusal("DMPXStatus", ZANDO_CALL(DMPXStatus, dev, &a.u)),
        refusal("DMPXLoad", ZANDO_CALL(DMPXLoad, dev, a.path)),
        refusal("ISOCVRTSetTiming", ZANDO_CALL(ISOCVRTSetTiming, dev, &a.f, &a.f)),
        refusal("ISOCVRTGetLoading", ZANDO_CALL(ISOCVRTGetLoading, dev, &a.i)),
        refusal("SimulatorSetCarrier", ZANDO_CALL(SimulatorSetCarrier, dev, &a.d)),
        refusal("SimulatorSetTiming", ZANDO_CALL(SimulatorSetTiming, dev, &a.d)),
        refusal("SimulatorControl", ZANDO_CALL(SimulatorControl, dev, &a.i)),
        refusal("SimulatorLoad", ZANDO_CALL(SimulatorLoad, dev, a.path)),
        refusal("MasterLoad", ZANDO_CALL(MasterLoad, dev, &a.buffers)),
        refusal("MasterStart", ZANDO_CALL(MasterStart, dev, &a.u)),
        refusal("MasterStop", ZANDO_CALL(MasterStop, dev)),
        refusal("MasterGetBuffers", ZANDO_CALL(MasterGetBuffers, dev, &a.buffers)),
        refusal("MasterGetInterruptInfo", ZANDO_CALL(MasterGetInterruptInfo, dev, &a.info)),
        refusal("ReadChannelData", ZANDO_CALL(ReadChannelData, dev, 1, a.data, sizeof a.data, &a.u, 0), 1, ""),
        refusal("IQControl", ZANDO_CALL(IQControl, dev, &a.i)),
        refusal("DMDControl", ZANDO_CALL(DMDControl, dev, &a.i)),
        refusal("DMA3CHControl", ZANDO_CALL(DMA3CHControl, dev, &a.i)),
        refusal("PLLControl", ZANDO_CALL(PLLControl, dev, &a.i)),
        refusal("CircuitReset", ZANDO_CALL(CircuitReset, dev, &a.i)),
        refusal("OverflowCounters", ZANDO_CALL(OverflowCounters, dev, &a.overflow)),
        refusal("_devinp", ZANDO_CALL(_devinp, dev, &a.io), 1, ""),
        refusal("_devoutp", ZANDO_CALL(_devoutp, dev, &a.io), 1, ""),
    };
}

// The text of a refusal of device `dev`; ReadChannelData names its channel too.
std::string refusal_text(const Refusal& r, uint8_t dev, const char* what = kNull) {
    // For example, SetCarrier on device 3 gives "SetCarrier [3]: " + kNull + "\n". ReadChannelData
    // on device 0 gives "ReadChannelData [0] ChannelID 1: " + kNull, with no line end. Channel 1
    // is the channel every ReadChannelData row passes.
    std::string text = r.text_name + " [" + std::to_string(dev) + "]";
    if (r.text_name == "ReadChannelData") text += " ChannelID 1";
    return text + ": " + what + r.ending;
}

// Runs once per build in kBuilds. Each run opens that build's board before the test and releases
// it after, unless the test has already released it itself.
class NullArguments : public ::testing::TestWithParam<Build> {
protected:
    // The simulated boards are reloaded first so each run starts from a fresh simulation. opened_
    // is set only after create succeeds. An ASSERT failure returns from SetUp early, and TearDown
    // then releases nothing that never opened.
    void SetUp() override {
        ASSERT_TRUE(rivak::Control::reload());
        ASSERT_EQ(lib.create(n), 0) << lib.error();
        opened_ = true;
    }
    void TearDown() override {
        if (opened_) lib.release(n);
    }

    // Built when the fixture is constructed, before SetUp, from the file of the build under test;
    // n is that build's board number.
    BoardLibrary lib{GetParam().file};
    uint8_t n = GetParam().board;
    bool opened_ = false;
};

// Each pointer argument of each export is left null in turn on a board that opened. The driver's
// read and write counters are taken before each call, so a refusal that touched a register shows
// up as a changed count.
TEST_P(NullArguments, AreRefusedWithTheExportsTextAndTouchNoRegister) {
    Arguments a;
    for (const Refusal& r : null_arguments(a)) {
        SCOPED_TRACE(r.label);
        // The export gets a copy of the number, so n, which the counters, the expected text and
        // TearDown use, is not exposed to the call.
        uint8_t dev = n;
        const uint32_t writes = driver_writes(n), reads = driver_reads(n);
        const int32_t result = r.call(lib, &dev);
        if (result == INT32_MIN) continue;  // not in this build (CircuitReset of model M)
        EXPECT_EQ(result, r.result);
        EXPECT_EQ(lib.error(), refusal_text(r, n));
        EXPECT_EQ(driver_writes(n), writes) << "a refusal writes no register";
        EXPECT_EQ(driver_reads(n), reads) << "a refusal reads no register";
    }
    // null_arguments never passes a.text to any call, so this only confirms nothing else wrote
    // into the buffer.
    EXPECT_STREQ(a.text, "untouched");
}

// A device without its module: what no argument can fix is refused the same way, and the
// text buffers stay as they were.
TEST_P(NullArguments, ADeviceWithoutItsModuleIsRefused) {
    Arguments a;
    const std::vector<Refusal> calls = good_arguments(a);
    // Runs every good-argument call for device number `dev`, with `why` added to the trace. A call
    // missing from the build is skipped. RAMLoad is expected to end its text with its own shorter
    // words rather than kNull.
    const auto expect_refused = [&](uint8_t dev, const char* why, bool failed_open = false) {
        for (const Refusal& r : calls) {
            // A failed open still has its register frame: the access exports answer with the
            // access layer's own code and text.
            if (failed_open && r.label.starts_with("_dev")) continue;
            SCOPED_TRACE(r.label + ", " + why);
            // A fresh copy of the number is made for each call, so every row sees `dev` itself.
            uint8_t number = dev;
            const int32_t result = r.call(lib, &number);
            if (result == INT32_MIN) continue;
            EXPECT_EQ(result, r.result);
            // RAMLoad has its own words for a device without a module.
            EXPECT_EQ(lib.error(), refusal_text(r, dev, r.label == "RAMLoad" ? "NULL-объект" : kNull));
        }
    };
    // Slot 7 is assumed never opened by the fixture, so it has no module.
    expect_refused(7, "a slot never filled");
    // 200 lies beyond the table of devices, so the lookup itself finds nothing.
    expect_refused(200, "a number past the table");
    // With no device number at all, the expected text names device 0, as "GetModuleVersion [0]:
    // ...".
    for (const Refusal& r : calls) {
        SCOPED_TRACE(r.label + ", no device number");
        const int32_t result = r.call(lib, nullptr);
        if (result == INT32_MIN) continue;
        EXPECT_EQ(result, r.result);
        EXPECT_EQ(lib.error(), refusal_text(r, 0, r.label == "RAMLoad" ? "NULL-объект" : kNull));
    }
    EXPECT_STREQ(a.text, "untouched");

    // The board is released here and opened_ cleared, so TearDown does not release it a second
    // time.
    lib.release(n);
    opened_ = false;
    // Reloading clears the state the first part left, so the injected fault is the only thing that
    // differs.
    ASSERT_TRUE(rivak::Control::reload());
    // A fault is injected into the BarMap call for board n, with these values. The next create of
    // n then returns 1 and leaves a failed context behind.
    rivak::Control::set_fault(n, rivak::Call::BarMap, {3, 31, -1});
    ASSERT_EQ(lib.create(n), 1);
    // The register access rows are skipped here: a failed open keeps its register frame, so they
    // answer with the access layer's own code and text.
    expect_refused(n, "a failed open", true);
    // opened_ is still false, so this is the only release of the failed context.
    lib.release(n);
}

INSTANTIATE_TEST_SUITE_P(Builds, NullArguments, ::testing::ValuesIn(kBuilds));

}  // namespace
}  // namespace zando_test
