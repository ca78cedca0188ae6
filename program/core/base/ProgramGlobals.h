// The program-wide values: the model codes, the program's folders, the board in use (its model,
// where its number came from, its register banks, its decoder generation) and the locale's
// decimal separator. The start-up (and the start menu, the command line, the main window's
// creation) fill them on the GUI thread; the rest of the program reads them.
#ifndef PROGRAM_CORE_PROGRAMGLOBALS_H
#define PROGRAM_CORE_PROGRAMGLOBALS_H

#include <cstdint>
#include <string>

namespace prog {

// ---- model codes (the board library's model codes) ----
inline constexpr uint8_t kModelM = 16;
inline constexpr uint8_t kModelE = 18;
inline constexpr uint8_t kModelM1 = 19;

// ---- program-wide values ----
inline std::string ProgramDir;         // folder of the program file, with a trailing '/'
inline char16_t DecimalSep = u'.';     // the locale's decimal separator
inline std::string DBaseDir;           // database folder setting (kept, not used)
inline uint8_t DeviceModel = 0;        // model code of the board in use
inline uint8_t CmdLineValid = 0;       // 1: the device number came from a valid command line
inline uint8_t UseDefaultDevice = 0;   // the start menu's check box when connecting
inline uint8_t DefaultDeviceStart = 0; // 1: the board is the stored default (DefaultDevice.h)
inline uint32_t DemBase = 0;           // register-index bases of the model's register banks
inline uint32_t DecBase = 0;
inline uint32_t Dec2Base = 0;
inline uint32_t AuxBase = 0;
inline uint8_t DecoderGeneration = 0;  // decoder firmware: 0 "M1", 1 "M2", 127 model M
inline std::string FPGADir;            // demodulator image folder, full path with a trailing '/'
inline std::string DECDir;             // decoder image folder, full path with a trailing '/'

// Folder of the running program, with a trailing '/'; ZANDO_PROGRAM_DIR, when set, names another
// (the tests give each test its own folder for configurations and recordings).
std::string ProgramFolder();

// Sets DemBase, DecBase, Dec2Base and AuxBase for the model; false (and unchanged) for a code
// that is no model.
bool SetRegisterBases(uint8_t model);

}  // namespace prog

#endif
