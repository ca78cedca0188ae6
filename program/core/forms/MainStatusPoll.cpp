/*
 * Builds the status readouts from register values: where each board model keeps its overheat bit,
 * the overheat test, and the measurement, packet-counter, gain and error-rate texts. A gain text's
 * label comes from the manual flag (SCRRU1 or SCRRU2 set gives the manual label), and its value is
 * formatted for the convertor kind. The only state kept between calls is TPollFaults' set of
 * failing ticks, which Judge reads and updates.
 */
#include "forms/MainStatusPoll.h"

#include <cstdio>

#include "base/ProgramGlobals.h"
#include "text/RealText.h"
#include "text/StringsClassUnit.h"

namespace prog {

namespace {

// label " = " value " " unit (kMsgDb, "dB").
std::string GainText(TMsg label, const std::string& value) {
    return ProgramMessage(label) + " = " + value + " " + ProgramMessage(kMsgDb);
}

std::string UnsignedText(uint32_t value) {
    // Sixteen characters hold the longest 32-bit value, 4294967295, and its terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%u", value);
    return text;
}

}  // namespace

TStatusBit DemStatusBit(uint8_t deviceModel) {
    if (deviceModel == kModelE) return {0x1000, 1};
    return {4, 18};
}

TStatusBit DecStatusBit(uint32_t decBase) { return {decBase + 1, 7}; }
TStatusBit RSStatusBit(uint32_t dec2Base) { return {dec2Base + 1, 7}; }
bool HasRSFPGA(uint8_t deviceModel) { return deviceModel == kModelM; }

bool Overheated(TStatusBit bit, uint32_t value) { return ((value >> bit.Bit) & 1u) == 0; }

// Only the upper half counts: 0x00030005 gives "3".
std::string PacketCounterText(uint32_t value) { return UnsignedText(value >> 16); }

std::vector<std::string> TPollFaults::Judge(int source, std::vector<std::string> reported) {
    if (reported.empty()) {
        failing_.erase(source);
        return {};
    }
    // This is read before the insert, so it means no other tick was failing. Tick 1 failing first
    // shows its texts. Tick 2 failing while tick 1 still fails shows none, and neither does tick 1
    // failing again.
    const bool quiet = failing_.empty();
    failing_.insert(source);
    if (!quiet) reported.clear();
    return reported;
}

std::string UnknownText() { return ProgramMessage(kMsgUnknown); }

std::string MeasuredKHzText(double hz) { return FloatToStrF(hz / 1000.0, TFloatFormat::Fixed, 9, 4); }

TGainTexts GainTexts(const TARUValue& readout, uint8_t lcType, uint8_t scrru1, uint8_t scrru2) {
    TGainTexts texts;
    const TMsg label1 = scrru1 ? kMsgMgc1 : kMsgAgc1;
    const TMsg label2 = scrru2 ? kMsgMgc2 : kMsgAgc2;
    // For kinds other than 0 and 1 both first-stage texts stay absent, so the window keeps what
    // those fields already show.
    if (lcType == 0) {
        texts.Aru1Hard = GainText(label1, UnsignedText(readout.ARU1OlddB));
        texts.Aru1Soft = FloatToStrF(readout.ARU1OldSoft, TFloatFormat::Fixed, 4, 0);
    } else if (lcType == 1) {
        texts.Aru1Hard = GainText(label1, FloatToStrF(readout.ARU1NewdB, TFloatFormat::Fixed, 4, 1));
    }
    texts.Aru2 = GainText(label2, FloatToStrF(readout.ARU2dB, TFloatFormat::Fixed, 4, 1));
    return texts;
}

TGainTexts UnknownGainTexts(uint8_t lcType, uint8_t scrru1, uint8_t scrru2) {
    TGainTexts texts;
    const std::string unknown = UnknownText();
    if (lcType == 0 || lcType == 1) texts.Aru1Hard = ProgramMessage(scrru1 ? kMsgMgc1 : kMsgAgc1) + " = " + unknown;
    if (lcType == 0) texts.Aru1Soft = unknown;
    texts.Aru2 = ProgramMessage(scrru2 ? kMsgMgc2 : kMsgAgc2) + " = " + unknown;
    return texts;
}

std::string DecErrorsText(double rate) { return FloatToStrF(rate, TFloatFormat::Exponent, 3, 2); }

}  // namespace prog
