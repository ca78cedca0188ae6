// The decoder object against the simulated boards: the words each decoder type's load writes, in
// order, as the driver's register trace records them; what the decoder block took; the reset and
// PLL check after a load; the SSK table; and the error rate against the board's error counter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "board/DecoderUnit.h"
#include "base/ProgramGlobals.h"
#include "text/StringsClassUnit.h"
#include "board/ZandoRegisterMap.h"
#include "board_wrapper_support.h"
#include "rivak/decoder_ports.h"
#include "zport/zport.h"

using namespace prog;
using program_test::BoardWrapperTest;
using program_test::kModelCases;
using program_test::TModelCase;
using rivak::DecoderPorts;

namespace {

// The process clock in seconds.
double ClockSeconds() { return static_cast<double>(zp_clock_counter()) / static_cast<double>(zp_clock_frequency()); }

// The process clock made virtual for a scope (the mode before comes back after it).
class TVirtualClock {
public:
    TVirtualClock() : wasVirtual_(zp_clock_is_virtual() != 0) { zp_clock_set_virtual(1); }
    ~TVirtualClock() { zp_clock_set_virtual(wasVirtual_ ? 1 : 0); }
    TVirtualClock(const TVirtualClock&) = delete;
    TVirtualClock& operator=(const TVirtualClock&) = delete;

private:
    const bool wasVirtual_;
};

// A write to the decoder block: register offset from DecBase and value.
using TDecWrite = std::pair<uint32_t, uint32_t>;

class DecoderClass : public BoardWrapperTest, public ::testing::WithParamInterface<TModelCase> {
protected:
    void OpenBoard() {
        Open(GetParam());
        ASSERT_NE(board, nullptr);
        decoder = std::make_unique<TDecoderClass>(*board);
    }
    // For the tests that read the words written.
    void OpenTracedBoard() {
        ASSERT_NO_FATAL_FAILURE(TraceRegisters());
        OpenBoard();
    }
    void TearDown() override {
        decoder.reset();
        BoardWrapperTest::TearDown();
    }

    // The writes to the decoder block's registers 0..31 since the last Mark, in order.
    std::vector<TDecWrite> DecoderWrites() const {
        std::vector<TDecWrite> out;
        for (const program_test::TTraceWrite& w : trace->Read()) {
            if (w.board != GetParam().board) continue;
            const uint32_t index = w.address / 4;
            if (index >= DecBase && index < DecBase + 32) out.emplace_back(index - DecBase, w.value);
        }
        return out;
    }
    // The writes of a load after its image: the image reaches the decoder FPGA through
    // DecBase+0 too, as a run of `imageWrites` words, which are checked to be only that.
    std::vector<TDecWrite> WritesAfterImage(std::size_t imageWrites) const {
        std::vector<TDecWrite> all = DecoderWrites();
        EXPECT_GE(all.size(), imageWrites);
        imageWrites = std::min(imageWrites, all.size());
        for (std::size_t k = 0; k < imageWrites; ++k) EXPECT_EQ(all[k].first, 0u) << "image write " << k;
        all.erase(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(imageWrites));
        return all;
    }
    // How many words the image of a type takes (a load of the image alone).
    std::size_t ImageWrites(uint8_t type) {
        trace->Mark();
        const bool loaded = type == kDecoderNSK   ? decoder->Load_NSK_FPGA()
                            : type == kDecoderSSK ? decoder->Load_SSK_FPGA()
                                                  : decoder->Load_DVB_RCS_FPGA();
        EXPECT_TRUE(loaded);
        const std::size_t n = DecoderWrites().size();
        EXPECT_GT(n, 100u);
        return n;
    }
    bool PulsesReset() const { return GetParam().model != kModelM; }
    // What a load ends with on models E and M1: the reset pulse.
    void AppendReset(std::vector<TDecWrite>& writes) const {
        if (PulsesReset()) writes.insert(writes.end(), {{31, 1}, {31, 0}});
    }
    rivak::DecoderState State() const {
        const auto s = DecoderPorts::state(GetParam().board);
        EXPECT_TRUE(s);
        return s.value_or(rivak::DecoderState{});
    }

