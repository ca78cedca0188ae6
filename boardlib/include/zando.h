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
 *
 * Threads. The library starts no threads and takes no lock around the board. One thread at a
 * time - the control thread (the operator program's GUI thread) - makes the calls, except:
 *  - ReadChannelData, MasterGetInterruptInfo, MasterGetBuffers and GetErrorMessage may be
 *    called from any thread while the device is open, at the same time as the control
 *    thread's calls and as each other; ReadChannelData by one thread per channel (two threads
 *    must never read one channel at once);
 *  - the DMA buffers and the driver's Counter of each channel (MasterGetBuffers,
 *    MasterGetInterruptInfo) are read in place from any thread, without a call; read Counter
 *    atomically.
 * CreateDeviceInstance and ReleaseDeviceInstance of a device must not overlap any other call
 * for that device: end its reads first (the terminate event or a time-out). The error text is
 * process-wide: a failing call on any thread writes it whole, and GetErrorMessage hands each
 * thread its own copy of it.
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
/**
 * The process-wide error text (empty before the first failure): the address of the calling
 * thread's copy of it, taken at this call and kept until the thread's next GetErrorMessage.
 * Any thread.
 */
ZANDO_API const char* GetErrorMessage(void);

/* ---- Enumeration ---- */

/** Number of boards the driver presents (0 when the device set cannot be had). */
ZANDO_API int32_t DeviceSupportedCount(void);
/**
 * Device path of enumeration member *index, in a buffer of the calling thread valid until its
 * next call; an empty text (never NULL) when there is no such member, the path needs more than
 * 259 characters, or the set cannot be had.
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
/** FPGA temperature in degrees Celsius, to a quarter of a degree. Results as GetPCBTemperature. */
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

/* ---- FPGA configuration and RAM table ---- */

/**
 * Configures one of the board's FPGAs from an image file: kind "DEM" (demodulator), "DEC"
 * (decoder) or, on models M1 and M, "RS" (Reed-Solomon and demultiplexer), letter case ignored;
 * path names the image. The image is read whole before the board is touched; the FPGA is reset,
 * takes the image (model E: 32-bit little-endian words, the last one zero-padded; models M1 and
 * M: one byte per write) and must then report itself configured. On models M1 and M the "DEC"
 * and "RS" downloads check the FPGA's readiness only when the interface version is 4.
 * Returns 0; -1 no loader, or kind or path NULL; 2 a kind this board does not have (model E has
 * no "RS" FPGA), the board untouched; 3 the download failed: the file could not be opened (only
 * a regular file opens) or read, no memory for it, the FPGA did not reset, or it did not take
 * the image (a corrupt image, or one made for another FPGA or board model).
 */
ZANDO_API int32_t FPGALoad(uint8_t* DeviceNum, const char* kind, const char* path);
/**
 * Downloads a table of 16-bit little-endian words into the demodulator's RAM, word i to address
 * i; a last odd byte is not written, an empty file writes nothing. Returns 0; -1 no RAM module
 * or a NULL path; -2 the file could not be opened (only a regular file opens) or read, or no
 * memory for it.
 */
ZANDO_API int32_t RAMLoad(uint8_t* DeviceNum, const char* path);

/* ---- ADC ---- */

/**
 * Sets up the sampling ADC over its serial port, reading the converter's serial output from the
 * demodulator's status register at byte offset 24: checks its chip identifier (12) and speed
 * grade, then programs its output mode and updates it. Returns 0; -1 no ADC module; 2 the
 * set-up failed: "АЦП не найден" (no converter answered with identifier 12) or "Неверная
 * скорость АЦП" (a speed grade not accepted), nothing written to the converter.
 */
ZANDO_API int32_t ADCLoad(uint8_t* DeviceNum);
/** As ADCLoad, with the serial output read from the status register at byte offset 384. */
ZANDO_API int32_t ADCLoadMulti(uint8_t* DeviceNum);

