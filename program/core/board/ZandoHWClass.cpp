/*
 * Drives one opened board through the library entries bound in Zando: opening, register access,
 * firmware and table downloads, DMA master control, carrier and clock tuning, gain stages and
 * measurement readouts. Most library calls go through LibCall, which stores the result in
 * RetValue, reports a nonzero result with the library's error text, and turns any exception into
 * InternalError. InternalError sets internalError_, shows a message and asks the dialogs to end
 * the program. InitializeHW runs the bring-up in a fixed order and stops at the first internal
 * error or failed firmware step. Many register words are built from shared fields (SCClockFreq,
 * Kpt, Kdec, Kvps, UWord), so GetCoeff must run before the clock, mode and filter words are
 * written.
 */
#include "board/ZandoHWClass.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>

#include "board/DmaBufferTable.h"
#include "base/ErrorBoxBatch.h"
#include "base/ProgramGlobals.h"
#include "board/FilterFile.h"
#include "board/FirmwareFolders.h"
#include "board/Rounding.h"
#include "board/RunUnitHWFunctions.h"
#include "text/StringsClassUnit.h"
#include "base/SystemDialogs.h"
#include "board/ZandoRegisterMap.h"
#include "zport/zport.h"

namespace prog {

namespace {

// These three constants are 2 to the power 32, 26 and 13, the scales of the NCO and
// frequency-table words.
constexpr double kTwo32 = 4294967296.0;
constexpr double kTwo26 = 67108864.0;
constexpr double kTwo13 = 8192.0;
constexpr uint32_t kMasterMode = 0x40000000;
// The number of entries written to the amplitude table.
constexpr int kTableSize = 1024;
constexpr uint32_t kPacketCounterReset = 2;

// The error_code overload gives false for a missing or unreadable path instead of throwing.
bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

bool IsDontCare(char c) { return c == 'x' || c == 'X'; }
// Any character that is not a digit counts as 0.
int DigitValue(char c) { return c >= '0' && c <= '9' ? c - '0' : 0; }

// One row of the decimation table: the rate must lie above Fs / divisor.
struct TCoeffRow {
    // The rows are searched in table order, and the first row whose Fs / divisor lies below the
    // rate is chosen.
    double divisor;
    uint16_t kpt, kdec, kshift;
};

// The rows continue the pattern below Fs/8192 (Kdec doubling, KShift one more) down to the
// lowest clock the main window accepts (11.4 kHz, just above Fs/16384); every lower rate takes
// the next row.
constexpr TCoeffRow kCoeffRows[] = {
    {64, 12, 4, 0},    {128, 8, 8, 1},    {256, 0, 16, 2},    {512, 0, 32, 3},     {1024, 0, 64, 4},
    {2048, 0, 128, 5}, {4096, 0, 256, 6}, {8192, 0, 512, 7},  {16384, 0, 1024, 8},
};
// The zero divisor is never compared: this row is used only when no row of kCoeffRows matched.
constexpr TCoeffRow kLowestRow = {0, 0, 2048, 9};

}  // namespace

// ---- pure formulas ----

double LBandOscillatorMHz(double carrierMHz) { return std::floor((carrierMHz + 140.0) / 10.0 + 0.5) * 10.0; }

// Frequency is in kHz and becomes MHz here, and F is ADCClock in MHz. From 200 MHz up, the word
// tunes the offset left after the L-band oscillator: for f = 1000, the oscillator is floor(114 +
// 0.5) * 10 = 1140, so the word is 2^32 * (F - 140) / F.
uint32_t CarrierNcoWord(double Frequency) {
    const double f = Frequency / 1000.0;
    const double F = ADCClock / 1e6;
    int64_t word = 0;
    if (f >= 200.0) {
        word = RoundEven(kTwo32 * (F - (LBandOscillatorMHz(f) - f)) / F);
    } else {
        word = RoundEven(kTwo32 * f / F);
    }
    // Only the low 32 bits are kept, so a negative word wraps into the unsigned range.
    return static_cast<uint32_t>(static_cast<uint64_t>(word) & 0xFFFFFFFFu);
}

// c is in Hz. The top 6 bits hold the truncated 32 * ADCClock / c, and the low 26 bits hold the
// rounded 2^26 * c / ADCClock; each half is masked to its width before the two are joined.
uint32_t ClockNcoWord(double c) {
    const auto high = static_cast<uint32_t>(Truncate(32.0 * ADCClock / c) & 0x3F);
    const auto low = static_cast<uint32_t>(RoundEven(kTwo26 * c / ADCClock) & 0x3FFFFFF);
    return (high << 26) | low;
}

TLockFlags DecodeLockStatus(uint32_t word, uint8_t modKind) {
    const int clockThreshold = modKind == 1 ? 4 : 16;
    // The top byte is read unsigned and locks the carrier at 150 or more. Bits 16 to 23 are read
    // signed, so 0xF0 counts as -16 and never reaches the clock threshold of 4 for kind 1 or 16
    // otherwise.
    return {(word >> 24) >= 150, static_cast<int8_t>((word >> 16) & 0xFF) >= clockThreshold};
}

// ---- error pattern ----

void TZandoHWClass::ReportLibraryError() noexcept {
    try {
        // Reading the error text can throw, for example EUnboundEntry before any build is bound;
        // that case goes to InternalError.
        ReportError(LibraryText(Zando.GetErrorMessage()));
    } catch (...) {
        InternalError();
    }
}

void TZandoHWClass::InternalError() noexcept {
    // The flag is set first, so InitializeHW's step guard stops the bring-up even if the reporting
    // below throws.
    internalError_ = true;
    try {
        ReportError(ProgramMessage(kMsgInsideError));
        // The box must come before the end of the program it announces.
        TErrorBoxBatch::Flush();
        // If any step here throws, the only trace left is the stderr line below.
        Dialogs().Terminate(1);
    } catch (...) {
        std::fprintf(stderr, "ZANDO_TDMA_1CH: internal error\n");
    }
}

template <class Call>
bool TZandoHWClass::LibCall(Call&& call) noexcept {
    // RetValue changes only when the call returned; after an exception it keeps its previous
    // value.
    int32_t result = 0;
    try {
        result = call();
    } catch (...) {
        InternalError();
        return false;
    }
    RetValue = result;
    if (result != 0) ReportLibraryError();
    return result == 0;
}

TZandoHWClass::~TZandoHWClass() {
    // StopMaster reports its own failures. The catch keeps an exception from leaving the
    // destructor, which is implicitly noexcept and would otherwise call std::terminate.
    StopMaster();
    try {
        Zando.ReleaseDeviceInstance(&DeviceNum);
    } catch (...) {
        InternalError();
    }
}

// ---- opening ----

TZandoHWClass::TOpening TZandoHWClass::Open(uint8_t DeviceNum) {
    TOpening opening;
    uint8_t device = DeviceNum;
    int32_t result = 0;
    try {
        // An exception here, such as an unbound entry, is returned as Failure with Refused left
        // false.
        result = Zando.CreateDeviceInstance(&device);
    } catch (const std::exception& e) {
        opening.Failure = e.what();
        return opening;
    }
    if (result != 0) {
        // The driver's answer is still this thread's last error: the library formats its text
        // after it and calls nothing else.
        opening.Refused = zp_get_last_error() == ZP_ERROR_ACCESS_DENIED;
        opening.Failure = LibraryText(Zando.GetErrorMessage());
        return opening;
    }
    // The slot result is truncated to 8 bits. The device number the library may have rewritten is
    // the one the new board keeps.
    opening.Slot = static_cast<uint8_t>(Zando.GetDeviceSlotID(&device));
    opening.Board = std::make_unique<TZandoHWClass>();
    opening.Board->DeviceNum = device;
    return opening;
}

// ---- register access ----

void TZandoHWClass::WritePort(uint32_t DestReg, uint32_t Value) {
    // The register index becomes a byte offset by times 4.
    const TPortIO io{DestReg * 4, Value};
    LibCall([&] { return Zando._devoutp(&DeviceNum, &io); });
}

std::optional<uint32_t> TZandoHWClass::TryReadPort(uint32_t DestReg) {
    TPortIO io{DestReg * 4, 0};
    // A failed read gives nullopt after its box. ReadPort turns that into 0, so callers that must
    // tell a failure from a zero register use TryReadPort.
    if (!LibCall([&] { return Zando._devinp(&DeviceNum, &io); })) return std::nullopt;
    return io.Value;
}

uint32_t TZandoHWClass::ReadPort(uint32_t DestReg) { return TryReadPort(DestReg).value_or(0); }

// ---- firmware ----

bool TZandoHWClass::FPGALoading(std::string_view FPGAName, const std::string& FPGAFileName) {
    if (!FileExists(FPGAFileName)) {
        ReportError(ProgramMessage(kMsgFile) + FPGAFileName + ProgramMessage(kMsgFileNeeded));
        return false;
    }
    // The kind is copied into a std::string so a terminated c_str can be passed.
    const std::string kind(FPGAName);
    return LibCall([&] { return Zando.FPGALoad(&DeviceNum, kind.c_str(), FPGAFileName.c_str()); });
}

bool TZandoHWClass::RAMLoading(const std::string& RAMFileName) {
    if (!FileExists(RAMFileName)) {
        ReportError(ProgramMessage(kMsgFile) + RAMFileName + ProgramMessage(kMsgFileNeeded));
        return true;
    }
    // A table larger than the RAM is no table of this RAM: refused as a missing one is, before
    // the library reads it (a huge file would hold the GUI thread for minutes of register
    // writes). A smaller one loads as far as it goes.
    std::error_code error;
    const auto size = std::filesystem::file_size(RAMFileName, error);
    if (error || size > kRAMTableBytes) {
        char detail[96];
        // When the size cannot be read, the message shows 0 bytes.
        std::snprintf(detail, sizeof detail, ": %llu %s, %s %u", static_cast<unsigned long long>(error ? 0 : size),
                      ProgramMessage(kMsgBytes).c_str(), ProgramMessage(kMsgAtMost).c_str(),
                      static_cast<unsigned>(kRAMTableBytes));
        ReportError(ProgramMessage(kMsgWrongFileSize) + RAMFileName + detail);
        return true;
    }
    return LibCall([&] { return Zando.RAMLoad(&DeviceNum, RAMFileName.c_str()); });
}

bool TZandoHWClass::InitializeHW() {
    const TErrorBoxBatch batch;
    // Cleared first, so an internal error from an earlier bring-up does not block this one.
    internalError_ = false;
    // These fields are set before the steps because SetIQControl below packs them into the IQ
    // word.
    ControlIQ.Mode = 1;
    ControlIQ.Master = 0;
    ControlDMD.Master = 0;
    ARU2Spectr = false;
    try {
        // The record threads start their rings again with the master.
        if (MasterStarted) {
            StopMaster();
            if (ResetRecordCounters) ResetRecordCounters();
        }
        // Each step runs only while no exception has asked the program to end.
        auto step = [this](auto&& run) {
            // Once internalError_ is set, every later step is skipped and returns false, so the &&
            // chain stops. A nonzero library result alone does not stop it.
            if (!internalError_) run();
            return !internalError_;
        };
        step([&] { LibCall([&] { return Zando.GetLConvertorType(&DeviceNum, &LCType); }); });
        // An unconfigured board takes no further words: a missing or failing image (or RAM
        // table download) ends the bring-up here.
        bool loaded = true;
        const std::string image = FPGADir + std::string(DemodulatorImageName(DeviceModel));
        // The order is fixed: the LOAD_RAM.BIT image, then the RAM table, then the model's
        // demodulator image. Each later step runs only if the one before set loaded.
        const bool configured =
            step([&] { loaded = FPGALoading("DEM", FPGADir + "LOAD_RAM.BIT"); }) && loaded &&
            step([&] { loaded = RAMLoading(ProgramDir + "Firmware/RAM/PhAmpl12.dat"); }) && loaded &&
            step([&] { loaded = FPGALoading("DEM", image); }) && loaded;
        if (!configured) return false;
        bool buffers = false;
        // When no internal error occurs, the result is true even if some library calls reported
        // failures.
        return step([&] { LibCall([&] { return Zando.ADCLoadMulti(&DeviceNum); }); }) &&
               step([&] { SetARU1(); }) && step([&] { SetKindOFModulation(); }) &&
               step([&] { SetCarrierFreq(SCCarrFreq); }) && step([&] { SetClockFreq(SCClockFreq); }) &&
               step([&] { SetIQControl(); }) && step([&] { WriteAmpl(); }) && step([&] { WritePhase(); }) &&
               step([&] { LoadCorrelator(); }) && step([&] { SetARU2(); }) && step([&] { GetBuffers(); }) &&
               step([&] { buffers = SetBuffersSize(false); }) &&
               // Without the driver's table there is nothing to start the master on.
               step([&] {
                   if (buffers) StartMaster();
               }) &&
               step([&] { WriteFreq(); }) && step([&] { SetClockFMode(); });
    } catch (...) {
        InternalError();
        return false;
    }
}

// ---- DMA ----

void TZandoHWClass::StartMaster() {
    // The flag is set before the calls, so a master that failed to start is still stopped later.
    // The mode is held in a local so its address can be passed.
    MasterStarted = true;
    LibCall([&] { return Zando.MasterLoad(&DeviceNum, &MemoryData); });
    const uint32_t mode = kMasterMode;
    LibCall([&] { return Zando.MasterStart(&DeviceNum, &mode); });
}

void TZandoHWClass::StopMaster() {
    // The flag is cleared even if MasterStop fails.
    MasterStarted = false;
    LibCall([&] { return Zando.MasterStop(&DeviceNum); });
}

void TZandoHWClass::GetBuffers() {
    LibCall([&] { return Zando.MasterGetBuffers(&DeviceNum, &MemoryData); });
    BuffersPerCH = DriverBuffersPerCH();
    // The driver maps CHCount x BuffersPerCH buffers: the table tells how many channels it has.
    DriverChannels = MemoryData.Buffers != nullptr && BuffersPerCH != 0 ? MemoryData.Count / BuffersPerCH : 0;
}

bool TZandoHWClass::SetBuffersSize(bool /*SigPack*/) {
    // Device 255 means no board, so nothing is stopped or sized.
    if (DeviceNum == 255) return false;
    // The master is stopped before the sizes change; InitializeHW starts it again only when this
    // returns true.
    StopMaster();
    if (MemoryData.Buffers == nullptr || MemoryData.Count == 0) {
        ReportError(ProgramMessage(kMsgNoDmaTable));
        return false;
    }
    for (uint32_t k = 0; k < MemoryData.Count; ++k) MemoryData.Buffers[k].Size = kDmaBufferSize;
    return true;
}

const uint32_t* TZandoHWClass::ChannelCounter(uint32_t channel) {
    // The driver's interrupt information holds CHCount records and no more.
    if (!HasChannel(channel) || !Zando.MasterGetInterruptInfo.Bound()) return nullptr;
    TInterruptInfo info{};
    uint8_t device = DeviceNum;
    if (Zando.MasterGetInterruptInfo(&device, &info) != 0 || info.Channels == nullptr) return nullptr;
    // The address points into the driver's channel array, not into the local info, so it outlives
    // this call.
    return &info.Channels[channel].Counter;
}

std::string TZandoHWClass::MissingChannelText(TMsg lead, uint32_t channel) const {
    char detail[128];
    // For example, channel 3 with DriverChannels 2 gives the lead text followed by "3 (<driver
    // channels>: 2)".
    std::snprintf(detail, sizeof detail, "%u (%s: %u)", static_cast<unsigned>(channel),
                  ProgramMessage(kMsgDriverChannels).c_str(), static_cast<unsigned>(DriverChannels));
    return ProgramMessage(lead) + detail;
}

void TZandoHWClass::SettleForCapture() { zp_sleep_ms(500); }

// ---- identity and temperature ----

std::string TZandoHWClass::GetHardwareSN() {
    if (!LibCall([&] { return Zando.GetModuleSerialNumber(&DeviceNum, HardwareSN); })) return {};
    // The last byte is forced to zero so the string ends inside the array; a failed read gives an
    // empty string.
    HardwareSN[sizeof HardwareSN - 1] = '\0';
    return HardwareSN;
}

std::string TZandoHWClass::GetModuleVerHardware() {
    if (!LibCall([&] { return Zando.GetModuleVersion(&DeviceNum, ModuleNumber); })) return {};
    ModuleNumber[sizeof ModuleNumber - 1] = '\0';
    return ModuleNumber;
}

TZandoHWClass::TIdentity TZandoHWClass::ReadIdentity() {
    TIdentity identity;
    identity.Serial = GetHardwareSN();
    // Both reads are separated by a fixed 100 ms pause.
    zp_sleep_ms(100);
    identity.Version = GetModuleVerHardware();
    return identity;
}

void TZandoHWClass::GetFPGATemp() {
    LibCall([&] { return Zando.GetFPGATemperature(&DeviceNum, &FPGATemp); });
}

void TZandoHWClass::ResetDemDec() {
    uint32_t resetRegister = 0;
    // Only models E and M1 have a reset register; any other model returns with nothing written.
    if (DeviceModel == kModelE)
        resetRegister = DemBase + reg::kResetE;
    else if (DeviceModel == kModelM1)
        resetRegister = DemBase + reg::kResetM1;
    else
        return;
    const TErrorBoxBatch batch;
    zp_sleep_ms(10);
    // The decoder reset is raised and dropped, then 3 goes to the model's reset register 30 ms
    // later. Only after that is the PLL lock bit checked. A failed status read gives no "PLL
    // Error".
    WritePort(DecBase + reg::kDecReset, 1);
    WritePort(DecBase + reg::kDecReset, 0);
    zp_sleep_ms(30);
    WritePort(resetRegister, 3);
    const auto status = TryReadPort(DecBase + reg::kDecMode);
    if (status && !BitObject.GetBits(reg::kDecPllLockedBit, *status)) ReportError("PLL Error");
}

// ---- packet counter ----

std::optional<uint32_t> TZandoHWClass::ReadPacketCounter() { return TryReadPort(DemBase + reg::kClockError); }

void TZandoHWClass::ResetPacketCounter() { WritePort(DemBase + reg::kPacketReset, kPacketCounterReset); }

// ---- carrier and clock tuning ----

bool TZandoHWClass::SetCarrierFreq(double Frequency) {
    // A refused carrier is not kept: the field, the measured carrier and the saved file all show
    // the carrier the board is on.
    if (!TuneCarrier(Frequency)) return false;
    SCCarrFreq = Frequency;
    return true;
}

bool TZandoHWClass::TuneCarrier(double Frequency) {
    const double hz = Frequency * 1000.0;
    // The library takes Hz, so 70000 kHz is passed as 7e7. The NCO word is written only after the
    // library accepted the carrier.
    if (!LibCall([&] { return Zando.SetCarrierMulti(&DeviceNum, &hz); })) return false;
    WritePort(DemBase + reg::kCarrierNco, CarrierNcoWord(Frequency));
    return true;
}

std::optional<uint8_t> TZandoHWClass::ConvertorKind() {
    // Called directly: an unbound entry, a nonzero result or an exception all give nullopt without
    // a box.
    if (!Zando.GetLConvertorType.Bound()) return std::nullopt;
    uint8_t device = DeviceNum;
    uint8_t kind = 0;
    try {
        if (Zando.GetLConvertorType(&device, &kind) != 0) return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
    return kind;
}

void TZandoHWClass::GetCoeff() { GetCoeff(SCClockFreq); }

void TZandoHWClass::GetCoeff(double Frequency) {
    const double b = Frequency * 1000.0;
    // A non-finite or non-positive rate leaves the previous coefficients in place.
    if (!std::isfinite(b) || b <= 0) return;
    Kvps = 8;
    const TCoeffRow* row = &kLowestRow;
    for (const TCoeffRow& r : kCoeffRows) {
        // For example, a rate between ADCClock/256 and ADCClock/128 fails the 64 and 128 rows and
        // takes the 256 row: Kpt 0, Kdec 16, KShift 2.
        if (b > ADCClock / r.divisor) {
            row = &r;
            break;
        }
    }
    Kpt = row->kpt;
    Kdec = row->kdec;
    KShift = row->kshift;
}

void TZandoHWClass::SetClockFreq(double Frequency) {
    // A refused rate is not kept: SCClockFreq stays the clock the board runs at.
    if (!std::isfinite(Frequency) || Frequency <= 0) {
        char value[64];
        std::snprintf(value, sizeof value, " (%g)", Frequency);
        ReportError(ProgramMessage(kMsgBadClock) + value);
        return;
    }
    SCClockFreq = Frequency;
    const TErrorBoxBatch batch;
    const uint16_t previousKpt = Kpt;
    GetCoeff(Frequency);
    // With Kvps 8 and Kdec 16, c is 128 times the symbol rate in Hz.
    const double c = Frequency * 1000.0 * Kvps * Kdec;
    WritePort(DemBase + reg::kClockNco, ClockNcoWord(c));
    // For the 256 row this is (2 << 16) + 15 = 0x2000F.
    WritePort(DemBase + reg::kDecimation, (static_cast<uint32_t>(KShift) << 16) + Kdec - 1u);
    // The decimation mode belongs to the decimation just written.
    if (Kpt != previousKpt) WriteClockMode();
    // The filter is reloaded on every accepted rate, even when Kpt is unchanged.
    LoadFilter();
}

void TZandoHWClass::LoadFilter() {
    const std::string path = ProgramDir + "Firmware/Filter/" + std::string(FilterFileName(SCFilter));
    if (!FileExists(path)) {
        ReportError("Файл " + path + " не найден! Для корректной работы программы необходимо наличие данного файла!");
        return;
    }
    const auto taps = ReadFilterFile(path);
    if (!taps) {
        ReportError(ProgramMessage(kMsgFilterFile) + path + ProgramMessage(kMsgFilterNot64));
        return;
    }
    // Kvps x 8 taps, and Kvps is always 8: the full 64 also before any clock was set.
    const TErrorBoxBatch batch;
    // Each word carries the tap index from bit 16 up and the converted coefficient below it.
    for (uint32_t k = 0; k < kFilterTaps; ++k)
        WritePort(DemBase + reg::kFilterTap, (k << 16) | FilterTapCoefficient((*taps)[k]));
}

void TZandoHWClass::SetKindOFModulation() {
    DEM_D0 = 0;
    BitObject.SetBits(0, 1, DEM_D0, SCFapch);
    BitObject.SetBits(2, 2, DEM_D0, SCModKind);
    BitObject.SetBits(3, 3, DEM_D0, SCCarrMon);
    BitObject.SetBits(4, 4, DEM_D0, SCClockFreqMon);
    // Bits 0 and 1 take SCFapch, bit 2 the modulation kind, and bits 3 and 4 the two monitor
    // flags; bits 5 to 7 always carry 6.
    BitObject.SetBits(5, 7, DEM_D0, 6);
    WritePort(DemBase + reg::kModulation, DEM_D0);
}

void TZandoHWClass::WriteClockMode() {
    ClockFreqMode = 0;
    TimingMode.Inverse = SCInverse;
    TimingMode.DECMode = static_cast<uint8_t>(Kpt & 0xFF);
    // Bit 1 takes the inverse flag and bits 8 to 11 take Kpt; TimingMode mirrors the same two
    // values.
    BitObject.SetBits(1, 1, ClockFreqMode, SCInverse);
    BitObject.SetBits(8, 11, ClockFreqMode, Kpt);
    WritePort(DemBase + reg::kClockMode, ClockFreqMode);
}

void TZandoHWClass::SetClockFMode() {
    // The coefficients are recomputed from SCClockFreq first, so the mode word matches the current
    // clock.
    GetCoeff();
    WriteClockMode();
}

void TZandoHWClass::GetFreqMeasure() {
    const auto r20 = TryReadPort(DemBase + reg::kClockError);
    const auto rB0 = TryReadPort(DemBase + reg::kCarrierError);
    // A failed read leaves every stored measurement as it was.
    if (!r20 || !rB0) return;
    DEM_20 = *r20;
    DEM_B0 = *rB0;
    // The formula needs at least 10 symbols: raised for the tables too (TUWord).
    UWord.Raised = true;
    const double L = TableLength();
    const double clock = SCClockFreq * 1000.0;
    const auto e = static_cast<int16_t>(DEM_B0 >> 16);
    const auto d = static_cast<int16_t>(DEM_20 & 0xFFFF);
    // Raising the length keeps 2L - 2 at 18 or more, so the divisor is never zero.
    MeasCarrFreq = (e / 64.0) * clock / (2 * L - 2) / 16 + SCCarrFreq * 1000.0;
    // For example, d = 655 with a 1,000,000 Hz clock adds 655e6 / 65536 / 16, about 624.6 Hz.
    MeasClockFreq = d * clock / 65536 / 16 + clock;
}

bool TZandoHWClass::GetSyncStatus() {
    const auto r80 = TryReadPort(DemBase + reg::kLockStatus);
    // A failed read leaves both sync flags unchanged.
    if (!r80) return false;
    DEM_80 = *r80;
    const TLockFlags flags = DecodeLockStatus(DEM_80, SCModKind);
    SyncCarrFreq = flags.Carrier;
    SyncClockFreq = flags.Clock;
    return true;
}

// ---- gain stages ----

void TZandoHWClass::SetARU1() {
    FirstGain = 0;
    // With a converter, two words go out, with LHSwitch 0 and then 1. In automatic mode the first
    // carries level 209 and the second 276, because Level is changed after the first word is
    // packed.
    if (LCType != 0) {
        ARU1.Level = 209;
        for (uint8_t i = 0; i < 2; ++i) {
            ARU1.LHSwitch = i;
            ARU1.Converter = LCType;
            ARU1.Threshold = 240;
            if (SCRRU1 == 1) {
                ARU1.Manual = 1;
                ARU1.Att = static_cast<uint8_t>(HARU1 & 0xFF);
            } else {
                ARU1.Manual = 0;
                ARU1.Att = 1;
                BitObject.SetBits(0, 11, FirstGain, ARU1.Level);
            }
            BitObject.SetBits(12, 12, FirstGain, ARU1.LHSwitch);
            BitObject.SetBits(13, 13, FirstGain, ARU1.Converter);
            BitObject.SetBits(15, 15, FirstGain, ARU1.Manual);
            BitObject.SetBits(16, 22, FirstGain, ARU1.Att);
            BitObject.SetBits(24, 31, FirstGain, ARU1.Threshold);
            if (SCRRU1 != 1) ARU1.Level = 276;
            LibCall([&] { return Zando.FirstGainControl(&DeviceNum, &FirstGain); });
        }
        return;
    }
    // Without a converter, one word goes out: a 12-bit gain, a 5-bit attenuation and threshold
    // 120.
    if (SCRRU1 == 1) {
        ARU1.Gain = static_cast<uint16_t>(SARU1 & 0xFFFF);
        ARU1.Manual = 1;
        ARU1.Att = static_cast<uint8_t>(HARU1 & 0xFF);
    } else {
        ARU1.Gain = 0;
        ARU1.Manual = 0;
        ARU1.Att = 1;
    }
    ARU1.Threshold = 120;
    BitObject.SetBits(0, 11, FirstGain, ARU1.Gain);
    BitObject.SetBits(15, 15, FirstGain, ARU1.Manual);
    BitObject.SetBits(16, 20, FirstGain, ARU1.Att);
    BitObject.SetBits(24, 31, FirstGain, ARU1.Threshold);
    LibCall([&] { return Zando.FirstGainControl(&DeviceNum, &FirstGain); });
}

void TZandoHWClass::SetARU2() {
    DEM_90 = 0;
    DEM_A0 = 0;
    uint16_t threshold = 12000;
    if (SCRRU2 == 1) {
        // The manual gain is scaled by 8 and kept to 15 bits, so HARU2 = 100 gives 800.
        ARU2.Gain = static_cast<uint16_t>(((HARU2 & 0xFFFF) * 8) & 0x7FFF);
        ARU2.Manual = 1;
    } else {
        ARU2.Gain = 0;
        ARU2.Manual = 0;
        // Threshold 6000 applies only in automatic mode with ARU2Spectr set; InitializeHW clears
        // that flag.
        if (ARU2Spectr) threshold = 6000;
    }
    ARU2.Threshold = threshold;
    ARU2.Limit = static_cast<uint16_t>(MaxARU2 & 0xFFFF);
    BitObject.SetBits(0, 15, DEM_90, ARU2.Threshold);
    BitObject.SetBits(16, 27, DEM_90, ARU2.Limit);
    BitObject.SetBits(0, 14, DEM_A0, ARU2.Gain);
    BitObject.SetBits(15, 15, DEM_A0, ARU2.Manual);
    BitObject.SetBits(24, 26, DEM_A0, ARU2.TimeHigh);
    BitObject.SetBits(28, 30, DEM_A0, ARU2.TimeLow);
    const TErrorBoxBatch batch;
    WritePort(DemBase + reg::kSecondGainLimit, DEM_90);
    WritePort(DemBase + reg::kSecondGainControl, DEM_A0);
}

void TZandoHWClass::ReadARU() {
    // Only converter kinds 0 and 1 are read; other kinds leave ARUValue unchanged.
    if (LCType != 0 && LCType != 1) return;
    const TErrorBoxBatch batch;
    const auto r60 = TryReadPort(DemBase + reg::kGainLevels);
    const auto r80 = TryReadPort(DemBase + reg::kLockStatus);
    if (!r60 || !r80) return;
    if (LCType == 0) {
        ARUValue.ARU1OlddB = (*r80 & 0x1F) * 2;
        ARUValue.ARU1OldSoft = (*r60 >> 23) & 0x1F;
    } else {
        ARUValue.ARU1NewYE = *r80 & 0x7F;
        uint32_t g = (*r60 >> 16) & 0xFFF;
        if (g == 0) g = 1;
        // For example, a level of 107 with g = 240 gives (127 - 107) * 0.5 - 0 = 10 dB. Negative
        // results are held at 0, and a zero g becomes 1 so the log stays finite.
        const double db = (127.0 - ARUValue.ARU1NewYE) * 0.5 - 10.0 * std::log10(g / 240.0);
        ARUValue.ARU1NewdB = db < 0 ? 0 : db;
    }
    ARUValue.ARU2YE = *r60 & 0xFFF;
    const uint32_t v = ARUValue.ARU2YE == 0 ? 1 : ARUValue.ARU2YE;
    // For example, a level of 2048 gives -20 * log10(0.5), about 6.02 dB.
    ARUValue.ARU2dB = -20.0 * std::log10(v / 4096.0);
}

// ---- demodulator tables, correlator, IQ control ----

uint8_t TZandoHWClass::TableLength() const {
    return UWord.Raised ? std::max<uint8_t>(UWord.Length, 10) : UWord.Length;
}

void TZandoHWClass::WriteAmpl() {
    const TErrorBoxBatch batch;
    const uint8_t length = TableLength();
    for (uint32_t i = 0; i < kTableSize; ++i) {
        int64_t a = 0x2000;
        // Entry 0 is fixed at 0x2000. With length 10, entry 512 gives 9830400 / 32768 = 300, and
        // entry 1 is capped at 0xFFFF. The index goes in bits 16 and up.
        if (i > 0) a = std::min<int64_t>(RoundEven(length * double(0xF0000) / (64.0 * i)), 0xFFFF);
        WritePort(DemBase + reg::kAmplTable, (i << 16) + static_cast<uint32_t>(a));
    }
}

void TZandoHWClass::WritePhase() {
    const TErrorBoxBatch batch;
    for (int32_t i = -512; i < 512; ++i) {
        // For i = -512 with FiOpt 0, the phase is 512 and the index is masked to 12 bits, giving
        // 0xE00 in bits 16 to 27.
        const auto phase = static_cast<uint32_t>(-i - UWord.FiOpt * 128) & 0xFFFu;
        const auto index = (static_cast<uint32_t>(i) << 16) & 0x0FFF0000u;
        WritePort(DemBase + reg::kPhaseTable, phase | index);
    }
}

void TZandoHWClass::WriteFreq() {
    const TErrorBoxBatch batch;
    // The formula needs at least 10 symbols: raised for the tables too (TUWord).
    UWord.Raised = true;
    const int L = TableLength();
    for (int32_t i = -512; i < 512; ++i) {
        uint32_t word = 0;
        // When APCH is not 1, every entry is written as zero.
        if (APCH == 1) {
            // For L = 10 and i = -1, this is round(8192 / 18) = 455, or 0x1C7.
            const int64_t v = std::clamp<int64_t>(RoundEven(kTwo13 * (-i) / (2.0 * L - 2.0)), -32768, 32767);
            word = ((static_cast<uint32_t>(i) << 16) & 0x0FFF0000u) | (static_cast<uint32_t>(v) & 0xFFFu);
        }
        WritePort(DemBase + reg::kFreqTable, word);
    }
}

void TZandoHWClass::WriteCorrelatorWord(std::string_view word, uint32_t alternative) {
    const uint32_t burst = Packet == 1 ? 0x1000000u : 0u;
    // Positions past the end of a shorter word count as "x" (don't care).
    auto symbol = [&](std::size_t position) { return position < word.size() ? word[position] : 'x'; };
    for (uint32_t i = 1; i <= 64; ++i) {
        const char current = symbol(i - 1);
        const char previous = i > 1 ? symbol(i - 2) : '0';
        uint32_t s = 0;
        if (!IsDontCare(current) && !IsDontCare(previous))
            s = (static_cast<uint32_t>(DigitValue(current) - DigitValue(previous)) & 3u) + 4u;
        // Bit 24 flags Packet mode, the threshold sits at bit 16, the position at bit 8, and the
        // alternative word adds 0x4000.
        WritePort(DemBase + reg::kCorrelator,
                  burst + (static_cast<uint32_t>(UWord.Porog) << 16) + ((i - 1) << 8) + s + alternative);
    }
}

void TZandoHWClass::LoadCorrelator() {
    // For a length of 10, this is round(9 * 1.16) = 10. The threshold is set even when no words
    // are written below.
    UWord.Porog = static_cast<uint8_t>(RoundEven((TableLength() - 1) * 1.16) & 0xFF);
    if (UWord.UWStr.empty() || UWord.UWAlt.empty()) return;
    const TErrorBoxBatch batch;
    WriteCorrelatorWord(UWord.UWStr, 0);
    WriteCorrelatorWord(UWord.UWAlt, 0x4000);
    // PacketDelay 1 gives (1 << 16) + 8 = 0x10008.
    const uint32_t delay = ((static_cast<uint32_t>(2 - PacketDelay) & 0xFFu) << 16) + PacketDelay * 8u;
    WritePort(DemBase + reg::kPacketDelay, delay);
}

void TZandoHWClass::SetIQControl() {
    IQCtrl = 0;
    // Reset is set to 1 and Slave to 0 on every call, whatever the fields held before.
    ControlIQ.Reset = 1;
    ControlIQ.Slave = 0;
    BitObject.SetBits(0, 0, IQCtrl, ControlIQ.Mode);
    BitObject.SetBits(4, 4, IQCtrl, ControlIQ.Master);
    BitObject.SetBits(5, 5, IQCtrl, ControlIQ.SingleMode);
    BitObject.SetBits(6, 6, IQCtrl, ControlIQ.Musor);
    BitObject.SetBits(8, 8, IQCtrl, ControlIQ.Reset);
    BitObject.SetBits(29, 30, IQCtrl, ControlIQ.Format);
    BitObject.SetBits(31, 31, IQCtrl, ControlIQ.Slave);
    WritePort(DemBase + reg::kIQControl, IQCtrl);
}

}  // namespace prog
