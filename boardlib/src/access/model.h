// The board model this build serves: chosen when building (ZANDO_MODEL_E, _M1 or _M).
#ifndef ZANDO_MODEL_H
#define ZANDO_MODEL_H

#include <cstdint>

namespace zando {

enum class Model : uint8_t { M = 16, E = 18, M1 = 19 };

struct BuildModel {
    Model model;
    // Register-bank bases as register indexes.
    uint32_t ctrl_base, dem_base, aux_base, dec_base, dec2_base;
    // Size of the board's register window in bytes.
    uint32_t window_bytes;
};

#if defined(ZANDO_MODEL_E)
inline constexpr BuildModel kBuild{Model::E, 0, 0x2000, 0x1000, 0x2800, 0x2880, 0x10000};
#elif defined(ZANDO_MODEL_M1)
inline constexpr BuildModel kBuild{Model::M1, 0, 0x1000, 0x800, 0x1800, 0x1880, 0x8000};
#elif defined(ZANDO_MODEL_M)
inline constexpr BuildModel kBuild{Model::M, 0, 0x80, 0x180, 0x200, 0x280, 0x1000};
#else
#error "Build the board library with ZANDO_MODEL_E, ZANDO_MODEL_M1 or ZANDO_MODEL_M"
#endif

inline constexpr bool kModelE = kBuild.model == Model::E;
inline constexpr bool kModelM1 = kBuild.model == Model::M1;
inline constexpr bool kModelM = kBuild.model == Model::M;

// Byte address of the demodulator's bank, where most modules' registers are.
inline constexpr uint32_t kDem = kBuild.dem_base * 4;

}  // namespace zando

#endif
