// The program's one object for the opened board: every demodulator setting the operator makes,
// shadow copies of the words it writes, the readouts, the DMA buffer table, and the methods that
// turn settings into register words and library calls. All register access of the program goes
// through WritePort and ReadPort.
//
// Error pattern of every method that calls the library: RetValue := the call's result; a
// non-zero result shows the library's text (GetErrorMessage) in an error box and the method goes
// on with its next step; an exception inside the call shows kMsgInsideError and tells the
// application to end (exit code 1), and the method returns normally. Boxes go through
// ReportError, so that a batch (TErrorBoxBatch) shows a storm of equal texts once with a count;
// InitializeHW and every method that writes many words open one.
//
// Threads: the GUI thread, for every member but one. The record threads call ChannelCounter
// (MasterGetInterruptInfo, a DMA export the library lets any thread call; it reads DeviceNum,
// which is set before they start); what they need of the rest (the buffer table, the clock and
// modulation, switching the capture off) is read or done for them on the GUI thread. The library
// takes no locks: callers serialise their calls.
#ifndef PROGRAM_CORE_ZANDOHWCLASS_H
#define PROGRAM_CORE_ZANDOHWCLASS_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "board/BitClassUnit.h"
#include "text/MessageNumbers.h"
#include "tervio/rivak_types.h"

namespace prog {

// Sampling clock Fs of the program's formulas, Hz.
inline constexpr double ADCClock = 186666667.0;
// The demodulator's RAM: 4096 16-bit words. A RAM table file holds at most that many.
inline constexpr uint64_t kRAMTableBytes = 8192;

struct TControlDMD {
    uint8_t Mode = 0, Kdv = 0, Master = 0, Reset = 0, Delimiter = 0, Slave = 0;
};

struct TTimingMode {
    uint8_t Mode = 0, Inverse = 0, DECMode = 0;
};

struct TThreshold {
    int32_t AGC2 = 0, Carrier = 0, Timing = 0;
};

struct TModParams {
    char RAMFilename[32] = {};
    char EQERRFilename[32] = {};
    char RAMPackFilename[32] = {};
    TThreshold Threshold;
};

// Unique-word settings of the correlator and the frequency table.
//
// The frequency-table and measurement formulas need at least 10 symbols: WriteFreq and
// GetFreqMeasure raise a shorter length to 10 for every table written after them (Raised), until
// the length is set again. Length itself keeps the length the operator set, so that the dialog
// and the settings files show and keep it; whoever sets Length clears Raised.
struct TUWord {
    uint8_t Length = 0;  // symbols, 1..64 (64 by default from the configuration)
    uint8_t Porog = 0;   // correlator threshold, computed by LoadCorrelator
    bool Raised = false; // a Length below 10 counts as 10 for the tables (TableLength)
    std::string UWStr;   // 64 symbols "0".."3" or "x"/"X" (don't care)
    std::string UWAlt;   // the alternative word, same form
    uint8_t FiOpt = 0;   // start phase 0..7
};

// IQ channel control; bits of the IQ control word in brackets.
struct TControlIQ {
    uint8_t Musor = 0;       // (6) pause removal
    uint8_t Mode = 0;        // (0) 0 histogram/vector diagram, 1 spectrum/panorama
    uint8_t Master = 0;      // (4) capture on
    uint8_t SingleMode = 0;  // (5) one-shot: each write arms one capture
    uint8_t Reset = 0;       // (8) always written as 1
    uint8_t Format = 0;      // (29-30) 0 IQ 8 bit, 1 IQ 16 bit, 2 ADC 16 bit
    uint8_t Slave = 0;       // (31) always written as 0
};

struct TARU1 {
    uint16_t Level = 0;
    uint16_t Gain = 0;
    uint8_t LHSwitch = 0;
    uint8_t Converter = 0;
    uint8_t Manual = 0;
    uint8_t Att = 0;
    uint8_t Threshold = 0;
};

struct TARU2 {
    uint16_t Gain = 0;
    uint8_t Manual = 0;
    uint16_t Threshold = 0;
    uint16_t Limit = 0;
    uint8_t TimeHigh = 0;
    uint8_t TimeLow = 0;
};

struct TARUValue {
    uint32_t ARU1OlddB = 0;
    uint32_t ARU1OldSoft = 0;
    uint32_t ARU1NewYE = 0;
    double ARU1NewdB = 0;
    uint32_t ARU2YE = 0;
    double ARU2dB = 0;
};

class TZandoHWClass {
public:
    TZandoHWClass() = default;
    // Stops the DMA master, then releases the device (ReleaseDeviceInstance of DeviceNum): the
    // object owns the open board. Never throws.
    ~TZandoHWClass();
    TZandoHWClass(const TZandoHWClass&) = delete;
    TZandoHWClass& operator=(const TZandoHWClass&) = delete;

