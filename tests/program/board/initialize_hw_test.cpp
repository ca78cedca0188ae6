// The board object's bring-up against the simulated boards: what it leaves on the board, the
// golden register sequence of each model, what a missing or failing image does, the DMA buffer
// table, the lock on a scene the program's first-start settings fit, and the decoder reset.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/DmaBufferTable.h"
#include "board/FirmwareFolders.h"
#include "base/ProgramGlobals.h"
#include "text/StringsClassUnit.h"
#include "board/ZandoRegisterMap.h"
#include "board_wrapper_support.h"
#include "driver_registry.h"
#include "rivak/control.h"
#include "rivak/demodulator.h"
#include "rivak/fpga_ports.h"

using namespace prog;
using program_test::BoardWrapperTest;
using program_test::kModelCases;
using program_test::TModelCase;

namespace fs = std::filesystem;

namespace {

std::string Missing(const std::string& path) {
    // The text expected for a missing file: Russian message 62, then the path, then message 63.
    return std::string(MessageText(kLangRussian, 62)) + path + std::string(MessageText(kLangRussian, 63));
}

// Each BringUp test runs once per entry of kModelCases, with names from ModelCaseName (see the
// instantiation below).
class BringUp : public BoardWrapperTest, public ::testing::WithParamInterface<TModelCase> {};

TEST_P(BringUp, LeavesTheSettingsOnTheBoardAndTheMasterRunning) {
    const TModelCase& c = GetParam();
    Open(c);
    ASSERT_TRUE(board->InitializeHW());
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
    EXPECT_TRUE(dialogs.terminations.empty());

    // The demodulator FPGA must report configured before its state is read for the settings checks
    // that follow.
    const auto dem = rivak::FpgaPorts::fpga(c.board, rivak::firmware::Kind::Dem);
    ASSERT_TRUE(dem);
    EXPECT_TRUE(dem->configured);
    const auto state = rivak::Demodulator::state(c.board);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->carrier_word, 0x40000006u);        // 1000000 kHz
    EXPECT_EQ(state->modulation_word, 0xC0u);          // BPSK, band 1/12, tracking on
    EXPECT_EQ(state->clock_mode, 0u);                  // 1000 kHz: Kpt 0
    EXPECT_EQ(state->iq_word, 0x101u);                 // spectrum mode, capture off
    // These are write counts, not values: 64 filter taps, 1024 words for each of the three tables,
    // and 128 correlator words.
    EXPECT_EQ(state->filter_writes, 64u);
    EXPECT_EQ(state->table_writes, (std::array<uint32_t, 3>{1024, 1024, 1024}));
    EXPECT_EQ(state->correlator_writes, 128u);
    EXPECT_EQ(state->packet_delay_word, 0x00C20200u);
    EXPECT_NEAR(state->symbol_clock, 1e6, 1.0);
    EXPECT_EQ(Written(DemBase + reg::kDecimation), 0x2000Fu);
    EXPECT_EQ(Written(DemBase + reg::kSecondGainLimit), 0x0FC02EE0u);

    EXPECT_TRUE(board->MasterStarted);
    EXPECT_TRUE(rivak::Control::dma_running(c.board));
    EXPECT_EQ(board->BuffersPerCH, 4u);
    // The buffer count is a multiple of BuffersPerCH: here 68 = 17 × 4. The registry test below
    // gets 24 = 3 × 8.
    ASSERT_EQ(board->MemoryData.Count, 17u * 4u);
    for (uint32_t k = 0; k < board->MemoryData.Count; ++k) EXPECT_EQ(board->MemoryData.Buffers[k].Size, kDmaBufferSize);
    EXPECT_EQ(board->ControlIQ.Mode, 1);
    // LCType is 0 on model M1 and 1 on every other model.
    EXPECT_EQ(board->LCType, c.model == kModelM1 ? 0 : 1);
}

