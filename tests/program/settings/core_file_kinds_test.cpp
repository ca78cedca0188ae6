// The program's files read by name (configuration and decoder files through TIniFile, filter
// files, the simulator's waveform): one that is no regular file (a FIFO without a writer, a
// folder, a device) reads as none at once, never blocking the program.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "board/FilterFile.h"
#include "forms/ImitSettings.h"
#include "settings/IniFile.h"
#include "unwritten_fifo.h"

namespace {

namespace fs = std::filesystem;

TEST(ProgramFileKinds, AFileThatIsNoRegularFileReadsAsNoneAtOnce) {
    const fs::path dir = fs::path(::testing::TempDir()) / ("zando_kinds_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "folder");
    {
        zando_test::UnwrittenFifo fifo((dir / "fifo").string());
        ASSERT_TRUE(fifo.made());
        const struct {
            const char* name;
            std::function<bool(const std::string&)> refused;  // reads the file; true when it read as none
        } readers[] = {
            {"TIniFile", [](const std::string& path) {
                 const prog::TIniFile ini(path);
                 return !ini.ReadError().empty() && !ini.SectionExists("Any");
             }},
            {"ReadFilterFile", [](const std::string& path) { return !prog::ReadFilterFile(path).has_value(); }},
            {"ReadImitWaveform", [](const std::string& path) { return !prog::ReadImitWaveform(path).has_value(); }},
        };
        for (const auto& reader : readers) {
            for (const std::string& path : {fifo.path(), (dir / "folder").string(), std::string("/dev/null")}) {
                SCOPED_TRACE(std::string(reader.name) + " " + path);
                bool refused = false;
                EXPECT_TRUE(fifo.returns([&] { refused = reader.refused(path); }));
                EXPECT_TRUE(refused);
            }
        }
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

}  // namespace
