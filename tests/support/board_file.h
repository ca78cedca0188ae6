// Board description files: the boards a test describes, written to a file of the test's process
// (test cases run side by side, each in its own process), named by ZANDO_SIM, and the driver
// rebuilt from it.
#ifndef ZANDO_TESTS_BOARD_FILE_H
#define ZANDO_TESTS_BOARD_FILE_H

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "rivak/control.h"

namespace zando_test {

// One board's section: [Board0] with its model and slot, then the given key lines.
inline std::string one_board(std::string_view model, std::string_view keys = {}, int slot = 3) {
    std::string text = "[Board0]\nModel=" + std::string(model) + "\nSlot=" + std::to_string(slot) + "\n";
    text += keys;
    if (!keys.empty() && keys.back() != '\n') text += '\n';
    return text;
}

inline std::string board_file_path() {
    return ::testing::TempDir() + "zando-boards-" + std::to_string(::getpid()) + ".ini";
}

// Writes the text, points ZANDO_SIM at it and rebuilds the driver: true, or false with the
// driver's reason in *reason. An empty text restores the three default boards.
inline bool describe_boards(std::string_view ini, std::string* reason = nullptr) {
    if (ini.empty()) {
        ::setenv("ZANDO_SIM", "", 1);
    } else {
        const std::string path = board_file_path();
        std::ofstream(path) << ini;
        ::setenv("ZANDO_SIM", path.c_str(), 1);
    }
    return rivak::Control::reload(reason);
}

// The same, failing the test when the driver refuses the text.
inline void use_boards(std::string_view ini) {
    std::string error;
    ASSERT_TRUE(describe_boards(ini, &error)) << error;
}

// The driver must refuse the text: it presents no board and names `reason` in its error. ZANDO_SIM
// is cleared afterwards, so that the next plain reload gives the default boards.
inline ::testing::AssertionResult boards_refused(std::string_view ini, std::string_view reason) {
    std::string error;
    const bool loaded = describe_boards(ini, &error);
    const uint32_t boards = rivak::Control::board_count();
    ::setenv("ZANDO_SIM", "", 1);
    std::remove(board_file_path().c_str());
    if (loaded) return ::testing::AssertionFailure() << "the driver took the file";
    if (boards != 0) return ::testing::AssertionFailure() << "the driver refused the file but presents " << boards << " boards";
    if (error.find(reason) == std::string::npos)
        return ::testing::AssertionFailure() << "the reason \"" << error << "\" does not name \"" << reason << "\"";
    return ::testing::AssertionSuccess();
}

}  // namespace zando_test

#endif
