// A board opened as the main window opens it, with the program's board object on it, for the
// board wrapper's tests: the model's build bound, the register bases and firmware folders
// chosen, the settings of a first start, and the register trace on for the tests that read it.
#ifndef TESTS_PROGRAM_BOARD_WRAPPER_SUPPORT_H
#define TESTS_PROGRAM_BOARD_WRAPPER_SUPPORT_H

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "board/ZandoHWClass.h"
#include "program_test_support.h"
#include "register_trace.h"

namespace program_test {

struct TModelCase {
    uint8_t model;
    uint32_t board;  // the default board of the model
    const char* name;
};

inline void PrintTo(const TModelCase& c, std::ostream* os) { *os << "model " << c.name; }
// The name of a case run for each model: the model's.
inline std::string ModelCaseName(const ::testing::TestParamInfo<TModelCase>& info) { return info.param.name; }

inline constexpr TModelCase kModelCases[] = {{18, 0, "E"}, {19, 1, "M1"}, {16, 2, "M"}};

class BoardWrapperTest : public ProgramTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Turns the driver's register trace on (`trace`) for the rest of the test. The driver is
    // rebuilt to take it, so this comes before Open; a fixture whose tests all read the trace
    // sets traceRegisters in its constructor instead. The trace costs one write(2) for every
    // register write (an FPGA image is millions), so only the tests that read it turn it on.
    void TraceRegisters();

    // Opens the board and makes the board object; programDir: where the firmware is looked for
    // (the program folder by default).
    void Open(const TModelCase& c, const std::string& programDir = {});

    // Reads the lock status as the program's poll does, on the virtual clock a millisecond apart,
    // until both loops hold or `ms` milliseconds have passed; true when they hold. The
    // synthesizers settle milliseconds after their last word (the default L synthesizer 5 ms),
    // and a bring-up does not wait for that.
    bool WaitForLock(uint32_t ms = 50);

    // The last value the program (or the library) wrote at a register index, and how many times.
    uint32_t Written(uint32_t index) const;
    uint32_t Writes(uint32_t index) const;

    // The trace's writes to one register index since its last mark.
    std::vector<uint32_t> TracedValues(uint32_t index) const;

    std::unique_ptr<prog::TZandoHWClass> board;
    bool traceRegisters = false;        // SetUp turns the trace on
    std::unique_ptr<TTraceFile> trace;  // while the trace is on
    uint32_t index_ = 0;
};

}  // namespace program_test

#endif