    // ---- opening ----
    struct TOpening {
        std::unique_ptr<TZandoHWClass> Board;  // owns the opened board (DeviceNum set); null on failure
        uint8_t Slot = 0;                      // low byte of its slot number (names the channel events)
        std::string Failure;                   // on failure the library's text, or the exception's
        bool Refused = false;                  // on failure: the driver refused the open (access
                                               // denied: another process holds the board)
    };
    // Opens board DeviceNum (enumeration index) with the build LoadDeviceLibrary bound
    // (CreateDeviceInstance), reads its slot number (GetDeviceSlotID), then makes the object that
    // owns it. A failing open makes no object (nothing to release) and shows nothing: the caller
    // reports Failure.
    static TOpening Open(uint8_t DeviceNum);

    // ---- register access (error pattern) ----
    // Register index DestReg (byte address DestReg x 4).
    void WritePort(uint32_t DestReg, uint32_t Value);
    // The register's value; 0 after a failed read (the failure has been reported).
    uint32_t ReadPort(uint32_t DestReg);
    // The register's value, or nothing after a failed read (reported): for callers that must
    // not take a failed read for a value.
    std::optional<uint32_t> TryReadPort(uint32_t DestReg);

    // ---- firmware ----
    // Configures FPGA FPGAName ("DEM", "DEC") from the image file FPGAFileName (UTF-8 path).
    // False when the file is missing (kMsgFile + name + kMsgFileNeeded) or the download failed (the
    // library's text): the caller stops what it was doing; nothing here ends the program.
    bool FPGALoading(std::string_view FPGAName, const std::string& FPGAFileName);
    // Downloads the RAM table: the library writes its 16-bit words from address 0 (a last odd byte
    // is not written; an empty file writes nothing). A missing file shows kMsgFile + name +
    // kMsgFileNeeded, a file larger than the RAM (kRAMTableBytes) kMsgWrongFileSize + name + ":
    // <size> bytes, at most 8192", and neither is read; either gives true (the bring-up goes on without it); false when
    // the download failed (the library's text).
    bool RAMLoading(const std::string& RAMFileName);

    // Full bring-up: images, RAM table, ADC, gains, modulation, carrier, clock, IQ control,
    // tables, correlator, DMA buffers and master. A running master is stopped first and the
    // record threads' counters reset (ResetRecordCounters). Stops at once and gives false when
    // an image or the RAM table cannot be loaded or an exception occurred (the board is left
    // stopped; the caller decides whether the program ends); true otherwise, failing library
    // calls of the later steps having been reported. GUI thread.
    bool InitializeHW();
    // Filled by the record-thread work: resets both record threads' buffer counters.
    std::function<void()> ResetRecordCounters;

    // ---- DMA ----
    void StartMaster();
    void StopMaster();
    // MemoryData := the driver's buffer table; BuffersPerCH := the driver's buffers per channel;
    // DriverChannels := the data channels the table holds (0 without a table).
    void GetBuffers();
    // Stops the master, then gives each of the table's Count records the size 0x20000. Nothing
    // for DeviceNum 255. A table not had from the driver (no records) is refused with
    // kMsgNoDmaTable and false. SigPack has no effect.
    bool SetBuffersSize(bool SigPack);
    // The driver's running count of the buffers data channel `channel` has completed (read it
    // atomically; it stays valid while the master runs), or nullptr when the driver has no such
    // channel (HasChannel), the build has no MasterGetInterruptInfo or the call failed. Nothing
    // is reported and RetValue stays.
    const uint32_t* ChannelCounter(uint32_t channel);
    // Whether the driver's buffer table (GetBuffers) holds data channel `channel`: the driver
    // keeps counters and buffers for its CHCount channels only.
    bool HasChannel(uint32_t channel) const { return channel < DriverChannels; }
    // The refusal of a capture on data channel `channel` that the driver lacks: the message
    // `lead` (kMsgRecordNoChannel for a recording, kMsgDisplayNoChannel for a display), the
    // channel, then kMsgDriverChannels and DriverChannels ("<lead>1 (<kMsgDriverChannels>: 1)"),
    // in the box's language.
    std::string MissingChannelText(TMsg lead, uint32_t channel) const;
    // Waits 500 ms: the board settles before a display takes the capture over.
    void SettleForCapture();

