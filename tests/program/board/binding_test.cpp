// The binding of the three library builds, the dispatchers and the decoder generation, against
// the real builds on the simulated driver.
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>

#include "base/ProgramGlobals.h"
#include "board/RunUnitHWFunctions.h"
#include "program_test_support.h"
#include "rivak/control.h"
#include "rivak/devices.h"

using namespace prog;
using program_test::ProgramTest;
using rivak::Call;
using rivak::Control;

namespace {

// One row per library build, holding what the simulated driver answers for the model's default
// board. lcSerialResult is the expected return of both the convertor serial and the convertor
// version call; when it is nonzero, the expected text is empty, because the buffer is zeroed
// before the call and stays so.
struct BoardCase {
    uint8_t model;
    uint8_t board;  // default board of the model
    const char* file;
    const char* serial;
    uint8_t lcType;
    int32_t lcSerialResult;
    const char* lcSerial;
    const char* lcVersion;
};

// gtest prints a failing parameter through this, so each case is named by its library file and not
// by a dump of its bytes.
void PrintTo(const BoardCase& c, std::ostream* os) { *os << c.file; }

// The board numbers 0, 1 and 2 are the simulated default boards. The slot check further down
// expects 3 plus the board number, so board 2 sits in slot 5.
const BoardCase kBoards[] = {
    {kModelE, 0, "zandoe.dll", "0018230003", 1, 0, "0030300051", "02"},
    {kModelM1, 1, "zandom1.dll", "0019230004", 0, -2, "", ""},  // type-2 convertor: no serial
    {kModelM, 2, "zandom.dll", "0016230005", 1, 0, "0030400085", "03"},
};

class ProgramBinding : public ProgramTest, public ::testing::WithParamInterface<BoardCase> {};
using ProgramBindingErrors = ProgramTest;

// Reads the 16-byte answer buffer through LibraryText. The tests zero the buffer before each call,
// so text left over from an earlier call cannot pass as the new answer.
std::string Text(const std::array<char, 16>& buffer) { return LibraryText(buffer.data()); }

TEST_P(ProgramBinding, DispatchersReachTheBuildOfTheModel) {
    const BoardCase& c = GetParam();
    uint8_t n = c.board;
    // If the open fails, the message shown is the error text of the build for this model, not that
    // of the bound Zando entries.
    ASSERT_EQ(LibCreateDeviceInstance(&n, c.model), 0) << LibraryText(StaticBuildOf(c.model)->GetErrorMessage());
    std::array<char, 16> text{};
    EXPECT_EQ(LibGetModuleSerialNumber(&n, text, c.model), 0);
    EXPECT_EQ(Text(text), c.serial);
    text.fill(0);
    EXPECT_EQ(LibGetModuleVersion(&n, text, c.model), 0);
    EXPECT_EQ(Text(text), "02");
    // Preset to 0xAA so that a call which returns 0 without writing the type still fails the
    // comparison, unless the expected type happens to be 0xAA.
    uint8_t lcType = 0xAA;
    EXPECT_EQ(LibGetLConvertorType(&n, &lcType, c.model), 0);
    EXPECT_EQ(lcType, c.lcType);
    text.fill(0);
    EXPECT_EQ(LibGetLConvertorSerialNumber(&n, text, c.model), c.lcSerialResult);
    EXPECT_EQ(Text(text), c.lcSerial);
    text.fill(0);
    EXPECT_EQ(LibGetLConvertorVersion(&n, text, c.model), c.lcSerialResult);
    EXPECT_EQ(Text(text), c.lcVersion);

    // The other builds keep their own device tables: the board is open in this build only.
    for (const uint8_t other : {kModelE, kModelM1, kModelM}) {
        if (other == c.model) continue;
        // Each other build keeps its own device table, where board n is not open, so each must
        // return -1.
        text.fill(0);
        EXPECT_EQ(LibGetModuleSerialNumber(&n, text, other), -1) << int(other);
    }
    // open_handles counts the handles the simulated driver holds for the board. Exactly one before
    // release and none after shows that the dispatcher opened and closed the same handle.
    EXPECT_EQ(Control::open_handles(c.board), 1u);
    LibReleaseDeviceInstance(&n, c.model);
    EXPECT_EQ(Control::open_handles(c.board), 0u);
    // None of the dispatcher calls above may have shown an error box.
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_P(ProgramBinding, LoadDeviceLibraryBindsTheSameBuild) {
    const BoardCase& c = GetParam();
    uint8_t n = c.board;
    ASSERT_EQ(LibCreateDeviceInstance(&n, c.model), 0);
    // Binds the Zando entries to the build for this model. The board was opened through the
    // dispatcher, so the bound entries, called with the same n, must reach that same device
    // context.
    LoadDeviceLibrary(c.model);
    // The bound entries reach the context that the dispatcher opened: one module instance.
    TPortIO io{0, 0};
    EXPECT_EQ(Zando._devinp(&n, &io), 0) << LibraryText(Zando.GetErrorMessage());
    EXPECT_EQ(Zando._devoutp(&n, &io), 0);
    // The expected slot is 3 plus the board number, for example 3 for board 0 and 5 for board 2.
    EXPECT_EQ(Zando.GetDeviceSlotID(&n), 3 + c.board);
    std::array<char, 16> text{};
    EXPECT_EQ(Zando.GetModuleSerialNumber(&n, text.data()), 0);
    EXPECT_EQ(Text(text), c.serial);
    // Both error-message entries returning the same pointer shows that the bound entries and the
    // dispatcher share one loaded module instance.
    EXPECT_EQ(Zando.GetErrorMessage(), StaticBuildOf(c.model)->GetErrorMessage());
    Zando.ReleaseDeviceInstance(&n);
    // Releasing through the bound entry closes the handle that the dispatcher opened.
    EXPECT_EQ(Control::open_handles(c.board), 0u);

    // Every entry the program calls so far is there; model M alone lacks CircuitReset, and
    // calling it raises a clear error instead of jumping nowhere.
    for (const TEntryBase* entry : {static_cast<const TEntryBase*>(&Zando.CreateDeviceInstance),
                                    static_cast<const TEntryBase*>(&Zando.ReleaseDeviceInstance),
                                    static_cast<const TEntryBase*>(&Zando.GetErrorMessage),
                                    static_cast<const TEntryBase*>(&Zando.GetDeviceSlotID),
                                    static_cast<const TEntryBase*>(&Zando.GetLConvertorType),
                                    static_cast<const TEntryBase*>(&Zando.GetModuleSerialNumber),
                                    static_cast<const TEntryBase*>(&Zando.GetModuleVersion)})
        EXPECT_TRUE(entry->Bound()) << entry->Name();
    // Only the model M row checks that CircuitReset is unbound; calling it must throw
    // EUnboundEntry.
    if (c.model == kModelM) {
        EXPECT_FALSE(Zando.CircuitReset.Bound());
        int32_t value = 0;
        EXPECT_THROW(Zando.CircuitReset(&n, &value), EUnboundEntry);
    }
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_P(ProgramBinding, RegisterBankTableIsTheBuilds) {
    const BoardCase& c = GetParam();
    uint8_t n = c.board;
    ASSERT_EQ(LibCreateDeviceInstance(&n, c.model), 0);
    // Binds GetFPGABaseAddress straight from the build's handle, apart from Zando, so the
    // library's own table can be compared with what SetRegisterBases stores in the globals.
    TEntry<decltype(::GetFPGABaseAddress)> bases{"GetFPGABaseAddress"};
    ASSERT_TRUE(bases.Bind(StaticBuildOf(c.model)->Handle, c.file));
    TFPGABases library{};
    ASSERT_EQ(bases(&n, &library), 0) << LibraryText(StaticBuildOf(c.model)->GetErrorMessage());
    EXPECT_NE(library.BasesValid, 0u);
    // SetRegisterBases must fill DemBase, DecBase, Dec2Base and AuxBase from the same build's
    // table, field by field.
    ASSERT_TRUE(SetRegisterBases(c.model));
    EXPECT_EQ(DemBase, library.DemBase);
    EXPECT_EQ(DecBase, library.DecBase);
    EXPECT_EQ(Dec2Base, library.Dec2Base);
    EXPECT_EQ(AuxBase, library.AuxBase);
    LibReleaseDeviceInstance(&n, c.model);
}

INSTANTIATE_TEST_SUITE_P(Builds, ProgramBinding, ::testing::ValuesIn(kBoards),
                         [](const ::testing::TestParamInfo<BoardCase>& info) {
                             // Cuts the test name at the first dot, so "zandoe.dll" becomes
                             // "zandoe".
                             return std::string(info.param.file).substr(0, std::string(info.param.file).find('.'));
                         });

TEST_F(ProgramBindingErrors, InvalidModelCodeCallsNothing) {
    uint8_t n = 0;
    std::array<char, 16> text{};
    uint8_t lcType = 0;
    // Each dispatcher call with a model code outside the three builds returns kInvalidModelResult
    // and shows one error box. The expected texts list these boxes in call order.
    EXPECT_EQ(LibCreateDeviceInstance(&n, 17), kInvalidModelResult);
    // Release returns nothing to check; the second expected box text is its only trace.
    LibReleaseDeviceInstance(&n, 0);
    EXPECT_EQ(LibGetModuleSerialNumber(&n, text, 20), kInvalidModelResult);
    EXPECT_EQ(LibGetModuleVersion(&n, text, 255), kInvalidModelResult);
    EXPECT_EQ(LibGetLConvertorType(&n, &lcType, 1), kInvalidModelResult);
    EXPECT_EQ(LibGetLConvertorSerialNumber(&n, text, 15), kInvalidModelResult);
    EXPECT_EQ(LibGetLConvertorVersion(&n, text, 100), kInvalidModelResult);
    const std::vector<std::string> expected = {
        "LIBZANDO:CreateDeviceInstance:Invalid device type parameter!",
        "LIBZANDO:ReleaseDeviceInstance:Invalid device type parameter!",
        "LIBZANDO:GetModuleSerialNumber:Invalid device type parameter!",
        "LIBZANDO:GetModuleVersion:Invalid device type parameter!",
        "LIBZANDO:GetLConvertorType:Invalid device type parameter!",
        "LIBZANDO:GetLConvertorSerialNumber:Invalid device type parameter!",
        "LIBZANDO:GetLConvertorVersion:Invalid device type parameter!",
    };
    EXPECT_EQ(dialogs.texts(), expected);
    for (const program_test::TBox& box : dialogs.boxes) EXPECT_EQ(box.icon, TMsgIcon::Error);
    // No call counted as an open reached the simulated driver for board 0.
    EXPECT_EQ(Control::calls(0, Call::Open), 0u);
}

TEST_F(ProgramBindingErrors, UnknownModelLeavesEveryEntryUnbound) {
    // Binding model E first leaves entries bound, so the unknown model code must unbind every one
    // of them and not merely skip binding.
    LoadDeviceLibrary(kModelE);
    EXPECT_TRUE(Zando.CreateDeviceInstance.Bound());
    LoadDeviceLibrary(7);
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Device type not recognized! DLL library not load!"});
    for (const TEntryBase* entry : Zando.All()) EXPECT_FALSE(entry->Bound()) << entry->Name();
    uint8_t n = 0;
    // Calling an unbound entry throws EUnboundEntry instead of calling through an empty pointer.
    EXPECT_THROW(Zando.CreateDeviceInstance(&n), EUnboundEntry);
}

// ---- decoder generation ----

struct GenerationCase {
    int version;
    int32_t result;
    // 0xEE is a sentinel: a case that expects it checks that a failing call leaves the output byte
    // unwritten.
    uint8_t generation;  // 0xEE: left untouched
};

void PrintTo(const GenerationCase& c, std::ostream* os) { *os << "version " << c.version; }

class ProgramDecoderGeneration : public ProgramTest, public ::testing::WithParamInterface<GenerationCase> {};
using ProgramDecoderGenerationErrors = ProgramTest;

TEST_P(ProgramDecoderGeneration, FollowsTheModuleVersion) {
    const GenerationCase& c = GetParam();
    // The simulated description sets the module version that the decoder generation is derived
    // from.
    UseBoards("[Board0]\nModel=M1\nSlot=6\nModuleVersion=" + std::to_string(c.version) + "\n");
    uint8_t n = 0;
    ASSERT_EQ(LibCreateDeviceInstance(&n, kModelM1), 0) << LibraryText(StaticBuildOf(kModelM1)->GetErrorMessage());
    uint8_t generation = 0xEE;
    EXPECT_EQ(GetDecoderGeneration(0, &generation, kModelM1), c.result);
    EXPECT_EQ(generation, c.generation);
    EXPECT_TRUE(dialogs.boxes.empty());
    LibReleaseDeviceInstance(&n, kModelM1);
}

INSTANTIATE_TEST_SUITE_P(Versions, ProgramDecoderGeneration,
                         ::testing::Values(GenerationCase{0, 0, 0}, GenerationCase{1, 0, 0}, GenerationCase{2, 0, 1},
                                           GenerationCase{3, -1, 0xEE}, GenerationCase{255, -1, 0xEE}),
                         [](const ::testing::TestParamInfo<GenerationCase>& info) {
                             return "Version" + std::to_string(info.param.version);
                         });

TEST_F(ProgramDecoderGenerationErrors, Device255CallsNothing) {
    uint8_t generation = 0xEE;
    // Device 255 returns -1 without writing the output and without showing any box.
    EXPECT_EQ(GetDecoderGeneration(255, &generation, kModelE), -1);
    EXPECT_EQ(generation, 0xEE);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(ProgramDecoderGenerationErrors, ShowsTheBuildsOwnTextBeforeAnyBinding) {
    // Nothing bound by LoadDeviceLibrary yet, as in the start menu.
    ASSERT_FALSE(Zando.GetErrorMessage.Bound());
    uint8_t generation = 0xEE;
    // With board 5 not open, the build's text names the failed GetModuleVersion call.
    EXPECT_EQ(GetDecoderGeneration(5, &generation, kModelE), -1);  // no board 5 open
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, LibraryText(StaticBuildOf(kModelE)->GetErrorMessage()));
    EXPECT_NE(dialogs.boxes[0].text.find("GetModuleVersion"), std::string::npos) << dialogs.boxes[0].text;
    EXPECT_EQ(generation, 0xEE);

    // A read that fails on an open board.
    dialogs.boxes.clear();
    uint8_t n = 0;
    ASSERT_EQ(LibCreateDeviceInstance(&n, kModelE), 0);
    // Removing the module EEPROM makes the version read fail on a board that is open, and the same
    // build's text is shown.
    ASSERT_TRUE(rivak::Devices::set_present(0, rivak::I2CDevice::ModuleEeprom, false));
    EXPECT_EQ(GetDecoderGeneration(0, &generation, kModelE), -1);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, LibraryText(StaticBuildOf(kModelE)->GetErrorMessage()));
    EXPECT_EQ(generation, 0xEE);
    LibReleaseDeviceInstance(&n, kModelE);
}

}  // namespace
