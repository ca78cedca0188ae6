// The access interface of the board: open, register access, DMA memory and register window.
#ifndef ZANDO_NTRF_H
#define ZANDO_NTRF_H

#include <cstdint>

#include "tervio/rivak_types.h"

namespace zando {

class NTRF {
public:
    virtual int32_t Open(uint32_t device_number) = 0;
    virtual void Close() = 0;
    virtual int32_t ReadPort(uint32_t byte_address, uint32_t* value) = 0;
    virtual int32_t WritePort(uint32_t byte_address, uint32_t value) = 0;
    virtual int32_t MemoryMap() = 0;
    virtual int32_t MemoryUnmap() = 0;
    virtual int32_t BARMap() = 0;
    virtual int32_t BARUnmap() = 0;
    virtual ~NTRF() = default;
    virtual int32_t GetInterruptInfo(TInterruptInfo* out) = 0;
    virtual uint32_t GetSlotNumber() = 0;
    virtual const char* ErrorText() = 0;
};

}  // namespace zando

#endif