    std::unique_ptr<TDecoderClass> decoder;
};

// The sixteen indexed writes of one unique word, from the index of its speed.
void AppendUWord(std::vector<TDecWrite>& w, uint32_t first, uint32_t speed, uint32_t sizeLess1,
                 std::initializer_list<uint32_t> wideWords, uint32_t shift) {
    auto pair = [&](uint32_t index, uint32_t value) { w.insert(w.end(), {{2, index}, {3, value}}); };
    pair(first, speed);
    pair(first + 1, sizeLess1);
    pair(first + 2, sizeLess1 >> 8);
    uint32_t index = first + 3;
    for (const uint32_t word : wideWords) {
        pair(index++, word);
        pair(index++, word >> 8);
        pair(index++, word >> 16);
    }
    pair(first + 15, shift);
}

TEST_P(DecoderClass, NskLoadWritesTheParameterRunInOrderAndTheDecoderTakesIt) {
    ASSERT_NO_FATAL_FAILURE(OpenTracedBoard());
    TDecoderClass& d = *decoder;
    d.DecoderType = kDecoderNSK;
    d.ABBA = 1;
    d.SpectrInv = 0;
    d.OutPacketSize = 0x1234;
    d.Inf_SCR_Type = 1;
    d.UWord_1 = {1, 0, 0xABCDEF, 0x123456, 7, 0xFEDCBA98, 0x00000F0F};  // size 0: all ones
    d.UWord_2 = {0, 188, 0x1F, 0x2E, 0xC8, 0x3D, 0x4C};
    const std::size_t image = ImageWrites(kDecoderNSK);
    trace->Mark();
    ASSERT_TRUE(d.LoadDecoder());
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;

    std::vector<TDecWrite> expected = {{0, 0x1}, {2, 0x38}, {3, 0x1233}, {2, 0x39}, {3, 0x12}, {2, 0x3A}, {3, 1}};
    AppendUWord(expected, 0x00, 1, 0xFFFFFFFF, {0xABCDEF, 0x123456, 0xFEDCBA98, 0x00000F0F}, 7);
    AppendUWord(expected, 0x20, 0, 187, {0x1F, 0x2E, 0x3D, 0x4C}, 0xC8);
    expected.insert(expected.end(), {{2, 0x3B}, {3, 1}});
    AppendReset(expected);
    EXPECT_EQ(WritesAfterImage(image), expected);

    const rivak::DecoderState s = State();
    EXPECT_EQ(s.type, rivak::DecoderType::Nsk);
    EXPECT_TRUE(s.pll_locked);
    EXPECT_EQ(s.control, 0x1);
    EXPECT_EQ(s.applies, 1u);
    EXPECT_EQ(s.stray_parameter_writes, 0u);
    const std::pair<uint32_t, uint8_t> memory[] = {
        {0x00, 1},    {0x01, 0xFF}, {0x02, 0xFF}, {0x03, 0xEF}, {0x04, 0xCD}, {0x05, 0xAB}, {0x08, 0x12},
        {0x09, 0x98}, {0x0B, 0xDC}, {0x0C, 0x0F}, {0x0E, 0x00}, {0x0F, 7},    {0x21, 187},  {0x22, 0},
        {0x23, 0x1F}, {0x2F, 0xC8}, {0x38, 0x33}, {0x39, 0x12}, {0x3A, 1},
    };
    for (const auto& [index, value] : memory) EXPECT_EQ(s.parameter[index], value) << "parameter 0x" << std::hex << index;
    EXPECT_EQ(s.reset_pulses, PulsesReset() ? 1u : 0u) << "the image alone pulses no reset";
    if (PulsesReset()) {
        EXPECT_EQ(Written(DemBase + (GetParam().model == kModelE ? reg::kResetE : reg::kResetM1)), 3u);
    }
}

TEST_P(DecoderClass, SskLoadReadsTheTableThenWritesItsSettings) {
    ASSERT_NO_FATAL_FAILURE(OpenTracedBoard());
    TDecoderClass& d = *decoder;
    d.DecoderType = kDecoderSSK;
    d.SSK = {1, 1, 0x1A2B3C, 0x12345};
    d.Addr.fill(0xDEAD);
    const std::size_t image = ImageWrites(kDecoderSSK);
    trace->Mark();
    ASSERT_TRUE(d.LoadDecoder());
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;

    // The decoder's own table, as it comes up with its image.
    for (uint32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(d.Addr[i], 0x100 * (i + 1)) << i;
        EXPECT_EQ(d.PLen[i], 64 + 16 * i) << i;
    }
    std::vector<TDecWrite> expected = {{1, 0}};
    for (uint32_t i = 0; i < 16; ++i) expected.emplace_back(1, i);
    expected.insert(expected.end(), {{1, 0x80}, {1, 0x80}, {0, 0x3}, {4, 0x12345}, {5, 0x123}, {2, 0x1A2B3C}, {3, 0x1A2B}});
    AppendReset(expected);
    EXPECT_EQ(WritesAfterImage(image), expected);

    const rivak::DecoderState s = State();
    EXPECT_EQ(s.type, rivak::DecoderType::Ssk);
    EXPECT_FALSE(s.ssk_table_mode);
    EXPECT_EQ(s.control, 0x3);
    EXPECT_EQ(s.ssk_length, 0x2345);
    EXPECT_EQ(s.ssk_address, 0x2B3C);

    // A refresh reads the table the decoder holds now.
    rivak::SskTable mine{};
    for (uint32_t i = 0; i < 16; ++i) mine[i] = {static_cast<uint16_t>(0xF00F ^ (i * 0x1111)), static_cast<uint16_t>(0x8001 + i)};
    ASSERT_TRUE(DecoderPorts::set_ssk_table(GetParam().board, mine));
    d.Load_SSK_Table();
    for (uint32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(d.Addr[i], mine[i].address) << i;
        EXPECT_EQ(d.PLen[i], mine[i].length) << i;
    }
    EXPECT_FALSE(State().ssk_table_mode) << "the walk ends in normal mode";
}

TEST_P(DecoderClass, DvbRcsLoadWritesControlAndModeWord) {
    ASSERT_NO_FATAL_FAILURE(OpenTracedBoard());
    TDecoderClass& d = *decoder;
    d.DecoderType = kDecoderDVB_RCS;
    d.ABBA = 0;
    d.SpectrInv = 1;
    // Each field gives only its low bits: 0x1B -> 0xB, 0x0E -> 6.
    d.DVB_RCS = {0x1B, 0x0E, 1};
    const std::size_t image = ImageWrites(kDecoderDVB_RCS);
    trace->Mark();
    ASSERT_TRUE(d.LoadDecoder());
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
    std::vector<TDecWrite> expected = {{0, 0x2}, {1, 0xEB}};
    AppendReset(expected);
    EXPECT_EQ(WritesAfterImage(image), expected);
    const rivak::DecoderState s = State();
    EXPECT_EQ(s.type, rivak::DecoderType::DvbRcs);
    EXPECT_EQ(s.mode, 0xEB);
    EXPECT_EQ(s.window_bits, 2048u * 188u);
}

TEST_P(DecoderClass, AnUnknownTypeTouchesNothing) {
    ASSERT_NO_FATAL_FAILURE(OpenTracedBoard());
    for (const uint8_t type : {3, 255}) {
        decoder->DecoderType = type;
        trace->Mark();
        EXPECT_FALSE(decoder->LoadDecoder());
        EXPECT_TRUE(trace->Read().empty()) << "type " << int{type};
    }
    EXPECT_EQ(State().type, rivak::DecoderType::None);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_P(DecoderClass, AMissingImageIsReportedAndNoParameterIsWritten) {
    ASSERT_NO_FATAL_FAILURE(TraceRegisters());
    Open(GetParam(), (dir_ / "").string());  // a program folder without firmware
    ASSERT_NE(board, nullptr);
    decoder = std::make_unique<TDecoderClass>(*board);
    const std::string image = DECDir + std::string(TDecoderClass::ImageName(kDecoderNSK, GetParam().model));
    trace->Mark();
    EXPECT_FALSE(decoder->LoadDecoder());
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{std::string(MessageText(kLangRussian, 62)) + image +
                                                        std::string(MessageText(kLangRussian, 63))});
    EXPECT_TRUE(DecoderWrites().empty());
}

TEST_P(DecoderClass, APllThatNeverLocksIsReportedAfterTheLoadButOnModelM) {
    const TModelCase& c = GetParam();
    char description[128];
    std::snprintf(description, sizeof description, "[Board0]\nModel=%s\nSlot=4\nDecoder.PllFault=1\n", c.name);
    UseBoards(description);
    Open({c.model, 0, c.name});
    decoder = std::make_unique<TDecoderClass>(*board);
    decoder->DecoderType = kDecoderDVB_RCS;
    EXPECT_TRUE(decoder->LoadDecoder());
    EXPECT_EQ(dialogs.texts(), c.model == kModelM ? std::vector<std::string>{} : std::vector<std::string>{"PLL Error"});
}

// The error rate from the counter: n x 4 / 65536, or n / (bytes x 2048) for DVB-RCS packet sizes.
TEST_P(DecoderClass, ErrorRateFromAHeldCountAndThePacketCount) {
    ASSERT_NO_FATAL_FAILURE(OpenBoard());
    TDecoderClass& d = *decoder;
    const uint32_t board = GetParam().board;
    d.DecoderType = kDecoderNSK;
    ASSERT_TRUE(d.LoadDecoder());
    d.PCount = 77;
    ASSERT_TRUE(DecoderPorts::set_error_count(board, 256));
    EXPECT_EQ(d.ReadDECErrors(), 0.015625);
    EXPECT_EQ(d.PCount, 77u) << "NSK leaves the packet count alone";
    ASSERT_TRUE(DecoderPorts::set_error_count(board, 0xABCDEF));
    EXPECT_EQ(d.ReadDECErrors(), 0xABCDEF * 4.0 / 65536.0);

    d.DecoderType = kDecoderDVB_RCS;
    const struct {
        uint8_t code;
        double rate;
    } cases[] = {{0, 0xABCDEF / (12 * 2048.0)}, {2, 0xABCDEF / (53 * 2048.0)}, {11, 0xABCDEF / (188 * 2048.0)},
                 {12, 0xABCDEF * 4.0 / 65536.0}, {15, 0xABCDEF * 4.0 / 65536.0}};
    for (const auto& c : cases) {
        d.DVB_RCS.PacketSize = c.code;
        EXPECT_DOUBLE_EQ(d.ReadDECErrors(), c.rate) << int{c.code};
    }
    EXPECT_EQ(d.PCount, 77u);

    // SSK: the packet count of the decoder, both bytes, since the reset of the load. The count
    // runs on the process clock, made virtual here so that the 2.5 s pass at once; other threads
    // nudge that clock too, so the count is bounded by the clock read around the hold and read.
    const TVirtualClock virtualClock;
    d.DecoderType = kDecoderSSK;
    ASSERT_TRUE(d.LoadDecoder());  // a new image and reset start the packet count again
    const double before = ClockSeconds();
    ASSERT_TRUE(DecoderPorts::hold_input(board, rivak::DecoderInput{0.0, 1000.0}));
    zp_sleep_ms(2500);
    ASSERT_TRUE(DecoderPorts::set_error_count(board, 0x000100));
    EXPECT_EQ(d.ReadDECErrors(), 0.015625);
    const double after = ClockSeconds();
    EXPECT_GE(d.PCount, 2500u);
    EXPECT_LE(d.PCount, static_cast<uint32_t>(std::floor((after - before) * 1000.0)));
    EXPECT_LT(after - before, 2.6) << "the bound is tight enough to tell the count from another";
    ASSERT_TRUE(DecoderPorts::hold_input(board, std::nullopt));
}

INSTANTIATE_TEST_SUITE_P(Models, DecoderClass, ::testing::ValuesIn(kModelCases), program_test::ModelCaseName);

// The rate the program shows follows the signal: the scene's carrier at two values of Eb/N0, the
// board brought up and holding it, the decoder counting its errors.
class DecoderErrorRate : public BoardWrapperTest {};

TEST_F(DecoderErrorRate, FollowsTheHeldCarriersSignalQuality) {
    const struct {
        const char* model;
        uint8_t code;
        double ebn0;
        uint8_t type;
        uint8_t dvbCode;
        uint32_t window;  // bits the counter counts over
    } cases[] = {
        {"M1", kModelM1, 4.0, kDecoderNSK, 0, 16384},
        {"M1", kModelM1, 8.0, kDecoderNSK, 0, 16384},
        {"M", kModelM, 4.0, kDecoderDVB_RCS, 2, 53 * 2048},
        {"E", kModelE, 8.0, kDecoderDVB_RCS, 11, 188 * 2048},
        {"E", kModelE, 8.0, kDecoderSSK, 0, 16384},
    };
    std::vector<double> rates;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.model << " Eb/N0 " << c.ebn0 << " type " << int{c.type});
        char description[256];
        std::snprintf(description, sizeof description,
                      "[Board0]\nModel=%s\nSlot=4\n[Scene]\nNoiseFloor=-60\nCarrier1=1000e6, L, 1e6, BPSK, -20, %g\n",
                      c.model, c.ebn0);
        UseBoards(description);
        Open({c.code, 0, c.model});
        ASSERT_TRUE(board->InitializeHW());
        {
            TDecoderClass d(*board);
            d.DecoderType = c.type;
            d.DVB_RCS.PacketSize = c.dvbCode;
            ASSERT_TRUE(d.LoadDecoder());
            EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
            const double ber = 0.5 * std::erfc(std::sqrt(std::pow(10.0, c.ebn0 / 10.0)));
            const double rate = d.ReadDECErrors();
            EXPECT_DOUBLE_EQ(rate, std::round(ber * c.window) / c.window);
            EXPECT_NEAR(rate, ber, 0.5 / c.window);
            rates.push_back(rate);
        }
        board.reset();
    }
    EXPECT_GT(rates[0], 10 * rates[1]) << "a better signal makes fewer errors";
}

}  // namespace