/* ---- Carrier tuning ----
 * fs = 186666666.666666 Hz. A carrier below 200 MHz is taken directly at intermediate frequency:
 * NCO word = fs fraction of the carrier. From 200 MHz up it comes through the L-band convertor:
 * LO = the nearest 10 MHz step to carrier + 140 MHz, a half step going UP (1005 MHz: 1150 MHz);
 * NCO word = (fs - (LO - carrier)) / fs x 2^32. Both words are rounded half up and kept to 32
 * bits. A caller that computes its own NCO word for SetCarrierMulti must use the same LO rule,
 * halves up, or its word does not match the oscillator loaded. The LO, its synthesizer and the
 * preselector DACs (12-bit codes from the convertor's voltage tables, held to 0..4095) are
 * loaded only when the LO moves; a two-band (type 2) convertor also gets its band (0 below
 * 1.6 GHz, 1 from there up) on every tuning.
 */

/**
 * Tunes to *hz and writes the NCO word. Returns 0; -1 no carrier module or hz NULL, or a
 * frequency that is not finite, negative or above the convertor's range (2.1 GHz with a type-2
 * convertor, 2.15 GHz with types 3 and 4; "Недопустимая частота: ...", nothing written);
 * otherwise the code of the failed load, its text after "SetCarrier [n]: " (no line end): the
 * L synthesizer's (model E: -1 to -4 a word not taken or no lock; models M1, M: 2 a divider the
 * prescaler cannot make), 3/4/5 equal preselector voltage limits of band 1/2/the one band,
 * model E -1/-2 the first/second preselector DAC not ready within 30 ms ("DAC isn't ready ...").
 * After a failure the next tuning loads the LO again.
 */
ZANDO_API int32_t SetCarrier(uint8_t* DeviceNum, const double* hz);
/** As SetCarrier without writing the NCO word (the caller writes its own); texts "SetCarrierMulti [n]: ". */
ZANDO_API int32_t SetCarrierMulti(uint8_t* DeviceNum, const double* hz);
/**
 * The carrier the board's NCO read-back stands for, Hz (in the band of the last accepted tuning;
 * 0 Hz before any tuning). The second argument is not read. 0; -1 no carrier module or hz NULL.
 */
ZANDO_API int32_t MeasureCarrier(uint8_t* DeviceNum, uint32_t unused, double* hz);

/* ---- Gain chain ---- */

/** Gain readout (48 bytes). */
typedef struct TGCValues {
    int32_t AttCode;     /**< attenuator code the board reports (5 bits type 2, 7 bits types 3, 4) */
    uint32_t FirstLevel; /**< first-stage level, 0..4095 */
    int32_t RefValue;    /**< model M: 64; models E and M1: left as the caller set it */
    uint32_t SecondLevel;/**< second-stage level: 16 bits (E, M1), 12 bits (M) */
    double AttdB;        /**< attenuator: code x 2 dB (type 2) or x 0.5 dB (types 3, 4) */
    double FirstdB;      /**< FirstLevel >> 7 (0..31) */
    double TotalGain;    /**< 10 log10(F / 240) + (M - C) x 0.5 - 64 + R, see GetGCValues */
    double SeconddB;     /**< -20 log10(SecondLevel / full scale), a level of 0 counting as 1 */
} TGCValues;

/**
 * Keeps the attenuator code in the library; no register is written (the board reports the code
 * it uses). 0; -1 no attenuator module or code NULL.
 */
ZANDO_API int32_t AttenuatorControl(uint8_t* DeviceNum, const int32_t* code);
/**
 * Writes the first gain stage's control word; with a type-3 or type-4 convertor bit 13 is set.
 * 0; -1 no first-gain module or word NULL ("FirstGainCtrl [n]: ...").
 */
ZANDO_API int32_t FirstGainControl(uint8_t* DeviceNum, const uint32_t* word);
/** Writes the second gain stage's two control words. 0; -1 no second-gain module or words NULL ("SecondGainCtrl [n]: ..."). */
ZANDO_API int32_t SecondGainControl(uint8_t* DeviceNum, const uint32_t words[2]);
/**
 * Reads the levels of both stages and the attenuator code from level register A into *out.
 * TotalGain = 10 log10(F / 240) + (M - C) x 0.5 - 64 + R: F the first level (0 counts as 1), M
 * 31 (type 2) or 127 (types 3, 4), C the attenuator code read once more, R the module EEPROM's
 * gain reference in dB (models E, M1) or 64 (model M). Returns 0; -1 a module missing (the
 * module EEPROM too on models E and M1) or out NULL; 1 (models E, M1) the gain reference could
 * not be read: every field but TotalGain is filled, TotalGain is NaN, the text is the EEPROM's.
 */
