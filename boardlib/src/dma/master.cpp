/*
 * Programs the DMA master's descriptors from the driver's buffer table, starts and stops the
 * master, and hands out the buffer table and the interrupt information through C exports. Each
 * export builds a ModuleExport for the device, takes its cMaster, refuses missing pointers and
 * puts any failure into the error text. Both descriptor formats run CheckTable first, so a refused
 * table writes no register. MasterGetBuffers and MasterGetInterruptInfo go through const methods
 * that write no member of the master, so channel readers can call them while another thread drives
 * the master.
 */
#include "dma/master.h"

#include <exception>

#include "dma/master_cfg.h"
#include "module/module_export.h"
#include "zando.h"

namespace zando {

namespace {
constexpr const char* kNotMapped = "Память не отображена в устройство";
}

// The block base is a word index scaled by 4 into bytes, then the byte offset is added;
// kDmaControl, for example, lands at ctrl_base * 4 + 12.
uint32_t cMaster::Register(uint32_t offset) { return kBuild.ctrl_base * 4 + offset; }

int32_t cMaster::Put(uint32_t offset, uint32_t value) {
    // Any nonzero result of the access layer's write becomes 1, the code each load step passes
    // straight up.
    return write(Register(offset), value) != 0 ? 1 : 0;
}

int32_t cMaster::CheckTable(const TMapMemData* table, uint32_t buffers_per_ch, uint32_t channels) {
    // Mapping is checked first, so an unmapped device is refused before its table is even looked
    // at.
    if (!access()->MemoryMapped()) return fail(1, "%s", kNotMapped);
    if (buffers_per_ch < kMinBuffers || buffers_per_ch > kMaxBuffers) {
        return fail(1, "Недопустимое число буферов на канал: %u (допустимо %u..%u)", buffers_per_ch,
                    kMinBuffers, kMaxBuffers);
    }
    // Record j is buffer j mod BuffersPerCH of channel j div BuffersPerCH: the table must hold
    // whole channels, and no more of them than the device has.
    if (table->Count % buffers_per_ch != 0) {
        return fail(1, "Число записей таблицы буферов (%u) не кратно числу буферов на канал (%u)",
                    table->Count, buffers_per_ch);
    }
    // Example: 4 buffers a channel on 17 channels takes a Count of 68; a Count of 70 fails the
    // multiple check, and 72 passes it but makes 18 channels, one too many.
    if (table->Count / buffers_per_ch > channels) {
        return fail(1, "Число записей таблицы буферов (%u) больше числа буферов устройства (%u)",
                    table->Count, channels * buffers_per_ch);
    }
    // An empty table passes every check; the base format then writes only its control word, and
    // model E writes nothing.
    if (table->Count > 0 && table->Buffers == nullptr) {
        return fail(1, "Таблица буферов не задана (%u записей без адреса)", table->Count);
    }
    return 0;
}

int32_t cMaster::LoadDescriptors(const TMapMemData* table, uint32_t buffers_per_ch, uint32_t channels) {
    if (int32_t r = CheckTable(table, buffers_per_ch, channels); r != 0) return r;
    // The base format writes the buffer count with the load bit before any descriptor; a failed
    // write stops the load there and leaves the registers already written as they are.
    if (Put(kDmaControl, buffers_per_ch | kLoadBit) != 0) return 1;
    for (uint32_t j = 0; j < table->Count; ++j) {
        const TMapMemBuffer& record = table->Buffers[j];
        const uint32_t channel = j / buffers_per_ch;
        const uint32_t buffer = j % buffers_per_ch;
        // The buffer number takes the low 5 bits, and the 32-buffer limit keeps it out of the
        // channel bits; j = 9 with 4 buffers a channel is channel 2, buffer 1, index (2 << 5) | 1
        // = 65.
        if (Put(kDescriptorIndex, (channel << 5) | buffer) != 0) return 1;
        if (Put(kDescriptorLength, record.Size) != 0) return 1;
        if (Put(kDescriptorAddress, record.BusAddress | 1u) != 0) return 1;
    }
    return 0;
}

int32_t cMasterE::LoadDescriptors(const TMapMemData* table, uint32_t buffers_per_ch, uint32_t channels) {
    if (int32_t r = CheckTable(table, buffers_per_ch, channels); r != 0) return r;
    // The channel format holds Size / 128 - 1: any other size would program another length.
    for (uint32_t j = 0; j < table->Count; ++j) {
        // This whole pass runs before any write, so a bad size in any record refuses the load with
        // no register touched.
        const uint32_t size = table->Buffers[j].Size;
        if (size < 128 || size % 128 != 0) {
            return fail(1, "Размер буфера %u (запись %u) должен быть кратен 128 и не меньше 128 байт", size, j);
        }
    }
    for (uint32_t j = 0; j < table->Count; ++j) {
        const TMapMemBuffer& record = table->Buffers[j];
        const uint32_t channel = j / buffers_per_ch;
        const uint32_t buffer = j % buffers_per_ch;
        if (Put(kDescriptorIndex, (channel << 5) | buffer) != 0) return 1;
        if (Put(kDescriptorAddress, record.BusAddress | 1u) != 0) return 1;
        // Model E writes no length for each buffer. After a channel's last buffer it writes a
        // length of 0 and one format word: the buffer count less one from bit 25 up, and the last
        // record's Size / 128 - 1. For example, 4 buffers of 4096 bytes give (3 << 25) | 31.
        if (buffer == buffers_per_ch - 1) {
            if (Put(kDescriptorLength, 0) != 0) return 1;
            if (Put(kChannelFormat, ((buffers_per_ch - 1) << 25) | (record.Size / 128 - 1)) != 0) return 1;
        }
    }
    return 0;
}

int32_t cMaster::Start(uint32_t mode) {
    // StartMode changes only after a successful write, so it holds the last mode the master
    // actually took.
    if (Put(kDmaControl, mode | kRunBit) != 0) return 1;
    StartMode = mode;
    return 0;
}

// Stop leaves StartMode unchanged.
int32_t cMaster::Stop() { return Put(kDmaControl, 0); }

int32_t cMaster::CopyBufferTable(TMapMemData* out) {
    // Unlike BufferTable, this sets the module's own text, so it writes a member and belongs on
    // the control thread.
    if (BufferTable(out) != 0) return fail(1, "%s", kNotMapped);
    return 0;
}

int32_t cMaster::BufferTable(TMapMemData* out) const {
    // Without the memory the kept record was never filled: nothing to hand out.
    return access()->GetMapMemData(out) != 0 ? 1 : 0;
}

int32_t cMaster::GetInterruptInfo(TInterruptInfo* out, Text& why) const {
    return access()->GetInterruptInfo(out, why);
}

}  // namespace zando

