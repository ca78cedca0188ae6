// The binding of the board library's three builds, and the program-wide values that the
// start-up fills.
//
// The "static" functions of all three builds are bound at program start (BindStaticImports) and
// reached through dispatchers that pick the build by model code; the start menu probes boards
// of any model with them. LoadDeviceLibrary binds the chosen model's build by name for
// everything else (Zando). Each build is dlopen'ed locally and every name is taken from the
// build itself, so the three builds never meet.
#ifndef PROGRAM_CORE_RUNUNITHWFUNCTIONS_H
#define PROGRAM_CORE_RUNUNITHWFUNCTIONS_H

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ZandoEntry.h"
#include "zando.h"

namespace prog {

// ---- model codes ----
inline constexpr uint8_t kModelM = ZANDO_MODEL_CODE_M;    // 16
inline constexpr uint8_t kModelE = ZANDO_MODEL_CODE_E;    // 18
inline constexpr uint8_t kModelM1 = ZANDO_MODEL_CODE_M1;  // 19

// ---- program-wide values ----
inline std::string ProgramDir;         // folder of the program file, with a trailing '/'
inline char16_t DecimalSep = u'.';     // the locale's decimal separator
inline std::string DBaseDir;           // database folder setting (kept, not used)
inline uint8_t DeviceModel = 0;        // model code of the board in use
inline uint8_t CmdLineValid = 0;       // 1: the device number came from a valid command line
inline uint8_t UseDefaultDevice = 0;   // the start menu's check box when connecting
inline uint32_t DemBase = 0;           // register-index bases of the model's register banks
inline uint32_t DecBase = 0;
inline uint32_t Dec2Base = 0;
inline uint32_t AuxBase = 0;

// Folder of the running program, with a trailing '/'.
std::string ProgramFolder();

// Sets DemBase, DecBase, Dec2Base and AuxBase for the model; false (and unchanged) for a code
// that is no model.
bool SetRegisterBases(uint8_t model);

// Library text (CP1251) as UTF-8; "" for a null address.
std::string LibraryText(const char* cp1251);

// ---- the "static" functions: bound from all three builds at start ----
struct TStaticBuild {
    const char* File;  // "zandoe.dll", "zandom1.dll" or "zandom.dll"
    uint8_t Model;
    bool Enumerates;  // the model E build: the board count and device paths come from it
    void* Handle = nullptr;

    TEntry<int32_t(uint8_t*)> CreateDeviceInstance{"CreateDeviceInstance"};
    TEntry<void(uint8_t*)> ReleaseDeviceInstance{"ReleaseDeviceInstance"};
    TEntry<int32_t(uint8_t*, char*)> GetModuleSerialNumber{"GetModuleSerialNumber"};
    TEntry<int32_t(uint8_t*, char*)> GetModuleVersion{"GetModuleVersion"};
    TEntry<int32_t(uint8_t*, uint8_t*)> GetLConvertorType{"GetLConvertorType"};
    TEntry<int32_t(uint8_t*, char*)> GetLConvertorSerialNumber{"GetLConvertorSerialNumber"};
    TEntry<int32_t(uint8_t*, char*)> GetLConvertorVersion{"GetLConvertorVersion"};
    // The build's own error text: readable before LoadDeviceLibrary has bound anything.
    TEntry<const char*()> GetErrorMessage{"GetErrorMessage"};
    // Model E build only.
    TEntry<int32_t()> DeviceSupportedCount{"DeviceSupportedCount"};
    TEntry<const char*(uint8_t*)> GetFullDeviceName{"GetFullDeviceName"};

