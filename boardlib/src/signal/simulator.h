// cSimulator: the demodulator FPGA's test signal generator: its carrier word, its rate divider,
// its on/off bit and its sample table.
#ifndef ZANDO_SIMULATOR_H
#define ZANDO_SIMULATOR_H

#include <cstdint>

#include "module/common_module.h"

namespace zando {

class cSimulator : public cCommonModule {
public:
    // The control word's length field has 12 bits.
    static constexpr uint32_t kMaxTableBytes = 0xFFF;
    static constexpr uint32_t kOnBit = 1u << 28;

    cSimulator(cRIVAK* access, uint32_t control_word, const double* sample_clock)
        : cCommonModule(access), ControlWord(control_word), SampleClock(*sample_clock) {}

    // 0; 1 with the module's text for a frequency that is not finite.
    int32_t LoadCarrier(double frequency);
    // 0; 1 with the module's text for a rate that is not positive and finite or needs a divider
    // outside 1..65536 (nothing changes then). Switches the simulator on.
    int32_t SetRate(double rate);
    void Control(int32_t value);
    // 0; 1 the file does not open or cannot be read; 2 the table does not fit the length field
    // or no memory (nothing changes then).
    int32_t LoadTable(const char* path);

    // The carrier word of a finite frequency.
    uint32_t CarrierWord(double frequency) const;

    uint32_t ControlWord;
    const double SampleClock;
    double ActualRate = 0.0;
};

}  // namespace zando

#endif
