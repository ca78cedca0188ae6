// The board settings a first start has when no configuration file gives any: BPSK, carrier
// 1000000 kHz, clock 1000 kHz, step 0.1 kHz, unique words of 64 "x" of length 64, packet delay
// 64, record source 2 (16-bit IQ), second-gain limit 4032, decoder loaded at start-up.
#ifndef TESTS_PROGRAM_BOARD_DEFAULTS_H
#define TESTS_PROGRAM_BOARD_DEFAULTS_H

namespace prog {

class TZandoHWClass;

// Sets every setting the board's configuration file holds to the configuration store's default
// (TStoregeClass::LoadDefaults); the rest of the object is left alone.
void ApplyDefaultSettings(TZandoHWClass& board);

}  // namespace prog

#endif
