// The help document the Help menu opens: the preferred names in their order, compared without
// regard to case (their Latin letters, zport::ascii_iequal), else the first file by name.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/ViewerLaunch.h"

namespace {

namespace fs = std::filesystem;

TEST(HelpDocument, ThePreferredNameInAnyCaseElseTheFirstFile) {
    const struct {
        std::vector<const char*> files;
        std::vector<const char*> folders;
        std::optional<const char*> chosen;
    } cases[] = {
        {{"a.txt", "HELP.HTML", "index.html"}, {}, "HELP.HTML"},
        {{"Index.HTML", "help.pdf", "b.doc"}, {}, "Index.HTML"},
        {{"help.TXT", "Help.htm", "zz"}, {}, "Help.htm"},
        {{"help.txt", "aaa"}, {}, "help.txt"},
        {{"notes.doc", "Help.html.bak"}, {}, "Help.html.bak"},  // no preferred name: the first by name
        {{"readme"}, {"Help.html"}, "readme"},                  // a folder is no document
        {{}, {"index.html"}, std::nullopt},
        {{}, {}, std::nullopt},
    };
    const fs::path root = fs::path(::testing::TempDir()) / ("zando-help-" + std::to_string(::getpid()));
    int n = 0;
    for (const auto& c : cases) {
        const fs::path program = root / std::to_string(n++);
        fs::remove_all(program);
        fs::create_directories(program / "Help");
        for (const char* file : c.files) std::ofstream(program / "Help" / file) << "help";
        for (const char* folder : c.folders) fs::create_directory(program / "Help" / folder);
        const std::optional<std::string> found = prog::FindHelpDocument(program.string() + "/");
        if (!c.chosen) {
            EXPECT_EQ(found, std::nullopt) << program;
            continue;
        }
        ASSERT_TRUE(found) << program;
        EXPECT_EQ(fs::path(*found).filename().string(), *c.chosen) << program;
    }
    EXPECT_EQ(prog::FindHelpDocument((root / "none").string() + "/"), std::nullopt);
    fs::remove_all(root);
}

}  // namespace
