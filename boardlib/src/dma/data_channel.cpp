#include "dma/data_channel.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <exception>

#include "base/bounded_text.h"
#include "module/device_table.h"
#include "base/error_text.h"
#include "zando.h"

namespace zando {
namespace {

// Keeps the loads before it ahead of the loads after it: the copy out of a buffer ahead of the
// counter's second load. ThreadSanitizer does not model fences (GCC warns so); the memory model
// needs the fence all the same.
inline void acquire_fence() {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wtsan"
    __atomic_thread_fence(__ATOMIC_ACQUIRE);
#pragma GCC diagnostic pop
}

}  // namespace

cDataChannel::cDataChannel(const cRIVAK& access, const cMaster& master, const cMasterCfg& config, uint8_t device,
                           uint8_t channel)
    : DeviceNum(device), Channel(channel), access_(access), master_(master), config_(config) {}

bool cDataChannel::IsOverrun(uint32_t from, uint32_t to) { return to - from >= BuffersPerCH(); }

bool cDataChannel::IsFresh(uint32_t from, uint32_t to) { return to - from < BuffersPerCH() - 1; }

uint32_t cDataChannel::RecordIndex(uint32_t n) const {
    const uint32_t per_channel = BuffersPerCH();
    return per_channel * Channel + n % per_channel;
}

int32_t cDataChannel::Failed(const char* fmt, ...) {
    Text text;
    va_list args;
    va_start(args, fmt);
    vformat_text(text, sizeof text, fmt, args);
    va_end(args);
    set_error("%s [%d] ChannelID %d: %s", "ReadChannelData", DeviceNum, Channel, text);
    return kFailed;
}

bool cDataChannel::OpenEvents() {
    const int slot = static_cast<int>(access_.GetSlotNumber());
    std::snprintf(EventName, sizeof EventName, "Global\\rivak%devnt%d", slot, Channel);
    ChannelEventHandle.reset(zp_event_open(EventName));
    std::snprintf(EventName, sizeof EventName, "Z0NDO.TerminateEvent%d", Channel);
    TerminateEventHandle.reset(zp_event_create(EventName, ZP_EVENT_AUTO_RESET, 0));
    if (ChannelEventHandle && TerminateEventHandle) return true;
    // Both again at the next read.
    ChannelEventHandle.reset();
    TerminateEventHandle.reset();
    return false;
}

bool cDataChannel::FetchCounter(uint32_t& counter) {
    TInterruptInfo info{};
    Text why{};
    if (master_.GetInterruptInfo(&info, why) != 0) {
        Failed("%s", why);
        return false;
    }
    if (!info.Channels) {
        Failed("драйвер не передал счётчики буферов");
        return false;
    }
    // The driver advances the counter while we read it.
    counter = std::atomic_ref<uint32_t>(info.Channels[Channel].Counter).load(std::memory_order_acquire);
    return true;
}

bool cDataChannel::CopyBuffer(const TMapMemData& table, uint32_t n, std::byte* out, uint32_t room,
                              uint32_t& taken) {
    const uint32_t k = RecordIndex(n);
    const MappedBuffer mapped = access_.MappedBufferAt(k);
    if (!mapped.data) {
        Failed("буфер %u канала не отображён", n % BuffersPerCH());
        return false;
    }
    // Callers may set any Size in the table (the master takes it): the copy never leaves the
    // buffer the driver mapped.
    taken = std::min({table.Buffers[k].Size, mapped.size, room});
    std::memcpy(out, mapped.data, taken);
    return true;
}

int32_t cDataChannel::Read(void* buffer, uint32_t length, uint32_t* got, uint32_t timeout_ms) {
    // Whatever ends the read, *got never keeps the caller's old value.
    *got = 0;
    if (Calls == 0 && !OpenEvents()) return kNoEvents;
    ++Calls;

    TMapMemData table{};
    if (master_.BufferTable(&table) != 0) return Failed("Память не отображена в устройство");
    const uint32_t per_channel = BuffersPerCH();
    if (!table.Buffers || table.Count / per_channel <= Channel) {
        return Failed("в таблице буферов драйвера (%u записей) нет буферов канала", table.Count);
    }
    uint32_t start = 0;
    if (!FetchCounter(start)) return kFailed;

    // A reader less than a ring behind goes on where it stopped; one further behind starts from
    // the newest counter, since its old position may already be refilled.
    const bool fresh = IsFresh(LastCounter, start);
    uint32_t position = fresh ? LastCounter : start;

    auto* out = static_cast<std::byte*>(buffer);
    uint32_t copied = 0;
    int32_t end = kDone;
    bool terminated = false;
    zp_event* const events[2] = {ChannelEventHandle.get(), TerminateEventHandle.get()};
    while (copied < length && end == kDone && !terminated) {
        const uint32_t woke = zp_wait_any(events, 2, timeout_ms);
        if (woke == ZP_WAIT_OBJECT_0 + 1) {
            // Another thread or process asked the read to end: what was copied is the result.
            terminated = true;
        } else if (woke == ZP_WAIT_TIMEOUT) {
            end = kTimeout;
        } else if (woke != ZP_WAIT_OBJECT_0) {
            // A wait that fails now fails again: end the read rather than spin.
            end = Failed("ожидание события канала не удалось; gle = %u", zp_get_last_error());
        } else {
            uint32_t now = 0;
            if (!FetchCounter(now)) {
                end = kFailed;
            } else if (IsOverrun(position, now)) {
                LastCounter = now;
                end = kOverrun;
            } else if (now != position) {
                const uint32_t before = copied;
                uint32_t n = position;
                for (; n != now && copied < length; ++n) {
                    uint32_t taken = 0;
                    if (!CopyBuffer(table, n, out + copied, length - copied, taken)) {
                        end = kFailed;
                        break;
                    }
                    copied += taken;
                }
                // The board kept filling while we copied: once it has reached a buffer a whole
                // ring past the first one taken, that one may hold newer data than its number.
                // Such a copy is an overrun, never data handed out as good.
                acquire_fence();
                uint32_t after = 0;
                if (end == kDone && !FetchCounter(after)) {
                    end = kFailed;
                } else if (end == kDone && IsOverrun(position, after)) {
                    copied = before;
                    n = after;
                    end = kOverrun;
                }
                // A full destination leaves the buffers after the last one taken for the next
                // read (of a buffer cut short, the rest is dropped).
                position = n;
                LastCounter = n;
            }
        }
    }
    *got = copied;
    // A failure of the driver's side tells first; then a time-out over a stale start over an
    // overrun, so that a stale start is reported whatever else befell the read.
    if (end == kFailed || end == kTimeout) return end;
    if (!fresh) return kStale;
    return end;
}

}  // namespace zando

