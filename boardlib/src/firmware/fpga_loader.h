// cfpga (models M1, M) and cfpgaE (model E): configuration of one of the board's FPGAs from an
// image file, with a reset handshake on the control bank before and a done test after. FPGALoad
// sets the three fields for the chosen FPGA before every download.
#ifndef ZANDO_FPGA_LOADER_H
#define ZANDO_FPGA_LOADER_H

#include <cstdint>

#include "module/common_module.h"
#include "files/raw_file.h"

namespace zando {

class cfpga : public cCommonModule {
public:
    explicit cfpga(cRIVAK* access) : cCommonModule(access) {}

    // Polls the status register until IsReady or the time-out; IsReady of the last status read.
    virtual bool WaitReset(double timeout_seconds);
    // Byte address of the status register ("INT_0x06").
    virtual uint32_t StatusRegister();
    // The chosen FPGA is ready to take its image: (status >> 4) AND Mask.
    virtual bool IsReady(uint32_t status);
    // Downloads the image; 0, or non-zero with the module's text. check: make the readiness
    // checks around the reset (else a fixed pause stands in for the wait).
    virtual int32_t LoadFile(const char* path, const int32_t* check);

    uint32_t DataRegister = 0;         // byte address the image goes to
    uint32_t Mask = 0;                 // the chosen FPGA's bit (model E: its done bit)
    uint32_t ResetMask = 0xFFFFFFFFu;  // model E: reset-request bits; unused by cfpga

protected:
    uint32_t ControlRegister() const;
    uint32_t ReadStatus();
    void WriteControl(uint32_t value);
    // The text of a file that could not be had; 1.
    int32_t FileFailure(const FileLoadResult& r, const char* path);
};

class cfpgaE : public cfpga {
public:
    explicit cfpgaE(cRIVAK* access) : cfpga(access) {}

    // The control register itself ("INT_0x04").
    uint32_t StatusRegister() override;
    // status AND ResetMask.
    bool IsReady(uint32_t status) override;
    // 32-bit words; check is not looked at.
    int32_t LoadFile(const char* path, const int32_t* check) override;
};

}  // namespace zando

#endif
