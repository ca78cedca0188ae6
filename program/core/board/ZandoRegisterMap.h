// The program's map of the board's firmware registers. A register is named by its index in a
// bank (DemBase, DecBase, Dec2Base of ProgramGlobals, set per model at start-up) plus an
// offset from this header; the byte address the library takes is index x 4. Bits not named are
// written as 0 and ignored when read.
#ifndef PROGRAM_CORE_ZANDOREGISTERMAP_H
#define PROGRAM_CORE_ZANDOREGISTERMAP_H

#include <cstdint>

namespace prog::reg {

// ---- demodulator bank (DemBase + offset) ----
inline constexpr uint32_t kFirstGain = 0x00;      // W: first-gain word (the library's FirstGainControl)
inline constexpr uint32_t kCarrierNco = 0x10;     // W: carrier NCO word
inline constexpr uint32_t kClockError = 0x20;     // R: bits 0-15 clock error (int16), 16-31 packet counter
inline constexpr uint32_t kDmdControl = 0x20;     // W: 0x110 while the decoder output is recorded
inline constexpr uint32_t kPacketReset = 0x24;    // W: 2 resets the packet counter (M1: also the reset register)
inline constexpr uint32_t kSimCarrier = 0x30;     // W: simulator carrier word
inline constexpr uint32_t kSimControl = 0x31;     // W: simulator control word
inline constexpr uint32_t kSimWaveform = 0x32;    // W: simulator waveform entry
inline constexpr uint32_t kDecimation = 0x50;     // W: KShift << 16 | Kdec - 1
inline constexpr uint32_t kFilterTap = 0x60;      // W: tap index << 16 | coefficient
inline constexpr uint32_t kGainLevels = 0x60;     // R: bits 0-11 second level, 16-27 first level
inline constexpr uint32_t kClockNco = 0x70;       // W: clock NCO word
inline constexpr uint32_t kCorrelator = 0x80;     // W: correlator entry
inline constexpr uint32_t kLockStatus = 0x80;     // R: 24-31 carrier metric, 16-23 clock metric, 0-6 attenuation
inline constexpr uint32_t kSecondGainLimit = 0x90;  // W: bits 0-15 threshold, 16-27 limit
inline constexpr uint32_t kSecondGainControl = 0xA0;  // W: gain, manual bit, time constants
inline constexpr uint32_t kPacketDelay = 0xB0;    // W: packet delay word
inline constexpr uint32_t kCarrierError = 0xB0;   // R: bits 16-31 carrier error (int16)
inline constexpr uint32_t kPhaseTable = 0xC0;     // W: phase table entry
inline constexpr uint32_t kFreqTable = 0xC1;      // W: frequency table entry
inline constexpr uint32_t kAmplTable = 0xC2;      // W: amplitude table entry
inline constexpr uint32_t kModulation = 0xD0;     // W: PLL band, modulation, tracking off bits
inline constexpr uint32_t kClockMode = 0xE0;      // W: bit 1 clock inversion, bits 8-11 decimation mode
inline constexpr uint32_t kIQControl = 0xF0;      // W: IQ control word
inline constexpr uint32_t kResetE = 0x7FD;        // W: reset register of model E (3 after a decoder load)
inline constexpr uint32_t kResetM1 = 0x24;        // W: reset register of model M1

// ---- decoder banks (DecBase / Dec2Base + offset) ----
inline constexpr uint32_t kDecControl = 0;        // W: decoder control bits
inline constexpr uint32_t kDecMode = 1;           // W: mode word; R: bit 7 not overheated, bit 15 PLL locked
inline constexpr uint32_t kDecTemperature = 14;   // R: bits 0-7 decoder FPGA temperature, degrees Celsius
inline constexpr uint32_t kDecReset = 31;         // W: 1 then 0, the decoder reset pulse
inline constexpr uint8_t kDecPllLockedBit = 15;
inline constexpr uint8_t kDecNotOverheatedBit = 7;

// ---- demodulator FPGA status (absolute indexes) ----
inline constexpr uint32_t kDemStatusE = 0x1000;   // model E: bit 1 not overheated
inline constexpr uint32_t kDemStatusM = 4;        // models M1, M: bit 18 not overheated
inline constexpr uint8_t kDemNotOverheatedBitE = 1;
inline constexpr uint8_t kDemNotOverheatedBitM = 18;

}  // namespace prog::reg

#endif
