// The signal-path ports of the board library's register map (rivak/signal_ports.h is their face
// for tests). Built with the board after the FPGA ports, installed on its register bus, guarded
// by the board's lock.
#ifndef RIVAK_SRC_SIGNAL_PORT_DEVICES_H
#define RIVAK_SRC_SIGNAL_PORT_DEVICES_H

#include "demod/demodulator_tables_model.h"
#include "demod/demultiplexer_model.h"
#include "demod/equalizer_model.h"
#include "demod/iso_converter_model.h"
#include "rivak/types.h"
#include "demod/signal_simulator_model.h"

namespace rivak {

class SignalPortDevices {
public:
    SignalPortDevices(RegisterBus& bus, Model model);
    SignalPortDevices(const SignalPortDevices&) = delete;
    SignalPortDevices& operator=(const SignalPortDevices&) = delete;

    DemodulatorTablesModel tables;
    EqualizerModel equalizer;
    DemultiplexerModel demultiplexer;
    IsoConverterModel iso_converter;
    SignalSimulatorModel simulator;
};

}  // namespace rivak

#endif
