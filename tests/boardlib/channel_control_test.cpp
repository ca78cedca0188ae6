// The channel control, PLL and reset exports of every build, and the overflow counters the
// board keeps for the two data channels.
#include <gtest/gtest.h>

#include <string>

#include "dma_fixture.h"
#include "register_traffic.h"

namespace zando_test {
namespace {

using rivak::Call;
using rivak::Control;

class ChannelControl : public DmaTest {
protected:
    // What the board's register at Dem + offset last received.
    uint32_t written(uint32_t offset) {
        // dem_base counts 32-bit words and offset counts bytes, so the base is scaled by 4 before
        // the offset is added. For example, a dem_base of 0x800 and offset 120 give address 0x2000
        // + 120 = 0x2078.
        return written_at(n, build().dem_base * 4 + offset);
    }
    uint32_t read_dem(uint32_t offset) {
        // The read goes through the library's devinp export. A nonzero result is recorded as a
        // test failure, but the record's Value, which starts at 0, is still returned.
        TPortIO io{build().dem_base * 4 + offset, 0};
        EXPECT_EQ(lib.devinp(&n, &io), 0) << lib.error();
        return io.Value;
    }
    // Builds one error line in the form "name [device]: what", ending in a newline. This is the
    // form the exports leave in the library's error text.
    std::string text(const char* name, const std::string& what) {
        return std::string(name) + " [" + std::to_string(n) + "]: " + what + "\n";
    }
    // The expected access-layer text for a write the driver refuses. The full byte address is
    // printed as eight hex digits, and gle 0x0000001F matches the 31 that
    // FailedWritesAreReportedAndLeaveTheRegister puts in the write fault.
    std::string refused_write(uint32_t offset) {
        char t[128];
        std::snprintf(t, sizeof t, "WritePort: register access at 0x%08X refused by the driver; gle = 0x0000001F\n",
                      build().dem_base * 4 + offset);
        return t;
    }

