// Loading libraries by name from the folder of their loader. The tests run from the program
// folder, where every library of the build lives.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "zport/zport.h"

namespace {

namespace fs = std::filesystem;

// Gives an address inside the zport library; dladdr on it further down finds that library's file,
// and the loading tests pass it as the anchor whose folder is searched.
const void* zport_anchor() { return reinterpret_cast<const void*>(&zp_get_proc); }

// Frees the handle on every way out of a test, including a failed ASSERT; a null handle is passed
// to zp_free_library as well, which the plain-name test calls directly.
struct Library {
    explicit Library(void* h) : handle(h) {}
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    ~Library() { zp_free_library(handle); }
    void* handle;
};

TEST(ZportLibrary, WindowsNameLoadsTheLibraryAndFindsItsOwnSymbols) {
    // The Windows-style name in either case and the plain ELF name must all load the library. The
    // lookup must then return the very function this test binary links to, so the handle refers to
    // the library that is already loaded.
    for (const char* name : {"zport.dll", "ZPORT.DLL", "libzport.so"}) {
        Library zport(zp_load_library(name, zport_anchor()));
        ASSERT_NE(zport.handle, nullptr) << name;
        EXPECT_EQ(zp_get_proc(zport.handle, "zp_get_last_error"),
                  reinterpret_cast<void*>(&zp_get_last_error));
    }
}

// A static int lives in the program's own image, not in libzport, so the search folder here comes
// from the program's file.
TEST(ZportLibrary, AnchorInTheProgramUsesTheProgramsFolder) {
    // The program and libzport share build/bin, so the program's folder has it too.
    static const int in_program = 0;
    Library zport(zp_load_library("zport.dll", &in_program));
    EXPECT_NE(zport.handle, nullptr);
}

// dlsym on this handle also reaches symbols of its dependencies, such as malloc. zp_get_proc must
// not find them and sets ZP_ERROR_PROC_NOT_FOUND, and a null name or a null handle gives null.
TEST(ZportLibrary, SymbolsOfDependenciesAndHiddenOnesAreNotFound) {
    Library zport(zp_load_library("zport.dll", zport_anchor()));
    ASSERT_NE(zport.handle, nullptr);
    ASSERT_NE(::dlsym(zport.handle, "malloc"), nullptr) << "dlsym itself reaches the dependencies";
    zp_set_last_error(0);
    EXPECT_EQ(zp_get_proc(zport.handle, "malloc"), nullptr);
    EXPECT_EQ(zp_get_last_error(), ZP_ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(zp_get_proc(zport.handle, "no_such_symbol"), nullptr);
    EXPECT_EQ(zp_get_proc(zport.handle, nullptr), nullptr);
    EXPECT_EQ(zp_get_proc(nullptr, "zp_get_last_error"), nullptr);
}

// Empty and dot names, any path with a slash or backslash, an absolute path and a bare ".dll" are
// all refused with ZP_ERROR_INVALID_PARAMETER, as is a null name.
TEST(ZportLibrary, OnlyPlainFileNamesAreAccepted) {
    for (const char* name : {"", ".", "..", "../zport.dll", "sub/zport.dll", "/usr/lib/libc.so.6",
                             "sub\\zport.dll", ".dll"}) {
        zp_set_last_error(0);
        EXPECT_EQ(zp_load_library(name, zport_anchor()), nullptr) << name;
        EXPECT_EQ(zp_get_last_error(), ZP_ERROR_INVALID_PARAMETER) << name;
    }
    EXPECT_EQ(zp_load_library(nullptr, zport_anchor()), nullptr);
    EXPECT_EQ(zp_get_last_error(), ZP_ERROR_INVALID_PARAMETER);
    zp_free_library(nullptr);
}

// A copy of the loaded library, saved as libzportcopy.so, is the name that zportcopy.dll maps to.
// It sits only in a temporary working directory, so loading it must fail with
// ZP_ERROR_MOD_NOT_FOUND.
TEST(ZportLibrary, NeverLoadsFromTheWorkingDirectory) {
    // A loadable library sits in the working directory only: it must not be found there.
    std::string pattern = (fs::path(::testing::TempDir()) / "zport-lib-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    Dl_info info{};
    ASSERT_NE(::dladdr(zport_anchor(), &info), 0);
    fs::copy_file(info.dli_fname, folder / "libzportcopy.so");
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    zp_set_last_error(0);
    void* library = zp_load_library("zportcopy.dll", zport_anchor());
    // The error is taken right after the load, and the working directory is restored before any
    // expectation, so a failure cannot leave the process inside the deleted folder.
    const uint32_t error = zp_get_last_error();
    fs::current_path(previous);
    fs::remove_all(folder);
    EXPECT_EQ(library, nullptr);
    EXPECT_EQ(error, ZP_ERROR_MOD_NOT_FOUND);
    // Frees the handle in case the load succeeded against the expectation.
    zp_free_library(library);
}

TEST(ZportLibrary, MissingLibraryIsReported) {
    zp_set_last_error(0);
    EXPECT_EQ(zp_load_library("zport-no-such-library.dll", zport_anchor()), nullptr);
    EXPECT_EQ(zp_get_last_error(), ZP_ERROR_MOD_NOT_FOUND);
}

}  // namespace