// The golden sequence of each model: every register write of the bring-up in order, long runs to
// one address (images, RAM and tables) as a count and a checksum. ZANDO_UPDATE_GOLDEN=1 writes
// the files anew.
TEST_P(BringUp, GoldenRegisterSequence) {
    const TModelCase& c = GetParam();
    // Tracing starts before Open. The Mark after Open makes the summary cover only the writes of
    // InitializeHW.
    ASSERT_NO_FATAL_FAILURE(TraceRegisters());
    Open(c);
    trace->Mark();
    ASSERT_TRUE(board->InitializeHW());
    // SummariseTrace keeps this board's writes only. Long runs to one address become a count and a
    // checksum, so the file stays small.
    const std::string actual = program_test::SummariseTrace(trace->Read(), c.board);
    const fs::path golden = fs::path(ZANDO_GOLDEN_DIR) / ("initialize_hw_" + std::string(c.name) + ".trace");
    // Only the exact value "1" rewrites the golden file. The test is then skipped, so an updating
    // run never compares against the file it replaced.
    if (const char* update = std::getenv("ZANDO_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        std::ofstream(golden, std::ios::binary) << actual;
        GTEST_SKIP() << "written " << golden;
    }
    std::ifstream in(golden, std::ios::binary);
    ASSERT_TRUE(in) << golden << " is missing; run once with ZANDO_UPDATE_GOLDEN=1 and review it";
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(actual, expected.str());
}

TEST_P(BringUp, MissingImageStopsBeforeAnyWordReachesTheDemodulator) {
    const TModelCase& c = GetParam();
    // A program folder without firmware. LOAD_RAM.BIT is the first image the bring-up asks for,
    // and its absence must give exactly one box.
    const std::string programDir = (dir_ / "empty").string() + "/";
    Open(c, programDir);
    EXPECT_FALSE(board->InitializeHW());
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{Missing(FPGADir + "LOAD_RAM.BIT")});
    EXPECT_TRUE(dialogs.terminations.empty());  // the caller decides what the program does
    // None of the demodulator's setting registers may have taken a write before the image failed.
    for (const uint32_t r : {reg::kCarrierNco, reg::kModulation, reg::kIQControl, reg::kAmplTable, reg::kFilterTap})
        EXPECT_EQ(Writes(DemBase + r), 0u) << std::hex << r;
    EXPECT_FALSE(board->MasterStarted);
    EXPECT_FALSE(rivak::Control::dma_running(c.board));
}

TEST_P(BringUp, FailingImageStopsTheBringUp) {
    const TModelCase& c = GetParam();
    // The board description makes the DEM FPGA load fail with NeverDone. Control::reload is called
    // before Open so the driver runs with that description.
    UseBoards(std::string("[Board0]\nModel=") + c.name + "\nSlot=4\nFPGA.DEM.Fault=NeverDone\n");
    ASSERT_TRUE(rivak::Control::reload());
    Open({c.model, 0, c.name});
    EXPECT_FALSE(board->InitializeHW());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    // The one box names FPGALoad. Neither the carrier NCO nor the phase table was written, and DMA
    // on board 0 never started.
    EXPECT_NE(dialogs.boxes[0].text.find("FPGALoad"), std::string::npos) << dialogs.boxes[0].text;
    EXPECT_EQ(Writes(DemBase + reg::kCarrierNco), 0u);
    EXPECT_EQ(Writes(DemBase + reg::kPhaseTable), 0u);
    EXPECT_FALSE(rivak::Control::dma_running(0));
}

TEST_P(BringUp, MissingRamTableIsShownAndTheBringUpGoesOn) {
    const TModelCase& c = GetParam();
    // This program folder holds only the FPGA and Filter firmware, linked from the build, so the
    // RAM folder is absent.
    const fs::path program = dir_ / "program";
    fs::create_directories(program / "Firmware");
    for (const char* folder : {"FPGA", "Filter"})
        fs::create_directory_symlink(fs::path(ZANDO_BIN_DIR) / "Firmware" / folder, program / "Firmware" / folder);
    Open(c, program.string() + "/");
    // A missing RAM table does not fail the bring-up. It shows one box naming PhAmpl12.dat, and
    // DMA still starts.
    EXPECT_TRUE(board->InitializeHW());
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{Missing(program.string() + "/Firmware/RAM/PhAmpl12.dat")});
    EXPECT_TRUE(rivak::Control::dma_running(c.board));
}

TEST_P(BringUp, ARunningMasterIsStoppedAndTheRecordCountersReset) {
    const TModelCase& c = GetParam();
    Open(c);
    int resets = 0;
    // The first InitializeHW finds no master running, so the hook is not called.
    board->ResetRecordCounters = [&] { ++resets; };
    ASSERT_TRUE(board->InitializeHW());
    EXPECT_EQ(resets, 0);
    // This drains the master writes recorded so far. The second bring-up then finds the master
    // running, stops it and resets the record counters once.
    rivak::Control::take_dma_master_writes(c.board);
    ASSERT_TRUE(board->InitializeHW());
    EXPECT_EQ(resets, 1);
    EXPECT_TRUE(rivak::Control::dma_running(c.board));
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
}

