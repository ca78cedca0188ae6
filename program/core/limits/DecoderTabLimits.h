// The codes and largest values the main window's decoder tab admits (DecoderTabCodes.h), which the
// configuration store holds values read from a file to as well.
#ifndef PROGRAM_CORE_DECODERTABLIMITS_H
#define PROGRAM_CORE_DECODERTABLIMITS_H

#include <array>
#include <cstdint>

namespace prog {

// The DVB-RCS rate codes by list index.
inline constexpr std::array<uint8_t, 5> kDvbRateCodes = {1, 2, 3, 4, 6};

// Largest values of the decimal fields.
inline constexpr uint32_t kMaxPacketSize = 0xFFFF;
inline constexpr uint32_t kMaxShift = 0xFF;
inline constexpr uint32_t kMaxSSKAddres = 9999;  // four digits
inline constexpr uint32_t kMaxSSKLen = 0xFFFF;   // the 16 bits that reach the decoder

// The scrambler words' bits that reach the decoder (three bytes each).
inline constexpr uint32_t kScramblerWordMask = 0xFFFFFF;

}  // namespace prog

#endif