ZANDO_API int32_t GetGCValues(uint8_t* DeviceNum, TGCValues* out);
/** As GetGCValues from level register B ("GetGCValuesMulti [n]: ..."). */
ZANDO_API int32_t GetGCValuesMulti(uint8_t* DeviceNum, TGCValues* out);

/* ---- Symbol timing ---- */

/** The settings of the last accepted rate (all 0 before one). */
typedef struct TTimingControl {
    uint32_t Decimation; /**< first decimation 2..32 */
    uint32_t Control;    /**< N (1..512) in bits 0-11, log2 N in bits 16-19 */
    uint32_t FilterA;
    uint32_t FilterB;
} TTimingControl;

/**
 * Sets the symbol timing for *rate Hz: chooses the decimation and filters of the rate and writes
 * the timing words (with the timing-mode nibble of the current signal kind). Returns 0; -1 no
 * timing or modulation module or rate NULL; 2 the rate was refused (above 60 MHz, below
 * fs / 32768, not positive or not a number), nothing written and the last accepted rate kept.
 */
ZANDO_API int32_t SetTiming(uint8_t* DeviceNum, const double* rate);
/** The decimation, N and filter settings of the last accepted rate. 0; -1 no timing module or out NULL. */
ZANDO_API int32_t GetTimingControl(uint8_t* DeviceNum, TTimingControl* out);
/**
 * The symbol rate the board's measured timing word stands for, Hz (0 before a rate was
 * accepted). The second argument is not read. 0; -1 no timing module or rate NULL.
 */
ZANDO_API int32_t MeasureTiming(uint8_t* DeviceNum, uint32_t unused, double* rate);
/** Writes the timing mode register. 0; -1 no timing-mode module or mode NULL. */
ZANDO_API int32_t SetTimingMode(uint8_t* DeviceNum, const int32_t* mode);

/* ---- Signal type and modulation tables ---- */

#pragma pack(push, 1)
/** The current signal kind and its table entries (62 bytes, packed). */
typedef struct TSignalParams {
    uint8_t Modulation;          /**< signal kind 0..19 */
    uint8_t CodeRate;            /**< code-rate index 0..8 */
    char RamTableFile[16];       /**< RAM table file name (names in dashes name no file) */
    char EqErrorTableFile[16];   /**< equalizer error table file name */
    char PackTableFile[16];      /**< packing table file name */
    int32_t Agc2Threshold;       /**< 0xABCDEF: does not apply */
    int32_t CarrierThreshold;    /**< carrier lock threshold (0xABCDEF: never locks) */
    int32_t TimingThreshold;     /**< timing lock threshold (0xABCDEF: never locks) */
} TSignalParams;
#pragma pack(pop)

/**
 * Sets the library's signal kind (*modulation 0..19) and code rate (*codeRate 0..8; it picks the
 * digit of the table names of kinds 14 and 15). Writes no register: the kind takes effect
 * through the next SetTiming, ISOCVRTSetTiming and the tables loaded by its names. Returns 0;
 * -1 no modulation module or a NULL argument; 1 an index out of range ("Неподдерживаемый вид
 * модуляции" leaves the kind; "Неподдерживаемый тип скорости кодирования" keeps the new kind and
 * the old code rate). The code rate is 0 until first set.
 */
ZANDO_API int32_t SetSignalType(uint8_t* DeviceNum, const uint8_t* modulation, const uint8_t* codeRate);
/** The current kind, code rate, table names and thresholds. 0; -1 no modulation module or out NULL. */
ZANDO_API int32_t GetSignalParameters(uint8_t* DeviceNum, TSignalParams* out);
/**
 * Carrier (bit 0) and timing (bit 1) lock of the current kind: the board's signed lock levels
 * reach the kind's thresholds. Bits 2 to 31 of *status are kept. 0; -1 no carrier, timing or
 * modulation module, or status NULL.
 */
ZANDO_API int32_t GetBitStatus(uint8_t* DeviceNum, uint32_t* status);
/**
 * Writes the file's little-endian 32-bit words to the packing table port (trailing bytes ignored;
 * an empty file writes nothing). Only a regular file of at most 1 MiB is taken. Returns 0; -1 no
 * modulation module or file NULL; 1 the file does not open or cannot be read whole; 2 too large
 * or no memory. Nothing is written on a failure.
 */
ZANDO_API int32_t LoadPackMode(uint8_t* DeviceNum, const char* file);

