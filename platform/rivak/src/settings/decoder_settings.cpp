/*
 * Reads a board's decoder health conditions from its section, starting from DecoderConditions'
 * defaults and replacing each field only when its key is present and valid.
 */
#include "settings/decoder_settings.h"

#include "settings/section_reader.h"

namespace rivak {

std::optional<DecoderConditions> decoder_conditions(const IniSection& section, std::string& reason) {
    SectionReader r(section, reason);
    DecoderConditions c;
    c.temperature = r.integer<uint8_t>("Decoder.Temperature", 0, 255, "0..255").value_or(c.temperature);
    c.overheat = r.flag("Decoder.Overheat").value_or(c.overheat);
    c.pll_fault = r.flag("Decoder.PllFault").value_or(c.pll_fault);
    c.demodulator_overheat = r.flag("Demodulator.Overheat").value_or(c.demodulator_overheat);
    c.decoder2_overheat = r.flag("Decoder2.Overheat").value_or(c.decoder2_overheat);
    // Any malformed key voids the result; the reader has already set the reason.
    if (!r.ok()) return std::nullopt;
    return c;
}

}  // namespace rivak
