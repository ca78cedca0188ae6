// cMasterCfg: the driver's service parameters (data channels and DMA buffers per channel),
// read from the registry with the driver's own defaults.
#ifndef ZANDO_MASTER_CFG_H
#define ZANDO_MASTER_CFG_H

#include <cstdint>
#include <string_view>

namespace zando {

class cMasterCfg {
public:
    static constexpr uint32_t kDefaultChannels = 17;
    static constexpr uint32_t kDefaultBuffers = 4;

    explicit cMasterCfg(std::string_view service);
    virtual ~cMasterCfg() = default;

    uint32_t CHCount() const { return chcount_; }
    uint32_t BuffersPerCH() const { return buffers_per_ch_; }

private:
    uint32_t buffers_per_ch_ = kDefaultBuffers;
    uint32_t chcount_ = kDefaultChannels;
};

}  // namespace zando

#endif
