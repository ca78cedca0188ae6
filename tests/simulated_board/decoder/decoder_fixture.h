// The decoder block end to end: one board of a model described by a board file, opened through
// that model's build of the board library, driven with _devoutp/_devinp the way the operator
// program drives it, with the sample decoder images of the build's firmware tree.
#ifndef ZANDO_TESTS_DECODER_FIXTURE_H
#define ZANDO_TESTS_DECODER_FIXTURE_H

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <cstdio>
#include <string>
#include <string_view>

#include "board_file.h"
#include "board_library.h"
#include "rivak/control.h"
#include "rivak/decoder_ports.h"
#include "zport/zport.h"

namespace decoder_test {

using rivak::DecoderType;

// A model with its build and register banks (register indexes).
struct ModelCase {
    const char* model;
    const char* file;
    uint32_t dec, dec2, aux;
    const char* images;  // folder of the sample decoder images under Firmware/DEC
    bool pulses_reset;   // the program pulses the decoder reset after a load (not on model M)
};

inline const ModelCase kModels[] = {
    {"E", "zandoe.dll", 0x2800, 0x2880, 0x1000, "M1", true},
    {"M1", "zandom1.dll", 0x1800, 0x1880, 0x800, "M2", true},
    {"M", "zandom.dll", 0x200, 0x280, 0x180, "M/S", false},
};
inline void PrintTo(const ModelCase& m, std::ostream* os) { *os << m.model; }

// The sample image of a decoder type for a model.
inline std::string sample_image(const ModelCase& m, DecoderType type) {
    const bool model_m = std::string_view(m.model) == "M";
    const char* name = "";
    switch (type) {
    case DecoderType::Nsk: name = model_m ? "bvk7pm4s" : "d_sw_1"; break;
    case DecoderType::Ssk: name = model_m ? "hgpspm2s" : "d_hgps_1"; break;
    case DecoderType::DvbRcs: name = model_m ? "t_rsc" : "d_rcs_1"; break;
    default: break;
    }
    char path[512];
    std::snprintf(path, sizeof path, "%s/Firmware/DEC/%s/%s.BIT", ZANDO_BIN_DIR, m.images, name);
    return path;
}

// Board description files (board_file.h).
using zando_test::describe_boards;
using zando_test::one_board;

// One board of the model, device 0, opened through the model's build.
class DecoderTest {
public:
    explicit DecoderTest(const ModelCase& m, std::string_view keys = {}) : m_(m) {
        std::string reason;
        described_ = describe_boards(one_board(m.model, keys), &reason);
        EXPECT_TRUE(described_) << reason;
        if (described_) opened_ = lib_.create(n_) == 0;
        EXPECT_TRUE(opened_) << lib_.error();
    }
    ~DecoderTest() {
        if (opened_) lib_.release(n_);
    }
    DecoderTest(const DecoderTest&) = delete;
    DecoderTest& operator=(const DecoderTest&) = delete;

    bool ready() const { return opened_; }
    std::string error() const { return lib_.error(); }

    // Register access by register index, as the program makes it (byte address = index x 4).
    uint32_t in(uint32_t index) {
        TPortIO io{index * 4, 0xDEADBEEF};
        EXPECT_EQ(lib_.devinp(&n_, &io), 0) << "read of index 0x" << std::hex << index;
        return io.Value;
    }
    void out(uint32_t index, uint32_t value) {
        const TPortIO io{index * 4, value};
        EXPECT_EQ(lib_.devoutp(&n_, &io), 0) << "write of index 0x" << std::hex << index;
    }
    uint32_t dec(uint32_t offset) { return in(m_.dec + offset); }
    void dec_out(uint32_t offset, uint32_t value) { out(m_.dec + offset, value); }

    int32_t fpga_load(const char* kind, const std::string& path) {
        auto load = lib_.bind<int32_t (*)(uint8_t*, const char*, const char*)>("FPGALoad");
        return load(&n_, kind, path.c_str());
    }
    // The program's start of a decoder: the image, then (but on model M) a reset pulse between
    // pauses; returns what DecBase+1 reads then.
    uint32_t start_decoder(DecoderType type) {
        EXPECT_EQ(fpga_load("DEC", sample_image(m_, type)), 0) << lib_.error();
        return restart_decoder();
    }
    uint32_t restart_decoder() {
        zp_sleep_ms(10);
        if (m_.pulses_reset) {
            dec_out(31, 1);
            dec_out(31, 0);
        }
        zp_sleep_ms(30);
        return dec(1);
    }

    // The NSK parameters: (index, value) pairs, then 0x3B := 1. Values carry garbage above the byte.
    void nsk_parameters(const std::array<uint8_t, 64>& p) {
        auto pair = [&](uint32_t index, uint32_t value) {
            dec_out(2, index);
            dec_out(3, value | 0x5A00u);
        };
        for (uint32_t i = 0x00; i <= 0x0F; ++i) pair(i, p[i]);
        for (uint32_t i = 0x20; i <= 0x2F; ++i) pair(i, p[i]);
        for (uint32_t i = 0x38; i <= 0x3A; ++i) pair(i, p[i]);
        pair(0x3B, 1);
    }

    // The program's read of the SSK table.
    std::array<rivak::SskEntry, rivak::kSskEntries> ssk_table() {
        std::array<rivak::SskEntry, rivak::kSskEntries> t{};
        dec_out(1, 0);
        for (uint32_t i = 0; i < rivak::kSskEntries; ++i) {
            dec_out(1, i);
            const uint32_t a_lo = dec(8) & 0xFF, a_hi = dec(9) & 0xFF, l_lo = dec(10) & 0xFF, l_hi = dec(11) & 0xFF;
            t[i] = {static_cast<uint16_t>(a_hi << 8 | a_lo), static_cast<uint16_t>(l_hi << 8 | l_lo)};
        }
        dec_out(1, 0x80);
        return t;
    }

    // Load_SSK_Params: the high bytes are written as field >> 8, unmasked.
    void load_ssk_params(bool inv, bool tail, uint32_t length, uint32_t address) {
        dec_out(1, 0x80);
        dec_out(0, (inv ? 1u : 0u) | (tail ? 2u : 0u));
        dec_out(4, length);
        dec_out(5, length >> 8);
        dec_out(2, address);
        dec_out(3, address >> 8);
    }

    // The error counter as the program reads it.
    uint32_t error_count() {
        const uint32_t b0 = dec(2) & 0xFF, b1 = dec(3) & 0xFF, b2 = dec(4) & 0xFF;
        return b2 << 16 | b1 << 8 | b0;
    }
    uint32_t packet_count() {
        const uint32_t lo = dec(6) & 0xFF, hi = dec(7) & 0xFF;
        return hi << 8 | lo;
    }

    rivak::DecoderState state() const {
        const auto s = rivak::DecoderPorts::state(0);
        EXPECT_TRUE(s);
        return s.value_or(rivak::DecoderState{});
    }

    const ModelCase& model() const { return m_; }

private:
    const ModelCase& m_;
    zando_test::BoardLibrary lib_{m_.file};
    uint8_t n_ = 0;
    bool described_ = false;
    bool opened_ = false;
};

}  // namespace decoder_test

#endif
