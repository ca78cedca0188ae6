// The binding of the board library's three builds. The program-wide values (model codes, bank
// bases, folders) are in base/ProgramGlobals.h.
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

#include "board/ZandoEntry.h"
#include "zando.h"

// The program sees every build's functions: the model M switch would hide CircuitReset.
#ifdef ZANDO_MODEL_M
#error "the program must not be compiled with a library model switch"
#endif

namespace prog {

// Library text (CP1251) as UTF-8; "" for a null address.
std::string LibraryText(const char* cp1251);

// ---- the "static" functions: bound from all three builds at start ----
struct TStaticBuild {
    const char* File;  // "zandoe.dll", "zandom1.dll" or "zandom.dll"
    uint8_t Model;
    bool Enumerates;  // the model E build: the board count and device paths come from it
    void* Handle = nullptr;

    TEntry<decltype(::CreateDeviceInstance)> CreateDeviceInstance{"CreateDeviceInstance"};
    TEntry<decltype(::ReleaseDeviceInstance)> ReleaseDeviceInstance{"ReleaseDeviceInstance"};
    TEntry<decltype(::GetModuleSerialNumber)> GetModuleSerialNumber{"GetModuleSerialNumber"};
    TEntry<decltype(::GetModuleVersion)> GetModuleVersion{"GetModuleVersion"};
    TEntry<decltype(::GetLConvertorType)> GetLConvertorType{"GetLConvertorType"};
    TEntry<decltype(::GetLConvertorSerialNumber)> GetLConvertorSerialNumber{"GetLConvertorSerialNumber"};
    TEntry<decltype(::GetLConvertorVersion)> GetLConvertorVersion{"GetLConvertorVersion"};
    // The build's own error text: readable before LoadDeviceLibrary has bound anything.
    TEntry<decltype(::GetErrorMessage)> GetErrorMessage{"GetErrorMessage"};
    // Model E build only.
    TEntry<decltype(::DeviceSupportedCount)> DeviceSupportedCount{"DeviceSupportedCount"};
    TEntry<decltype(::GetFullDeviceName)> GetFullDeviceName{"GetFullDeviceName"};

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
// Every entry's signature is the library header's own declaration (decltype of the declared
// function), so the program's view of a function cannot drift from the library's. The header
// only declares: including it defines and exports nothing in the program.
struct TZandoEntries {
    TEntry<decltype(::ReadChannelData)> ReadChannelData{"ReadChannelData"};
    TEntry<decltype(::GetErrorMessage)> GetErrorMessage{"GetErrorMessage"};
    TEntry<decltype(::DeviceSupportedCount)> DeviceSupportedCount{"DeviceSupportedCount"};
    TEntry<decltype(::GetFullDeviceName)> GetFullDeviceName{"GetFullDeviceName"};
    TEntry<decltype(::FPGALoad)> FPGALoad{"FPGALoad"};
    TEntry<decltype(::RAMLoad)> RAMLoad{"RAMLoad"};
    TEntry<decltype(::GetLConvertorType)> GetLConvertorType{"GetLConvertorType"};
    TEntry<decltype(::ADCLoad)> ADCLoad{"ADCLoad"};
    TEntry<decltype(::GetDeviceSlotID)> GetDeviceSlotID{"GetDeviceSlotID"};
    TEntry<decltype(::SetCarrier)> SetCarrier{"SetCarrier"};
    TEntry<decltype(::SetTiming)> SetTiming{"SetTiming"};
    TEntry<decltype(::FilterLoad)> FilterLoad{"FilterLoad"};
    TEntry<decltype(::CreateDeviceInstance)> CreateDeviceInstance{"CreateDeviceInstance"};
    TEntry<decltype(::ReleaseDeviceInstance)> ReleaseDeviceInstance{"ReleaseDeviceInstance"};
    TEntry<decltype(::GetModuleSerialNumber)> GetModuleSerialNumber{"GetModuleSerialNumber"};
    TEntry<decltype(::GetModuleVersion)> GetModuleVersion{"GetModuleVersion"};
    TEntry<decltype(::GetLConvertorSerialNumber)> GetLConvertorSerialNumber{"GetLConvertorSerialNumber"};
    TEntry<decltype(::GetLConvertorVersion)> GetLConvertorVersion{"GetLConvertorVersion"};
    TEntry<decltype(::SetSignalType)> SetSignalType{"SetSignalType"};
    TEntry<decltype(::GetSignalParameters)> GetSignalParameters{"GetSignalParameters"};
    TEntry<decltype(::MasterLoad)> MasterLoad{"MasterLoad"};
    TEntry<decltype(::MasterStop)> MasterStop{"MasterStop"};
    TEntry<decltype(::MasterStart)> MasterStart{"MasterStart"};
    TEntry<decltype(::MasterGetInterruptInfo)> MasterGetInterruptInfo{"MasterGetInterruptInfo"};
    TEntry<decltype(::GetBitStatus)> GetBitStatus{"GetBitStatus"};
    TEntry<decltype(::GetFPGATemperature)> GetFPGATemperature{"GetFPGATemperature"};
    TEntry<decltype(::FirstGainControl)> FirstGainControl{"FirstGainControl"};
    TEntry<decltype(::SecondGainControl)> SecondGainControl{"SecondGainControl"};
    TEntry<decltype(::PLLControl)> PLLControl{"PLLControl"};
    TEntry<decltype(::MasterGetBuffers)> MasterGetBuffers{"MasterGetBuffers"};
    TEntry<decltype(::IQControl)> IQControl{"IQControl"};
    TEntry<decltype(::DMDControl)> DMDControl{"DMDControl"};
    TEntry<decltype(::GetTimingControl)> GetTimingControl{"GetTimingControl"};
    TEntry<decltype(::SetTimingMode)> SetTimingMode{"SetTimingMode"};
    TEntry<decltype(::MeasureCarrier)> MeasureCarrier{"MeasureCarrier"};
    TEntry<decltype(::MeasureTiming)> MeasureTiming{"MeasureTiming"};
    TEntry<decltype(::GetGCValues)> GetGCValues{"GetGCValues"};
    TEntry<decltype(::_devinp)> _devinp{"_devinp"};
    TEntry<decltype(::_devoutp)> _devoutp{"_devoutp"};
    TEntry<decltype(::LoadPackMode)> LoadPackMode{"LoadPackMode"};
    TEntry<decltype(::EQControl)> EQControl{"EQControl"};
    TEntry<decltype(::EQErrorTblLoad)> EQErrorTblLoad{"EQErrorTblLoad"};
    TEntry<decltype(::ISOCVRTSetTiming)> ISOCVRTSetTiming{"ISOCVRTSetTiming"};
    TEntry<decltype(::ISOCVRTGetLoading)> ISOCVRTGetLoading{"ISOCVRTGetLoading"};
    TEntry<decltype(::CircuitReset)> CircuitReset{"CircuitReset"};
    TEntry<decltype(::ADCLoadMulti)> ADCLoadMulti{"ADCLoadMulti"};
    TEntry<decltype(::SetCarrierMulti)> SetCarrierMulti{"SetCarrierMulti"};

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

// Generation of the board's decoder firmware from its module version: 0 for versions 0 and 1,
// 1 for version 2. Result 0 when found, -1 otherwise (device 255, a failing read, a text that is
// no number, another version); *Generation is written only on success. A failing read shows the
// build's error text, a text that is no number the box "(GetModuleVerHardware)".
int32_t GetDecoderGeneration(uint8_t DeviceNum, uint8_t* Generation, uint8_t Model);

}  // namespace prog

#endif
