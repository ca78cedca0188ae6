// cConvertor: the L-band down-convertor: its range, frequency grid, preselector voltage table of
// each band (from the convertor EEPROM) and the lowest and highest control voltage of each band
// (from the module EEPROM). Types 2, 3 and 4 (type 4: type 3 with a fractional-N local
// oscillator).
#ifndef ZANDO_CONVERTOR_H
#define ZANDO_CONVERTOR_H

#include <cstdint>
#include <span>
#include <vector>

#include "module/common_module.h"
#include "devices/i2c/eeprom.h"

namespace zando {

class cConvertor : public cCommonModule {
public:
    // Fails on nothing; the arrays are zeroed.
    cConvertor(cRIVAK* access, const double* fmin, const double* fmax, const uint8_t* bands,
               const uint32_t* points);

    virtual void BuildGrid() = 0;
    virtual int32_t ReadTable(cEepromLConv& eeprom) = 0;
    virtual int32_t Verify() { return 0; }
    virtual int32_t ReadLimits(cEepromPCB& eeprom);
    // Linear interpolation of values over the grid, extended beyond both ends.
    virtual double Interpolate(const double* hz, std::span<const double> values);
    virtual uint8_t Type() = 0;
    virtual int32_t Init(cEepromPCB& pcb, cEepromLConv& lconv);
    // Band 0 or 1: the first band's table; band 2: the second's; any other band: 0.0.
    virtual double VoltageForBand(const double* hz, const uint8_t* band);

    double MaxFrequency() const { return FMax; }
    static constexpr double SplitFrequency() { return 1.6e9; }
    static constexpr double GridStep() { return 50e6; }
    // The band's limit (bands from 1), or -1.0 for a band the convertor does not have.
    double BandMaxVoltage(const uint8_t* band) const;
    double BandMinVoltage(const uint8_t* band) const;

protected:
    const double FMin;
    const double FMax;
    const uint8_t Bands;
    const uint32_t Points;
    std::vector<double> MaxVoltage;
    std::vector<double> MinVoltage;
    std::vector<double> Grid;
    std::vector<std::vector<double>> Table;
};

class cConvertor_Type2 : public cConvertor {
public:
    using cConvertor::cConvertor;
    void BuildGrid() override;
    int32_t ReadTable(cEepromLConv& eeprom) override;
    uint8_t Type() override { return 2; }
};

class cConvertor_Type3 : public cConvertor {
public:
    using cConvertor::cConvertor;
    void BuildGrid() override;
    int32_t ReadTable(cEepromLConv& eeprom) override;
    uint8_t Type() override { return 3; }
};

class cConvertor_Type4 : public cConvertor_Type3 {
public:
    using cConvertor_Type3::cConvertor_Type3;
    uint8_t Type() override { return 4; }
};

// The ranges the device context builds each type with.
struct ConvertorRange {
    double fmin, fmax;
    uint8_t bands;
    uint32_t points;
};
inline constexpr ConvertorRange kType2Range{900e6, 2100e6, 2, 26};
inline constexpr ConvertorRange kType3Range{950e6, 2150e6, 1, 25};

}  // namespace zando

#endif
