// Shared set-up of the program's tests: dialogs that record every box instead of showing it,
// the three library builds bound as the program binds them, a fresh simulated driver per test,
// and board description files written by the test.
#ifndef TESTS_PROGRAM_PROGRAM_TEST_SUPPORT_H
#define TESTS_PROGRAM_PROGRAM_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/SystemDialogs.h"

namespace program_test {

struct TBox {
    std::string text;
    prog::TMsgIcon icon;
    prog::TMsgButtons buttons;
    std::string title;  // the box's caption, or the title its icon gives in the interface's language
};

class TRecordingDialogs final : public prog::TSilentDialogs {
public:
    std::vector<TBox> boxes;
    std::deque<prog::TMsgAnswer> answers;  // taken in order; without one a box is declined
    std::vector<int> terminations;

    prog::TMsgAnswer MessageBox(std::string_view text, std::string_view caption, prog::TMsgIcon icon,
                                prog::TMsgButtons buttons) override;
    void Terminate(int exitCode) override { terminations.push_back(exitCode); }

    std::vector<std::string> texts() const;
};

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Presents the boards of this board description (ini text) in place of the default ones.
    void UseBoards(std::string_view description);
    // Presents no board at all.
    void UseNoBoards();

    // The folder the program takes for its own (ProgramFolder) during the test, with '/'.
    std::string programDir() const { return programDir_.string() + "/"; }

    TRecordingDialogs dialogs;
    std::filesystem::path dir_;
    std::filesystem::path programDir_;
};

}  // namespace program_test

#endif