/* ---- Filters and equalizer ---- */

/** Equalizer taps: tap i is Upper[i], Lower[i]; both arrays hold TapCount entries. */
typedef struct TEQCoeffTable {
    uint32_t TapCount;
    uint16_t* Upper;
    uint16_t* Lower;
} TEQCoeffTable;

/**
 * Loads filter *kind (0 "ibsd", 1 "n20d", 2 "n25d", 3 "n30d", 4 "n40d", 5 "n50d", 6 "n60d",
 * 7 "nf40d", 8 "nf60d", 9 "wded") of *index (1..255) from directory/<name>_<index>.dat, a text
 * of real numbers (C locale: a decimal point). The first half of the values is written to the
 * coefficient port, value i as ((shift << 8) | i) << 16 | C, with shift = floor(log2 index) - 2
 * (0 below index 4) and C the value times 2^(width - 1) (width 14 on models E and M1, 12 on
 * model M), rounded half up and kept to width bits. Returns 0; -1 no filter module or a NULL
 * argument; -2 the load failed, nothing written: kind or index out of range, directory longer
 * than 259 characters, the file does not open (only a regular file opens) or cannot be read,
 * more values than the index takes (index x 32, at most 512), or a value the width cannot carry
 * (infinite, not a number, or rounding outside the width's signed range, as 1.0 does).
 */
ZANDO_API int32_t FilterLoad(uint8_t* DeviceNum, const char* directory, const uint8_t* kind,
                             const uint8_t* index);
/**
 * Writes table->TapCount taps (at most the equalizer's 13) and keeps the count for EQGetCoeff.
 * Models E and M1 write 12 bits of each half, model M 10. Returns 0; -1 no equalizer module, a
 * NULL table or array, or more taps than the equalizer has (nothing written).
 */
ZANDO_API int32_t EQManualCoeffLoad(uint8_t* DeviceNum, const TEQCoeffTable* table);
/**
 * Reads back as many taps as the last EQManualCoeffLoad wrote (13 before the first) into the
 * caller's arrays, which must hold 13 entries; table->TapCount := that count. Returns 0; -1 no
 * equalizer module or a NULL table or array.
 */
ZANDO_API int32_t EQGetCoeff(uint8_t* DeviceNum, TEQCoeffTable* table);
/** Writes the equalizer control register. 0; -1 no equalizer module or value NULL; 1 the write failed (with the access layer's text). */
ZANDO_API int32_t EQControl(uint8_t* DeviceNum, const int32_t* value);
/** As LoadPackMode, to the equalizer error table port. 0; -1; 1; 2. */
ZANDO_API int32_t EQErrorTblLoad(uint8_t* DeviceNum, const char* file);

/* ---- Demultiplexer ---- */

/** Demultiplexer parameters. */
typedef struct TDMPXParams {
    uint32_t Param0;
    uint32_t Param1;
    uint32_t Param2; /**< written with its low four bits inverted */
} TDMPXParams;

/** Writes the length and parameter registers. 0; -1 no demultiplexer module or params NULL. */
ZANDO_API int32_t DMPXControl(uint8_t* DeviceNum, const TDMPXParams* params);
/** The demultiplexer's 4 status bits. 0; -1 no demultiplexer module or status NULL. */
ZANDO_API int32_t DMPXStatus(uint8_t* DeviceNum, uint32_t* status);
/**
 * Downloads a table of at most 65535 bytes into the last positions of the demultiplexer's
 * 65535-position sequence. Returns 0; -1 no demultiplexer module or file NULL; 1 the file does
 * not open (only a regular file opens), cannot be read whole or is larger (nothing written).
 */
ZANDO_API int32_t DMPXLoad(uint8_t* DeviceNum, const char* file);

/* ---- Output clock converter ---- */

/**
 * Programs the output bit clock F = bits per symbol of the current kind x the last symbol rate
 * SetTiming accepted x *a x *b: a power-of-two divider 2^k with k = trunc(log2(reference / F))
 * (reference 94 MHz on model E, 90 MHz on M1 and M) and a frequency word. Waits 20 ms.
 * Returns 0; -1 no output clock or timing module or a NULL factor; -2 no modulation module;
 * 1 F is not positive and finite (no rate accepted yet, a factor of 0, a kind without bits per
 * symbol) or k falls outside 0..15; nothing written then.
 */
