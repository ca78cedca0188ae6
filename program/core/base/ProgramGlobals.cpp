/*
 * Finds the program's folder and sets a model's register bases from a fixed table.
 */
#include "base/ProgramGlobals.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace prog {

std::string ProgramFolder() {
    // Another folder may stand in for the program's own (a test's firmware, configurations and
    // recordings apart from every other test's).
    if (const char* folder = std::getenv("ZANDO_PROGRAM_DIR"); folder && *folder) {
        std::string text = folder;
        // The caller gets a trailing '/' whether or not the variable had one.
        if (text.back() != '/') text += '/';
        return text;
    }
    std::error_code ec;
    // The link names the running executable on Linux; when it cannot be read, the current folder
    // "./" is used.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "./";
    std::string folder = exe.parent_path().string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

bool SetRegisterBases(uint8_t model) {
    struct Bases {
        uint8_t model;
        uint32_t dem, dec, dec2, aux;
    };
    static constexpr Bases kBases[] = {
        {kModelE, 0x2000, 0x2800, 0x2880, 0x1000},
        {kModelM1, 0x1000, 0x1800, 0x1880, 0x800},
        {kModelM, 0x80, 0x200, 0x280, 0x180},
    };
    for (const Bases& b : kBases) {
        // A code found in none of the three entries leaves all four bases as they were.
        if (b.model != model) continue;
        DemBase = b.dem;
        DecBase = b.dec;
        Dec2Base = b.dec2;
        AuxBase = b.aux;
        return true;
    }
    return false;
}

}  // namespace prog
