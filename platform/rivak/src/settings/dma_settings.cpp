/*
 * Reads a board's DMA content kind and symbol rate, keeping the defaults for absent keys; a
 * malformed key gives nullopt.
 */
#include "settings/dma_settings.h"

#include <limits>
#include <utility>

#include "settings/section_reader.h"

namespace rivak {

std::optional<DmaSettings> dma_settings(const IniSection& section, std::string& reason) {
    SectionReader keys(section, reason);
    DmaSettings s;
    static constexpr std::pair<const char*, DmaContent> kContents[] = {{"Signal", DmaContent::Signal},
                                                                        {"Counter", DmaContent::Counter}};
    s.content = keys.choice("DmaContent", kContents, "Signal or Counter").value_or(s.content);
    // A lower bound of the smallest positive double rejects 0 and negatives while admitting any
    // positive rate up to 60 MHz.
    s.symbol_rate = keys.number("DmaSymbolRate", std::numeric_limits<double>::denorm_min(), kMaxSymbolRate,
                                "Hz, above 0 up to 60000000")
                        .value_or(s.symbol_rate);
    if (!keys.ok()) return std::nullopt;
    return s;
}

}  // namespace rivak