ZANDO_API int32_t ISOCVRTSetTiming(uint8_t* DeviceNum, const float* a, const float* b);
/** The converter's loading, a signed 16-bit figure. 0; -1 no output clock module or loading NULL. */
ZANDO_API int32_t ISOCVRTGetLoading(uint8_t* DeviceNum, int32_t* loading);

/* ---- Signal simulator ---- */

/**
 * Sets the simulator's carrier word, (fs - hz) / fs x 2^28 rounded half up. 0; -1 no simulator
 * module or hz NULL; 1 hz is not finite.
 */
ZANDO_API int32_t SimulatorSetCarrier(uint8_t* DeviceNum, const double* hz);
/**
 * Sets the simulator's rate divider n = fs / hz rounded half up (1..65536) and switches the
 * simulator on. 0; -1 no simulator module or hz NULL; 1 hz not positive and finite or its
 * divider outside 1..65536 (nothing changes).
 */
ZANDO_API int32_t SimulatorSetTiming(uint8_t* DeviceNum, const double* hz);
/** Switches the simulator on (bit 0 of *on set) or off. 0; -1 no simulator module or on NULL. */
ZANDO_API int32_t SimulatorControl(uint8_t* DeviceNum, const int32_t* on);
/**
 * Loads the simulator's sample table: 16-bit little-endian samples, entry i written as
 * i << 16 | sample (a last odd byte is not read). The file's length (at most 4095 bytes) goes to
 * the control word with the next SimulatorSetTiming or SimulatorControl. Returns 0; -1 no
 * simulator module or file NULL; 1 the file does not open (only a regular file opens) or cannot
 * be read; 2 it is longer than 4095 bytes or no memory; nothing changes on a failure.
 */
ZANDO_API int32_t SimulatorLoad(uint8_t* DeviceNum, const char* file);

/* ---- DMA master and data channels ----
 * The driver's DMA memory is CHCount x BuffersPerCH buffers (service parameters "CHCount" and
 * "BuffersPerCH", 17 and 4 by default), record k = channel x BuffersPerCH + buffer. While the
 * master runs the board fills each channel's ring in order and the driver's Counter of the
 * channel (TChannelIrqInfo) counts the buffers completed: the n-th buffer (n = Counter before it
 * completes, from 0 at each MasterStart) is buffer n mod BuffersPerCH. After each buffer the
 * driver signals the event "Global\rivak<slot>evnt<channel>"; each handle opened on it wakes
 * once per completed buffer.
 */

/**
 * Programs one DMA descriptor per record of *table (records channel after channel, each its
 * BusAddress and Size). Count must be a whole number of channels (a multiple of BuffersPerCH) and
 * at most CHCount x BuffersPerCH; BuffersPerCH must lie in 1..32; on model E every Size must be a
 * multiple of 128 and at least 128 (the board takes one length a channel, that of its last
 * buffer). Returns 0; -1 no master or table NULL; 1 refused (nothing written) or a register
 * write failed: "Память не отображена в устройство" when the DMA memory is not mapped, or the
 * reason.
 */
ZANDO_API int32_t MasterLoad(uint8_t* DeviceNum, const TMapMemData* table);
/**
 * Starts the DMA master with *mode 0x40000000 or 0x80000000 (the operator program uses
 * 0x40000000); every channel's ring and Counter restart at 0. Returns 0; -1 no master or mode
 * NULL; 1 another mode ("параметр 0x%.8X не поддерживается", nothing written) or the write failed.
 */
ZANDO_API int32_t MasterStart(uint8_t* DeviceNum, const uint32_t* mode);
/** Stops the DMA master. 0; -1 no master; 1 the write failed. */
ZANDO_API int32_t MasterStop(uint8_t* DeviceNum);
/**
 * Copies the driver's buffer table record (its Buffers stay the driver's, valid while the device
 * is open; callers may set each Size before MasterLoad, never above the driver's buffer of
 * 0x20000 bytes: the board transfers no more than that, and ReadChannelData copies no more than
 * the driver mapped whatever Size says). Returns 0; -1 no master or out NULL; 1 the DMA memory
 * is not mapped (out untouched). Any thread.
 */
ZANDO_API int32_t MasterGetBuffers(uint8_t* DeviceNum, TMapMemData* out);
/**
 * A fresh copy of the driver's interrupt information: out->Channels points at CHCount records
 * whose Counter the driver advances (read it atomically). Returns 0; -1 no master or out NULL;
 * -2 the driver refused (the access layer's text). Any thread.
 */
