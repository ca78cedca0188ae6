/*
 * The ZANDO board access library: the exported device API of one board model.
 *
 * One source is built three times: libzandoe.so (model E), libzandom1.so (model M1) and
 * libzandom.so (model M). Every build exports the same plain C names; load each with
 * dlopen(RTLD_LOCAL) and bind by name.
 *
 * Conventions of every device function:
 *  - the first argument is the address of the one-byte device number (0..127); a null address or
 *    a number of 128 or more is refused like a missing module;
 *  - the result is 0 on success; on failure the function writes its text into the process-wide
 *    error text (GetErrorMessage) and returns its code: -1 a missing device, module or argument,
 *    other values a failing operation;
 *  - texts are NUL-terminated, at most 256 bytes, in the Windows Cyrillic code page (CP1251);
 *  - successful calls leave the error text as it was; nothing clears it.
 * The library starts no threads and takes no locks: callers serialise their calls.
 */
#ifndef ZANDO_H
#define ZANDO_H

#include <stdint.h>

#include "tervio/rivak_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZANDO_API __attribute__((visibility("default")))

/** Model codes. */
#define ZANDO_MODEL_CODE_M 16
#define ZANDO_MODEL_CODE_E 18
#define ZANDO_MODEL_CODE_M1 19

/** Register-bank bases (register indexes) of the build, and whether they are set. */
typedef struct TFPGABases {
    uint32_t CtrlBase;
    uint32_t DemBase;
    uint32_t AuxBase;
    uint32_t DecBase;
    uint32_t Dec2Base;
    uint32_t BasesValid;
} TFPGABases;

/* ---- Device table ---- */

/**
 * Opens board *DeviceNum (its member index in the device enumeration) and keeps its context in
 * the device table. A filled slot is not opened again: the first outcome is repeated.
 * Returns 0 open; 1 failed (the error text says why; a failed context stays in its slot until
 * ReleaseDeviceInstance).
 */
ZANDO_API int32_t CreateDeviceInstance(uint8_t* DeviceNum);
/** Closes and frees the context of *DeviceNum; an empty slot is left alone. */
ZANDO_API void ReleaseDeviceInstance(uint8_t* DeviceNum);
/** Address of the process-wide error text (empty before the first failure). */
ZANDO_API const char* GetErrorMessage(void);

/* ---- Enumeration ---- */

/** Number of boards the driver presents (0 when the device set cannot be had). */
ZANDO_API int32_t DeviceSupportedCount(void);
/**
 * Device path of enumeration member *index, in a process-wide buffer valid until the next call;
 * an empty text (never NULL) when there is no such member, the path needs more than 259
 * characters, or the set cannot be had.
 */
ZANDO_API const char* GetFullDeviceName(uint8_t* index);

/* ---- Device information ---- */

/** Slot number of the opened board; -1 (with a text) when the device is not open. */
ZANDO_API int32_t GetDeviceSlotID(uint8_t* DeviceNum);
/**
 * The build's register-bank bases, set by the first open that got past the access step (for any
 * device number). 0; -1 before that or with a null out.
 */
ZANDO_API int32_t GetFPGABaseAddress(uint8_t* DeviceNum, TFPGABases* out);

/* ---- Register access ---- */

/**
 * Reads the 32-bit register at byte address io->Address into io->Value.
 * Returns 0; 1 no device or null io; 2 access not open; otherwise the access code:
 * 1 no valid handle, 2 register window not mapped, 3 address outside the register window or not
 * a multiple of 4, 4 the driver refused the access.
 */
ZANDO_API int32_t _devinp(uint8_t* DeviceNum, TPortIO* io);
/** Writes io->Value to the register at io->Address; results as _devinp. */
ZANDO_API int32_t _devoutp(uint8_t* DeviceNum, const TPortIO* io);

/* ---- Identity: module EEPROM and L-band convertor EEPROM ----
 * out receives a NUL-terminated text of at most ZANDO_ID_TEXT_SIZE bytes: a serial number as
 * "%.10d" of the number taken as signed 32-bit ("-0000000001" for 0xFFFFFFFF), a version as
 * "%.2d". Before the EEPROM is read out holds "Н/Д" (the module version: "n/a"); a failed read
 * leaves that text. Every call reads the EEPROM anew.
 */
#define ZANDO_ID_TEXT_SIZE 12

/** Module serial number. 0; -1 no module EEPROM or null out; 1 the read failed. */
ZANDO_API int32_t GetModuleSerialNumber(uint8_t* DeviceNum, char* out);
/** Module version. 0; -1 no module EEPROM or null out; 1 the read failed. */
ZANDO_API int32_t GetModuleVersion(uint8_t* DeviceNum, char* out);
/**
 * Convertor serial number. 0; -1 no convertor EEPROM, no convertor or null out; -2 a convertor
 * without serial number (type 2; out untouched, the bus not used); 1 the read failed.
 */
ZANDO_API int32_t GetLConvertorSerialNumber(uint8_t* DeviceNum, char* out);
/** Convertor version. Results as GetLConvertorSerialNumber. */
ZANDO_API int32_t GetLConvertorVersion(uint8_t* DeviceNum, char* out);

/* ---- Interface module and temperature sensor ---- */

/** Version of the board's interface part (model E: always 2). 0; -1 no interface module or null out. */
ZANDO_API int32_t GetInterfaceVersion(uint8_t* DeviceNum, uint32_t* out);
/** Board (PCB) temperature in whole degrees Celsius. 0; -1 no sensor or null out; 1 the read failed. */
ZANDO_API int32_t GetPCBTemperature(uint8_t* DeviceNum, float* degrees);
/** FPGA temperature in quarters of a degree Celsius. Results as GetPCBTemperature. */
ZANDO_API int32_t GetFPGATemperature(uint8_t* DeviceNum, float* degrees);

/* ---- Synthesizers ---- */

/**
 * Loads the sampling-clock (S) synthesizer with *hz, rounded to its step of 10/6 MHz.
 * 0; -1 no synthesizer or null hz; 1 the load failed: a frequency that is not finite or not
 * positive, a divider outside 1..65535 or one the 8/9 prescaler cannot make, or (model E) a word
 * not taken or no lock.
 */
ZANDO_API int32_t sSynthLoad(uint8_t* DeviceNum, const double* hz);

/* ---- L-band convertor ---- */

/** Kind of the board's convertor: *LCType 0 for type 2, 1 for types 3 and 4. 0; -1 no convertor or null out. */
ZANDO_API int32_t GetLConvertorType(uint8_t* DeviceNum, uint8_t* LCType);

#ifdef __cplusplus
}
#endif

#endif
