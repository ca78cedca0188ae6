// The sample firmware tree the build makes next to the program: every file the program reads,
// images each board takes the way the program loads them, the RAM table, and receive filters
// whose responses are the low-pass designs their names give.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "firmware_exports.h"
#include "rivak/fpga_ports.h"

namespace {

namespace fs = std::filesystem;
namespace fw = rivak::firmware;
using rivak::FpgaPorts;
using zando_test::BoardLibrary;
using zando_test::FirmwareExports;

// ZANDO_BIN_DIR comes from the build; every path below is relative to this Firmware folder.
const fs::path kRoot = fs::path(ZANDO_BIN_DIR) / "Firmware";

// Reads the whole file as bytes. A file that cannot be opened gives an empty vector, which the
// comparisons below then see as a mismatch.
std::vector<uint8_t> bytes_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Spelled as the program spells them.
const char* const kProgramFiles[] = {
    "FPGA/E_M1/LOAD_RAM.BIT",   "FPGA/E_M1/tdma_e.BIT",   "FPGA/E_M2/LOAD_RAM.BIT",  "FPGA/E_M2/tdma_e.BIT",
    "FPGA/M1_M1/LOAD_RAM.BIT",  "FPGA/M1_M1/tdma_m1.BIT", "FPGA/M1_M2/LOAD_RAM.BIT", "FPGA/M1_M2/tdma_m1.BIT",
    "FPGA/M_M/LOAD_RAM.BIT",    "FPGA/M_M/tdma_m.BIT",    "DEC/M1/d_sw_1.BIT",       "DEC/M1/d_hgps_1.BIT",
    "DEC/M1/d_rcs_1.BIT",       "DEC/M2/d_sw_1.BIT",      "DEC/M2/d_hgps_1.BIT",     "DEC/M2/d_rcs_1.BIT",
    "DEC/M/S/bvk7pm4s.BIT",     "DEC/M/S/hgpspm2s.BIT",   "DEC/M/S/t_rsc.BIT",       "RAM/PhAmpl12.dat",
    "Filter/ibsd_8.dat",        "Filter/n20d_8.dat",      "Filter/n25d_8.dat",       "Filter/n30d_8.dat",
    "Filter/n40d_8.dat",        "Filter/n50d_8.dat",      "Filter/n60d_8.dat",       "Filter/nf40d_8.dat",
    "Filter/nf60d_8.dat",       "Filter/wded_8.dat",
};

// Checks only that each path exists as a regular file; the tests below check the contents.
TEST(FirmwareTree, HoldsEveryFileTheProgramReads) {
    for (const char* f : kProgramFiles) EXPECT_TRUE(fs::is_regular_file(kRoot / f)) << f;
}

// models is a mask of fw::kModel* bits, one for each model that must accept the image.
struct ImageCase {
    const char* file;
    fw::Kind kind;
    uint8_t models;
};

const ImageCase kImages[] = {
    {"FPGA/E_M1/LOAD_RAM.BIT", fw::Kind::Dem, fw::kModelE},   {"FPGA/E_M2/tdma_e.BIT", fw::Kind::Dem, fw::kModelE},
    {"FPGA/M1_M1/tdma_m1.BIT", fw::Kind::Dem, fw::kModelM1},  {"FPGA/M1_M2/LOAD_RAM.BIT", fw::Kind::Dem, fw::kModelM1},
    {"FPGA/M_M/tdma_m.BIT", fw::Kind::Dem, fw::kModelM},      {"FPGA/M_M/LOAD_RAM.BIT", fw::Kind::Dem, fw::kModelM},
    {"DEC/M1/d_sw_1.BIT", fw::Kind::Dec, fw::kModelE | fw::kModelM1},
    {"DEC/M2/d_rcs_1.BIT", fw::Kind::Dec, fw::kModelE | fw::kModelM1},
    {"DEC/M/S/hgpspm2s.BIT", fw::Kind::Dec, fw::kModelM},
};

TEST(FirmwareTree, EachImageIsForItsFpgaAndItsModelsOnly) {
    for (const ImageCase& c : kImages) {
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> image = bytes_of(kRoot / c.file);
        for (const uint8_t model : {fw::kModelE, fw::kModelM1, fw::kModelM}) {
            // A model outside the mask must get WrongModel even though the kind is right.
            const fw::Verdict expected = (c.models & model) ? fw::Verdict::Accepted : fw::Verdict::WrongModel;
            EXPECT_EQ(fw::check_image(image, c.kind, model), expected) << int(model);
        }
        const fw::Kind other = c.kind == fw::Kind::Dem ? fw::Kind::Dec : fw::Kind::Dem;
        // c.models & -c.models keeps only the lowest set bit, which is a model that accepts the
        // image, so the wrong kind is the only reason left to refuse it. For kModelE | kModelM1
        // this picks whichever of the two bits is lower.
        EXPECT_EQ(fw::check_image(image, other, c.models & -c.models), fw::Verdict::WrongKind);
    }
    // The decoder generations have images of their own.
    EXPECT_NE(bytes_of(kRoot / "FPGA/E_M1/tdma_e.BIT"), bytes_of(kRoot / "FPGA/E_M2/tdma_e.BIT"));
    EXPECT_NE(bytes_of(kRoot / "DEC/M1/d_sw_1.BIT"), bytes_of(kRoot / "DEC/M2/d_sw_1.BIT"));
}

// ---- bring-up of each board as the program does it ----

struct BringUp {
    const char* build;
    uint8_t board;
    const char* fpga_folder;
    const char* tdma;
    const char* dec_folder;
    const char* decoders[3];
};

const BringUp kBringUps[] = {
    {"zandoe.dll", 0, "E_M1", "tdma_e.BIT", "M1", {"d_sw_1.BIT", "d_hgps_1.BIT", "d_rcs_1.BIT"}},
    {"zandoe.dll", 0, "E_M2", "tdma_e.BIT", "M2", {"d_sw_1.BIT", "d_hgps_1.BIT", "d_rcs_1.BIT"}},
    {"zandom1.dll", 1, "M1_M1", "tdma_m1.BIT", "M1", {"d_sw_1.BIT", "d_hgps_1.BIT", "d_rcs_1.BIT"}},
    {"zandom1.dll", 1, "M1_M2", "tdma_m1.BIT", "M2", {"d_sw_1.BIT", "d_hgps_1.BIT", "d_rcs_1.BIT"}},
    {"zandom.dll", 2, "M_M", "tdma_m.BIT", "M", {"S/bvk7pm4s.BIT", "S/hgpspm2s.BIT", "S/t_rsc.BIT"}},
};

// Shows each instance's parameter by its FPGA folder in the test output.
void PrintTo(const BringUp& b, std::ostream* os) { *os << b.fpga_folder; }

class FirmwareBringUp : public ::testing::TestWithParam<BringUp> {
protected:
    // ZANDO_SIM is set, empty, before rivak::Control::reload so that the reload sees it; a failed
    // reload stops the case.
    void SetUp() override {
        ::setenv("ZANDO_SIM", "", 1);
        ASSERT_TRUE(rivak::Control::reload());
    }
};

// Follows the program's order. LOAD_RAM goes into the DEM FPGA first, and the RAM table is loaded
// while it is there. The tdma image then replaces it, the ADCs are set up, and the three decoder
// images go into the DEC FPGA.
TEST_P(FirmwareBringUp, TheBoardTakesItsImagesTableAndConverterSetUp) {
    const BringUp& b = GetParam();
    BoardLibrary lib(b.build);
    FirmwareExports x(lib);
    uint8_t n = b.board;
    ASSERT_EQ(lib.create(n), 0) << lib.error();
    const fs::path fpga = kRoot / "FPGA" / b.fpga_folder;
    const std::string table = (kRoot / "RAM/PhAmpl12.dat").string();

    ASSERT_EQ(x.FPGALoad(&n, "DEM", (fpga / "LOAD_RAM.BIT").c_str()), 0) << lib.error();
    EXPECT_EQ(FpgaPorts::fpga(n, fw::Kind::Dem)->design, std::string("LOAD_RAM ") + b.fpga_folder);
    ASSERT_EQ(x.RAMLoad(&n, table.c_str()), 0) << lib.error();
    ASSERT_EQ(x.FPGALoad(&n, "DEM", (fpga / b.tdma).c_str()), 0) << lib.error();
    const std::string tdma(b.tdma);
    // The design name is the image's stem plus the folder, for example "tdma_e E_M1" for
    // tdma_e.BIT in E_M1.
    EXPECT_EQ(FpgaPorts::fpga(n, fw::Kind::Dem)->design, tdma.substr(0, tdma.find('.')) + " " + b.fpga_folder);
    EXPECT_EQ(x.ADCLoadMulti(&n), 0) << lib.error();
    for (const char* decoder : b.decoders) {
        const fs::path path = kRoot / "DEC" / b.dec_folder / decoder;
        EXPECT_EQ(x.FPGALoad(&n, "DEC", path.c_str()), 0) << decoder << ": " << lib.error();
    }
    EXPECT_TRUE(FpgaPorts::fpga(n, fw::Kind::Dem)->configured);  // the decoder loads left it alone

    const std::vector<uint8_t> file = bytes_of(table);
    // Reads one word per two bytes of the file, starting at RAM address 0.
    const auto words = FpgaPorts::ram_words(n, 0, static_cast<uint32_t>(file.size() / 2));
    ASSERT_TRUE(words);
    // Each word is the file's byte pair taken little-endian: the bytes 0xAF, 0x00 make 0x00AF.
    for (size_t i = 0; i < words->size(); ++i)
        ASSERT_EQ((*words)[i], file[2 * i] | file[2 * i + 1] << 8) << i;
    // Released here because this fixture has no TearDown to do it.
    lib.release(n);
}

INSTANTIATE_TEST_SUITE_P(Folders, FirmwareBringUp, ::testing::ValuesIn(kBringUps));

// Each build is offered an image made for another model. The load must fail with code 3 and with
// the text of an FPGA that did not load.
TEST(FirmwareTree, ABoardRefusesTheImagesOfAnotherModel) {
    ::setenv("ZANDO_SIM", "", 1);
    ASSERT_TRUE(rivak::Control::reload());
    const struct {
        const char* build;
        uint8_t board;
        const char* kind;
        const char* file;
    } cases[] = {
        {"zandoe.dll", 0, "DEM", "FPGA/M1_M1/tdma_m1.BIT"},
        {"zandom1.dll", 1, "DEC", "DEC/M/S/t_rsc.BIT"},
        {"zandom.dll", 2, "DEC", "DEC/M2/d_sw_1.BIT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        BoardLibrary lib(c.build);
        FirmwareExports x(lib);
        uint8_t n = c.board;
        ASSERT_EQ(lib.create(n), 0) << lib.error();
        EXPECT_EQ(x.FPGALoad(&n, c.kind, (kRoot / c.file).c_str()), 3);
        EXPECT_NE(lib.error().find("ПЛИС не загрузилась"), std::string::npos) << lib.error();
        lib.release(n);
    }
}

// ---- the RAM table ----

TEST(FirmwareTree, RamTableHoldsPhaseAndAmplitudeOfEverySamplePair) {
    const std::vector<uint8_t> table = bytes_of(kRoot / "RAM/PhAmpl12.dat");
    ASSERT_EQ(table.size(), 8192u);
    auto word = [&](int i, int q) {
        // Masking to 6 bits turns negative samples into their two's-complement codes: I = -32
        // gives 32, so word(-32, 0) reads address 32 << 6 = 2048.
        const int a = ((i & 0x3F) << 6) | (q & 0x3F);
        return table[2 * a] | table[2 * a + 1] << 8;
    };
    EXPECT_EQ(word(0, 0), 0x0000);
    EXPECT_EQ(word(31, 0), 0x00AF);             // phase 0, amplitude 31 of 45.25 full scale
    EXPECT_EQ(word(0, 31), 0x40AF);             // a quarter turn
    EXPECT_EQ(word(-32, 0), 0x80B4);            // half a turn, amplitude 32
    EXPECT_EQ(word(-32, -32), 0xA0FF);          // full scale, five eighths of a turn
}

// ---- receive filters ----

std::vector<double> coefficients(const fs::path& p) {
    // Reads the file as text, then parses whitespace-separated numbers until the first one that
    // fails.
    std::ifstream in(p);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    EXPECT_FALSE(s.empty());
    if (!s.empty()) {
        EXPECT_EQ(s.back(), '\n') << "the library counts a last value only when a line end follows";
    }
    std::istringstream numbers(s);
    // The classic locale keeps '.' as the decimal point whatever the global locale is.
    numbers.imbue(std::locale::classic());
    std::vector<double> taps;
    for (double v; numbers >> v;) taps.push_back(v);
    // eof is set only if parsing ran to the end of the text; stopping early on a bad token leaves
    // it clear.
    EXPECT_TRUE(numbers.eof()) << "a token that is no number";
    return taps;
}

// |H(f)| with f in symbol rates, 8 samples a symbol.
double gain(const std::vector<double>& h, double f) {
    // The sum is the filter's DTFT at f / 8 cycles per sample, since a symbol spans 8 samples; f =
    // 4 symbol rates is half the sample rate.
    std::complex<double> sum = 0;
    for (size_t n = 0; n < h.size(); ++n)
        sum += h[n] * std::polar(1.0, -2.0 * std::numbers::pi * f / 8.0 * static_cast<double>(n));
    return std::abs(sum);
}

double worst_gain_from(const std::vector<double>& h, double f0) {
    double worst = 0;
    // Scans the stop band on a 0.01 symbol-rate grid up to f = 4, half the sample rate, and keeps
    // the largest gain.
    for (double f = f0; f <= 4.0; f += 0.01) worst = std::max(worst, gain(h, f));
    return worst;
}

// The expected response of one filter file, with all frequencies in symbol rates.
struct FilterCase {
    const char* file;
    double pass_edge;  // gain within 2 % of 1 up to here (symbol rates)
    double half;       // frequency and gain at the band's middle
    double half_gain;
    double stop_from;  // at most `stop` from here on
    double stop;
};

// Nyquist filters: root (n) pass 1/sqrt(2) at half the symbol rate, whole ones (nf) 1/2; both
// stop beyond (1 + roll-off) / 2. IBS and wide are flat and stop past their cut-off.
const FilterCase kFilters[] = {
    {"ibsd_8.dat", 0.30, 0.6, 0.5, 0.90, 0.003},    {"n20d_8.dat", 0.30, 0.5, 0.707, 0.75, 0.01},
    {"n25d_8.dat", 0.28, 0.5, 0.707, 0.775, 0.01},  {"n30d_8.dat", 0.25, 0.5, 0.707, 0.80, 0.01},
    {"n40d_8.dat", 0.22, 0.5, 0.707, 0.85, 0.01},   {"n50d_8.dat", 0.18, 0.5, 0.707, 0.90, 0.01},
    {"n60d_8.dat", 0.15, 0.5, 0.707, 0.95, 0.01},   {"nf40d_8.dat", 0.22, 0.5, 0.5, 0.85, 0.003},
    {"nf60d_8.dat", 0.15, 0.5, 0.5, 0.95, 0.003}, {"wded_8.dat", 0.70, 1.0, 0.5, 1.30, 0.003},
};

void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.file; }

class FilterFile : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterFile, IsALinearPhaseLowPassOfTheNamedBand) {
    const FilterCase& c = GetParam();
    const std::vector<double> h = coefficients(kRoot / "Filter" / c.file);
    ASSERT_EQ(h.size(), 64u);  // 8 samples a symbol, 8 symbols
    // The taps mirror about the centre, h[i] = h[63 - i], which gives the linear phase the test
    // name asks for.
    for (size_t i = 0; i < 32; ++i) EXPECT_NEAR(h[i], h[63 - i], 1e-9) << i;
    for (const double v : h) EXPECT_LT(std::abs(v), 1.0);  // fits the library's coefficient format
    // Samples the pass band every 0.01 symbol rates from 0 to pass_edge.
    for (double f = 0; f <= c.pass_edge; f += 0.01) EXPECT_NEAR(gain(h, f), 1.0, 0.02) << f;
    EXPECT_NEAR(gain(h, c.half), c.half_gain, 0.08);  // cut to 8 symbols and windowed
    // Every sampled gain from stop_from to f = 4 must stay at or below stop.
    EXPECT_LE(worst_gain_from(h, c.stop_from), c.stop);
}

// One instance per filter file, shown by name through PrintTo.
INSTANTIATE_TEST_SUITE_P(Filters, FilterFile, ::testing::ValuesIn(kFilters));

}  // namespace