ZANDO_API int32_t MasterGetInterruptInfo(uint8_t* DeviceNum, TInterruptInfo* out);
/**
 * Blocking read of data channel `channel`: waits on the channel's event (at most timeout_ms each
 * wait, 0xFFFFFFFF without limit) and copies the buffers completed since the previous read of the
 * channel, oldest first, into buffer until length bytes are copied (a buffer that does not fit is
 * cut; its rest is never delivered). A destination that fills drops none of the later buffers: the
 * next read begins with the first buffer this one did not take (unless the board has refilled it by
 * then: a stale start or an overrun as below). Each buffer gives its record's Size in the driver's
 * table, but never more than the driver mapped for it. A read that starts a ring or more behind
 * (Counter - last position >= BuffersPerCH - 1) starts from the newest buffer. Another thread or
 * process of the same user (and event session, see zport.h) can end a wait by signalling the event
 * "Z0NDO.TerminateEvent<channel>", which names one event for that channel of every device in every
 * such process: the read then ends at once with what it had copied, and its result is 0 (-2 when
 * the start was stale) as if the destination were full. *got receives the bytes copied (0 when the
 * read ends before any copy, 3 and a -16 before the first wait included). Any thread; reads of
 * different channels run at once, but two threads must not read one channel at once. Returns:
 *    0 done (also when ended by the terminate event);
 *    1 no such channel (at or above CHCount), buffer or got NULL, or an unusable BuffersPerCH
 *      (with a text);
 *    3 the channel's events could not be opened (no text); the next read tries again;
 *   -1 overrun: the board refilled buffers not yet read; nothing of that wake-up is copied and
 *      the position jumps to the newest buffer;
 *   -2 the start was stale (the read went on from the newest buffer), whether or not an overrun
 *      or the terminate event followed;
 *   -4 a wait timed out (also after a stale start);
 *  -16 the buffer table, the counters or the wait failed (with a text);
 * -100 an exception (with a text).
 * Of -4, -2 and -1 the read reports the first that applies. 3, -1, -2 and -4 leave the error
 * text as it was; with every result but 1 and -100 *got holds the bytes copied before the read
 * ended.
 */
ZANDO_API int32_t ReadChannelData(uint8_t* DeviceNum, uint32_t channel, void* buffer, uint32_t length,
                                  uint32_t* got, uint32_t timeout_ms);

/* ---- Channel control, PLL and reset registers ----
 * Each writes *value unchanged to its demodulator register. On the board the IQ channel (1) runs
 * while capture is on in the operator program's IQ control word (register DemBase+0xF0), and the
 * demodulated-data channel (0) while bit 4 of the DMDControl register is set.
 */

/** IQ channel control. 0; -1 no module or value NULL; 1 the write failed. */
ZANDO_API int32_t IQControl(uint8_t* DeviceNum, const int32_t* value);
/** Demodulated-data channel control. 0; -1 no module or value NULL; 1 the write failed. */
ZANDO_API int32_t DMDControl(uint8_t* DeviceNum, const int32_t* value);
/** DMA3 channel control. 0; -1 no module or value NULL; 1 the write failed. */
ZANDO_API int32_t DMA3CHControl(uint8_t* DeviceNum, const int32_t* value);
/** PLL control. 0; -1 no module or value NULL; 2 the write failed ("Ошибка задания управления ФАПЧ; ..."). */
ZANDO_API int32_t PLLControl(uint8_t* DeviceNum, const int32_t* value);
#if !defined(ZANDO_MODEL_M)
/** Circuit reset (models E and M1; the model M build has no such export). 0; -1 no module or value NULL; 1 the write failed. */
ZANDO_API int32_t CircuitReset(uint8_t* DeviceNum, const int32_t* value);
#endif

/** Overflow counts: what the IQ and demodulated-data channels could not deliver, and the ADC's. */
typedef struct TOverflowCounters {
    uint32_t IQOverflow;
    uint32_t DMDOverflow;
    uint32_t ADCOverflow;
} TOverflowCounters;
/** The three overflow counts. 0; -1 a module missing or out NULL. */
ZANDO_API int32_t OverflowCounters(uint8_t* DeviceNum, TOverflowCounters* out);

#ifdef __cplusplus
}
#endif

#endif