INSTANTIATE_TEST_SUITE_P(Models, BringUp, ::testing::ValuesIn(kModelCases), program_test::ModelCaseName);

// ---- RAM table ----

using RamTable = BoardWrapperTest;

// A table up to the RAM's size loads word by word from address 0, whatever its size (a last odd
// byte is not written, an empty one writes nothing); a larger one is refused unread.
TEST_F(RamTable, LoadsWhatTheFileHoldsUpToTheRamAndRefusesALargerOne) {
    // The first model case is used for every size. The RAM holds 8192 bytes.
    TraceRegisters();
    Open(kModelCases[0]);
    struct Case {
        const char* name;
        uint32_t bytes;
        bool refused;
    };
    const Case cases[] = {
        {"empty", 0, false},        {"one byte", 1, false},  {"seven bytes", 7, false},
        {"whole RAM", 8192, false}, {"a byte more", 8193, true}, {"twice the RAM", 16384, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir_ / (std::string(c.name) + ".dat")).string();
        std::string bytes(c.bytes, '\0');
        // The pattern i × 7 + 1 makes neighbouring bytes differ, so a swapped byte order would
        // show in the words.
        for (uint32_t i = 0; i < c.bytes; ++i) bytes[i] = static_cast<char>(i * 7 + 1);
        std::ofstream(path, std::ios::binary) << bytes;
        dialogs.boxes.clear();
        trace->Mark();
        // RAMLoading returns true even for a refused file. A refusal shows only as the box and the
        // absence of writes.
        EXPECT_TRUE(board->RAMLoading(path));
        std::vector<uint32_t> addresses, words;
        if (!c.refused) {
            // Words are little-endian byte pairs from address 0. For example, bytes 1 and 8 give
            // 0x0801, and seven bytes give three words with the last byte unwritten.
            for (uint32_t i = 0; i < c.bytes / 2; ++i) {
                addresses.push_back(i);
                words.push_back(static_cast<uint8_t>(bytes[2 * i]) | static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
            }
            EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.texts().front();
        } else {
            // For the file one byte too large, the refusal reads: wrong-size message, path, ":
            // 8193 bytes, at most 8192".
            EXPECT_EQ(dialogs.texts(), std::vector<std::string>{std::string(MessageText(kLangRussian, kMsgWrongFileSize)) + path +
                                                                ": " + std::to_string(c.bytes) + " " +
                                                                std::string(MessageText(kLangRussian, kMsgBytes)) + ", " +
                                                                std::string(MessageText(kLangRussian, kMsgAtMost)) + " 8192"});
        }
        // DemBase+0 takes each address and DemBase+2 each word. An empty or refused file leaves
        // both lists empty.
        EXPECT_EQ(TracedValues(DemBase + 0), addresses);
        EXPECT_EQ(TracedValues(DemBase + 2), words);
    }
}

// ---- DMA buffer table ----

using BufferTable = BoardWrapperTest;

TEST_F(BufferTable, FollowsTheDriversBuffersPerChannel) {
    // A driver registry with 8 buffers per channel and 3 channels. The ZANDO_REGISTRY variable is
    // unset at the end so later tests see the default again.
    zando_test::use_driver_registry((dir_ / "driver.reg").string(), zando_test::registry_dword("BuffersPerCH", 8) +
                                                                       zando_test::registry_dword("CHCount", 3));
    ASSERT_TRUE(rivak::Control::reload());
    Open(kModelCases[1]);
    ASSERT_TRUE(board->InitializeHW());
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
    EXPECT_EQ(board->BuffersPerCH, 8u);
    ASSERT_EQ(board->MemoryData.Count, 24u);
    EXPECT_EQ(board->MemoryData.Buffers[23].Size, kDmaBufferSize);
    EXPECT_EQ(BufferRecord(2, 9, board->BuffersPerCH), 17u);
    EXPECT_TRUE(rivak::Control::dma_running(1));
    // The board is closed before the registry variable is removed.
    board.reset();
    ::unsetenv("ZANDO_REGISTRY");
}

TEST_F(BufferTable, NoTableIsRefusedAndDevice255IsLeftAlone) {
    Open(kModelCases[0]);
    // Before GetBuffers has fetched the driver's table, SetBuffersSize refuses and shows message
    // 189.
    EXPECT_FALSE(board->SetBuffersSize(false));  // no table had from the driver yet
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{std::string(MessageText(kLangRussian, 189))});

    board->GetBuffers();
    // This drains the master writes made so far, so the check below sees only what the device-255
    // call does.
    rivak::Control::take_dma_master_writes(0);
    const uint8_t device = board->DeviceNum;
    board->DeviceNum = 255;
    board->MemoryData.Buffers[0].Size = 7;
    // With DeviceNum 255, SetBuffersSize refuses without changing a buffer size or stopping the
    // master.
    EXPECT_FALSE(board->SetBuffersSize(false));
    EXPECT_EQ(board->MemoryData.Buffers[0].Size, 7u);
    EXPECT_TRUE(rivak::Control::take_dma_master_writes(0).empty());  // the master was not stopped
    // DeviceNum is restored so the rest of the test and teardown use the real device.
    board->DeviceNum = device;
}

