// The demultiplexer's parameters, status and table download, end to end in every build.
#include <gtest/gtest.h>

#include <string>

#include "rivak/signal_ports.h"
#include "signal_exports.h"

using namespace zando_test;
using rivak::SignalPorts;

namespace {

class Demultiplexer : public SignalTest {
protected:
    // Unlike the Dem base in the DMA tests, this base is added to the byte offset with no scaling.
    uint32_t dec2(uint32_t offset) const { return GetParam().dec2 + offset; }
};

TEST_P(Demultiplexer, ParametersInvertTheLowNibbleOfTheThirdWord) {
    const struct {
        uint32_t param2, written;
    } cases[] = {{0x00000005, 0x0000000A}, {0xFFFFFFF0, 0xFFFFFFFF}};
    for (const auto& c : cases) {
        const TDMPXParams p{0x11223344, 0x55667788, c.param2};
        // The same record twice gives the same words: the inversion works on a fresh copy.
        for (int pass = 0; pass < 2; ++pass) {
            // The record is const, so a second pass with unchanged words also shows that the
            // export did not write the inversion back into the caller's record.
            ASSERT_EQ(x.DMPXControl(&n, &p), 0);
            EXPECT_EQ(written_at(n, dec2(100)), c.written);
            EXPECT_EQ(written_at(n, dec2(92)), 0x11223344u);
            EXPECT_EQ(written_at(n, dec2(96)), 0x55667788u);
            // The length field starts at 0: 65536 - 0 writes 0 and 0.
            EXPECT_EQ(written_at(n, dec2(84)), 0u);
            EXPECT_EQ(written_at(n, dec2(88)), 0u);
        }
    }
    // One write per DMPXControl call: two cases times two passes gives 4.
    EXPECT_EQ(writes_at(n, dec2(84)), 4u);
}

TEST_P(Demultiplexer, StatusIsTheLowFourBits) {
    // The high bits are set in 0xFFFFFFF6 and 0x1F, so masking is visible. They must give 6 and
    // 0xF.
    for (uint32_t raw : {0xFFFFFFF6u, 0x00000000u, 0x0000001Fu}) {
        ASSERT_TRUE(SignalPorts::set_demultiplexer_status(n, raw));
        // The sentinel shows that the export stores its result over the old contents.
        uint32_t status = 0xDEAD;
        ASSERT_EQ(x.DMPXStatus(&n, &status), 0);
        EXPECT_EQ(status, raw & 0xF);
    }
}

TEST_P(Demultiplexer, TableFillsTheLastPositions) {
    // These sizes are empty, small and largest accepted. The same board runs all three, so each
    // check below subtracts the counts taken before the download.
    for (size_t size : {0u, 3u, 65535u}) {
        SCOPED_TRACE(size);
        const auto bytes = counting_bytes(size, 0x40);
        const std::string path = write_fixture("dmpx" + std::to_string(size), bytes);
        const uint32_t steps = writes_at(n, dec2(12)), data = writes_at(n, dec2(0)),
                       strobes = writes_at(n, dec2(4)), starts = writes_at(n, dec2(8));
        ASSERT_EQ(x.DMPXLoad(&n, path.c_str()), 0) << lib.error();
        EXPECT_EQ(writes_at(n, dec2(8)) - starts, 1u);
        // The step register is written 65535 times whatever the size, even for an empty table.
        EXPECT_EQ(writes_at(n, dec2(12)) - steps, 65535u) << "every download steps through all positions";
        EXPECT_EQ(writes_at(n, dec2(0)) - data, size);
        EXPECT_EQ(writes_at(n, dec2(4)) - strobes, size);
        const auto s = *SignalPorts::demultiplexer(n);
        EXPECT_EQ(s.steps, 65535u);
        EXPECT_EQ(s.bytes, size);
        // A table of size bytes ends at the last position. Size 3 starts at 65532 and fills 65532
        // to 65534. An empty table records -1.
        EXPECT_EQ(s.first_position, size == 0 ? -1 : static_cast<int32_t>(65535 - size));
        for (size_t i = 0; i < size; ++i) {
            // Stops at the first wrong byte, so a misplaced 65535-byte table gives one failure,
            // not thousands.
            if (s.memory[65535 - size + i] != bytes[i]) {
                ADD_FAILURE() << "byte " << i << " at position " << 65535 - size + i;
                break;
            }
        }
    }
}

TEST_P(Demultiplexer, OversizedOrMissingTableWritesNothing) {
    // 65536 bytes is one more than the 65535 positions.
    const std::string big = write_fixture("dmpx_big", counting_bytes(65536));
    const std::string missing = fixture_dir() + "/none.dmx";
    EXPECT_EQ(x.DMPXLoad(&n, big.c_str()), 1);
    EXPECT_EQ(lib.error(), "DMPXLoad [" + num() + "]: Файл данных разуплотнителя " + big + " больше 65535 байт\n");
    EXPECT_EQ(x.DMPXLoad(&n, missing.c_str()), 1);
    EXPECT_EQ(lib.error(), "DMPXLoad [" + num() + "]: Ошибка открытия файла данных разуплотнителя " + missing + "\n");
    // Only the result is checked for a directory, not its text.
    EXPECT_EQ(x.DMPXLoad(&n, fixture_dir().c_str()), 1) << "a directory is no table";
    // None of the four download registers was written, so every rejection happens before the board
    // is touched.
    for (uint32_t offset : {0u, 4u, 8u, 12u}) EXPECT_EQ(writes_at(n, dec2(offset)), 0u) << offset;
}

INSTANTIATE_TEST_SUITE_P(Builds, Demultiplexer, ::testing::ValuesIn(kSignalBuilds));

}  // namespace
