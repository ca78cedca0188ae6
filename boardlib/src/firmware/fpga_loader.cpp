#include "firmware/fpga_loader.h"

#include <exception>
#include <span>
#include <vector>

#include "access/model.h"
#include "devices/interface_module.h"
#include "module/module_export.h"
#include "files/raw_file.h"
#include "access/stopwatch.h"
#include "zando.h"
#include "zport/text.hpp"

#define ZANDO_RESET_TIMED_OUT "ПЛИС не сбросилась. Превышен таймаут ожидания %5.0lf мс"

namespace zando {

namespace {

constexpr uint32_t kControlOffset = 16;    // Ctrl+16: control (model E: also status)
constexpr uint32_t kStatusOffset = 24;     // Ctrl+24: status of models M1, M
constexpr double kResetTimeout = 1.0;      // seconds
constexpr uint32_t kClosingWordsE = 2;     // zero words after a model E image
constexpr uint32_t kClosingBytes = 6;      // zero bytes after a model M1/M image

// One FPGA of the board: where its image goes and its bits.
struct FpgaKind {
    const char* name;
    uint32_t data_bank;      // register index of the bank whose first register takes the image
    uint32_t done_e;         // model E: done bit
    uint32_t reset_e;        // model E: reset-request (and ready) bit
    uint32_t mask;           // models M1, M: the FPGA's bit
    bool checks_by_version;  // models M1, M: readiness checks only with interface version 4
};

// Model E's control register holds the request and done bits of its demodulator and decoder
// FPGAs only. An "RS" download there would request a reset with every bit (wiping both FPGAs)
// and take the decoder's ready bit for its done bit, reporting success with nothing configured;
// so "RS" is not a kind of this board.
constexpr FpgaKind kKindsE[] = {
    {"DEM", kBuild.dem_base, 2, 1, 0, false},
    {"DEC", kBuild.dec_base, 8, 4, 0, false},
};
constexpr FpgaKind kKindsM[] = {
    {"DEM", kBuild.dem_base, 0, 0, 1, false},
    {"DEC", kBuild.dec_base, 0, 0, 2, true},
    {"RS", kBuild.dec2_base, 0, 0, 4, true},
};

const FpgaKind* find_kind(const char* kind) {
    const std::span<const FpgaKind> kinds = kModelE ? std::span<const FpgaKind>(kKindsE) : std::span<const FpgaKind>(kKindsM);
    for (const FpgaKind& k : kinds)
        if (zport::ascii_iequal(kind, k.name)) return &k;
    return nullptr;
}

}  // namespace

int32_t cfpga::FileFailure(const FileLoadResult& r, const char* path) {
    switch (r.status) {
    case FileLoad::OpenFailed: return fail(1, "Ошибка открытия файла %s", path);
    case FileLoad::ReadFailed: return fail(1, "Ошибка чтения файла %s", path);
    case FileLoad::TooLarge:
        return fail(1, "Файл %s слишком велик: %llu байт", path, static_cast<unsigned long long>(r.bytes));
    case FileLoad::NoMemory:
        return fail(1, "Ошибка выделения %llu байт памяти", static_cast<unsigned long long>(r.bytes));
    case FileLoad::Done: break;
    }
    return 0;
}

uint32_t cfpga::ControlRegister() const { return kBuild.ctrl_base * 4 + kControlOffset; }

uint32_t cfpga::StatusRegister() { return kBuild.ctrl_base * 4 + kStatusOffset; }

// Access results are not looked at: a read that fails leaves 0, which reads as "not ready" and
// "not done", so a board that cannot be reached never passes for configured.
uint32_t cfpga::ReadStatus() {
    uint32_t status = 0;
    access()->ReadPort(StatusRegister(), &status);
    return status;
}

void cfpga::WriteControl(uint32_t value) { access()->WritePort(ControlRegister(), value); }

bool cfpga::IsReady(uint32_t status) { return ((status >> 4) & Mask) != 0; }

bool cfpga::WaitReset(double timeout_seconds) {
    Stopwatch watch;
    watch.Init();
    watch.Start();
    uint32_t status = 0;
    for (;;) {
        status = ReadStatus();
        const double elapsed = watch.Elapsed();
        if (IsReady(status) || elapsed >= timeout_seconds) break;
    }
    return IsReady(status);
}

int32_t cfpga::LoadFile(const char* path, const int32_t* check) {
    std::vector<uint8_t> image;
    const FileLoadResult loaded = LoadWhole(path, image, kMaxImageBytes);
    if (loaded.status != FileLoad::Done) return FileFailure(loaded, path);

    const bool checks = check == nullptr || *check != 0;
    const uint32_t m = Mask;
    WriteControl(~m & 0xFFu);  // clearing the FPGA's bit requests its reset
    if (checks) {
        pause_ms(50);
        const uint32_t status = ReadStatus();
        if ((status & (m << 4)) != 0) return fail(1, "Нет готовности к сбросу ПЛИС: INT_0x06 = 0x%.8X", status);
    }
    pause_ms(10);
    WriteControl(0xFF);
    if (checks) {
        if (!WaitReset(kResetTimeout)) return fail(1, ZANDO_RESET_TIMED_OUT, kResetTimeout * 1000.0);
    } else {
        pause_ms(100);
    }
    uint32_t status = ReadStatus();
    if ((status & m) != 0) return fail(1, "ПЛИС не сбросилась: INT_0x06 = 0x%.8X", status);

    WriteControl((m << 8) | 0xFFu);  // routes the data register to the FPGA
    cRIVAK* const port = access();
    const uint32_t data = DataRegister;
    for (const uint8_t byte : image) port->WritePort(data, byte);
    for (uint32_t i = 0; i < kClosingBytes; ++i) port->WritePort(data, 0);
    WriteControl(0xFF);

    pause_ms(10);
    status = ReadStatus();
    if ((status & m) == 0) return fail(1, "ПЛИС не загрузилась: INT_0x06 = 0x%.8X", status);
    return 0;
}

uint32_t cfpgaE::StatusRegister() { return ControlRegister(); }

bool cfpgaE::IsReady(uint32_t status) { return (status & ResetMask) != 0; }

int32_t cfpgaE::LoadFile(const char* path, const int32_t* /*check*/) {
    std::vector<uint32_t> words;  // the last one zero-padded
    const FileLoadResult loaded = LoadWhole(path, words, kMaxImageBytes);
    if (loaded.status != FileLoad::Done) return FileFailure(loaded, path);

    WriteControl(ResetMask);
    pause_ms(100);
    if (!WaitReset(kResetTimeout)) return fail(1, ZANDO_RESET_TIMED_OUT, kResetTimeout * 1000.0);

    cRIVAK* const port = access();
    const uint32_t data = DataRegister;
    for (const uint32_t word : words) port->WritePort(data, word);
    for (uint32_t i = 0; i < kClosingWordsE; ++i) port->WritePort(data, 0);

    pause_ms(10);
    const uint32_t status = ReadStatus();
    if ((status & Mask) != 0) {
        WriteControl(0);
        pause_ms(10);
        return 0;
    }
    WriteControl(ResetMask);
    return fail(1, "ПЛИС не загрузилась: INT_0x04 = 0x%.8X", status);
}

}  // namespace zando