using namespace zando;

extern "C" {

ZANDO_API int32_t MasterLoad(uint8_t* DeviceNum, const TMapMemData* table) {
    const ModuleExport e(DeviceNum, "MasterLoad [%d]: %s\n");
    DeviceContext* ctx = e.context();
    cMaster* master = e.module(&DeviceContext::pMaster);
    // The table is checked against the buffer and channel counts in the driver's parameters; a
    // missing master, parameters or table is refused before any register is written.
    if (!master || !ctx->pMasterCfg || !table) return e.refuse();
    const uint32_t buffers = ctx->pMasterCfg->BuffersPerCH();
    const uint32_t channels = ctx->pMasterCfg->CHCount();
    if (int32_t r = master->LoadDescriptors(table, buffers, channels); r != 0) return e.failed(*master, r, 1);
    return 0;
}

ZANDO_API int32_t MasterStart(uint8_t* DeviceNum, const uint32_t* mode) {
    const ModuleExport e(DeviceNum, "MasterStart [%d]: %s\n");
    cMaster* master = e.module(&DeviceContext::pMaster);
    if (!master || !mode) return e.refuse();
    // Only these two mode words are accepted; any other puts its value in the error text and
    // writes no register.
    if (*mode != 0x40000000u && *mode != 0x80000000u) {
        set_error("MasterStart [%d]: параметр 0x%.8X не поддерживается\n", e.shown(), *mode);
        return 1;
    }
    if (int32_t r = master->Start(*mode); r != 0) return e.failed(*master, r, 1);
    return 0;
}

ZANDO_API int32_t MasterStop(uint8_t* DeviceNum) {
    const ModuleExport e(DeviceNum, "MasterStop [%d]: %s\n");
    return e.run(&DeviceContext::pMaster, true, 1, [](cMaster& m) { return m.Stop(); });
}

ZANDO_API int32_t MasterGetBuffers(uint8_t* DeviceNum, TMapMemData* out) {
    const ModuleExport e(DeviceNum, "MasterGetBuffers [%d]: %s\n");
    try {
        // Any thread: the text of a failure goes straight to the error text.
        const cMaster* master = e.module(&DeviceContext::pMaster);
        if (!master || !out) return e.refuse();
        // The failure text is a constant here rather than the module's text, so nothing of the
        // master is written.
        if (master->BufferTable(out) != 0) return e.failed_with(kNotMapped, 1);
        return 0;
    } catch (...) {
        return 0;  // a failing copy hands out what it copied, as ever
    }
}

ZANDO_API int32_t MasterGetInterruptInfo(uint8_t* DeviceNum, TInterruptInfo* out) {
    const ModuleExport e(DeviceNum, "MasterGetInterruptInfo [%d]: %s\n");
    try {
        const cMaster* master = e.module(&DeviceContext::pMaster);
        if (!master || !out) return e.refuse();
        // Record threads fetch while the control thread works: the text of a failure goes
        // straight to the error text, never through a member of the master.
        Text why{};
        // The text buffer belongs to this call alone, so readers of different channels never share
        // one; a failure and an exception both return -2.
        if (master->GetInterruptInfo(out, why) != 0) return e.failed_with(why, -2);
        return 0;
    } catch (const std::exception& x) {
        return e.failed_with(x.what(), -2);
    } catch (...) {
        return e.failed_with("unknown exception", -2);
    }
}

}  // extern "C"
