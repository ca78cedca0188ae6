// The signal scene: what reaches the board's inputs. Carriers (frequency, input, symbol rate,
// modulation, level, Eb/N0, TDMA bursts) over a white noise floor. The board description file
// gives it in a [Scene] section (see scene_from); without one every board sees default_scene().
#ifndef RIVAK_SRC_SIGNAL_SCENE_H
#define RIVAK_SRC_SIGNAL_SCENE_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rivak/ini_file.h"

namespace rivak {

// Intermediate: the direct (70 / 140 MHz IF) input; LBand: through the L-band convertor.
enum class Input : uint8_t { Intermediate, LBand };
enum class Modulation : uint8_t { Bpsk, Qpsk };

struct SceneCarrier {
    double hz = 0;                 // carrier frequency at its input
    Input input = Input::LBand;
    double symbol_rate = 1e6;      // symbols a second
    Modulation modulation = Modulation::Qpsk;
    double level_db = -20;         // carrier power at the ADC, dB relative to a full-scale sine
    double ebn0_db = 12;           // energy per bit over the noise density around this carrier
    uint32_t burst_symbols = 0;    // TDMA burst length; 0: the carrier is continuous
    uint32_t period_symbols = 0;   // burst repetition period (> burst_symbols when bursting)
};

struct SignalScene {
    double noise_floor_db = -60;   // white noise power over the ADC's whole band, dB full scale
    std::vector<SceneCarrier> carriers;
};

// BPSK bursts at 1000 MHz and QPSK bursts at 1005 MHz, 1 Msymbol/s each; BPSK at 1012.5 MHz,
// 256 ksymbol/s, continuous (L-band); QPSK carriers at 70 and 140 MHz on the IF input.
SignalScene default_scene();

// The [Scene] section of a board description file; nullopt with the reason when a key is
// malformed. No section: the default scene.
std::optional<SignalScene> scene_from(const IniFile& ini, std::string& reason);

}  // namespace rivak

#endif
