// The boards the driver presents, their device paths and their handles, seen through libtervio.
#include <array>
#include <functional>
#include <set>

#include "rivak_fixture.h"

namespace rivak_test {
namespace {

using rivak::Control;
using rivak::Model;

// A default board as expected: model, slot, model code and slot (× 0x20, four hex digits) as they
// appear in the path, and window size.
struct DefaultBoard {
    Model model;
    uint32_t slot;
    const char* code;
    const char* slot_hex;
    uint32_t window_bytes;
};
// Slots 3, 4 and 5 give slot_hex 0x60, 0x80 and 0xa0.
constexpr std::array<DefaultBoard, 3> kDefaults = {{
    {Model::E, 3, "18", "0060", 0x10000},
    {Model::M1, 4, "19", "0080", 0x8000},
    {Model::M, 5, "16", "00a0", 0x1000},
}};

// A case of its own process (OWN_PROCESS in CMakeLists.txt); this one proves that the first call through
// libtervio builds the driver, which then registers its boards with libzport.
TEST(RivakStartup, FirstCallThroughTervioPresentsTheDefaultBoards) {
    // Skipped unless this process has not yet touched the driver, so the first call seen is this
    // one.
    if (driver_touched()) GTEST_SKIP() << kOwnProcess;
    mark_driver_touched();
    const Tervio& t = tervio();
    ASSERT_TRUE(t.complete());
    EXPECT_EQ(t.DeviceCount(), 3);
    const std::vector<std::string> expected = {expected_path("18", "0060"),
                                               expected_path("19", "0080"),
                                               expected_path("16", "00a0")};
    EXPECT_EQ(enumerated_paths(), expected);
}

// Only libzport is asked for the interface count, with no libtervio call; a count of 3 shows that
// enumeration alone built the driver and its boards.
TEST(RivakStartup, EnumerationAloneLoadsTheDriver) {
    if (driver_touched()) GTEST_SKIP() << kOwnProcess;
    mark_driver_touched();
    uint32_t count = 0;
    ASSERT_EQ(zp_devif_count(RIVAK_INTERFACE_CLASS, &count), ZP_ERROR_SUCCESS);
    EXPECT_EQ(count, 3u);
}

class RivakBoards : public RivakTest {};

TEST_F(RivakBoards, DefaultBoardsHaveTheirModelSlotPathAndWindow) {
    ASSERT_EQ(t.DeviceCount(), 3);
    ASSERT_EQ(Control::board_count(), 3u);
    const std::vector<std::string> paths = enumerated_paths();
    ASSERT_EQ(paths.size(), 3u);
    for (uint32_t i = 0; i < kDefaults.size(); ++i) {
        SCOPED_TRACE(i);
        const DefaultBoard& d = kDefaults[i];
        const rivak::Board* board = Control::board(i);
        ASSERT_NE(board, nullptr);
        EXPECT_EQ(board->index(), i);
        EXPECT_EQ(board->model(), d.model);
        EXPECT_EQ(board->slot(), d.slot);
        EXPECT_EQ(board->bus().window_bytes(), d.window_bytes);
        EXPECT_EQ(board->device_path(), expected_path(d.code, d.slot_hex));
        EXPECT_EQ(paths[i], board->device_path());
        // Default boards also carry a config section with their model name under "model", as a
        // file would give.
        EXPECT_EQ(board->config().get_or("model", ""), rivak::model_name(d.model));

        const int32_t h = open(i);
        EXPECT_EQ(t.GetSlotNumber(h), d.slot);
        EXPECT_EQ(t.Close(h), 0);
    }
    // Index 3 is past the three defaults.
    EXPECT_EQ(Control::board(3), nullptr);
}

// Callers pick boards by "bbbb" and "00" + model code in the path: for every slot the path must
// hold its own code once and no other model's code at all.
TEST_F(RivakBoards, DevicePathsHoldOnlyTheirOwnModelCode) {
    // Codes with their "00" prefix, as searched in paths; expected_path takes them without it.
    const std::array<std::pair<Model, std::string>, 3> codes = {
        {{Model::M, "0016"}, {Model::E, "0018"}, {Model::M1, "0019"}}};
    auto occurrences = [](const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    for (const auto& [model, code] : codes) {
        // Every slot from 0 to kMaxSlot for each model; slot_hex is slot × 0x20 in four lower-case
        // hex digits, for example slot 9 gives "0120".
        for (uint32_t slot = 0; slot <= rivak::kMaxSlot; ++slot) {
            const std::string path = rivak::default_device_path(model, slot);
            char slot_hex[8];
            std::snprintf(slot_hex, sizeof slot_hex, "%04x", slot * 0x20);
            ASSERT_EQ(path, expected_path(code.substr(2), slot_hex));
            ASSERT_EQ(occurrences(path, "bbbb"), 1u) << path;
            for (const auto& [other, other_code] : codes) {
                ASSERT_EQ(occurrences(path, other_code), other == model ? 1u : 0u) << path;
            }
        }
    }
}

TEST_F(RivakBoards, OpenPastTheLastBoardFailsWithFileNotFound) {
    // 3 is one past the last default board and 0xFFFFFFFF the largest index; each fails alike.
    for (const uint32_t index : {3u, 4u, 0xFFFFFFFFu}) {
        zp_set_last_error(0);
        EXPECT_EQ(t.Open(index), -1) << index;
        EXPECT_EQ(zp_get_last_error(), ZP_ERROR_FILE_NOT_FOUND) << index;
    }
    // Failed opens leave no handle counted on board 0.
    EXPECT_EQ(Control::open_handles(0), 0u);
}

TEST_F(RivakBoards, HandlesAreDistinctSeveralPerBoardAndNeverReused) {
    std::set<int32_t> seen;
    const int32_t a = open(0);
    const int32_t b = open(0);
    const int32_t c = open(2);
    seen = {a, b, c};
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(Control::open_handles(0), 2u);
    EXPECT_EQ(Control::open_handles(2), 1u);
    // Boards 0 and 2 sit in slots 3 and 5, and both handles on board 0 see slot 3.
    EXPECT_EQ(t.GetSlotNumber(a), 3u);
    EXPECT_EQ(t.GetSlotNumber(b), 3u);
    EXPECT_EQ(t.GetSlotNumber(c), 5u);

    ASSERT_EQ(t.Close(a), 0);
    EXPECT_EQ(Control::open_handles(0), 1u);
    // A closed handle reads slot 0.
    EXPECT_EQ(t.GetSlotNumber(a), 0u);
    EXPECT_EQ(t.GetSlotNumber(b), 3u) << "closing one handle leaves the other";
    // Fifty open and close rounds on board 0 must each give a handle not seen before, closed ones
    // included.
    for (int i = 0; i < 50; ++i) {
        const int32_t h = open(0);
        EXPECT_TRUE(seen.insert(h).second) << "handle " << h << " handed out twice";
        EXPECT_EQ(t.Close(h), 0);
    }
}

// Every call that takes a handle, with a neutral argument.
const std::vector<std::pair<const char*, std::function<int32_t(const Tervio&, int32_t)>>>& handle_calls() {
    // Built once; each entry passes an argument that would be accepted with a good handle, so a
    // refusal comes from the handle alone.
    static const std::vector<std::pair<const char*, std::function<int32_t(const Tervio&, int32_t)>>>
        calls = {
            {"Close", [](const Tervio& t, int32_t h) { return t.Close(h); }},
            {"Read", [](const Tervio& t, int32_t h) { return t.read(h, 0, nullptr); }},
            {"Write", [](const Tervio& t, int32_t h) { return t.write(h, 0, 1); }},
            {"MemoryMap",
             [](const Tervio& t, int32_t h) {
                 TMapMemData data{};
                 return t.MemoryMap(h, &data);
             }},
            {"MemoryUnmap", [](const Tervio& t, int32_t h) { return t.MemoryUnmap(h, nullptr); }},
            {"BARMap",
             [](const Tervio& t, int32_t h) {
                 void* w = nullptr;
                 return t.BARMap(h, &w);
             }},
            {"BARUnmap",
             [](const Tervio& t, int32_t h) {
                 void* w = nullptr;
                 return t.BARUnmap(h, &w);
             }},
            {"GetInterruptInfo",
             [](const Tervio& t, int32_t h) {
                 TInterruptInfo info{};
                 return t.GetInterruptInfo(h, &info);
             }},
        };
    return calls;
}

TEST_F(RivakBoards, EveryCallRefusesUnknownClosedAndReloadedHandles) {
    const int32_t closed = open(1);
    ASSERT_EQ(t.Close(closed), 0);
    const int32_t reloaded = open(1);
    // Reload makes `reloaded` invalid though it was never closed.
    ASSERT_TRUE(Control::reload());
    // The first three are values the test expects no open to have handed out, next to a closed
    // handle and one dropped by reload.
    for (const int32_t h : {-1, 0, 0x7FFFFFFF, closed, reloaded}) {
        for (const auto& [name, call] : handle_calls()) {
            zp_set_last_error(0);
            EXPECT_NE(call(t, h), 0) << name << " on handle " << h;
            EXPECT_EQ(zp_get_last_error(), ZP_ERROR_INVALID_HANDLE) << name << " on handle " << h;
        }
        // GetSlotNumber refuses by returning 0, not a nonzero error, so it is checked apart from
        // the other calls.
        EXPECT_EQ(t.GetSlotNumber(h), 0u) << h;
    }
    // Board 1 ends with no open handle, since reload dropped `reloaded`.
    EXPECT_EQ(Control::open_handles(1), 0u);
}

TEST_F(RivakBoards, EnumerationFollowsDevicePathChangesAndQueryFailures) {
    // The new path shows both in enumeration and in Board::device_path.
    Control::set_device_path(1, R"(\\?\pci#ven_bbbb&dev_0019&other)");
    std::vector<std::string> expected = {expected_path("18", "0060"), R"(\\?\pci#ven_bbbb&dev_0019&other)",
                                         expected_path("16", "00a0")};
    EXPECT_EQ(enumerated_paths(), expected);
    EXPECT_EQ(Control::board(1)->device_path(), expected[1]);

    // With 1 only the next count query fails with GEN_FAILURE; the one after succeeds and counts
    // 3.
    Control::fail_device_queries(1);
    uint32_t count = 99;
    EXPECT_EQ(zp_devif_count(RIVAK_INTERFACE_CLASS, &count), ZP_ERROR_GEN_FAILURE);
    EXPECT_EQ(zp_devif_count(RIVAK_INTERFACE_CLASS, &count), ZP_ERROR_SUCCESS);
    EXPECT_EQ(count, 3u);

    ASSERT_TRUE(Control::reload());
    // Reload brings board 1 back to its default path.
    EXPECT_EQ(enumerated_paths()[1], expected_path("19", "0080")) << "reload restores the paths";
}

}  // namespace
}  // namespace rivak_test