    // One control export, the byte offset from Dem that it writes, and how its failure is expected
    // to show.
    struct Register {
        const char* name;
        DmaExports::ValueFn fn;
        uint32_t offset;
        int32_t failure;     // the export's result for a failed write
        const char* prefix;  // the module's words before the access layer's text
    };
    // Every build gets the four channel and PLL exports. CircuitReset is added at offset 8180 for
    // builds flagged model_e, or at 144 for model "M1", so model "M" has no reset entry.
    std::vector<Register> registers() {
        std::vector<Register> r = {
            {"IQControl", x.IQControl, 120, 1, ""},
            {"DMDControl", x.DMDControl, 128, 1, ""},
            {"DMA3CHControl", x.DMA3CHControl, 124, 1, ""},
            {"PLLControl", x.PLLControl, 88, 2, "Ошибка задания управления ФАПЧ; "},
        };
        if (build().model_e) r.push_back({"CircuitReset", x.CircuitReset, 8180, 1, ""});
        if (std::string(build().model) == "M1") r.push_back({"CircuitReset", x.CircuitReset, 144, 1, ""});
        return r;
    }
};

TEST_P(ChannelControl, EachExportWritesItsValueUnchanged) {
    // The high bit is set, so the int32_t value is negative. The check below shows the register
    // receives the same 32 bits, with no sign extension or masking.
    const int32_t value = static_cast<int32_t>(0xA5C3F00Fu);
    for (const Register& r : registers()) {
        SCOPED_TRACE(r.name);
        // ASSERT ends the whole test here, so a missing export is not called through a null
        // pointer.
        ASSERT_NE(r.fn, nullptr);
        EXPECT_EQ(r.fn(&n, &value), 0) << lib.error();
        EXPECT_EQ(written(r.offset), 0xA5C3F00Fu);
    }
}

TEST_P(ChannelControl, OnlyModelsEAndM1HaveACircuitReset) {
    // The export is null exactly when the model is "M", matching the entries registers() adds.
    EXPECT_EQ(x.CircuitReset == nullptr, std::string(build().model) == "M");
}

TEST_P(ChannelControl, FailedWritesAreReportedAndLeaveTheRegister) {
    const int32_t value = 5;
    for (const Register& r : registers()) {
        SCOPED_TRACE(r.name);
        // Taken before the fault is set, so the comparison below shows the failed write changed
        // nothing.
        const uint32_t before = written(r.offset);
        Control::set_fault(n, Call::Write, {5, 31, 1});
        // PLLControl fails with 2 and puts its module prefix before the access layer's text. The
        // other exports fail with 1 and add no prefix.
        EXPECT_EQ(r.fn(&n, &value), r.failure);
        EXPECT_EQ(lib.error(), text(r.name, r.prefix + refused_write(r.offset)));
        EXPECT_EQ(written(r.offset), before);
    }
}

TEST_P(ChannelControl, OverflowCountersReportWhatTheBoardCouldNotDeliver) {
    // The 7s show that the export overwrites every field, so the zeros below come from the board.
    TOverflowCounters counts{7, 7, 7};
    ASSERT_EQ(x.OverflowCounters(&n, &counts), 0);
    EXPECT_EQ(counts.IQOverflow, 0u);
    EXPECT_EQ(counts.DMDOverflow, 0u);
    // The ADC count is bits 8 to 15 of the register at Dem + 32. A raw 0x00001234 gives 0x12.
    EXPECT_EQ(counts.ADCOverflow, (read_dem(32) >> 8) & 0xFF);

    // Both channels run while the host bus stalls: what the board cannot hold is lost.
    load_and_start(0x1000);
    // A 4e6 symbol rate with the DMA stalled makes both channels produce more than the board can
    // hold.
    Control::set_dma_symbol_rate(n, 4e6);
    const int32_t demodulator_on = 0x110;
    ASSERT_EQ(x.DMDControl(&n, &demodulator_on), 0);
    set_iq(iq_word(1));
    Control::stall_dma(n, 300);
    // The condition is polled until both counters are nonzero. The EXPECT inside records a failure
    // on any poll where the export fails.
    ASSERT_TRUE(eventually([&] {
        EXPECT_EQ(x.OverflowCounters(&n, &counts), 0);
        return counts.IQOverflow > 0 && counts.DMDOverflow > 0;
    }));
    // With both sources off the counts stand still; the register holds them in its two halves.
    set_iq(0);
    const int32_t off = 0;
    ASSERT_EQ(x.DMDControl(&n, &off), 0);
    ASSERT_EQ(x.OverflowCounters(&n, &counts), 0);
    // The register at Dem + 40 holds the IQ count in its upper 16 bits and the DMD count in its
    // lower 16. IQ 3 and DMD 5 read as 0x00030005. This only matches because nothing counts
    // between the two reads once both sources are off.
    EXPECT_EQ(read_dem(40), (counts.IQOverflow << 16) | counts.DMDOverflow);

    // A new start of the master clears them.
    ASSERT_EQ(x.MasterStart(&n, &kStartMode), 0);
    ASSERT_EQ(x.OverflowCounters(&n, &counts), 0);
    EXPECT_EQ(counts.IQOverflow, 0u);
    EXPECT_EQ(counts.DMDOverflow, 0u);

    // A null output pointer returns -1 with the null-object text, not a crash.
    EXPECT_EQ(x.OverflowCounters(&n, nullptr), -1);
    EXPECT_EQ(lib.error(), text("OverflowCounters", "NULL-объект или NULL-параметр"));
}

INSTANTIATE_TEST_SUITE_P(Builds, ChannelControl, ::testing::ValuesIn(kDmaBuilds), dma_build_name);

// The BarMap fault makes the open fail after a context is made but before the modules exist. Every
// module export then answers -1, and the error text always names the latest failing export. The M1
// build has CircuitReset, so the pointer is not null.
TEST(ChannelControlFailedOpen, NoModulesNoCounts) {
    ASSERT_TRUE(Control::reload());
    BoardLibrary lib("zandom1.dll");
    DmaExports x(lib);
    uint8_t n = 1;
    Control::set_fault(1, Call::BarMap, {5, 8, 1});
    ASSERT_EQ(lib.create(n), 1);
    TOverflowCounters counts{};
    const int32_t value = 1;
    EXPECT_EQ(x.OverflowCounters(&n, &counts), -1);
    EXPECT_EQ(lib.error(), "OverflowCounters [1]: NULL-объект или NULL-параметр\n");
    EXPECT_EQ(x.IQControl(&n, &value), -1);
    EXPECT_EQ(x.PLLControl(&n, &value), -1);
    EXPECT_EQ(x.CircuitReset(&n, &value), -1);
    EXPECT_EQ(lib.error(), "CircuitReset [1]: NULL-объект или NULL-параметр\n");
    lib.release(n);
}

}  // namespace
}  // namespace zando_test
