// The [Scene] section of the board description file, read as the driver reads the file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "signal_scene.h"

namespace rivak {
namespace {

// Parses the text as an INI file first; a parse failure fails the test here and returns no scene,
// so `reason` only ever holds what scene_from reports about the [Scene] section.
std::optional<SignalScene> read(const std::string& text, std::string& reason) {
    std::string error;
    const auto ini = IniFile::parse(text, &error);
    EXPECT_TRUE(ini.has_value()) << error;
    if (!ini) return std::nullopt;
    return scene_from(*ini, reason);
}

// Compares every field of one carrier. The trace numbers carriers from 1, as the CarrierN keys do,
// so a failure names the key that produced it.
void expect_same(const SceneCarrier& got, const SceneCarrier& want, size_t index) {
    SCOPED_TRACE("carrier " + std::to_string(index + 1));
    EXPECT_DOUBLE_EQ(got.hz, want.hz);
    EXPECT_EQ(got.input, want.input);
    EXPECT_DOUBLE_EQ(got.symbol_rate, want.symbol_rate);
    EXPECT_EQ(got.modulation, want.modulation);
    EXPECT_DOUBLE_EQ(got.level_db, want.level_db);
    EXPECT_DOUBLE_EQ(got.ebn0_db, want.ebn0_db);
    EXPECT_EQ(got.burst_symbols, want.burst_symbols);
    EXPECT_EQ(got.period_symbols, want.period_symbols);
}

// A file with boards but no [Scene] section still yields a scene: a -60 dB floor and five fixed
// carriers. Three are on the L-band input and two on the intermediate-frequency input, and only
// the first two burst (1200 symbols on, 1500 per period).
TEST(SceneFrom, WithoutSectionEveryBoardSeesTheDefaultScene) {
    std::string reason;
    const auto scene = read("[Board0]\nModel=E\n", reason);
    ASSERT_TRUE(scene.has_value()) << reason;
    EXPECT_DOUBLE_EQ(scene->noise_floor_db, -60);
    const std::vector<SceneCarrier> want = {
        {1000e6, Input::LBand, 1e6, Modulation::Bpsk, -20, 12, 1200, 1500},
        {1005e6, Input::LBand, 1e6, Modulation::Qpsk, -20, 12, 1200, 1500},
        {1012.5e6, Input::LBand, 256e3, Modulation::Bpsk, -23, 10, 0, 0},
        {70e6, Input::Intermediate, 1e6, Modulation::Qpsk, -20, 12, 0, 0},
        {140e6, Input::Intermediate, 1e6, Modulation::Qpsk, -20, 12, 0, 0},
    };
    ASSERT_EQ(scene->carriers.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) expect_same(scene->carriers[i], want[i], i);
}

// One accepted section, with the floor and carriers it must produce, in CarrierN order.
struct GoodCase {
    const char* name;
    std::string text;
    double floor;
    std::vector<SceneCarrier> carriers;
};

// The second case writes carrier2 before CARRIER1 and uses lowercase and uppercase names with
// spaces around fields, yet expects Carrier1 first. Its values sit on the accepted limits: floor
// -150, symbol rates 1e3 and 60e6, Eb/N0 -10 and 60, burst 1 of period 2, period 1e7. An empty
// section keeps the default floor but has no carriers.
TEST(SceneFrom, ReadsCarriersBurstsAndFloor) {
    const GoodCase cases[] = {
        {"two carriers, one bursting, trailing comments",
         "[Scene]\nNoiseFloor=-70 ; dB full scale\nCarrier1=1000e6, L, 1e6, QPSK, -20, 12, 120, 1000\n"
         "Carrier2=70e6, IF, 2e6, BPSK, -25, 10\n",
         -70,
         {{1000e6, Input::LBand, 1e6, Modulation::Qpsk, -20, 12, 120, 1000},
          {70e6, Input::Intermediate, 2e6, Modulation::Bpsk, -25, 10, 0, 0}}},
        {"any letter case, keys in any order, limits",
         "[scene]\ncarrier2 = 1.5e9 , l , 60e6 , qpsk , 0 , 60 , 9999999 , 1e7\nNOISEFLOOR=-150\n"
         "CARRIER1=140000000,if,1000,bpsk,-150,-10,1,2\n",
         -150,
         {{140e6, Input::Intermediate, 1e3, Modulation::Bpsk, -150, -10, 1, 2},
          {1.5e9, Input::LBand, 60e6, Modulation::Qpsk, 0, 60, 9999999, 10000000}}},
        {"noise only", "[Scene]\nNoiseFloor=0\n", 0, {}},
        {"empty section: default floor, no carriers", "[Scene]\n", -60, {}},
    };
    for (const GoodCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string reason;
        const auto scene = read(c.text, reason);
        ASSERT_TRUE(scene.has_value()) << reason;
        EXPECT_DOUBLE_EQ(scene->noise_floor_db, c.floor);
        ASSERT_EQ(scene->carriers.size(), c.carriers.size());
        for (size_t i = 0; i < c.carriers.size(); ++i) expect_same(scene->carriers[i], c.carriers[i], i);
    }
}

// Builds the section one carrier at a time and re-reads it after each addition. Up to 64 carriers
// are accepted in order; the 65th makes the whole section fail with a reason naming Carrier65.
// rfind(prefix, 0) == 0 is a starts-with test.
TEST(SceneFrom, SixtyFourCarriersAtMost) {
    std::string text = "[Scene]\n";
    for (int n = 1; n <= 65; ++n) {
        text += "Carrier" + std::to_string(n) + "=" + std::to_string(100 + n) + "e6, IF, 1e6, QPSK, -30, 10\n";
        std::string reason;
        const auto scene = read(text, reason);
        if (n <= 64) {
            ASSERT_TRUE(scene.has_value()) << reason;
            EXPECT_EQ(scene->carriers.size(), static_cast<size_t>(n));
            EXPECT_DOUBLE_EQ(scene->carriers.back().hz, (100 + n) * 1e6);
        } else {
            EXPECT_FALSE(scene.has_value());
            EXPECT_EQ(reason.rfind("[Scene]: invalid Carrier65 (", 0), 0u) << reason;
        }
    }
}

// One rejected line and the key whose name must open the reason.
struct BadCase {
    std::string line;
    std::string key;  // the key the reason must name
};

// The cases bracket each limit from outside: floor -151 and 1, symbol rate 999 and 60.1e6, a
// positive level, Eb/N0 60.5 and -11. Field counts of 5, 7 and 9 fail, as do a burst equal to its
// period, a zero or fractional burst, and a period of 2e7. An empty field fails too. So do
// numbering gaps (Carrier3 after Carrier1, or Carrier2 alone), a leading zero, a letter index, and
// unknown keys.
TEST(SceneFrom, RejectsMalformedValuesNamingTheKey) {
    const std::string good1 = "Carrier1=1000e6, L, 1e6, QPSK, -20, 12\n";
    const BadCase cases[] = {
        {"NoiseFloor=-151\n", "NoiseFloor"},
        {"NoiseFloor=1\n", "NoiseFloor"},
        {"NoiseFloor=loud\n", "NoiseFloor"},
        {"Carrier1=0, L, 1e6, QPSK, -20, 12\n", "Carrier1"},
        {"Carrier1=1000e6, X, 1e6, QPSK, -20, 12\n", "Carrier1"},
        {"Carrier1=1000e6, L, 999, QPSK, -20, 12\n", "Carrier1"},
        {"Carrier1=1000e6, L, 60.1e6, QPSK, -20, 12\n", "Carrier1"},
        {"Carrier1=1000e6, L, 1e6, 8PSK, -20, 12\n", "Carrier1"},
        {"Carrier1=1000e6, L, 1e6, QPSK, 0.5, 12\n", "Carrier1"},
        {"Carrier1=1000e6, L, 1e6, QPSK, -20, 60.5\n", "Carrier1"},
        {"Carrier1=1000e6, L, 1e6, QPSK, -20, -11\n", "Carrier1"},
        {"Carrier1=1000e6, L, 1e6, QPSK, -20\n", "Carrier1"},
        {"Carrier1=1000e6, L, 1e6, QPSK, -20, 12, 100\n", "Carrier1"},
        {"Carrier1=1000e6, L, 1e6, QPSK, -20, 12, 100, 100\n", "Carrier1"},
        {"Carrier1=1000e6, L, 1e6, QPSK, -20, 12, 0, 100\n", "Carrier1"},
        {"Carrier1=1000e6, L, 1e6, QPSK, -20, 12, 10.5, 100\n", "Carrier1"},
        {"Carrier1=1000e6, L, 1e6, QPSK, -20, 12, 100, 2e7\n", "Carrier1"},
        {"Carrier1=1000e6, L, 1e6, QPSK, -20, 12, 1, 2, 3\n", "Carrier1"},
        {"Carrier1=1000e6,, 1e6, QPSK, -20, 12\n", "Carrier1"},
        {"Carrier1=\n", "Carrier1"},
        {good1 + "Carrier3=70e6, IF, 1e6, QPSK, -20, 12\n", "Carrier3"},
        {"Carrier2=70e6, IF, 1e6, QPSK, -20, 12\n", "Carrier2"},
        {good1 + "Carrier02=70e6, IF, 1e6, QPSK, -20, 12\n", "Carrier02"},
        {good1 + "CarrierB=70e6, IF, 1e6, QPSK, -20, 12\n", "CarrierB"},
        {good1 + "Carriers=2\n", "Carriers"},
        {good1 + "Noise=-60\n", "Noise"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.line);
        std::string reason;
        // Board lines come first so the [Scene] error is reported even when other sections are
        // present.
        const auto scene = read("[Board0]\nModel=E\n[Scene]\n" + c.line, reason);
        EXPECT_FALSE(scene.has_value());
        EXPECT_EQ(reason.rfind("[Scene]: invalid " + c.key + " (", 0), 0u) << reason;
        // Each reason ends with a closing quote, so the offending value is shown quoted after the
        // key.
        EXPECT_EQ(reason.back(), '\'') << reason;
    }
}

// A 5000-digit frequency must still be rejected with a reason under 256 characters that names the
// key, so the value is cut short rather than copied whole.
TEST(SceneFrom, LongValueKeepsTheReasonBounded) {
    std::string reason;
    const auto scene = read("[Scene]\nCarrier1=" + std::string(5000, '7') + ", L, 1e6, QPSK, -20, 12\n", reason);
    EXPECT_FALSE(scene.has_value());
    EXPECT_LT(reason.size(), 256u);
    EXPECT_EQ(reason.rfind("[Scene]: invalid Carrier1 (", 0), 0u) << reason;
}

}  // namespace
}  // namespace rivak
