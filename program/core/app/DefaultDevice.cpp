/*
 * Keeps the default board in the "Device" section of an INI file in the program folder and checks
 * it against the boards present. A stored board is read back, checked from the cheapest test to
 * the costliest, and only a failing state is turned into a message. The message is in the language
 * of that board's own configuration.
 */
#include "app/DefaultDevice.h"

#include <cstdio>

#include "base/ProgramGlobals.h"
#include "board/RunUnitDevices.h"
#include "settings/IniFile.h"
#include "text/StringsClassUnit.h"

namespace prog {

namespace {

constexpr std::string_view kSection = "Device";

bool IsModel(int32_t code) { return code == kModelE || code == kModelM1 || code == kModelM; }

const char* ModelLabel(uint8_t model) {
    switch (model) {
    case kModelE: return "ZANDO-E";
    case kModelM1: return "ZANDO-M1";
    case kModelM: return "ZANDO-M";
    default: return "ZANDO";
    }
}

}  // namespace

std::string DefaultDeviceFile(const std::string& programDir) { return programDir + "DefaultDevice.ini"; }

std::optional<TDefaultDevice> ReadDefaultDevice(const std::string& programDir) {
    const TIniFile ini(DefaultDeviceFile(programDir));
    const int32_t model = ini.ReadInteger(kSection, "Model", 0);
    const int32_t number = ini.ReadInteger(kSection, "DeviceNumber", -1);
    // A missing Model reads 0 and a missing DeviceNumber reads -1, so both fail here. So do
    // Model=17 and DeviceNumber=256. This keeps the narrowing casts below from truncating.
    if (!IsModel(model) || number < 0 || number > 255) return std::nullopt;
    return TDefaultDevice{static_cast<uint8_t>(model), static_cast<uint8_t>(number),
                          ini.ReadString(kSection, "Serial", "")};
}

bool StoreDefaultDevice(const std::string& programDir, const TDefaultDevice& device, std::string* error) {
    TIniFile ini(DefaultDeviceFile(programDir));
    // The && chain stops at the first write that fails. Nothing reaches disk until UpdateFile,
    // which fills *error itself.
    const bool written = ini.WriteInteger(kSection, "Model", device.Model) &&
                         ini.WriteInteger(kSection, "DeviceNumber", device.DevNum) &&
                         ini.WriteString(kSection, "Serial", device.Serial);
    if (!written) {
        if (error) *error = ini.FileName() + ": Serial";
        return false;
    }
    return ini.UpdateFile(error);
}

TDefaultState CheckDefaultDevice(const TDefaultDevice& device) {
    // An index past the board count is ruled out first. A listing of another model comes next.
    // Only then is the board probed, which opens and releases it.
    if (device.DevNum >= DeviceCount()) return TDefaultState::Missing;
    const auto listed = ListedBoard(DevicePath(device.DevNum));
    if (!listed || listed->Model != device.Model) return TDefaultState::Missing;
    DevsParams entry;
    const TProbeResult probe = ProbeBoard(device.DevNum, device.Model, entry);
    // A board that is listed but cannot be probed is taken as held elsewhere, before its serial is
    // compared.
    if (!probe.Ready) return TDefaultState::Busy;
    // An empty stored serial accepts whichever board answers at that index.
    if (!device.Serial.empty() && entry.Serial != device.Serial) return TDefaultState::Missing;
    return TDefaultState::Ready;
}

std::string DefaultDeviceProblem(TDefaultState state, const TDefaultDevice& device, uint8_t language,
                                 const std::string& programDir) {
    if (state == TDefaultState::Ready) return {};
    const TMsg number = state == TDefaultState::Busy ? kMsgDefaultBusy : kMsgDefaultMissing;
    TStringsClass strings;
    strings.Language = language;
    // The board's description in the box's language, as the rest of the sentence.
    char board[160];
    // The text reads, for example, "ZANDO-E, <number label> 3, <serial label> -" when no serial is
    // stored. snprintf cuts anything past 159 characters.
    std::snprintf(board, sizeof board, "%s, %s %u, %s %s", ModelLabel(device.Model),
                  ProgramMessage(&strings, kMsgDeviceNumber).c_str(), static_cast<unsigned>(device.DevNum),
                  ProgramMessage(&strings, kMsgSerial).c_str(), device.Serial.empty() ? "-" : device.Serial.c_str());
    return ProgramMessage(&strings, number) + board + " (" + DefaultDeviceFile(programDir) + ")";
}

uint8_t ConfiguredLanguage(const std::string& programDir, uint8_t devNum) {
    const TIniFile ini(programDir + "Config" + std::to_string(devNum) + ".ini");
    const int32_t language = ini.ReadInteger("Options", "Lan", kLangEnglish);
    // Any value other than Russian falls back to English.
    return language == kLangRussian ? kLangRussian : kLangEnglish;
}

}  // namespace prog