    // ---- identity and temperature ----
    // The module serial number ("%.10d") / version ("%.2d") as the library wrote it; "" on failure.
    std::string GetHardwareSN();
    std::string GetModuleVerHardware();
    struct TIdentity {
        std::string Serial;   // GetHardwareSN
        std::string Version;  // GetModuleVerHardware
    };
    // Both, with the 100 ms pause the module's EEPROM wants between the two reads.
    TIdentity ReadIdentity();
    // FPGATemp := the demodulator FPGA temperature.
    void GetFPGATemp();
    // Decoder reset after a decoder load (models E and M1; nothing on model M): pulse, reset
    // register := 3, then "PLL Error" when the decoder PLL is not locked (not after a failed read).
    void ResetDemDec();

    // ---- packet counter ----
    // The packet-counter register (DemBase + 0x20; the count in bits 16-31), or nothing after a
    // failed read (reported).
    std::optional<uint32_t> ReadPacketCounter();
    // Resets the packet counter: 2 to DemBase + 0x24.
    void ResetPacketCounter();

    // ---- carrier and clock tuning ----
    // Tunes to Frequency kHz (TuneCarrier) and, once the library took it, SCCarrFreq :=
    // Frequency. A carrier the library refuses (beyond the convertor's range, a synthesizer that
    // does not load) is reported with the library's text and not kept: SCCarrFreq stays the
    // carrier the board was last tuned to. True when taken.
    bool SetCarrierFreq(double Frequency);
    // Tunes the converter to Frequency kHz (SetCarrierMulti), then, once the library accepted
    // it, writes the carrier NCO word for the oscillator the library loaded; true then. A refusal
    // is reported and writes no word. SCCarrFreq stays: the panorama's overview tunes to its
    // centre this way and keeps the operator's carrier.
    bool TuneCarrier(double Frequency);
    // The kind of the board's convertor, asked of the library now (nothing reported); nothing
    // when the board gives none (no board open, no convertor, a failed call). Its highest carrier
    // is ConvertorCarrierTop of limits/MainDemodLimits.h.
    std::optional<uint8_t> ConvertorKind();
    // Kpt, Kdec, KShift, Kvps from SCClockFreq; unchanged for a rate that is not finite and
    // positive.
    void GetCoeff();
    // The same from a rate in kHz.
    void GetCoeff(double Frequency);
    // SCClockFreq := Frequency (kHz), then the clock NCO word, decimation and filter for it, the
    // coefficients taken from it; the clock-mode word is rewritten when Kpt changes. A rate that
    // is not finite and positive is refused with kMsgBadClock: nothing stored, nothing written.
    void SetClockFreq(double Frequency);
    // The 64 taps of filter SCFilter from Firmware/Filter/. A missing file or one without 64
    // numbers is reported once and the taps stay as they were.
    void LoadFilter();
    void SetKindOFModulation();
    void SetClockFMode();
    // MeasCarrFreq, MeasClockFreq (Hz) from the error registers; unchanged after a failed read.
    // Raises the unique-word length for the tables (TUWord::Raised).
    void GetFreqMeasure();
    // SyncCarrFreq, SyncClockFreq from the lock metrics; true when read, false (both unchanged,
    // the error reported) when the read failed.
    bool GetSyncStatus();

    // ---- gain stages ----
    void SetARU1();
    void SetARU2();
    // ARUValue from the level registers; unchanged after a failed read.
    void ReadARU();

    // ---- demodulator tables, correlator, IQ control ----
    // The unique-word length the tables take: Length, or 10 for a shorter one once raised.
    uint8_t TableLength() const;
    // The amplitude table and the correlator (threshold Porog) follow TableLength.
    void WriteAmpl();
    void WritePhase();
    // The frequency table, of the length raised to at least 10 (and raised from now on).
    void WriteFreq();
    void LoadCorrelator();
    void SetIQControl();

