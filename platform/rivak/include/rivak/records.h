/*
 * Records shared by the driver, the outside access library and its callers.
 * Field order and integer widths are fixed; pointers are native.
 */
#ifndef RIVAK_RECORDS_H
#define RIVAK_RECORDS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/** One register access: byte address (register index x 4) and the 32-bit value. */
typedef struct TPortIO {
    uint32_t Address;
    uint32_t Value;
} TPortIO;

/** One DMA buffer of the driver. */
typedef struct TMapMemBuffer {
    uint32_t Size;        /* transfer length in bytes; callers may overwrite it before MasterLoad */
    void* UserAddress;    /* the buffer's data in this process */
    uint32_t Reserved0;
    uint32_t BusAddress;  /* bus address programmed into the DMA descriptor */
    uint32_t Reserved1[4];
} TMapMemBuffer;

/** The DMA memory of one device: CHCount x BuffersPerCH buffers, channel after channel. */
typedef struct TMapMemData {
    uint32_t Count;
    TMapMemBuffer* Buffers;
    uint32_t Reserved0;
    uint32_t Reserved1;
} TMapMemData;

/** Interrupt information of one data channel. */
typedef struct TChannelIrqInfo {
    uint32_t Reserved0;
    uint32_t Counter;     /* running number of buffers the channel has completed */
    uint32_t Reserved1[4];
} TChannelIrqInfo;

/** Interrupt information of one device. */
typedef struct TInterruptInfo {
    uint32_t Reserved0;
    TChannelIrqInfo* Channels; /* CHCount records */
    uint32_t Reserved1;
    uint32_t Reserved2;
} TInterruptInfo;

/** Device interface class under which the driver registers its boards. */
#define RIVAK_INTERFACE_CLASS "{6f1c5a2e-3b9d-4e21-9a7c-5d2e8b41c0f3}"

#ifdef __cplusplus
}
#endif

#endif
