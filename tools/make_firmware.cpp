// Writes the sample firmware tree the program reads next to itself:
//   FPGA/<model>_<decoder generation>/LOAD_RAM.BIT and tdma_<model>.BIT   demodulator FPGA images
//   DEC/M1, DEC/M2 (models E, M1) and DEC/M/S (model M)                   decoder FPGA images
//   RAM/PhAmpl12.dat                                                      the demodulator's RAM table
//   Filter/<name>_8.dat                                                   receive filters, 8 samples a symbol
// Usage: make_firmware <Firmware folder>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "filter_design.h"
#include "rivak/firmware_image.h"
#include "zport/file_replace.hpp"

namespace fs = std::filesystem;
namespace fw = rivak::firmware;

namespace {

bool g_failed = false;

// Replaced whole (zport::replace_file), so that an interrupted build leaves no torn file.
void write_file(const fs::path& path, std::string_view bytes) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) {
        std::fprintf(stderr, "make_firmware: cannot make %s: %s\n", path.parent_path().c_str(), ec.message().c_str());
        g_failed = true;
        return;
    }
    if (const std::string reason = zport::replace_file(path, bytes); !reason.empty()) {
        std::fprintf(stderr, "make_firmware: cannot write %s: %s\n", path.c_str(), reason.c_str());
        g_failed = true;
    }
}

// A bitstream-like payload: pseudo-random bytes fixed by the design name.
std::vector<uint8_t> payload_for(std::string_view design, std::size_t bytes) {
    uint64_t state = 0xCBF29CE484222325ull;  // FNV-1a of the name seeds a xorshift generator
    for (const char c : design) state = (state ^ static_cast<uint8_t>(c)) * 0x100000001B3ull;
    std::vector<uint8_t> payload(bytes);
    for (uint8_t& b : payload) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        b = static_cast<uint8_t>(state >> 24);
    }
    return payload;
}

void write_image(const fs::path& path, fw::Kind kind, uint8_t models, const std::string& design, std::size_t payload) {
    const std::vector<uint8_t> image = fw::make_image(kind, models, design, payload_for(design, payload));
    write_file(path, std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
}

// Payload sizes: odd ones, so that model E images end in a part word as real ones do.
constexpr std::size_t kLoadRamBytes = 49'153;
constexpr std::size_t kTdmaBytes = 327'683;
constexpr std::size_t kDecoderBytes = 163'841;

void write_fpga_images(const fs::path& root) {
    struct Folder {
        const char* name;
        uint8_t model;
        const char* tdma;
    };
    const Folder folders[] = {
        {"E_M1", fw::kModelE, "tdma_e.BIT"},    {"E_M2", fw::kModelE, "tdma_e.BIT"},
        {"M1_M1", fw::kModelM1, "tdma_m1.BIT"}, {"M1_M2", fw::kModelM1, "tdma_m1.BIT"},
        {"M_M", fw::kModelM, "tdma_m.BIT"},
    };
    for (const Folder& f : folders) {
        const fs::path dir = root / "FPGA" / f.name;
        write_image(dir / "LOAD_RAM.BIT", fw::Kind::Dem, f.model, std::string("LOAD_RAM ") + f.name, kLoadRamBytes);
        const std::string tdma(f.tdma);
        write_image(dir / tdma, fw::Kind::Dem, f.model, tdma.substr(0, tdma.find('.')) + " " + f.name, kTdmaBytes);
    }
}

void write_decoder_images(const fs::path& root) {
    const char* const generations[] = {"M1", "M2"};  // models E and M1
    const char* const names[] = {"d_sw_1", "d_hgps_1", "d_rcs_1"};
    for (const char* g : generations) {
        for (const char* n : names) {
            write_image(root / "DEC" / g / (std::string(n) + ".BIT"), fw::Kind::Dec, fw::kModelE | fw::kModelM1,
                        std::string(n) + " " + g, kDecoderBytes);
        }
    }
    const char* const names_m[] = {"bvk7pm4s", "hgpspm2s", "t_rsc"};
    for (const char* n : names_m) {
        write_image(root / "DEC" / "M" / "S" / (std::string(n) + ".BIT"), fw::Kind::Dec, fw::kModelM,
                    std::string(n) + " M", kDecoderBytes);
    }
}

// PhAmpl12.dat: for each 12-bit sample pair (I in bits 11-6, Q in bits 5-0, both signed 6-bit)
// the phase (high byte, a full turn in 256 steps) and the amplitude (low byte, full scale at the
// largest magnitude) as a 16-bit little-endian word.
void write_ram_table(const fs::path& root) {
    std::string table;
    table.reserve(4096 * 2);
    const double full_scale = 32.0 * std::numbers::sqrt2;
    for (int a = 0; a < 4096; ++a) {
        const int i = ((a >> 6) & 0x3F) - (((a >> 6) & 0x20) != 0 ? 64 : 0);
        const int q = (a & 0x3F) - ((a & 0x20) != 0 ? 64 : 0);
        const double phase = std::atan2(static_cast<double>(q), static_cast<double>(i)) / (2.0 * std::numbers::pi);
        const long p = std::lround(phase * 256.0) & 0xFF;
        const long m = std::min(255L, std::lround(std::hypot(i, q) * 255.0 / full_scale));
        table.push_back(static_cast<char>(m));
        table.push_back(static_cast<char>(p));
    }
    write_file(root / "RAM" / "PhAmpl12.dat", table);
}

std::string coefficient_text(const std::vector<double>& taps) {
    std::string text;
    char line[32];
    for (const double v : taps) {
        std::snprintf(line, sizeof line, "%.10f\n", v);
        text += line;
    }
    return text;
}

void write_filters(const fs::path& root) {
    using namespace zando_tools;
    constexpr std::size_t kTaps = 64;  // 8 symbols at 8 samples a symbol
    constexpr double kSps = 8.0;
    constexpr double kBeta = 3.0;  // Kaiser window softening the truncation of the Nyquist pulses
    struct Filter {
        const char* name;
        std::vector<double> taps;
    };
    const Filter filters[] = {
        // IBS: flat pass band of +-0.6 symbol rates.
        {"ibsd", windowed_sinc(kTaps, kSps, 0.6, 6.0)},
        {"n20d", root_raised_cosine(kTaps, kSps, 0.20, kBeta)},
        {"n25d", root_raised_cosine(kTaps, kSps, 0.25, kBeta)},
        {"n30d", root_raised_cosine(kTaps, kSps, 0.30, kBeta)},
        {"n40d", root_raised_cosine(kTaps, kSps, 0.40, kBeta)},
        {"n50d", root_raised_cosine(kTaps, kSps, 0.50, kBeta)},
        {"n60d", root_raised_cosine(kTaps, kSps, 0.60, kBeta)},
        // The whole Nyquist filter in the receiver.
        {"nf40d", raised_cosine(kTaps, kSps, 0.40, kBeta)},
        {"nf60d", raised_cosine(kTaps, kSps, 0.60, kBeta)},
        // Wide: +-1 symbol rate, for carriers whose rate is not known yet.
        {"wded", windowed_sinc(kTaps, kSps, 1.0, 6.0)},
    };
    for (const Filter& f : filters) write_file(root / "Filter" / (std::string(f.name) + "_8.dat"), coefficient_text(f.taps));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_firmware <Firmware folder>\n");
        return 2;
    }
    const fs::path root(argv[1]);
    write_fpga_images(root);
    write_decoder_images(root);
    write_ram_table(root);
    write_filters(root);
    return g_failed ? 1 : 0;
}