// ---- lock on a scene that fits the first-start settings ----

TEST_F(BoardWrapperTest, LocksOnABpskCarrierAtTheDefaultTuning) {
    // An M1 board and a scene with one BPSK carrier at 1000 MHz and 1e6 symbols per second.
    UseBoards(
        "[Board0]\nModel=M1\nSlot=4\n"
        "[Scene]\nNoiseFloor=-60\nCarrier1=1000e6, L, 1e6, BPSK, -20, 12, 1200, 1500\n");
    ASSERT_TRUE(rivak::Control::reload());
    Open({kModelM1, 0, "M1"});
    ASSERT_TRUE(board->InitializeHW());
    EXPECT_TRUE(WaitForLock());
    board->GetFreqMeasure();
    // The measured carrier must be within 2 kHz and the symbol clock within 50 Hz.
    EXPECT_NEAR(board->MeasCarrFreq, 1000e6, 2e3);
    EXPECT_NEAR(board->MeasClockFreq, 1e6, 50);
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;

    // A QPSK setting does not fit the BPSK carrier.
    board->SCModKind = 1;
    board->SetKindOFModulation();
    // After a QPSK setting on the BPSK carrier, the sync status no longer shows carrier sync.
    board->GetSyncStatus();
    EXPECT_FALSE(board->SyncCarrFreq);
}

// The default scene carries a BPSK TDMA carrier at 1000 MHz, 1 Msymbol/s: a first start locks.
TEST_P(BringUp, LocksOnTheDefaultSceneWithTheFirstStartSettings) {
    const TModelCase& c = GetParam();
    Open(c);
    ASSERT_TRUE(board->InitializeHW());
    EXPECT_TRUE(WaitForLock());
    board->GetFreqMeasure();
    EXPECT_NEAR(board->MeasCarrFreq, 1000e6, 2e3);
    EXPECT_NEAR(board->MeasClockFreq, 1e6, 50);
}

// ---- decoder reset ----

TEST_P(BringUp, DecoderResetWritesTheModelsResetRegister) {
    const TModelCase& c = GetParam();
    Open(c);
    ASSERT_TRUE(board->InitializeHW());
    // This counts the decoder reset writes made by the bring-up, so only those of ResetDemDec are
    // compared next.
    const uint32_t pulses = Writes(DecBase + reg::kDecReset);
    board->ResetDemDec();  // no decoder image: its PLL cannot lock
    // On model M, ResetDemDec writes no decoder reset and shows no box.
    if (c.model == kModelM) {
        EXPECT_EQ(Writes(DecBase + reg::kDecReset), pulses);
        EXPECT_TRUE(dialogs.boxes.empty());
        return;
    }
    // Other models pulse the decoder reset with two writes, ending at 0, and leave 3 in their
    // demodulator reset register. With no image the PLL stays unlocked, which shows "PLL Error".
    EXPECT_EQ(Writes(DecBase + reg::kDecReset), pulses + 2);
    EXPECT_EQ(Written(DecBase + reg::kDecReset), 0u);
    EXPECT_EQ(Written(DemBase + (c.model == kModelE ? reg::kResetE : reg::kResetM1)), 3u);
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"PLL Error"});

    dialogs.boxes.clear();
    // Once a decoder image is loaded, the same reset shows no box.
    ASSERT_TRUE(board->FPGALoading("DEC", DECDir + "d_sw_1.BIT"));
    board->ResetDemDec();
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front().text;
}

}  // namespace
