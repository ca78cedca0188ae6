/*
 * Loads the three builds of the board library, binds each build's identity functions, and routes
 * every identity call to the build whose model code matches. BindStaticImports runs the binding
 * once per process and keeps its outcome and the collected problem text for later calls. The
 * dispatchers find the build through StaticBuildOf and show an English box instead of calling when
 * the model is unknown. LoadDeviceLibrary opens the chosen build again to fill Zando, and
 * GetDecoderGeneration reads the module version through a dispatcher, so it works before that
 * binding.
 */
#include "board/RunUnitHWFunctions.h"

#include <dlfcn.h>

#include <cstdio>
#include <stdexcept>
#include <type_traits>

#include "base/ProgramGlobals.h"
#include "text/Conversions.h"
#include "base/SystemDialogs.h"
#include "text/DialogTexts.h"
#include "text/StringsClassUnit.h"
#include "zport/text.hpp"
#include "zport/zport.h"

namespace prog {

// The program's model codes are the library's.
static_assert(kModelM == ZANDO_MODEL_CODE_M && kModelE == ZANDO_MODEL_CODE_E && kModelM1 == ZANDO_MODEL_CODE_M1);

namespace {

// Libraries are looked up in the folder of the module holding this function: the program's.
void Anchor() {}
// The cast turns a function address into the plain pointer zp_load_library takes as its search
// anchor. Every build gets the same anchor, so all three are resolved against one folder.
const void* AnchorAddress() { return reinterpret_cast<const void*>(&Anchor); }

TStaticBuild g_zandoe{"zandoe.dll", kModelE, true};
TStaticBuild g_zandom1{"zandom1.dll", kModelM1, false};
TStaticBuild g_zandom{"zandom.dll", kModelM, false};
// BindStaticImports binds in this order, and StaticBuildOf returns the first build with a matching
// model. Only the model E build has Enumerates set, so only it must export DeviceSupportedCount
// and GetFullDeviceName.
TStaticBuild* const kStaticBuilds[] = {&g_zandoe, &g_zandom1, &g_zandom};

// The Linux file that a build name stands for ("zandom1.dll" -> "libzandom1.so").
std::string SharedObjectName(std::string_view file) {
    // rfind finds the last dot, so "zandom1.dll" gives the stem "zandom1". A name with no dot
    // gives npos, and substr then keeps the whole name.
    std::string stem(file.substr(0, file.rfind('.')));
    return "lib" + stem + ".so";
}

void AppendLine(std::string& text, const std::string& line) {
    // A newline goes only between lines, so the collected text has no leading or trailing break.
    if (!text.empty()) text += '\n';
    text += line;
}

// Binds one build's static functions; the problems go to *missing.
bool BindBuild(TStaticBuild& build, std::string& missing) {
    build.Handle = zp_load_library(build.File, AnchorAddress());
    if (!build.Handle) {
        // dlerror gives null when the loader recorded nothing; the line then ends with "." instead
        // of ": " and the reason.
        const char* reason = ::dlerror();  // the loader's own words, when it left them
        char line[1024];
        std::snprintf(line, sizeof line, "The board library %s (%s%s) cannot be loaded%s%s", build.File,
                      ProgramFolder().c_str(), SharedObjectName(build.File).c_str(), reason ? ": " : ".",
                      reason ? reason : "");
        AppendLine(missing, line);
        return false;
    }
    // Every build must export all eight common names. The two enumeration names are checked only
    // when Enumerates is set. bind collects each missing name, separated by commas, so one line
    // lists all gaps of a build rather than stopping at the first.
    TEntryBase* const common[] = {&build.CreateDeviceInstance,      &build.ReleaseDeviceInstance,
                                  &build.GetModuleSerialNumber,     &build.GetModuleVersion,
                                  &build.GetLConvertorType,         &build.GetLConvertorSerialNumber,
                                  &build.GetLConvertorVersion,      &build.GetErrorMessage};
    TEntryBase* const enumeration[] = {&build.DeviceSupportedCount, &build.GetFullDeviceName};
    std::string names;
    auto bind = [&](TEntryBase* entry) {
        if (!entry->Bind(build.Handle, build.File)) names += names.empty() ? entry->Name() : std::string(", ") + entry->Name();
    };
    for (TEntryBase* entry : common) bind(entry);
    if (build.Enumerates)
        for (TEntryBase* entry : enumeration) bind(entry);
    // Only a build with every name bound succeeds; otherwise exactly one line per build is
    // appended.
    if (names.empty()) return true;
    AppendLine(missing, std::string("The board library ") + build.File + " has no function " + names + ".");
    return false;
}

// The return type comes from calling the lambda on g_zandoe inside decltype, which is never
// evaluated, so g_zandoe only fixes the type. An unknown model gives an empty return for void
// calls and kInvalidModelResult for the rest.
template <class Fn>
auto Dispatch(const char* name, uint8_t model, Fn&& call) -> decltype(call(g_zandoe)) {
    TStaticBuild* build = StaticBuildOf(model);
    if (!build) {
        char text[160];
        std::snprintf(text, sizeof text, "LIBZANDO:%s:Invalid device type parameter!", name);
        ErrorBoxIn(kLangEnglish, text);  // a fixed English text: an English box
        if constexpr (std::is_void_v<decltype(call(g_zandoe))>)
            return;
        else
            return kInvalidModelResult;
    }
    return call(*build);
}

// The throw happens before the library receives the pointer, so a short span never reaches it.
// Each text dispatcher passes its buffer through here, so all share the ZANDO_ID_TEXT_SIZE
// minimum.
char* TextBuffer(std::span<char> text) {
    if (text.size() < ZANDO_ID_TEXT_SIZE) throw std::length_error("board library text buffer too small");
    return text.data();
}

// The version buffer size; GetDecoderGeneration forces its last byte to zero, so at most 1024
// characters are read as the number.
constexpr std::size_t kVersionTextSize = 1025;

}  // namespace

TZandoEntries Zando;

// A null address gives an empty string, so callers need no null check of their own.
std::string LibraryText(const char* cp1251) { return cp1251 ? zport::cp1251_to_utf8(cp1251) : std::string(); }

bool BindStaticImports(std::string* error) {
    static bool done = false;
    static bool ok = false;
    static std::string problems;
    if (!done) {
        done = true;
        ok = true;
        // BindBuild stands left of && so every build is tried even after one has failed, and the
        // message lists the problems of all three.
        for (TStaticBuild* build : kStaticBuilds) ok = BindBuild(*build, problems) && ok;
        if (!ok) problems = "ZANDO_TDMA_1CH cannot start.\n" + problems;
    }
    // Later calls skip the binding and only copy the stored problems, so the first outcome is
    // repeated unchanged.
    if (error) *error = problems;
    return ok;
}

TStaticBuild* StaticBuildOf(uint8_t model) {
    // A linear search; the first build with the model wins.
    for (TStaticBuild* build : kStaticBuilds)
        if (build->Model == model) return build;
    return nullptr;
}

TStaticBuild& EnumeratingBuild() { return g_zandoe; }

// The device number goes by address, so the library can rewrite it.
int32_t LibCreateDeviceInstance(uint8_t* DeviceNum, uint8_t Model) {
    return Dispatch("CreateDeviceInstance", Model, [&](TStaticBuild& b) { return b.CreateDeviceInstance(DeviceNum); });
}

void LibReleaseDeviceInstance(uint8_t* DeviceNum, uint8_t Model) {
    Dispatch("ReleaseDeviceInstance", Model, [&](TStaticBuild& b) { b.ReleaseDeviceInstance(DeviceNum); });
}

int32_t LibGetModuleSerialNumber(uint8_t* DeviceNum, std::span<char> Text, uint8_t Model) {
    return Dispatch("GetModuleSerialNumber", Model,
                    [&](TStaticBuild& b) { return b.GetModuleSerialNumber(DeviceNum, TextBuffer(Text)); });
}

int32_t LibGetModuleVersion(uint8_t* DeviceNum, std::span<char> Text, uint8_t Model) {
    return Dispatch("GetModuleVersion", Model,
                    [&](TStaticBuild& b) { return b.GetModuleVersion(DeviceNum, TextBuffer(Text)); });
}

int32_t LibGetLConvertorType(uint8_t* DeviceNum, uint8_t* LCType, uint8_t Model) {
    return Dispatch("GetLConvertorType", Model, [&](TStaticBuild& b) { return b.GetLConvertorType(DeviceNum, LCType); });
}

int32_t LibGetLConvertorSerialNumber(uint8_t* DeviceNum, std::span<char> Text, uint8_t Model) {
    return Dispatch("GetLConvertorSerialNumber", Model,
                    [&](TStaticBuild& b) { return b.GetLConvertorSerialNumber(DeviceNum, TextBuffer(Text)); });
}

int32_t LibGetLConvertorVersion(uint8_t* DeviceNum, std::span<char> Text, uint8_t Model) {
    return Dispatch("GetLConvertorVersion", Model,
                    [&](TStaticBuild& b) { return b.GetLConvertorVersion(DeviceNum, TextBuffer(Text)); });
}

// The array size must match the number of entries listed when members are added.
std::array<TEntryBase*, 47> TZandoEntries::All() {
    return {&ReadChannelData,    &GetErrorMessage,        &DeviceSupportedCount,      &GetFullDeviceName,
            &FPGALoad,           &RAMLoad,                &GetLConvertorType,         &ADCLoad,
            &GetDeviceSlotID,    &SetCarrier,             &SetTiming,                 &FilterLoad,
            &CreateDeviceInstance, &ReleaseDeviceInstance, &GetModuleSerialNumber,   &GetModuleVersion,
            &GetLConvertorSerialNumber, &GetLConvertorVersion, &SetSignalType,        &GetSignalParameters,
            &MasterLoad,         &MasterStop,             &MasterStart,               &MasterGetInterruptInfo,
            &GetBitStatus,       &GetFPGATemperature,     &FirstGainControl,          &SecondGainControl,
            &PLLControl,         &MasterGetBuffers,       &IQControl,                 &DMDControl,
            &GetTimingControl,   &SetTimingMode,          &MeasureCarrier,            &MeasureTiming,
            &GetGCValues,        &_devinp,                &_devoutp,                  &LoadPackMode,
            &EQControl,          &EQErrorTblLoad,         &ISOCVRTSetTiming,          &ISOCVRTGetLoading,
            &CircuitReset,       &ADCLoadMulti,           &SetCarrierMulti};
}

void LoadDeviceLibrary(uint8_t Model) {
    const TStaticBuild* build = StaticBuildOf(Model);
    // For an unknown model every entry is unbound with no file recorded, so a later call raises
    // EUnboundEntry with the "No board library is loaded" text.
    if (!build) {
        ErrorBoxIn(kLangEnglish, "Device type not recognized! DLL library not load!");
        for (TEntryBase* entry : Zando.All()) entry->Unbind(nullptr);
        return;
    }
    // The same module the static functions came from: dlopen hands back the loaded instance.
    void* library = zp_load_library(build->File, AnchorAddress());
    // If the load gives null, Bind leaves each entry unbound but records the build's file, so a
    // later call names that build. Names the build lacks stay unbound without any message here.
    for (TEntryBase* entry : Zando.All()) entry->Bind(library, build->File);
}

int32_t GetDecoderGeneration(uint8_t DeviceNum, uint8_t* Generation, uint8_t Model) {
    // Device 255 and a null output are refused before the library is touched.
    if (DeviceNum == 255 || !Generation) return -1;
    // A local copy, because the dispatcher takes the device number by address.
    uint8_t device = DeviceNum;
    std::array<char, kVersionTextSize> text{};
    if (LibGetModuleVersion(&device, text, Model) != 0) {
        // The build's own text: the bound GetErrorMessage may not exist yet (start menu).
        if (TStaticBuild* build = StaticBuildOf(Model)) ErrorBox(LibraryText(build->GetErrorMessage()));
        return -1;
    }
    // Forcing the last byte to zero bounds the text even if the library filled the whole buffer.
    text.back() = '\0';
    const auto version = TryStrToInt(text.data());
    if (!version) {
        ErrorBoxIn(kLangEnglish, "(GetModuleVerHardware)");
        return -1;
    }
    // For example, a text of "2" gives generation 1, "0" or "1" gives 0, and "3" gives -1 without
    // any box.
    if (*version == 0 || *version == 1) {
        *Generation = 0;
        return 0;
    }
    if (*version == 2) {
        *Generation = 1;
        return 0;
    }
    return -1;
}

}  // namespace prog