using namespace zando;

extern "C" ZANDO_API int32_t FPGALoad(uint8_t* DeviceNum, const char* kind, const char* path) {
    const ModuleExport e(DeviceNum, "FPGALoad [%d]: %s\n");
    cfpga* const loader = e.module(&DeviceContext::pFpga);
    if (!loader || !kind || !path) return e.refuse();
    try {
        const FpgaKind* const row = find_kind(kind);
        if (!row) {
            set_error("FPGALoad [%d]: ПЛИС %s не опознана\n", e.shown(), kind);
            return 2;
        }
        int32_t check = 1;
        if (row->checks_by_version) {
            cInterface* const iface = e.module(&DeviceContext::pInterface);
            check = iface && iface->InterfaceVersion() == 4 ? 1 : 0;
        }
        loader->DataRegister = row->data_bank * 4;
        loader->Mask = kModelE ? row->done_e : row->mask;
        loader->ResetMask = kModelE ? row->reset_e : 0xFFFFFFFFu;
        if (loader->LoadFile(path, &check) != 0) {
            set_error("FPGALoad [%d]: \"%s\" - %s\n", e.shown(), kind, loader->ErrorText());
            return 3;
        }
        return 0;
    } catch (const std::exception& ex) {
        set_error("FPGALoad [%d] exception, %s: %s\n", e.shown(), kind, ex.what());
    } catch (...) {
        set_error("FPGALoad [%d] unknown exception, %s\n", e.shown(), kind);
    }
    return 3;
}
