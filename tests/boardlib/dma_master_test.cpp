// The DMA master exports of every build end to end: the register sequences MasterLoad writes,
// its refusals, the start modes, the buffer table and the interrupt information.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dma_fixture.h"
#include "rivak/board.h"

namespace rivak {
// Declared in namespace rivak so that EXPECT_EQ on a Writes vector finds it by argument-dependent
// lookup; two writes match when both the byte address and the value match.
inline bool operator==(const RegisterWrite& a, const RegisterWrite& b) {
    return a.address == b.address && a.value == b.value;
}
// Prints a write as {+address: 0xVALUE} so a failed comparison of two Writes lists shows readable
// entries; 48 characters hold the longest form, {+4294967295: 0xFFFFFFFF}.
inline std::ostream& operator<<(std::ostream& os, const RegisterWrite& w) {
    char text[48];
    std::snprintf(text, sizeof text, "{+%u: 0x%08X}", w.address, w.value);
    return os << text;
}
}  // namespace rivak

namespace zando_test {
namespace {

using rivak::Call;
using rivak::Control;
using rivak::RegisterWrite;
using Writes = std::vector<RegisterWrite>;

// Control-block byte addresses.
constexpr uint32_t kAddress = 0, kLength = 4, kFormat = 8, kControl = 12, kIndex = 20;

// What the board should see for a table, written out independently of the library.
Writes expected_load(const TMapMemData& table, uint32_t per_channel, bool model_e) {
    // Models M1 and M open with one control word carrying the buffers per channel plus 0x04000000.
    // Every record then writes its index word. Model E writes only the address for most records;
    // M1 and M write length and address for each one.
    Writes w;
    if (!model_e) w.push_back({kControl, per_channel | 0x04000000});
    for (uint32_t j = 0; j < table.Count; ++j) {
        // Record j belongs to channel j / per_channel as buffer j % per_channel, and the index
        // word packs them as (c << 5) | b: with 4 per channel, record 6 is channel 1 buffer 2,
        // index 0x22.
        const uint32_t c = j / per_channel, b = j % per_channel;
        const TMapMemBuffer& r = table.Buffers[j];
        w.push_back({kIndex, (c << 5) | b});
        if (model_e) {
            w.push_back({kAddress, r.BusAddress | 1});
            // On model E only the last buffer of a channel writes a zero length and the format
            // word, so the format's size field comes from that last record's Size alone, in
            // 128-byte units minus one.
            if (b == per_channel - 1) {
                w.push_back({kLength, 0});
                w.push_back({kFormat, ((per_channel - 1) << 25) | (r.Size / 128 - 1)});
            }
        } else {
            // M1 and M take the size in bytes as given, with no check of its multiple, and write
            // it before the address.
            w.push_back({kLength, r.Size});
            w.push_back({kAddress, r.BusAddress | 1});
        }
    }
    return w;
}

// Discards the writes made while the board opened, so each test compares only the writes of its
// own export calls.
class DmaMaster : public DmaTest {
protected:
    void SetUp() override {
        DmaTest::SetUp();
        Control::take_dma_master_writes(n);
    }
    // Builds the error text the library reports: the export's name, the board number in brackets,
    // the reason and a closing newline.
    std::string text(const std::string& export_name, const std::string& what) {
        return export_name + " [" + std::to_string(n) + "]: " + what + "\n";
    }
};

TEST_P(DmaMaster, LoadsTheProgramsTableOfSeventeenChannels) {
    TMapMemData table = buffers();
    // 68 records is 17 channels of 4 buffers each, the layout the later expected_load calls
    // assume.
    ASSERT_EQ(table.Count, 68u);
    for (uint32_t k = 0; k < table.Count; ++k) table.Buffers[k].Size = 0x20000;
    ASSERT_EQ(x.MasterLoad(&n, &table), 0) << lib.error();
    const Writes writes = Control::take_dma_master_writes(n);
    EXPECT_EQ(writes, expected_load(table, 4, build().model_e));
    if (build().model_e) {
        // After the fourth buffer of each channel: 3 << 25 | (0x20000 / 128 - 1).
        // Index and address of each of the four buffers, then the length and the format.
        ASSERT_GE(writes.size(), 10u);
        // Each of model E's four channel-0 records writes index and address (writes 0 to 7), then
        // the length comes at 8 and the format at 9: (4 - 1) << 25 | (0x20000 / 128 - 1) =
        // 0x06000000 | 0x3FF.
        EXPECT_EQ(writes[9], (RegisterWrite{kFormat, 0x060003FF}));
    }
    EXPECT_FALSE(Control::dma_running(n)) << "loading does not start the master";
}

TEST_P(DmaMaster, LoadsASmallTableWithItsOwnSizes) {
    TMapMemData table = buffers();
    // Keeps the driver's first 8 records, two whole channels; sizes of 0x1000, 0x1080 and so on
    // stay multiples of 128, so model E takes them too.
    table.Count = 8;  // two channels
    for (uint32_t k = 0; k < table.Count; ++k) table.Buffers[k].Size = 0x1000 + k * 0x80;
    ASSERT_EQ(x.MasterLoad(&n, &table), 0) << lib.error();
    EXPECT_EQ(Control::take_dma_master_writes(n), expected_load(table, 4, build().model_e));
}

TEST_P(DmaMaster, AnEmptyTableWritesOnlyTheLoadWordOnModelsM1AndM) {
    TMapMemData table = buffers();
    table.Count = 0;
    ASSERT_EQ(x.MasterLoad(&n, &table), 0) << lib.error();
    // With no records the loop of expected_load adds nothing, so M1 and M write only the control
    // word 4 | 0x04000000 and model E writes nothing at all.
    const Writes expected = build().model_e ? Writes{} : Writes{{kControl, 0x04000004}};
    EXPECT_EQ(Control::take_dma_master_writes(n), expected);
}

TEST_P(DmaMaster, RefusesTablesItCannotProgramAndWritesNothing) {
    struct Case {
        const char* name;
        bool model_e_only;
        void (*change)(TMapMemData&);
        std::string reason;
    };
    // Each case starts from the full table with sizes of 0x20000 and breaks one thing; reason is
    // the library's expected message for it, compared word for word.
    const Case cases[] = {
        {"a channel cut short", false, [](TMapMemData& t) { t.Count = 7; },
         "Число записей таблицы буферов (7) не кратно числу буферов на канал (4)"},
        {"more channels than the device has", false, [](TMapMemData& t) { t.Count = 72; },
         "Число записей таблицы буферов (72) больше числа буферов устройства (68)"},
        {"records without an address", false, [](TMapMemData& t) { t.Buffers = nullptr; },
         "Таблица буферов не задана (68 записей без адреса)"},
        {"a size not a multiple of 128", true, [](TMapMemData& t) { t.Buffers[5].Size = 1000; },
         "Размер буфера 1000 (запись 5) должен быть кратен 128 и не меньше 128 байт"},
        {"a size of 0", true, [](TMapMemData& t) { t.Buffers[0].Size = 0; },
         "Размер буфера 0 (запись 0) должен быть кратен 128 и не меньше 128 байт"},
    };
    for (const Case& c : cases) {
        // The size rules apply only to model E, since M1 and M pass any size through.
        if (c.model_e_only && !build().model_e) continue;
        SCOPED_TRACE(c.name);
        TMapMemData table = buffers();
        for (uint32_t k = 0; k < table.Count; ++k) table.Buffers[k].Size = 0x20000;
        c.change(table);
        EXPECT_EQ(x.MasterLoad(&n, &table), 1);
        EXPECT_EQ(lib.error(), text("MasterLoad", c.reason));
        // The empty list shows the checks all run before the first register write.
        EXPECT_EQ(Control::take_dma_master_writes(n), Writes{});
    }
}

TEST_P(DmaMaster, OnModelsM1AndMAnySizeIsPassedThrough) {
    if (build().model_e) GTEST_SKIP() << "model E takes multiples of 128 only";
    TMapMemData table = buffers();
    table.Count = 4;
    table.Buffers[0].Size = 1000;
    ASSERT_EQ(x.MasterLoad(&n, &table), 0) << lib.error();
    const Writes writes = Control::take_dma_master_writes(n);
    ASSERT_GE(writes.size(), 3u);
    // Write 0 is the control word and write 1 the index of record 0, so write 2 is its length,
    // 1000 as given.
    EXPECT_EQ(writes[2], (RegisterWrite{kLength, 1000}));
}

TEST_P(DmaMaster, StartsInTheTwoModesOnlyAndStops) {
    // A start writes the mode with 0x20000000 added to the control word; the stop then writes 0 to
    // it.
    for (const uint32_t mode : {0x40000000u, 0x80000000u}) {
        ASSERT_EQ(x.MasterStart(&n, &mode), 0) << lib.error();
        ASSERT_EQ(x.MasterStop(&n), 0) << lib.error();
        EXPECT_EQ(Control::take_dma_master_writes(n), (Writes{{kControl, mode | 0x20000000}, {kControl, 0}}));
    }
    // Both mode bits together, no bit, and the 0x20000000 bit alone are refused with 1; the
    // message prints the mode as eight hex digits and nothing reaches the board.
    for (const uint32_t mode : {0xC0000000u, 0u, 0x20000000u}) {
        const std::string before = lib.error();
        EXPECT_EQ(x.MasterStart(&n, &mode), 1);
        char expected[96];
        std::snprintf(expected, sizeof expected, "параметр 0x%.8X не поддерживается", mode);
        EXPECT_EQ(lib.error(), text("MasterStart", expected));
        EXPECT_EQ(Control::take_dma_master_writes(n), Writes{});
    }
}

TEST_P(DmaMaster, AFailedRegisterWriteIsReported) {
    // The ending 0x0000001F is 31, the value passed to set_fault in each case below.
    const std::string refused = "WritePort: register access at 0x%08X refused by the driver; gle = 0x0000001F\n";
    auto refused_at = [&](uint32_t address) {
        char t[160];
        std::snprintf(t, sizeof t, refused.c_str(), address);
        return std::string(t);
    };
    TMapMemData table = buffers();
    // The fault is armed again before each export; the first write refused is model E's first
    // index word, or the control word on M1 and M.
    Control::set_fault(n, Call::Write, {5, 31, 1});
    EXPECT_EQ(x.MasterLoad(&n, &table), 1);
    EXPECT_EQ(lib.error(), text("MasterLoad", refused_at(build().model_e ? kIndex : kControl)));

    Control::set_fault(n, Call::Write, {5, 31, 1});
    EXPECT_EQ(x.MasterStart(&n, &kStartMode), 1);
    EXPECT_EQ(lib.error(), text("MasterStart", refused_at(kControl)));
    Control::set_fault(n, Call::Write, {5, 31, 1});
    EXPECT_EQ(x.MasterStop(&n), 1);
    EXPECT_EQ(lib.error(), text("MasterStop", refused_at(kControl)));
}

// The table and channel pointers are compared by address, so the exports hand out the driver's own
// arrays rather than copies.
TEST_P(DmaMaster, HandsOutTheDriversTableAndCounters) {
    TMapMemData table{};
    ASSERT_EQ(x.MasterGetBuffers(&n, &table), 0);
    EXPECT_EQ(table.Count, 68u);
    EXPECT_EQ(table.Buffers, Control::board(n)->buffer_table().data());
    TInterruptInfo info{};
    ASSERT_EQ(x.MasterGetInterruptInfo(&n, &info), 0);
    EXPECT_EQ(info.Channels, Control::board(n)->irq_info().data());

    Control::set_fault(n, Call::InterruptInfo, {6, 31, 1});
    // A failed interrupt-information call gives -2, where refused arguments and failed writes give
    // 1.
    EXPECT_EQ(x.MasterGetInterruptInfo(&n, &info), -2);
    EXPECT_EQ(lib.error(), text("MasterGetInterruptInfo",
                                "GetInterruptInfo: unable to get interrupt information; gle = 0x0000001F\n"));
}

INSTANTIATE_TEST_SUITE_P(Builds, DmaMaster, ::testing::ValuesIn(kDmaBuilds), dma_build_name);

// The service parameters shape both ends alike: a BuffersPerCH the driver does not take (0,
// above 32) leaves both at 4; a ring of one buffer is programmed as it is.
class DmaLayout : public DmaMaster {
protected:
    // Releases the board before clearing ZANDO_REGISTRY, so later suites open on a driver without
    // these values.
    void TearDown() override {
        DmaMaster::TearDown();
        use_registry("");
    }
};

TEST_P(DmaLayout, RingsFollowTheServiceParameters) {
    struct Case {
        const char* registry;
        uint32_t channels;
        uint32_t per_channel;
    };
    // Cases: 17 channels of one buffer, one channel of one buffer, 0 and 0x21 (33) falling back to
    // 4, and 2 channels of 8.
    const Case cases[] = {
        {"\"BuffersPerCH\"=dword:00000001\r\n", 17, 1},
        {"\"BuffersPerCH\"=dword:00000001\r\n\"CHCount\"=dword:00000001\r\n", 1, 1},
        {"\"BuffersPerCH\"=dword:00000000\r\n", 17, 4},
        {"\"BuffersPerCH\"=dword:00000021\r\n", 17, 4},
        {"\"BuffersPerCH\"=dword:00000008\r\n\"CHCount\"=dword:00000002\r\n", 2, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.registry);
        // The layout is read when the driver loads, so each case releases the board, points at its
        // values, reloads, sets the board up and opens it again.
        lib.release(n);
        use_registry(c.registry);
        ASSERT_TRUE(Control::reload());
        prepare_board();
        ASSERT_EQ(lib.create(n), 0) << lib.error();
        Control::take_dma_master_writes(n);
        TMapMemData table = buffers();
        ASSERT_EQ(table.Count, c.channels * c.per_channel);
        for (uint32_t k = 0; k < table.Count; ++k) table.Buffers[k].Size = 0x8000;
        ASSERT_EQ(x.MasterLoad(&n, &table), 0) << lib.error();
        EXPECT_EQ(Control::take_dma_master_writes(n), expected_load(table, c.per_channel, build().model_e));
        // Adds one whole channel past the device's records, which MasterLoad refuses with 1.
        table.Count += c.per_channel;  // one channel more than the device has
        EXPECT_EQ(x.MasterLoad(&n, &table), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, DmaLayout, ::testing::ValuesIn(kDmaBuilds), dma_build_name);

TEST(DmaMasterFailedOpen, AContextWithoutMasterRefusesEveryExport) {
    ASSERT_TRUE(Control::reload());
    BoardLibrary lib("zandoe.dll");
    DmaExports x(lib);
    uint8_t n = 0;
    // Failing the memory map makes create return 1 and leaves a context with no master, which the
    // calls below run against.
    Control::set_fault(0, Call::MemoryMap, {5, 8, 1});
    ASSERT_EQ(lib.create(n), 1);
    TMapMemData table{};
    TInterruptInfo info{};
    EXPECT_EQ(x.MasterLoad(&n, &table), -1);
    EXPECT_EQ(x.MasterStart(&n, &kStartMode), -1);
    EXPECT_EQ(x.MasterStop(&n), -1);
    EXPECT_EQ(x.MasterGetBuffers(&n, &table), -1);
    EXPECT_EQ(x.MasterGetInterruptInfo(&n, &info), -1);
    // The error text is that of the last master call made, MasterGetInterruptInfo.
    EXPECT_EQ(lib.error(), "MasterGetInterruptInfo [0]: NULL-объект или NULL-параметр\n");
    uint8_t data[4];
    uint32_t got = 7;
    EXPECT_EQ(x.ReadChannelData(&n, 1, data, sizeof data, &got, 0), 1);
    // ReadChannelData refuses with 1 rather than -1, its text names the channel and has no closing
    // newline, and got keeps its 7.
    EXPECT_EQ(lib.error(), "ReadChannelData [0] ChannelID 1: NULL-объект или NULL-параметр");
    EXPECT_EQ(got, 7u);
    lib.release(n);
}

}  // namespace
}  // namespace zando_test
