/*
 * Loads a file of 16-bit words whole and writes each word into the demodulator RAM through an
 * address and a data register of the bank. RAMLoad exports this, giving -1 for a missing module or
 * a null path and -2 with the module's text when the load fails.
 */
#include "firmware/ram_loader.h"

#include <vector>

#include "module/module_export.h"
#include "files/raw_file.h"
#include "zando.h"

namespace zando {

namespace {
constexpr uint32_t kAddressOffset = 0;  // Dem+0: RAM address
constexpr uint32_t kDataOffset = 8;     // Dem+8: RAM data
}  // namespace

int32_t cRAM::Load(const char* path) {
    std::vector<uint8_t> table;
    // The size cap lets an oversized file come back as TooLarge with its byte count, which the
    // message then shows.
    const FileLoadResult loaded = LoadWhole(path, table, kMaxRamTableBytes);
    switch (loaded.status) {
    case FileLoad::TooLarge:
        return fail(2, "Файл %s слишком велик: %llu байт", path, static_cast<unsigned long long>(loaded.bytes));
    case FileLoad::OpenFailed: return fail(2, "Ошибка открытия файла %s", path);
    case FileLoad::ReadFailed: return fail(2, "Ошибка чтения файла %s", path);
    case FileLoad::NoMemory:
        return fail(3, "Ошибка выделения %llu байт памяти", static_cast<unsigned long long>(loaded.bytes));
    case FileLoad::Done: break;
    }
    cRIVAK* const port = access();
    // Base is a register index, and times 4 it becomes the byte address that WritePort takes.
    const uint32_t address = Base * 4 + kAddressOffset;
    const uint32_t data = Base * 4 + kDataOffset;
    const std::size_t words = table.size() / 2;
    for (std::size_t i = 0; i < words; ++i) {
        port->WritePort(address, static_cast<uint32_t>(i));
        // Each word's index is written to the address register, then its two bytes low-first to
        // the data register: bytes 0x34 0x12 at offset 0 give 0x1234 at RAM address 0, and a
        // 5-byte file gives 2 words.
        port->WritePort(data, static_cast<uint32_t>(table[2 * i]) | static_cast<uint32_t>(table[2 * i + 1]) << 8);
    }
    return 0;
}

}  // namespace zando

using namespace zando;

extern "C" ZANDO_API int32_t RAMLoad(uint8_t* DeviceNum, const char* path) {
    const ModuleExport e(DeviceNum, "RAMLoad [%d]: %s\n");
    cRAM* const ram = e.module(&DeviceContext::pRAM);
    if (!ram) return e.failed_with("NULL-объект", -1);
    if (!path) return e.refuse();
    if (const int32_t r = ram->Load(path); r != 0) return e.failed(*ram, r, -2);
    return 0;
}
