// The format of the FPGA images of the sample firmware tree, and the check a simulated FPGA
// makes of the image it receives, as a real one checks its bitstream:
//   header (48 bytes): "ZFPG", format 1, FPGA kind, models mask, 0, payload length (uint32 LE),
//                      design name (32 bytes, NUL-padded), 4 zero bytes;
//   payload;
//   CRC-32 (IEEE 802.3) of header and payload, uint32 LE.
// Bytes after the CRC are ignored by the check (the FPGA clocks them as start-up cycles).
// Header-only, so that the build's tools can write images without the driver.
#ifndef RIVAK_FIRMWARE_IMAGE_H
#define RIVAK_FIRMWARE_IMAGE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rivak::firmware {

enum class Kind : uint8_t { Dem = 1, Dec = 2, Rs = 3 };

// Models mask bits.
inline constexpr uint8_t kModelE = 1;
inline constexpr uint8_t kModelM1 = 2;
inline constexpr uint8_t kModelM = 4;

inline constexpr std::size_t kHeaderBytes = 48;
inline constexpr std::size_t kDesignBytes = 32;
inline constexpr std::size_t kTrailerBytes = 4;
inline constexpr uint32_t kMaxPayload = 64u << 20;
inline constexpr uint8_t kFormat = 1;

enum class Verdict : uint8_t { Incomplete, Accepted, BadHeader, WrongKind, WrongModel, BadChecksum };

inline constexpr const char* verdict_name(Verdict v) {
    switch (v) {
    case Verdict::Incomplete: return "Incomplete";
    case Verdict::Accepted: return "Accepted";
    case Verdict::BadHeader: return "BadHeader";
    case Verdict::WrongKind: return "WrongKind";
    case Verdict::WrongModel: return "WrongModel";
    case Verdict::BadChecksum: return "BadChecksum";
    }
    return "?";
}

namespace detail {
inline constexpr std::array<uint32_t, 256> crc_table() {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}
inline constexpr std::array<uint32_t, 256> kCrcTable = crc_table();

inline uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
inline void put_le32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
}  // namespace detail

// Running CRC-32: start with 0xFFFFFFFF, finish by inverting.
inline uint32_t crc32_update(uint32_t crc, uint8_t byte) {
    return detail::kCrcTable[(crc ^ byte) & 0xFFu] ^ (crc >> 8);
}

// A whole image. design is cut to 31 characters.
inline std::vector<uint8_t> make_image(Kind kind, uint8_t models, std::string_view design,
                                       std::span<const uint8_t> payload) {
    std::vector<uint8_t> image(kHeaderBytes + payload.size() + kTrailerBytes, 0);
    std::memcpy(image.data(), "ZFPG", 4);
    image[4] = kFormat;
    image[5] = static_cast<uint8_t>(kind);
    image[6] = models;
    detail::put_le32(&image[8], static_cast<uint32_t>(payload.size()));
    std::memcpy(&image[12], design.data(), design.size() < kDesignBytes ? design.size() : kDesignBytes - 1);
    if (!payload.empty()) std::memcpy(&image[kHeaderBytes], payload.data(), payload.size());
    uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < kHeaderBytes + payload.size(); ++i) crc = crc32_update(crc, image[i]);
    detail::put_le32(&image[kHeaderBytes + payload.size()], ~crc);
    return image;
}

// The check of one image received byte by byte, O(1) per byte. The kind and model are checked
// as soon as the header is in, the CRC once the last byte of the image is.
class ImageChecker {
public:
    ImageChecker(Kind kind, uint8_t model_bit) : kind_(kind), model_bit_(model_bit) {}

    void reset() {
        verdict_ = Verdict::Incomplete;
        received_ = 0;
        crc_ = 0xFFFFFFFFu;
        payload_ = 0;
        body_end_ = 0;
        design_[0] = '\0';
    }

    Verdict feed(uint8_t byte) {
        // The body, nearly all of an image: one step of the CRC.
        if (verdict_ == Verdict::Incomplete && received_ >= kHeaderBytes && received_ < body_end_) [[likely]] {
            crc_ = crc32_update(crc_, byte);
            ++received_;
            return verdict_;
        }
        return feed_header_or_trailer(byte);
    }

    Verdict verdict() const { return verdict_; }
    uint64_t received() const { return received_; }
    // The header's design name once the header is in (else empty).
    const char* design() const { return design_; }

private:
    Verdict feed_header_or_trailer(uint8_t byte) {
        if (verdict_ != Verdict::Incomplete) return verdict_;
        if (received_ < kHeaderBytes) {
            header_[received_++] = byte;
            crc_ = crc32_update(crc_, byte);
            if (received_ == kHeaderBytes) check_header();
            return verdict_;
        }
        if (received_ < body_end_) {
            crc_ = crc32_update(crc_, byte);
        } else {
            trailer_[received_ - body_end_] = byte;
        }
        if (++received_ == body_end_ + kTrailerBytes)
            verdict_ = detail::le32(trailer_) == ~crc_ ? Verdict::Accepted : Verdict::BadChecksum;
        return verdict_;
    }

    void check_header() {
        const uint8_t* h = header_;
        payload_ = detail::le32(h + 8);
        body_end_ = kHeaderBytes + static_cast<uint64_t>(payload_);
        const bool reserved_clear = h[7] == 0 && h[44] == 0 && h[45] == 0 && h[46] == 0 && h[47] == 0;
        if (std::memcmp(h, "ZFPG", 4) != 0 || h[4] != kFormat || !reserved_clear || h[5] < 1 || h[5] > 3 ||
            h[6] == 0 || h[6] > 7 || payload_ > kMaxPayload || h[12 + kDesignBytes - 1] != 0) {
            verdict_ = Verdict::BadHeader;
            return;
        }
        std::memcpy(design_, h + 12, kDesignBytes);
        if (h[5] != static_cast<uint8_t>(kind_)) {
            verdict_ = Verdict::WrongKind;
        } else if ((h[6] & model_bit_) == 0) {
            verdict_ = Verdict::WrongModel;
        }
    }

    Kind kind_;
    uint8_t model_bit_;
    Verdict verdict_ = Verdict::Incomplete;
    uint64_t received_ = 0;
    uint32_t crc_ = 0xFFFFFFFFu;
    uint32_t payload_ = 0;
    uint64_t body_end_ = 0;  // where the payload ends, once the header is in
    uint8_t header_[kHeaderBytes]{};
    uint8_t trailer_[kTrailerBytes]{};
    char design_[kDesignBytes]{};
};

// The verdict on a whole image (trailing bytes ignored); design receives the design name.
inline Verdict check_image(std::span<const uint8_t> image, Kind kind, uint8_t model_bit,
                           std::string* design = nullptr) {
    ImageChecker checker(kind, model_bit);
    for (const uint8_t b : image)
        if (checker.feed(b) != Verdict::Incomplete) break;
    if (design != nullptr) *design = checker.design();
    return checker.verdict();
}

}  // namespace rivak::firmware

#endif
