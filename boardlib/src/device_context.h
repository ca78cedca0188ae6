// DeviceContext: one per device number. Owns the access object, the driver's service
// parameters and every module of the board; brings the board up (Open) and down (Close).
#ifndef ZANDO_DEVICE_CONTEXT_H
#define ZANDO_DEVICE_CONTEXT_H

#include <cstdint>
#include <memory>

#include "bounded_text.h"
#include "convertor.h"
#include "eeprom.h"
#include "interface_module.h"
#include "master_cfg.h"
#include "rivak_access.h"
#include "sensor.h"
#include "synthesizer.h"

namespace zando {

class DeviceContext {
public:
    // The sampling clock of the ADC, Hz.
    static constexpr double ADCClock = 186666666.666666;

    DeviceContext() = default;
    // Closes whatever Open left behind if Close was never called (an exception during Open).
    ~DeviceContext();
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;

    // Brings the board up; the outcome is ErrorCode (0 open) and ErrorText. Runs once.
    void Open(const uint8_t* device_number);
    // Deletes every module and releases the board. Failures are not reported.
    void Close();

    // Access steps of the open.
    int32_t OpenAccess();
    void CloseAccess();

    uint32_t DeviceNum = 0;
    int32_t ErrorCode = 0;
    uint8_t ConvertorType = 0;
    Text ErrorText{};

    // Modules in the board's order; the open builds them and Close deletes them in its own order.
    std::unique_ptr<cRIVAK> pModule;
    std::unique_ptr<cEepromPCB> pEepromPCB;
    std::unique_ptr<cEepromLConv> pEepromLConv;
    std::unique_ptr<cSensor> pSensor;
    std::unique_ptr<cMasterCfg> pMasterCfg;
    std::unique_ptr<cSynthesizer> pSynthesizer;  // cSynthesizerE on model E
    std::unique_ptr<cConvertor> pConvertor;      // type 2, 3 or 4
    std::unique_ptr<cInterface> pInterface;      // cInterfaceE on model E

private:
    // Identifies the L-band convertor, builds its object and reads its tables.
    void OpenConvertor();
    __attribute__((format(printf, 3, 4))) void fail(int32_t code, const char* fmt, ...);
    bool closed_ = false;
};

}  // namespace zando

#endif
