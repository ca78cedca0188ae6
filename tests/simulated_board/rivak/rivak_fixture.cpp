/*
 * Loads libtervio once per process and binds each exported name to a pointer in a Tervio table,
 * which every RivakTest holds. SetUp stops unless all pointers were found. It then marks the
 * driver as used, clears the environment, reloads the driver and makes a private temporary folder.
 * TearDown clears and reloads again and removes that folder.
 */
#include "rivak_fixture.h"

#include <stdlib.h>

#include <fstream>

#include "driver_registry.h"

namespace rivak_test {

namespace {

// Empty; only its address is used, passed to zp_load_library together with the library name.
void anchor() {}

bool g_touched = false;

}  // namespace

// When the library fails to load, tervio() returns the table with every pointer still null, so
// this is false.
bool Tervio::complete() const {
    return Open && Close && Read && Write && MemoryMap && MemoryUnmap && BARMap && BARUnmap &&
           GetInterruptInfo && DeviceCount && GetSlotNumber && CheckAccess;
}

int32_t Tervio::read(int32_t h, uint32_t address, uint32_t* value) const {
    // Preset so the caller gets a known value if Read does not fill it; the value is copied out
    // even when Read fails.
    TPortIO io{address, 0xDEADBEEF};
    const int32_t result = Read(h, &io);
    if (value != nullptr) *value = io.Value;
    return result;
}

int32_t Tervio::write(int32_t h, uint32_t address, uint32_t value) const {
    TPortIO io{address, value};
    return Write(h, &io);
}

const Tervio& tervio() {
    // A function-local static, so the loading and the name lookups run once, on the first call,
    // and later calls share the same table.
    static const Tervio bound = [] {
        Tervio t;
        void* lib = zp_load_library("tervio.dll", reinterpret_cast<const void*>(&anchor));
        if (lib == nullptr) return t;
        // fn binds as a reference to a member pointer, so the reference is stripped to get the
        // pointer type for the cast.
        auto bind = [lib](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(zp_get_proc(lib, name));
        };
        bind(t.Open, "RIVAK_Open");
        bind(t.Close, "RIVAK_Close");
        bind(t.Read, "RIVAK_Read");
        bind(t.Write, "RIVAK_Write");
        bind(t.MemoryMap, "RIVAK_MemoryMap");
        bind(t.MemoryUnmap, "RIVAK_MemoryUnmap");
        bind(t.BARMap, "RIVAK_BARMap");
        bind(t.BARUnmap, "RIVAK_BARUnmap");
        bind(t.GetInterruptInfo, "RIVAK_GetInterruptInfo");
        bind(t.DeviceCount, "DeviceSupportedCount");
        bind(t.GetSlotNumber, "RIVAK_GetSlotNumber");
        bind(t.CheckAccess, "RIVAK_CheckAccess");
        return t;
    }();
    return bound;
}

bool driver_touched() { return g_touched; }
void mark_driver_touched() { g_touched = true; }

void clear_environment() {
    ::setenv("ZANDO_SIM", "", 1);
    ::setenv("ZANDO_REGISTRY", "", 1);
}

std::string expected_path(std::string_view code, std::string_view slot_hex) {
    std::string path = R"(\\?\pci#ven_bbbb&dev_00)";
    path += code;
    path += "&subsys_00000000&rev_01#4&1a2b3c4d&0&";
    path += slot_hex;
    path += "#{6f1c5a2e-3b9d-4e21-9a7c-5d2e8b41c0f3}";
    return path;
}

std::vector<std::string> enumerated_paths() {
    std::vector<std::string> paths;
    uint32_t count = 0;
    // A failed count query yields an empty list; a failed path query below keeps a placeholder, so
    // every entry stays at its enumeration index.
    if (zp_devif_count(RIVAK_INTERFACE_CLASS, &count) != ZP_ERROR_SUCCESS) return paths;
    for (uint32_t i = 0; i < count; ++i) {
        char path[512] = {};
        size_t needed = 0;
        if (zp_devif_path(RIVAK_INTERFACE_CLASS, i, path, sizeof path, &needed) != ZP_ERROR_SUCCESS) {
            paths.emplace_back("<query failed>");
        } else {
            paths.emplace_back(path);
        }
    }
    return paths;
}

void RivakTest::SetUp() {
    ASSERT_TRUE(t.complete()) << "libtervio or one of its functions is missing";
    // Marked before the reload, so the flag is set even when the reload assertion below ends the
    // test.
    mark_driver_touched();
    clear_environment();
    std::string error;
    ASSERT_TRUE(rivak::Control::reload(&error)) << error;
    const std::string pattern =
        (std::filesystem::temp_directory_path() / "rivak-test-XXXXXX").string();
    std::string buffer = pattern;
    // mkdtemp replaces the trailing XXXXXX inside the buffer itself, so dir_ receives the created
    // folder's actual name.
    ASSERT_NE(::mkdtemp(buffer.data()), nullptr);
    dir_ = buffer;
}

void RivakTest::TearDown() {
    clear_environment();
    // Its result is unchecked, so a failing reload does not fail the test here.
    rivak::Control::reload();
    std::error_code ignored;
    // dir_ is empty when SetUp stopped before mkdtemp; the error_code overload reports failures
    // without throwing.
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
}

std::string RivakTest::write_file(std::string_view name, std::string_view content) {
    const std::filesystem::path path = dir_ / std::string(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    EXPECT_TRUE(out.good()) << path;
    return path.string();
}

void RivakTest::set_registry(std::string_view values) {
    const std::filesystem::path path = dir_ / "rivak.reg";
    EXPECT_TRUE(zando_test::use_driver_registry(path.string(), values)) << path;
}

int32_t RivakTest::open(uint32_t index) {
    const int32_t h = t.Open(index);
    EXPECT_NE(h, -1) << "board " << index << ", last error " << zp_get_last_error();
    return h;
}

}  // namespace rivak_test