using namespace zando;

extern "C" {

ZANDO_API int32_t ReadChannelData(uint8_t* DeviceNum, uint32_t channel, void* buffer, uint32_t length,
                                  uint32_t* got, uint32_t timeout_ms) {
    constexpr const char* kName = "ReadChannelData";
    try {
        DeviceContext* ctx = context_of(DeviceNum);
        const int shown = shown_number(DeviceNum);
        if (ctx && !ctx->pDataChannels.empty() && channel >= ctx->pDataChannels.size()) {
            set_error("%s [%d] ChannelID %u: канал вне диапазона 0..%u", kName, shown, channel,
                      static_cast<unsigned>(ctx->pDataChannels.size() - 1));
            return 1;
        }
        cDataChannel* data = ctx && channel < ctx->pDataChannels.size() ? ctx->pDataChannels[channel].get() : nullptr;
        if (!data || !buffer || !got || !ctx->pMasterCfg) {
            set_error("%s [%d] ChannelID %d: %s", kName, shown, static_cast<int>(channel), kNullObject);
            return 1;
        }
        // The ring arithmetic divides by the number of buffers; the descriptors hold 32 at most.
        const uint32_t per_channel = ctx->pMasterCfg->BuffersPerCH();
        if (per_channel < cMaster::kMinBuffers || per_channel > cMaster::kMaxBuffers) {
            set_error("%s [%d] ChannelID %d: недопустимое число буферов на канал: %u", kName, shown,
                      static_cast<int>(channel), per_channel);
            return 1;
        }
        return data->Read(buffer, length, got, timeout_ms);
    } catch (const std::exception& e) {
        set_error("%s routine exception: %s", kName, e.what());
        return -100;
    } catch (...) {
        set_error("%s routine exception: %s", kName, "unknown exception");
        return -100;
    }
}

}  // extern "C"
