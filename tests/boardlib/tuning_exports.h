// The carrier, gain-chain and symbol-timing exports of a loaded build (with the lock status they
// feed), and a fixture that opens board 0 of one build, described by the test.
#ifndef ZANDO_TESTS_TUNING_EXPORTS_H
#define ZANDO_TESTS_TUNING_EXPORTS_H

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>

#include "board_library.h"
#include "module_exports.h"
#include "register_traffic.h"
#include "rivak/tuning.h"
#include "zport/zport.h"

namespace zando_test {

struct TuningExports {
    explicit TuningExports(const BoardLibrary& lib)
#define ZANDO_BIND(name) name(lib.bind<decltype(name)>(#name))
        : ZANDO_BIND(SetCarrier),
          ZANDO_BIND(SetCarrierMulti),
          ZANDO_BIND(MeasureCarrier),
          ZANDO_BIND(AttenuatorControl),
          ZANDO_BIND(FirstGainControl),
          ZANDO_BIND(SecondGainControl),
          ZANDO_BIND(GetGCValues),
          ZANDO_BIND(GetGCValuesMulti),
          ZANDO_BIND(SetTiming),
          ZANDO_BIND(GetTimingControl),
          ZANDO_BIND(MeasureTiming),
          ZANDO_BIND(SetTimingMode),
          ZANDO_BIND(GetBitStatus) {
    }
#undef ZANDO_BIND

    int32_t (*SetCarrier)(uint8_t*, const double*);
    int32_t (*SetCarrierMulti)(uint8_t*, const double*);
    int32_t (*MeasureCarrier)(uint8_t*, uint32_t, double*);
    int32_t (*AttenuatorControl)(uint8_t*, const int32_t*);
    int32_t (*FirstGainControl)(uint8_t*, const uint32_t*);
    int32_t (*SecondGainControl)(uint8_t*, const uint32_t*);
    int32_t (*GetGCValues)(uint8_t*, TGCValues*);
    int32_t (*GetGCValuesMulti)(uint8_t*, TGCValues*);
    int32_t (*SetTiming)(uint8_t*, const double*);
    int32_t (*GetTimingControl)(uint8_t*, TTimingControl*);
    int32_t (*MeasureTiming)(uint8_t*, uint32_t, double*);
    int32_t (*SetTimingMode)(uint8_t*, const int32_t*);
    int32_t (*GetBitStatus)(uint8_t*, uint32_t*);
};

inline constexpr double kAdcClock = 186666666.666666;

// A build and the board its model gets by default.
struct TuneBuild {
    const char* file;
    const char* model;  // the board description's Model
    uint8_t convertor;  // the convertor type that model's board has by default
    uint32_t dem;       // DemBase x 4
    uint32_t aux;       // AuxBase x 4
};

inline const TuneBuild kTuneBuilds[] = {
    {"zandoe.dll", "E", 3, 0x2000 * 4, 0x1000 * 4},
    {"zandom1.dll", "M1", 2, 0x1000 * 4, 0x800 * 4},
    {"zandom.dll", "M", 4, 0x80 * 4, 0x180 * 4},
};

inline void PrintTo(const TuneBuild& b, std::ostream* os) { *os << b.file; }

inline std::string build_name(const ::testing::TestParamInfo<TuneBuild>& info) { return info.param.model; }

// The (virtual) clock, seconds.
inline double clock_now() {
    return static_cast<double>(zp_clock_counter()) / static_cast<double>(zp_clock_frequency());
}

// "%5.3f" of a frequency, as the library's texts print it.
inline std::string fixed3(double hz) {
    char text[64];
    std::snprintf(text, sizeof text, "%5.3f", hz);
    return text;
}

// One build loaded; board 0 described by the test and opened by open().
class TuneTest : public ::testing::TestWithParam<TuneBuild> {
protected:
    void open(std::string_view keys = {}) {
        use_boards(one_board(GetParam().model, keys));
        ASSERT_EQ(lib.create(n), 0) << lib.error();
        opened_ = true;
    }
    void TearDown() override {
        if (opened_) lib.release(n);
    }

    int32_t tune(double hz) { return x.SetCarrier(&n, &hz); }
    double measure() {
        double hz = -1.0;
        EXPECT_EQ(x.MeasureCarrier(&n, 0, &hz), 0);
        return hz;
    }
    uint32_t bit_status() {
        uint32_t bits = 0;
        EXPECT_EQ(x.GetBitStatus(&n, &bits), 0);
        return bits;
    }
    // Lets the local oscillator lock (models M1 and M do not wait for it); the virtual clock
    // makes this instant.
    static void settle() { zp_sleep_ms(20); }
    rivak::CarrierState board_carrier() { return *rivak::Tuning::carrier(n); }

    const TuneBuild& build() const { return GetParam(); }
    std::string prefix(const char* name) const { return std::string(name) + " [" + std::to_string(n) + "]: "; }

    BoardLibrary lib{GetParam().file};
    TuningExports x{lib};
    uint8_t n = 0;

private:
    bool opened_ = false;
};

}  // namespace zando_test

#endif
