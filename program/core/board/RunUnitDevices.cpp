/*
 * Enumerates boards through the library's enumerating build and recognises a board model from its
 * device path text. It probes an opened board for serial numbers and versions and stores them in a
 * DevsParams entry. Every text from the library passes through TTextBuffer, a fixed 16-byte
 * buffer. CommandLineDeviceIndex maps a command-line number onto an enumeration index by counting
 * only the paths of the requested model.
 */
#include "board/RunUnitDevices.h"

#include <array>
#include <cstdio>
#include <span>

#include "text/Conversions.h"
#include "base/ProgramGlobals.h"
#include "board/RunUnitHWFunctions.h"

namespace prog {

namespace {

constexpr std::size_t kTextBufferSize = 16;
constexpr int32_t kMaxEnumerated = 256;  // the enumeration index is one byte

// Zeroed before every call and terminated after it, whatever the library wrote.
class TTextBuffer {
public:
    // The whole zeroed array is handed to the library.
    std::span<char> Clear() {
        text_.fill('\0');
        return text_;
    }
    std::string Text() {
        // Forcing the last byte to zero keeps the text terminated even when the library fills all
        // 16 bytes, so at most 15 characters come back.
        text_.back() = '\0';
        return LibraryText(text_.data());
    }

private:
    std::array<char, kTextBufferSize> text_{};
};

}  // namespace

int32_t DeviceCount() { return EnumeratingBuild().DeviceSupportedCount(); }

std::string DevicePath(uint8_t index) { return EnumeratingBuild().GetFullDeviceName(&index); }

std::optional<TListedBoard> ListedBoard(std::string_view path) {
    // A path without "bbbb" is refused before any model code is looked for.
    if (path.find("bbbb") == std::string_view::npos) return std::nullopt;
    static constexpr struct {
        std::string_view code;
        TListedBoard board;
    } kCodes[] = {{"0019", {kModelM1, "ZANDO-M1"}}, {"0018", {kModelE, "ZANDO-E"}}, {"0016", {kModelM, "ZANDO-M"}}};
    std::optional<TListedBoard> listed;
    for (const auto& c : kCodes)
        if (path.find(c.code) != std::string_view::npos) listed = c.board;
    return listed;
}

TProbeResult ProbeBoard(uint8_t index, uint8_t model, DevsParams& entry) {
    TProbeResult result;
    uint8_t d = index;
    try {
        if (LibCreateDeviceInstance(&d, model) == 0) {
            TTextBuffer buffer;
            LibGetModuleSerialNumber(&d, buffer.Clear(), model);
            entry.Serial = buffer.Text();
            // The serial column shows the serial as a decimal number: "00123" becomes "123".
            result.SerialColumn = std::to_string(StrToInt(entry.Serial));
            entry.DevType = model;
            entry.DeviceNum = index;
            LibGetModuleVersion(&d, buffer.Clear(), model);
            entry.ModuleVersion = buffer.Text();
            LibGetLConvertorType(&d, &entry.LCType, model);
            // Model M has no generation query, so it takes the fixed value 127.
            if (model == kModelM)
                entry.DECVersion = 127;
            else
                GetDecoderGeneration(d, &entry.DECVersion, model);
            // With converter type 0, the converter serial reads "N/A" and LCVer keeps its previous
            // value.
            if (entry.LCType != 0) {
                LibGetLConvertorSerialNumber(&d, buffer.Clear(), model);
                entry.LCSerial = buffer.Text();
                LibGetLConvertorVersion(&d, buffer.Clear(), model);
                entry.LCVer = buffer.Text();
            } else {
                entry.LCSerial = "N/A";
            }
            // Ready only when the instance was created and no exception followed.
            result.Ready = true;
        }
    } catch (const std::exception&) {
        result.Ready = false;
    }
    // Released whatever happened: a failed context left in the library's table would repeat its
    // failure on every rescan.
    if (StaticBuildOf(model)) {
        try {
            // A failed release is ignored, so the probe result is still returned.
            LibReleaseDeviceInstance(&d, model);
        } catch (const std::exception&) {
        }
    }
    return result;
}

std::optional<uint8_t> CommandLineDeviceIndex(int32_t number, uint8_t model) {
    TStaticBuild& build = EnumeratingBuild();
    const int32_t count = build.DeviceSupportedCount();
    char code[8];
    // The model number written as "00" plus its digits, so model 19 gives "0019", matching the
    // codes of ListedBoard.
    std::snprintf(code, sizeof code, "00%u", static_cast<unsigned>(model));
    int32_t found = 0;
    for (int32_t i = 0; i < count && i < kMaxEnumerated; ++i) {
        auto index = static_cast<uint8_t>(i);
        const std::string_view path = build.GetFullDeviceName(&index);
        if (path.find("bbbb") == std::string_view::npos || path.find(code) == std::string_view::npos) continue;
        // number counts from 0 among matching boards: 1 picks the second board of that model.
        if (found == number) return index;
        ++found;
    }
    return std::nullopt;
}

}  // namespace prog
