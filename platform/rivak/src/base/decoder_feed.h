// What the decoder FPGA receives from the demodulator: the bit error rate at its input and the
// rate of the bursts it decodes. The board's signal path implements it; the decoder block asks
// it when its counters are read.
#ifndef RIVAK_SRC_DECODER_FEED_H
#define RIVAK_SRC_DECODER_FEED_H

namespace rivak {

class DecoderFeed {
public:
    // 0.5 while the demodulator holds no carrier.
    virtual double input_bit_error_rate() const = 0;
    // Bursts of the held carrier a second; 0 without one.
    virtual double packets_per_second() const = 0;

protected:
    ~DecoderFeed() = default;
};

}  // namespace rivak

#endif
