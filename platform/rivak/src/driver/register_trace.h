// The register trace: with ZANDO_TRACE=<file> the driver appends one line per register write
// that a board takes (through RIVAK_Write), "%u %08X %08X\n": the board's index in decimal, the
// byte address and the value in eight upper-case hexadecimal digits. Each line is one write(2)
// on a descriptor opened with O_APPEND, so it reaches the file at once and lines of concurrent
// writers never interleave; a reader sees the trace while the program runs.
#ifndef RIVAK_SRC_REGISTER_TRACE_H
#define RIVAK_SRC_REGISTER_TRACE_H

#include <cstdint>
#include <memory>
#include <string>

namespace rivak {

class RegisterTrace {
public:
    // The trace ZANDO_TRACE names (unset or empty: none, nullptr and no error). A file that cannot
    // be opened for appending gives nullptr and the reason in `error`; so does a FIFO that no
    // process reads (never waited on).
    static std::shared_ptr<const RegisterTrace> from_environment(std::string& error);

    ~RegisterTrace();
    RegisterTrace(const RegisterTrace&) = delete;
    RegisterTrace& operator=(const RegisterTrace&) = delete;

    // One line; a failing write(2) is dropped (the trace never changes what the board does).
    // Any thread.
    void record(uint32_t board, uint32_t address, uint32_t value) const;

private:
    explicit RegisterTrace(int fd) : fd_(fd) {}
    const int fd_;
};

}  // namespace rivak

#endif
