/*
 * Builds every module of one board in dependency order and tears them down again. Open opens the
 * driver access, maps memory and the register window, loads the synthesizer, identifies and
 * initialises the L-band convertor, then builds the remaining modules and one data channel per
 * configured channel. Each failure stops the open with ErrorCode and ErrorText set. Modules are
 * built on the raw access pointer, and several also get pointers into this context (ConvertorType,
 * the convertor, the master), so Close deletes the data channels first and the access object last.
 */
#include "module/device_context.h"

#include <cstdarg>

#include "access/register_banks.h"
#include "control/circuit_reset.h"
#include "control/dma3_ch_ctrl.h"
#include "control/dmd_ch_ctrl.h"
#include "control/iq_ch_ctrl.h"
#include "control/pll.h"
#include "devices/adc.h"
#include "devices/i2c/eeprom.h"
#include "devices/i2c/sensor.h"
#include "devices/interface_module.h"
#include "dma/data_channel.h"
#include "dma/master.h"
#include "dma/master_cfg.h"
#include "firmware/fpga_loader.h"
#include "firmware/ram_loader.h"
#include "gain/attenuator.h"
#include "gain/gain_first.h"
#include "gain/gain_second.h"
#include "signal/corrector.h"
#include "signal/demultiplexer.h"
#include "signal/filter.h"
#include "signal/modulation.h"
#include "signal/simulator.h"
#include "timing/iso_converter.h"
#include "timing/timing.h"
#include "timing/timing_mode.h"
#include "tuning/carrier.h"
#include "tuning/convertor.h"
#include "tuning/synthesizer.h"
#include "zport/text.hpp"

