// What a test run makes in /dev/shm (and each test process's private temporary folder, which the
// process removes at its end), listed by name as it is handed out, so that the run's last
// test (zando_test_leftovers check, tests/CMakeLists.txt) can tell whether anything of the run was
// left behind, whatever else of other programs the machine holds.
#ifndef ZANDO_TESTS_RUN_OBJECTS_H
#define ZANDO_TESTS_RUN_OBJECTS_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zando_test {

// The variable naming the run's list; ctest sets it for every test. A test program started by
// hand has none and lists nothing.
inline constexpr const char* kRunObjectsVariable = "ZANDO_TEST_OBJECTS";

// One listed object: a file in /dev/shm or a test process's temporary folder, and the ring device
// whose segment it is (-1: none).
struct RunObject {
    int32_t ring_device = -1;
    std::string path;
};

// Adds an object to the run's list, one line appended whole ("<device or -1> <path>"), so that
// the test processes of a run may list at once. Ends the process (exit code 3, naming the
// list) when the list cannot be written: an unlisted object would go unchecked.
void note_run_object(const RunObject& object);

// The objects a list holds, each once, in the order first listed. false when it cannot be read.
bool read_run_objects(const std::string& list, std::vector<RunObject>& out, std::string& why);

}  // namespace zando_test

#endif
