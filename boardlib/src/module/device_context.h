// DeviceContext: one per device number. Owns the access object, the driver's service
// parameters and every module of the board; brings the board up (Open) and down (Close).
#ifndef ZANDO_DEVICE_CONTEXT_H
#define ZANDO_DEVICE_CONTEXT_H

#include <cstdint>
#include <memory>
#include <vector>

#include "access/rivak_access.h"
#include "base/bounded_text.h"

namespace zando {

// The modules the context holds. Their slots need only the names here: a module's own unit sees
// its class, and the open (context/device_context.cpp), which builds and deletes them, sees all.
class cfpga;
class cRAM;
class cADC;
class cEepromPCB;
class cEepromLConv;
class cSensor;
class cMasterCfg;
class cSynthesizer;
class cConvertor;
class cInterface;
class cCarrier;
class cTiming;
class cGainFirst;
class cGainSecond;
class cTimingMode;
class cAttenuator;
class cFilter;
class cModulation;
class cCorrector;
class cSimulator;
class cDemultiplexer;
class cIsoConverter;
class cPLL;
class cIQCHCtrl;
class cDMDCHCtrl;
class cDMA3CHCtrl;
class cMaster;
class cCircuitReset;
class cDataChannel;

class DeviceContext {
public:
    // The sampling clock of the ADC, Hz.
    static constexpr double ADCClock = 186666666.666666;

    // Both out of line: the modules are complete only where the open is.
    DeviceContext();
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
    std::unique_ptr<cfpga> pFpga;  // cfpgaE on model E
    std::unique_ptr<cRAM> pRAM;
    std::unique_ptr<cADC> pADC;
    std::unique_ptr<cEepromPCB> pEepromPCB;
    std::unique_ptr<cEepromLConv> pEepromLConv;
    std::unique_ptr<cSensor> pSensor;
    std::unique_ptr<cMasterCfg> pMasterCfg;
    std::unique_ptr<cSynthesizer> pSynthesizer;  // cSynthesizerE on model E
    std::unique_ptr<cConvertor> pConvertor;      // type 2, 3 or 4
    std::unique_ptr<cInterface> pInterface;      // cInterfaceE on model E
    std::unique_ptr<cCarrier> pCarrier;          // cCarrierE on model E
    std::unique_ptr<cTiming> pTiming;            // cTimingE on models E, M1
    std::unique_ptr<cGainFirst> pGainFirst;
    std::unique_ptr<cGainSecond> pGainSecond;    // cGainSecondE on models E, M1
    std::unique_ptr<cTimingMode> pTimingMode;
    std::unique_ptr<cAttenuator> pAttenuator;
    std::unique_ptr<cFilter> pFilter;
    std::unique_ptr<cModulation> pModulation;
    std::unique_ptr<cCorrector> pCorrector;      // cCorrectorE on models E, M1
    std::unique_ptr<cSimulator> pSimulator;
    std::unique_ptr<cDemultiplexer> pDemultiplexer;
    std::unique_ptr<cIsoConverter> pIsoConverter;
    std::unique_ptr<cPLL> pPLL;
    std::unique_ptr<cIQCHCtrl> pIQCHCtrl;
    std::unique_ptr<cDMDCHCtrl> pDMDCHCtrl;
    std::unique_ptr<cDMA3CHCtrl> pDMA3CHCtrl;
    std::unique_ptr<cMaster> pMaster;  // cMasterE on model E
#if !defined(ZANDO_MODEL_M)
    std::unique_ptr<cCircuitReset> pCircuitReset;  // cCircuitResetE on model E; model M has none
#endif
    std::vector<std::unique_ptr<cDataChannel>> pDataChannels;  // CHCount channels

private:
    // Identifies the L-band convertor, builds its object and reads its tables.
    void OpenConvertor();
    __attribute__((format(printf, 3, 4))) void fail(int32_t code, const char* fmt, ...);
    bool closed_ = false;
};

}  // namespace zando

#endif