    // ---- fields ----
    uint16_t Kpt = 0;     // decimation mode code of the clock-mode word
    uint16_t Kdec = 0;    // decimation factor
    uint16_t KShift = 0;  // decimation shift
    uint16_t Kvps = 0;    // interpolation factor, 8 after GetCoeff
    uint32_t DEM_90 = 0;  // last words written to DemBase+0x90, +0xA0, +0xD0
    uint32_t DEM_A0 = 0;
    uint32_t DEM_D0 = 0;
    uint32_t DEM_20 = 0;  // last words read from DemBase+0x20, +0xB0, +0x80
    uint32_t DEM_B0 = 0;
    uint32_t DEM_80 = 0;
    // Result of the last library call; the IQ record thread's SetIQControl writes it too.
    std::atomic<int32_t> RetValue{0};
    uint32_t SyncStatus = 0;
    TBitClass BitObject;
    uint32_t FirstGain = 0;
    uint32_t IQCtrl = 0;
    uint32_t DMDCtrl = 0;
    TTimingMode TimingMode;
    uint32_t ClockFreqMode = 0;
    bool MasterStarted = false;
    uint32_t Dept = 0;
    uint8_t APCH = 0;
    uint8_t Packet = 0;
    uint16_t PacketDelay = 0;
    TUWord UWord;
    TARUValue ARUValue;
    uint8_t LCType = 0;
    uint8_t DeviceNum = 0;
    TMapMemData MemoryData{};
    uint32_t BuffersPerCH = 0;  // the driver's buffers per channel, set by GetBuffers
    uint32_t DriverChannels = 0;  // the driver's data channels (CHCount), set by GetBuffers
    char HardwareSN[17] = {};
    char ModuleNumber[17] = {};
    TModParams ModParams;
    float FPGATemp = 0;
    TARU1 ARU1;
    TARU2 ARU2;
    TControlIQ ControlIQ;
    TControlDMD ControlDMD;
    double MeasCarrFreq = 0;
    double MeasClockFreq = 0;
    uint8_t WriteDemDec = 0;
    uint32_t HARU1 = 0;
    uint32_t SARU1 = 0;
    uint32_t HARU2 = 0;
    uint32_t MaxARU2 = 0;
    uint8_t DemMode = 0;
    bool DECLoaded = false;
    bool RSLoaded = false;
    float Cod1 = 1;  // code rates of the Eb/No figure; nothing sets them: uncoded
    float Cod2 = 1;
    bool LoadDecOnStart = false;
    uint8_t SNRKind = 0;
    bool ARU2Spectr = false;
    uint8_t MemOrFile = 0;
    bool SyncCarrFreq = false;
    bool SyncClockFreq = false;
    uint8_t SCModKind = 0;
    double SCCarrFreq = 0;
    double SCClockFreq = 0;
    uint8_t SCFilter = 0;
    uint8_t SCFapch = 0;
    double SCPerStep = 0;
    uint8_t SCClockFreqMon = 0;
    uint8_t SCCarrMon = 0;
    uint8_t SCRRU1 = 0;
    uint8_t SCRRU2 = 0;
    uint8_t SCInverse = 0;
    uint8_t DMDPack = 0;

private:
    // Runs one library call under the error pattern; true when it returned 0.
    template <class Call>
    bool LibCall(Call&& call) noexcept;
    void ReportLibraryError() noexcept;
    void InternalError() noexcept;
    void WriteClockMode();
    void WriteCorrelatorWord(std::string_view word, uint32_t alternative);

    std::atomic<bool> internalError_{false};  // an exception since InitializeHW began
};

// The program's board object while the main window keeps one (GUI thread sets it).
inline TZandoHWClass* ZandoHWObject = nullptr;

// The L-band oscillator the library loads for a carrier of carrierMHz (200 MHz and up): the 10 MHz
// step nearest carrier + 140 MHz, a half step going up (1005 MHz: 1150 MHz).
double LBandOscillatorMHz(double carrierMHz);
// The carrier NCO word for Frequency kHz: below 200 MHz the carrier itself, from 200 MHz up the
// carrier against the L-band oscillator.
uint32_t CarrierNcoWord(double Frequency);
// The lock flags of a lock-status word (DemBase+0x80): carrier when the carrier metric (bits
// 24-31, unsigned) is 150 or more; clock when the clock metric (bits 16-23, signed) reaches 16
// for BPSK (modulation 0) or 4 for QPSK (1); another modulation takes the stricter 16.
struct TLockFlags {
    bool Carrier = false;
    bool Clock = false;
};
TLockFlags DecodeLockStatus(uint32_t word, uint8_t modKind);

// The clock NCO word (DemBase+0x70) for the rate c = Frequency x 1000 x Kvps x Kdec Hz.
uint32_t ClockNcoWord(double c);

}  // namespace prog

#endif
