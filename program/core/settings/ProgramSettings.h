// The settings of the configuration file that belong to windows rather than to the board or the
// decoder: the main window's record file name, the simulator's waveform file, carrier and clock,
// the settings dialog's viewer paths and the panorama's view. The configuration store reads them
// into one record and writes them from it, so it needs no window; each window reads its values
// when it is shown and writes them back when the operator changes them. The database folder is
// the program-wide DBaseDir (ProgramGlobals.h).
//
// Plain data of the GUI thread: only that thread reads or writes it.
#ifndef PROGRAM_CORE_PROGRAMSETTINGS_H
#define PROGRAM_CORE_PROGRAMSETTINGS_H

#include <cstdint>
#include <string>

namespace prog {

struct TProgramSettings {
    // Main window: the record file (UTF-8 path; empty: none chosen yet).
    std::string RecFName;
    // Simulator dialog: waveform file, carrier and clock in kHz.
    std::string ImitFName;
    double ImitNes = 1000000;
    double ImitTakt = 1000;
    // Settings dialog: the signal and bit-stream viewer programs.
    std::string SignalPath;
    std::string BitFlowPath;
    // Panorama: centre frequency (kHz, 950000..2150000), averaging depth (1..256), refresh-speed
    // choice (0..2), reference level (dB) and view band.
    double CentrFreq = 1000000;
    uint16_t UsredNew = 8;
    uint8_t RefSpeed = 0;
    float Opora = 0;
    double ViewBand = 72;
};

// The program's settings record while the main window keeps one (the GUI thread sets it).
inline TProgramSettings* ProgramSettingsObject = nullptr;

}  // namespace prog

#endif