namespace zando {

namespace {
// The convertor is handed the addresses of range's four fields, so range must stay alive as long
// as the convertor may read them.
template <class Type>
std::unique_ptr<cConvertor> make_convertor(cRIVAK* access, const ConvertorRange& range) {
    return std::make_unique<Type>(access, &range.fmin, &range.fmax, &range.bands, &range.points);
}
}  // namespace

DeviceContext::DeviceContext() = default;

DeviceContext::~DeviceContext() {
    // closed_ is set on entry to Close, so a closed context is not closed twice, while one left
    // half-built by a throw in Open is closed here.
    if (!closed_) Close();
}

// The text goes into this context's own 256-byte ErrorText, cut if longer; CreateDeviceInstance
// copies it into the process-wide error when ErrorCode is nonzero.
void DeviceContext::fail(int32_t code, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    vformat_text(ErrorText, sizeof ErrorText, fmt, args);
    va_end(args);
    ErrorCode = code;
}

void DeviceContext::Open(const uint8_t* device_number) {
    // device_number is read without a null check, so the caller must have validated it.
    DeviceNum = *device_number;
    pMasterCfg = std::make_unique<cMasterCfg>("rivak");

    pModule = std::make_unique<cRIVAK>();
    // Ready is checked before any driver call; a module that did not come up stops the open with
    // code -1.
    if (!pModule->Ready()) {
        fail(-1, "Error creating pModule");
        return;
    }
    // OpenAccess has already written ErrorText; its step number 1, 2 or 3 becomes ErrorCode.
    if (int32_t r = OpenAccess(); r != 0) {
        ErrorCode = r;
        return;
    }
    // The register banks are set only once the window is mapped, before the synthesizer touches a
    // register.
    SetRegisterBanks();

    cRIVAK* access = pModule.get();
    if constexpr (kModelE) {
        pInterface = std::make_unique<cInterfaceE>(access);
    } else {
        pInterface = std::make_unique<cInterface>(access);
    }
    // Both EEPROM objects hold a reference to the interface module, so it is built before them and
    // deleted after them in Close.
    pEepromPCB = std::make_unique<cEepromPCB>(access, *pInterface);
    pEepromLConv = std::make_unique<cEepromLConv>(access, *pInterface);

    if constexpr (kModelE) {
        pSynthesizer = std::make_unique<cSynthesizerE>(access);
    } else {
        pSynthesizer = std::make_unique<cSynthesizer>(access);
    }
    const double adc_clock = ADCClock;
    // The synthesizer must exist before OpenConvertor, which calls InitFractional on it for a
    // version "03" convertor.
    if (int32_t r = pSynthesizer->LoadS(&adc_clock); r != 0) {
        fail(r, "Ошибка загрузки S-синтезатора: %s", pSynthesizer->ErrorText());
        return;
    }

    if constexpr (kModelE) {
        pFpga = std::make_unique<cfpgaE>(access);
    } else {
        pFpga = std::make_unique<cfpga>(access);
    }
    pRAM = std::make_unique<cRAM>(access, kBuild.dem_base);
    pADC = std::make_unique<cADC>(access);

    // OpenConvertor reports only through fail, so ErrorCode is the test; the access is closed
    // here, but the modules built so far stay until Close.
    OpenConvertor();
    if (ErrorCode != 0) {
        CloseAccess();
        return;
    }

    // The remaining modules, in the board's order.
    pGainFirst = std::make_unique<cGainFirst>(access, &ConvertorType);
    if constexpr (kModelM) {
        pGainSecond = std::make_unique<cGainSecond>(access);
    } else {
        pGainSecond = std::make_unique<cGainSecondE>(access);
    }
    pPLL = std::make_unique<cPLL>(access, 0);
    if constexpr (kModelE) {
        // The carrier gets the convertor's raw pointer; ownership stays with pConvertor.
        pCarrier = std::make_unique<cCarrierE>(access, &ADCClock, pConvertor.get());
    } else {
        pCarrier = std::make_unique<cCarrier>(access, &ADCClock, pConvertor.get());
    }
    if constexpr (kModelM) {
        pTiming = std::make_unique<cTiming>(access, &ADCClock);
    } else {
        pTiming = std::make_unique<cTimingE>(access, &ADCClock);
    }
    pFilter = std::make_unique<cFilter>(access, kModelM ? 12 : 14);
    pIQCHCtrl = std::make_unique<cIQCHCtrl>(access);
    pDMDCHCtrl = std::make_unique<cDMDCHCtrl>(access);
    pDMA3CHCtrl = std::make_unique<cDMA3CHCtrl>(access);
    pModulation = std::make_unique<cModulation>(access, 1);
    pTimingMode = std::make_unique<cTimingMode>(access);
    pAttenuator = std::make_unique<cAttenuator>(access, 0, ConvertorType);
    pSensor = std::make_unique<cSensor>(access);
    if constexpr (kModelE) {
        pMaster = std::make_unique<cMasterE>(access);
    } else {
        pMaster = std::make_unique<cMaster>(access);
    }
    if constexpr (kModelM) {
        pCorrector = std::make_unique<cCorrector>(access, 13);
    } else {
        pCorrector = std::make_unique<cCorrectorE>(access, 13);
    }
    pSimulator = std::make_unique<cSimulator>(access, 0, &ADCClock);
    pDemultiplexer = std::make_unique<cDemultiplexer>(access);
    pIsoConverter = std::make_unique<cIsoConverter>(access, &ADCClock, kModelE ? 94e6 : 90e6);
#if defined(ZANDO_MODEL_E)
    // Under ZANDO_MODEL_M neither branch is compiled and pCircuitReset stays empty; Close resets
    // it only when that macro is undefined.
    pCircuitReset = std::make_unique<cCircuitResetE>(access);
#elif defined(ZANDO_MODEL_M1)
    pCircuitReset = std::make_unique<cCircuitReset>(access);
#endif
    // The channel index is one byte.
    const uint32_t channels = pMasterCfg->CHCount();
    pDataChannels.resize(channels);
    for (uint32_t i = 0; i < channels; ++i) {
        // Each channel keeps references to the access object, the master and the channel
        // configuration; a CHCount of 0 leaves no channels.
        pDataChannels[i] = std::make_unique<cDataChannel>(*pModule, *pMaster, *pMasterCfg,
                                                          static_cast<uint8_t>(DeviceNum), static_cast<uint8_t>(i));
    }
}

void DeviceContext::OpenConvertor() {
    // Example: the interface reports 3 and the L-convertor EEPROM version reads "03", so a
    // cConvertor_Type4 is built on kType3Range, the synthesizer is switched by InitFractional(0),
    // and ConvertorType then becomes that object's own Type().
    ConvertorType = pInterface->ConvertorKind();
    cRIVAK* access = pModule.get();
    switch (ConvertorType) {
    case 2:
        pConvertor = make_convertor<cConvertor_Type2>(access, kType2Range);
        break;
    case 3: {
        char version[kIdTextSize];
        if (int32_t r = pEepromLConv->Version(IdText(version, kIdTextSize)); r != 0) {
            fail(r, "Failed to identify L-convertor: %s\n", pEepromLConv->ErrorText());
            return;
        }
        if (zport::ascii_iequal(version, "03")) {
            pConvertor = make_convertor<cConvertor_Type4>(access, kType3Range);
            pSynthesizer->InitFractional(0);
        } else {
            pConvertor = make_convertor<cConvertor_Type3>(access, kType3Range);
        }
        break;
    }
    default:
        break;
    }
    // Any kind other than 2 or 3 leaves pConvertor empty, which fails with code -10.
    if (!pConvertor) {
        fail(-10, "L-convertor %d is not supported\n", ConvertorType);
        return;
    }
    ConvertorType = pConvertor->Type();
    // Init reads the convertor's tables from both EEPROMs; a nonzero code becomes ErrorCode.
    if (int32_t r = pConvertor->Init(*pEepromPCB, *pEepromLConv); r != 0)
        fail(r, "Error initializing L-convertor: %s\n", pConvertor->ErrorText());
}

// Opens, maps memory, then maps the register window, stopping at the first failure. Returns that
// step's number 1, 2 or 3 and writes ErrorText, but leaves ErrorCode to the caller.
int32_t DeviceContext::OpenAccess() {
    const int n = static_cast<int>(DeviceNum);
    if (pModule->Open(DeviceNum) != 0) {
        format_text(ErrorText, "Отказ открытия устройства [%d]: %s", n, pModule->ErrorText());
        return 1;
    }
    if (pModule->MemoryMap() != 0) {
        format_text(ErrorText, "Отказ маппирования памяти устройства [%d]: %s", n, pModule->ErrorText());
        return 2;
    }
    if (pModule->BARMap() != 0) {
        format_text(ErrorText, "Отказ маппирования BAR устройства [%d]: %s", n, pModule->ErrorText());
        return 3;
    }
    return 0;
}

// Undoes only what is open or mapped, in reverse order of OpenAccess, so it serves after a partial
// open and with no access object.
void DeviceContext::CloseAccess() {
    if (!pModule) return;
    if (pModule->MemoryMapped()) pModule->MemoryUnmap();
    if (pModule->WindowMapped()) pModule->BARUnmap();
    if (pModule->IsOpen()) pModule->Close();
}

void DeviceContext::Close() {
    // Set first, so the destructor does not run Close again even if a reset below throws.
    closed_ = true;
    // The channels first: they use the access object, the master and the parameters.
    pDataChannels.clear();
    pFpga.reset();
    pRAM.reset();
    pADC.reset();
    pConvertor.reset();
    pGainFirst.reset();
    pGainSecond.reset();
    pPLL.reset();
    pCarrier.reset();
    pTiming.reset();
    pFilter.reset();
    pIQCHCtrl.reset();
    pDMDCHCtrl.reset();
    pDMA3CHCtrl.reset();
    pModulation.reset();
    pTimingMode.reset();
    pAttenuator.reset();
    pEepromPCB.reset();
    pEepromLConv.reset();
    pSensor.reset();
    pMaster.reset();
    pMasterCfg.reset();
    pSynthesizer.reset();
    pCorrector.reset();
    pSimulator.reset();
    pDemultiplexer.reset();
    pIsoConverter.reset();
#if !defined(ZANDO_MODEL_M)
    pCircuitReset.reset();
#endif
    // The interface goes after the EEPROM objects that refer to it, and every module goes before
    // CloseAccess and the access object it was built on.
    pInterface.reset();
    CloseAccess();
    pModule.reset();  // unloads the outside access library
}

}  // namespace zando
