// The signal-path exports of a loaded build (signal type, filters and equalizer, demultiplexer,
// output clock, simulator, and the timing rate the output clock works from), the builds with
// their default boards, and fixture files written into a per-process temporary folder.
#ifndef ZANDO_TESTS_SIGNAL_EXPORTS_H
#define ZANDO_TESTS_SIGNAL_EXPORTS_H

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "board_library.h"
#include "register_traffic.h"
#include "rivak/control.h"

namespace zando_test {

struct SignalExports {
    explicit SignalExports(const BoardLibrary& lib)
#define ZANDO_BIND(name) name(lib.bind<decltype(name)>(#name))
        : ZANDO_BIND(SetTiming),
          ZANDO_BIND(SetSignalType),
          ZANDO_BIND(GetSignalParameters),
          ZANDO_BIND(GetBitStatus),
          ZANDO_BIND(LoadPackMode),
          ZANDO_BIND(FilterLoad),
          ZANDO_BIND(EQManualCoeffLoad),
          ZANDO_BIND(EQGetCoeff),
          ZANDO_BIND(EQControl),
          ZANDO_BIND(EQErrorTblLoad),
          ZANDO_BIND(DMPXControl),
          ZANDO_BIND(DMPXStatus),
          ZANDO_BIND(DMPXLoad),
          ZANDO_BIND(ISOCVRTSetTiming),
          ZANDO_BIND(ISOCVRTGetLoading),
          ZANDO_BIND(SimulatorSetCarrier),
          ZANDO_BIND(SimulatorSetTiming),
          ZANDO_BIND(SimulatorControl),
          ZANDO_BIND(SimulatorLoad) {
    }
#undef ZANDO_BIND

    int32_t (*SetTiming)(uint8_t*, const double*);
    int32_t (*SetSignalType)(uint8_t*, const uint8_t*, const uint8_t*);
    int32_t (*GetSignalParameters)(uint8_t*, TSignalParams*);
    int32_t (*GetBitStatus)(uint8_t*, uint32_t*);
    int32_t (*LoadPackMode)(uint8_t*, const char*);
    int32_t (*FilterLoad)(uint8_t*, const char*, const uint8_t*, const uint8_t*);
    int32_t (*EQManualCoeffLoad)(uint8_t*, const TEQCoeffTable*);
    int32_t (*EQGetCoeff)(uint8_t*, TEQCoeffTable*);
    int32_t (*EQControl)(uint8_t*, const int32_t*);
    int32_t (*EQErrorTblLoad)(uint8_t*, const char*);
    int32_t (*DMPXControl)(uint8_t*, const TDMPXParams*);
    int32_t (*DMPXStatus)(uint8_t*, uint32_t*);
    int32_t (*DMPXLoad)(uint8_t*, const char*);
    int32_t (*ISOCVRTSetTiming)(uint8_t*, const float*, const float*);
    int32_t (*ISOCVRTGetLoading)(uint8_t*, int32_t*);
    int32_t (*SimulatorSetCarrier)(uint8_t*, const double*);
    int32_t (*SimulatorSetTiming)(uint8_t*, const double*);
    int32_t (*SimulatorControl)(uint8_t*, const int32_t*);
    int32_t (*SimulatorLoad)(uint8_t*, const char*);
};

// A build with its default board.
struct SignalBuild {
    const char* file;
    uint8_t board;
    uint32_t dem;   // DemBase x 4
    uint32_t dec2;  // Dec2Base x 4
    bool model_m;
};

inline const SignalBuild kSignalBuilds[] = {
    {"zandoe.dll", 0, 0x2000 * 4, 0x2880 * 4, false},
    {"zandom1.dll", 1, 0x1000 * 4, 0x1880 * 4, false},
    {"zandom.dll", 2, 0x80 * 4, 0x280 * 4, true},
};

inline void PrintTo(const SignalBuild& b, std::ostream* os) { *os << b.file; }

// A per-process folder for the fixture files of the running test (SignalTest empties it first).
inline std::string fixture_dir() {
    const std::string dir = ::testing::TempDir() + "zando-signal-" + std::to_string(::getpid());
    ::mkdir(dir.c_str(), 0700);
    return dir;
}

inline std::string write_fixture(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = fixture_dir() + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
}

inline std::string write_text_fixture(const std::string& name, const std::string& text) {
    const std::string path = fixture_dir() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Bytes 1, 2, 3, ... of a given length.
inline std::vector<uint8_t> counting_bytes(size_t n, uint8_t first = 1) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(first + i);
    return bytes;
}

// A fixture with one build loaded and its default board opened.
class SignalTest : public ::testing::TestWithParam<SignalBuild> {
protected:
    void SetUp() override {
        // A file an earlier test of this process wrote must not be found.
        std::filesystem::remove_all(fixture_dir());
        ASSERT_TRUE(rivak::Control::reload());
        ASSERT_EQ(lib.create(n), 0) << lib.error();
    }
    void TearDown() override { lib.release(n); }

    std::string num() const { return std::to_string(n); }

    BoardLibrary lib{GetParam().file};
    SignalExports x{lib};
    uint8_t n = GetParam().board;
};

}  // namespace zando_test

#endif
