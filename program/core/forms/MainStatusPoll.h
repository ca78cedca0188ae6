// What the main window's status timers read and show, without the window: the registers each
// tick reads, how their bits are judged, and the texts of the measurement, gain, packet-counter
// and error-rate fields. Pure functions; the texts use the language of StringsObject and the
// program-wide DecimalSep (GUI thread).
//
// Ticks (the window's timers):
//   lamps            100 ms   GetSyncStatus; the two lamps (restyled on a change only)
//   board status     1000 ms  demodulator FPGA status bit (overheat stops this timer), packet
//                             counter, measured carrier and clock, gain readout
//   decoder status   1000 ms  decoder FPGA (and on model M the RS FPGA) status bits (overheat
//                             stops this timer)
//   decoder errors   500 ms   error rate, SSK packet count
//   capture re-arm   50 ms    SetIQControl (one-shot ADC recording)
// A register read that fails skips the rest of its tick: a failed read is never taken for a
// status bit of 0.
#ifndef PROGRAM_CORE_MAINSTATUSPOLL_H
#define PROGRAM_CORE_MAINSTATUSPOLL_H

#include <cstdint>
#include <optional>
#include <string>

#include "board/ZandoHWClass.h"

namespace prog {

// Timer periods, ms.
inline constexpr int kLampPeriodMs = 100;
inline constexpr int kStatusPeriodMs = 1000;
inline constexpr int kDecoderStatusPeriodMs = 1000;
inline constexpr int kDecoderErrorsPeriodMs = 500;
inline constexpr int kRearmPeriodMs = 50;

// Messages the ticks show.
inline constexpr int kMsgDemOverheat = 4;  // warning: demodulator FPGA overheated
inline constexpr int kMsgDecOverheat = 7;  // warning: decoder FPGA overheated
inline constexpr int kMsgRSOverheat = 8;   // warning: RS FPGA overheated (model M)

// A status bit: the register index to read and the bit (counted from 0) that is 1 while the FPGA
// is cool.
struct TStatusBit {
    uint32_t Index;
    uint8_t Bit;
};
// The demodulator FPGA's: index 0x1000 bit 1 on model E (18), index 4 bit 18 on models M1 and M.
TStatusBit DemStatusBit(uint8_t deviceModel);
// The decoder FPGA's (DecBase + 1, bit 7) and the RS FPGA's (Dec2Base + 1, bit 7; model M only).
TStatusBit DecStatusBit(uint32_t decBase);
TStatusBit RSStatusBit(uint32_t dec2Base);
bool HasRSFPGA(uint8_t deviceModel);
// True when the bit reads 0 (overheat).
bool Overheated(TStatusBit bit, uint32_t value);

// The text of the packet-counter register (the board object's ReadPacketCounter): bits 16..31
// in decimal.
std::string PacketCounterText(uint32_t value);

// What a lamp shows. Restyling a widget recomputes its style and repaints it, so the lamps, read
// ten times a second, are restyled only when their state changes.
class TLampState {
public:
    // True when `on` is not what the lamp shows (or it shows nothing yet); it then shows `on`.
    bool Change(bool on) {
        if (shown_ == on) return false;
        shown_ = on;
        return true;
    }

private:
    std::optional<bool> shown_;
};

// A measured frequency (Hz) in kHz: fixed, 4 decimals, at most 9 significant digits.
std::string MeasuredKHzText(double hz);

// The gain fields: label " = " value " " unit. Absent: the field is left as it is (a convertor
// kind other than 0 and 1 for the first stage; edAru1Soft for every kind but 0).
struct TGainTexts {
    std::optional<std::string> Aru1Hard;
    std::optional<std::string> Aru1Soft;
    std::string Aru2;
};
TGainTexts GainTexts(const TARUValue& readout, uint8_t lcType, uint8_t scrru1, uint8_t scrru2);

// The decoder's bit-error rate: exponent form, 3 digits, signed exponent of at least 2 digits
// ("1,23E-05").
std::string DecErrorsText(double rate);

}  // namespace prog

#endif