    TStaticBuild(const char* file, uint8_t model, bool enumerates)
        : File(file), Model(model), Enumerates(enumerates) {}
};

// Loads the three builds from the program's folder and binds their static functions. Done once;
// later calls repeat the first outcome. False when a build cannot be loaded or lacks a name:
// *error then names every build and function missing (UTF-8), and the program must not start.
bool BindStaticImports(std::string* error = nullptr);

// The build of a model code, or nullptr for any other code.
TStaticBuild* StaticBuildOf(uint8_t model);
// The model E build, through which boards of every model are counted and named.
TStaticBuild& EnumeratingBuild();

// ---- dispatchers: the static function of the model's build ----
// Another model code calls nothing, shows "LIBZANDO:<name>:Invalid device type parameter!" and
// gives kInvalidModelResult. Text buffers must hold ZANDO_ID_TEXT_SIZE bytes at least.
inline constexpr int32_t kInvalidModelResult = -1;

int32_t LibCreateDeviceInstance(uint8_t* DeviceNum, uint8_t Model);
void LibReleaseDeviceInstance(uint8_t* DeviceNum, uint8_t Model);
int32_t LibGetModuleSerialNumber(uint8_t* DeviceNum, std::span<char> Text, uint8_t Model);
int32_t LibGetModuleVersion(uint8_t* DeviceNum, std::span<char> Text, uint8_t Model);
int32_t LibGetLConvertorType(uint8_t* DeviceNum, uint8_t* LCType, uint8_t Model);
int32_t LibGetLConvertorSerialNumber(uint8_t* DeviceNum, std::span<char> Text, uint8_t Model);
int32_t LibGetLConvertorVersion(uint8_t* DeviceNum, std::span<char> Text, uint8_t Model);

// ---- the build of the chosen model, bound by name ----
// Records the program passes by address and does not look into.
using TOpaque = void;

struct TZandoEntries {
    TEntry<int32_t(uint8_t*, uint32_t, void*, uint32_t, uint32_t*, uint32_t)> ReadChannelData{"ReadChannelData"};
    TEntry<const char*()> GetErrorMessage{"GetErrorMessage"};
    TEntry<int32_t()> DeviceSupportedCount{"DeviceSupportedCount"};
    TEntry<const char*(uint8_t*)> GetFullDeviceName{"GetFullDeviceName"};
    TEntry<int32_t(uint8_t*, char*, char*)> FPGALoad{"FPGALoad"};
    TEntry<int32_t(uint8_t*, char*)> RAMLoad{"RAMLoad"};
    TEntry<int32_t(uint8_t*, uint8_t*)> GetLConvertorType{"GetLConvertorType"};
    TEntry<int32_t(uint8_t*)> ADCLoad{"ADCLoad"};
    TEntry<int32_t(uint8_t*)> GetDeviceSlotID{"GetDeviceSlotID"};
    TEntry<int32_t(uint8_t*, double*)> SetCarrier{"SetCarrier"};
    TEntry<int32_t(uint8_t*, double*)> SetTiming{"SetTiming"};
    TEntry<int32_t(uint8_t*, char*, uint8_t*, uint8_t*)> FilterLoad{"FilterLoad"};
    TEntry<int32_t(uint8_t*)> CreateDeviceInstance{"CreateDeviceInstance"};
    TEntry<void(uint8_t*)> ReleaseDeviceInstance{"ReleaseDeviceInstance"};
    TEntry<int32_t(uint8_t*, char*)> GetModuleSerialNumber{"GetModuleSerialNumber"};
    TEntry<int32_t(uint8_t*, char*)> GetModuleVersion{"GetModuleVersion"};
    TEntry<int32_t(uint8_t*, char*)> GetLConvertorSerialNumber{"GetLConvertorSerialNumber"};
    TEntry<int32_t(uint8_t*, char*)> GetLConvertorVersion{"GetLConvertorVersion"};
    TEntry<int32_t(uint8_t*, uint8_t*, uint8_t*)> SetSignalType{"SetSignalType"};
    TEntry<int32_t(uint8_t*, TOpaque*)> GetSignalParameters{"GetSignalParameters"};
    TEntry<int32_t(uint8_t*, const TMapMemData*)> MasterLoad{"MasterLoad"};
    TEntry<int32_t(uint8_t*)> MasterStop{"MasterStop"};
    TEntry<int32_t(uint8_t*, uint32_t*)> MasterStart{"MasterStart"};
    TEntry<int32_t(uint8_t*, TInterruptInfo*)> MasterGetInterruptInfo{"MasterGetInterruptInfo"};
    TEntry<int32_t(uint8_t*, uint32_t*)> GetBitStatus{"GetBitStatus"};
    TEntry<int32_t(uint8_t*, float*)> GetFPGATemperature{"GetFPGATemperature"};
    TEntry<int32_t(uint8_t*, uint32_t*)> FirstGainControl{"FirstGainControl"};
    TEntry<int32_t(uint8_t*, uint32_t*)> SecondGainControl{"SecondGainControl"};
    TEntry<int32_t(uint8_t*, int32_t*)> PLLControl{"PLLControl"};
    TEntry<int32_t(uint8_t*, TMapMemData*)> MasterGetBuffers{"MasterGetBuffers"};
    TEntry<int32_t(uint8_t*, int32_t*)> IQControl{"IQControl"};
    TEntry<int32_t(uint8_t*, int32_t*)> DMDControl{"DMDControl"};
    TEntry<int32_t(uint8_t*, TOpaque*)> GetTimingControl{"GetTimingControl"};
    TEntry<int32_t(uint8_t*, int32_t*)> SetTimingMode{"SetTimingMode"};
    TEntry<int32_t(uint8_t*, void*, double*)> MeasureCarrier{"MeasureCarrier"};
    TEntry<int32_t(uint8_t*, void*, double*)> MeasureTiming{"MeasureTiming"};
    TEntry<int32_t(uint8_t*, TOpaque*)> GetGCValues{"GetGCValues"};
    TEntry<int32_t(uint8_t*, TPortIO*)> _devinp{"_devinp"};
    TEntry<int32_t(uint8_t*, const TPortIO*)> _devoutp{"_devoutp"};
    TEntry<int32_t(uint8_t*, char*)> LoadPackMode{"LoadPackMode"};
    TEntry<int32_t(uint8_t*, int32_t*)> EQControl{"EQControl"};
    TEntry<int32_t(uint8_t*, char*)> EQErrorTblLoad{"EQErrorTblLoad"};
    TEntry<int32_t(uint8_t*, float*, float*)> ISOCVRTSetTiming{"ISOCVRTSetTiming"};
    TEntry<int32_t(uint8_t*, int32_t*)> ISOCVRTGetLoading{"ISOCVRTGetLoading"};
    TEntry<int32_t(uint8_t*, int32_t*)> CircuitReset{"CircuitReset"};
    TEntry<int32_t(uint8_t*)> ADCLoadMulti{"ADCLoadMulti"};
    TEntry<int32_t(uint8_t*, double*)> SetCarrierMulti{"SetCarrierMulti"};

    // Every entry, in binding order.
    std::array<TEntryBase*, 47> All();
};

// The bound entry points; none is bound before LoadDeviceLibrary.
extern TZandoEntries Zando;

// Loads the model's build ("zandoe.dll" for 18, "zandom1.dll" for 19, "zandom.dll" for 16) and
// binds every entry of Zando in order; a name the build lacks stays unbound (model M has no
// CircuitReset). Another model code shows "Device type not recognized! DLL library not load!"
// and leaves every entry unbound.
void LoadDeviceLibrary(uint8_t Model);

// Names that the last LoadDeviceLibrary left unbound, in binding order.
std::vector<std::string_view> UnboundEntries();

// Generation of the board's decoder firmware from its module version: 0 for versions 0 and 1,
// 1 for version 2. Result 0 when found, -1 otherwise (device 255, a failing read, a text that is
// no number, another version); *Generation is written only on success. A failing read shows the
// build's error text, a text that is no number the box "(GetModuleVerHardware)".
int32_t GetDecoderGeneration(uint8_t DeviceNum, uint8_t* Generation, uint8_t Model);

}  // namespace prog

#endif
