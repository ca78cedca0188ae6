// FPGALoad end to end on the virtual clock: the kinds, the image words and bytes as the board
// takes them, the readiness checks by interface version, every FPGA failure the board can give,
// and files that are no image.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "firmware_exports.h"
#include "module_exports.h"
#include "rivak/fpga_ports.h"

namespace {

using rivak::FpgaFault;
using rivak::FpgaPorts;
using rivak::firmware::Kind;
using rivak::firmware::Verdict;
using zando_test::Build;
using zando_test::FirmwareExports;
using zando_test::FixtureDir;
using zando_test::kBuilds;
using zando_test::one_board;
using zando_test::use_boards;
using zando_test::BoardLibrary;

namespace fw = rivak::firmware;

// These are indexes, not offsets: every use multiplies by 4 before passing to written_at, reads_at
// or the port read.
constexpr uint32_t kControlIndex = 4;  // Ctrl+16
constexpr uint32_t kStatusIndex = 6;   // Ctrl+24

// What the status register reads after a download the FPGA did not take, the other FPGAs of the
// default board untouched: model E the request and ready bit of DEM; models M1 (interface
// version 3) and M (4) every ready bit and the version.
std::string not_loaded(const Build& b) {
    const std::string model = b.model;
    // Only "E" and "M1" are named; every other model string gets the interface-version-4 text.
    if (model == "E") return "ПЛИС не загрузилась: INT_0x04 = 0x00000001";
    return model == "M1" ? "ПЛИС не загрузилась: INT_0x06 = 0x03000070" : "ПЛИС не загрузилась: INT_0x06 = 0x04000070";
}

class FpgaLoad : public ::testing::TestWithParam<Build> {
protected:
    void SetUp() override {
        use_boards("");
        ASSERT_EQ(lib.create(n), 0) << lib.error();
    }
    void TearDown() override { lib.release(n); }

    // The kind text goes to FPGALoad unchanged, so the case, spacing and length tests reach the
    // library as written.
    int32_t load(const char* kind, const std::string& path) { return x.FPGALoad(&n, kind, path.c_str()); }
    // Every failure text starts with the export name and the board number in brackets.
    std::string prefix() const { return "FPGALoad [" + std::to_string(n) + "]: "; }
    std::string dem_image(std::string_view name = "dem.bit", std::size_t payload = 1000) {
        return dir.image(name, Kind::Dem, GetParam().model_bit, "test dem", payload);
    }

    BoardLibrary lib{GetParam().file};
    FirmwareExports x{lib};
    FixtureDir dir;
    uint8_t n = GetParam().board;
};

struct KindCase {
    const char* kind;
    Kind image;
    bool on_e;  // a kind of model E
    bool on_m;  // a kind of models M1, M
};

// Names match whole and without regard to case: a longer name, a shorter one, an empty one or one
// with a leading space is refused. "RS" is a kind of models M1 and M only.
const KindCase kKinds[] = {
    {"DEM", Kind::Dem, true, true}, {"dem", Kind::Dem, true, true},  {"DeC", Kind::Dec, true, true},
    {"RS", Kind::Rs, false, true},  {"rs", Kind::Rs, false, true},   {"DEMO", Kind::Dem, false, false},
    {"DE", Kind::Dem, false, false}, {"", Kind::Dem, false, false}, {" DEM", Kind::Dem, false, false},
    {"XYZ", Kind::Dem, false, false},
};

TEST_P(FpgaLoad, KindsAreMatchedWithoutRegardToCaseAndAnUnknownOneLeavesTheBoardAlone) {
    const bool model_e = std::string(GetParam().model) == "E";
    for (const KindCase& k : kKinds) {
        SCOPED_TRACE(std::string("kind '") + k.kind + "'");
        // Refused kinds still get a file, a DEM image, so the refusal can only come from the kind
        // text.
        const std::string path = dir.image("image.bit", k.image, GetParam().model_bit, std::string("for ") + k.kind);
        // Both counters are taken to show that a refused kind touches the board not at all, reads
        // included.
        const uint32_t writes = zando_test::driver_writes(n), reads = zando_test::driver_reads(n);
        if (model_e ? k.on_e : k.on_m) {
            EXPECT_EQ(load(k.kind, path), 0) << lib.error();
            const auto state = FpgaPorts::fpga(n, k.image);
            ASSERT_TRUE(state);
            EXPECT_TRUE(state->configured);
            EXPECT_EQ(state->design, std::string("for ") + k.kind);
        } else {
            // Result 2 is the unknown-kind code, distinct from 3, the download failure used below.
            EXPECT_EQ(load(k.kind, path), 2);
            EXPECT_EQ(lib.error(), prefix() + "ПЛИС " + k.kind + " не опознана\n");
            EXPECT_EQ(zando_test::driver_writes(n), writes);
            EXPECT_EQ(zando_test::driver_reads(n), reads);
        }
    }
}

struct BadImage {
    const char* what;
    Verdict verdict;
};

// Images the FPGA must refuse: each leaves it unconfigured and the download fails.
TEST_P(FpgaLoad, AnImageTheFpgaRefusesFailsTheDownload) {
    const uint8_t mine = GetParam().model_bit;
    // Every model bit of the three except this build's: mine 0b001 gives 0b110, so the image names
    // only other models.
    const uint8_t others = static_cast<uint8_t>(7 & ~mine);
    std::vector<uint8_t> good = fw::make_image(Kind::Dem, mine, "good", std::vector<uint8_t>(600, 0x5A));
    std::vector<uint8_t> corrupt = good;
    // One flipped payload bit keeps the length and header intact and breaks only the checksum.
    corrupt[300] ^= 0x01;
    std::vector<uint8_t> truncated(good.begin(), good.end() - 20);  // more than the closing writes bring
    std::vector<uint8_t> wrong_format = good;
    // Changing byte 4 is enough for the FPGA model to judge the header bad.
    wrong_format[4] = 2;
    const struct {
        std::vector<uint8_t> bytes;
        Verdict verdict;
    } cases[] = {
        {corrupt, Verdict::BadChecksum},
        {truncated, Verdict::Incomplete},
        {wrong_format, Verdict::BadHeader},
        {std::vector<uint8_t>(4096, 0xFF), Verdict::BadHeader},
        {fw::make_image(Kind::Dec, mine, "decoder", std::vector<uint8_t>(600, 1)), Verdict::WrongKind},
        {fw::make_image(Kind::Dem, others, "another model", std::vector<uint8_t>(600, 1)), Verdict::WrongModel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fw::verdict_name(c.verdict));
        const std::string path = dir.write("bad.bit", c.bytes);
        // Each refused image gives 3 and the same not-loaded text; only the verdict the FPGA model
        // records differs.
        EXPECT_EQ(load("DEM", path), 3);
        EXPECT_EQ(lib.error(), prefix() + "\"DEM\" - " + not_loaded(GetParam()) + "\n");
        const auto state = FpgaPorts::fpga(n, Kind::Dem);
        ASSERT_TRUE(state);
        EXPECT_FALSE(state->configured);
        EXPECT_EQ(state->verdict, c.verdict);
    }
    // The device stays open: a good image loads after them.
    EXPECT_EQ(load("DEM", dir.write("good.bit", good)), 0) << lib.error();
    EXPECT_TRUE(FpgaPorts::fpga(n, Kind::Dem)->configured);
}

TEST_P(FpgaLoad, MissingFileDirectoryAndFifoAreFailedOpensThatLeaveTheBoardAlone) {
    // A FIFO with no writer would block a plain open for reading. Here it must fail like a missing
    // file or the folder itself.
    const std::string fifo = dir.path("fifo.bit");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string paths[] = {dir.path("missing.bit"), dir.path(""), fifo};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const uint32_t writes = zando_test::driver_writes(n);
        EXPECT_EQ(load("DEM", path), 3);
        EXPECT_EQ(lib.error(), prefix() + "\"DEM\" - Ошибка открытия файла " + path + "\n");
        EXPECT_EQ(zando_test::driver_writes(n), writes);
    }
}

// A file larger than memory: the size is 64-bit and the allocation failure is the loader's text.
// An image past the loaders' cap is refused before anything is allocated or written, however
// much memory the system would grant.
TEST_P(FpgaLoad, AnImageLargerThanTheCapIsRefusedBeforeAnyAllocation) {
    // First 64 MiB plus one byte, then 1 TiB, a size past 32 bits, so only a 64-bit size reports
    // it right.
    for (const uint64_t size : {uint64_t{64} << 20 | 1, uint64_t{1} << 40}) {
        SCOPED_TRACE(size);
        const std::string path = dir.path("huge.bit");
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        // ftruncate extends the file without writing data; where the file system will not do that,
        // the test is skipped rather than failed.
        const bool sparse = ::ftruncate(fd, static_cast<off_t>(size)) == 0;  // no blocks
        ::close(fd);
        if (!sparse) GTEST_SKIP() << "the file system takes no sparse file of that size";
        const uint32_t writes = zando_test::driver_writes(n);
        EXPECT_EQ(load("DEM", path), 3);
        // The text carries the exact size in decimal, so a size cut to 32 bits would not match.
        EXPECT_EQ(lib.error(), prefix() + "\"DEM\" - Файл " + path + " слишком велик: " + std::to_string(size) + " байт\n");
        EXPECT_EQ(zando_test::driver_writes(n), writes);
    }
}

TEST_P(FpgaLoad, TextsWithLongCallerNamesAreCutToTheErrorText) {
    // A 600-character kind makes the unknown-kind text longer than the 255 characters checked
    // below.
    const std::string kind(600, 'K');
    EXPECT_EQ(load(kind.c_str(), dem_image()), 2);
    const char* raw = lib.GetErrorMessage();
    // The raw text is cut to 255 bytes; rfind at position 0 checks that its start survives the
    // cut.
    EXPECT_EQ(std::string(raw).size(), 255u);
    EXPECT_EQ(lib.error().rfind(prefix() + "ПЛИС KKKK", 0), 0u);

    // A path of over 400 characters through folders that do not exist: the open fails, and the
    // text, again cut to 255, still begins with the open failure.
    const std::string path = dir.path(std::string(200, 'p') + "/" + std::string(200, 'q') + ".bit");
    EXPECT_EQ(load("DEM", path), 3);
    EXPECT_EQ(std::string(lib.GetErrorMessage()).size(), 255u);
    EXPECT_EQ(lib.error().rfind(prefix() + "\"DEM\" - Ошибка открытия файла /", 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(Builds, FpgaLoad, ::testing::ValuesIn(kBuilds));

// ---- model E: words ----

class FpgaLoadE : public ::testing::Test {
protected:
    void SetUp() override {
        use_boards("");
        ASSERT_EQ(lib.create(n), 0) << lib.error();
    }
    void TearDown() override { lib.release(n); }

    BoardLibrary lib{"zandoe.dll"};
    FirmwareExports x{lib};
    FixtureDir dir;
    uint8_t n = 0;
};

TEST_F(FpgaLoadE, AnImageOfAPartWordIsZeroPaddedAndClosedByTwoZeroWords) {
    const std::vector<uint8_t> image =
        fw::make_image(Kind::Dem, fw::kModelE, "part word", std::vector<uint8_t>(1001, 0xA5));
    // A payload of 1001 leaves the image one byte past a whole word, the case that needs padding.
    ASSERT_EQ(image.size() % 4, 1u);
    const std::string path = dir.write("part.bit", image);
    ASSERT_EQ(x.FPGALoad(&n, "DEM", path.c_str()), 0) << lib.error();
    const auto state = FpgaPorts::fpga(n, Kind::Dem);
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->configured);
    // Words written are the image bytes rounded up to whole words, plus two closing zero words: an
    // image of 4k + 1 bytes takes k + 1 + 2 writes.
    EXPECT_EQ(state->data_writes, (image.size() + 3) / 4 + 2);
    // bytes counts only the image's own bytes, not the padding.
    EXPECT_EQ(state->bytes, image.size());
    EXPECT_EQ(state->tail[1], image.back());  // the last byte and three zero bytes
    EXPECT_EQ(state->tail[2], 0u);
    EXPECT_EQ(state->tail[3], 0u);
    // Released after the done bit was seen: the register reads DEM's done bit alone.
    EXPECT_EQ(zando_test::written_at(n, kControlIndex * 4), 0u);
    // Control was last written 0, yet its read back here is 0x2: the register reads something
    // other than what was last written.
    TPortIO io{kControlIndex * 4, 0};
    EXPECT_EQ(lib.devinp(&n, &io), 0);
    EXPECT_EQ(io.Value, 0x2u);
}

TEST_F(FpgaLoadE, AFiveByteFileIsTwoWordsAndTwoZeroWords) {
    // Five bytes are no image. They go as the words 0x04030201 and 0x05 (the first four bytes low
    // byte first, then the fifth padded), then two zero words, four writes in all.
    const std::string path = dir.write("five.bit", std::string_view("\x01\x02\x03\x04\x05", 5));
    EXPECT_EQ(x.FPGALoad(&n, "DEM", path.c_str()), 3);
    EXPECT_EQ(lib.error(), "FPGALoad [0]: \"DEM\" - ПЛИС не загрузилась: INT_0x04 = 0x00000001\n");
    const auto state = FpgaPorts::fpga(n, Kind::Dem);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->data_writes, 4u);
    EXPECT_EQ(state->tail, (std::array<uint32_t, 4>{0x04030201u, 0x05u, 0u, 0u}));
    EXPECT_EQ(zando_test::written_at(n, kControlIndex * 4), 1u);  // the reset request is left in place
}

// ---- every fault the board can inject ----

struct FaultCase {
    const char* model;
    Kind kind;
    FpgaFault fault;
    const char* text;      // after "\"KIND\" - "
    uint32_t control_left;  // what the control register was last written
};

// The double space before 1000 is part of the expected text, which is compared whole.
const char kTimedOut[] = "ПЛИС не сбросилась. Превышен таймаут ожидания  1000 мс";

// One case per injected fault and model, each with its text and the last control write. E cases
// use DEM and DEC, M1 uses DEM, and M uses DEC and RS.
const FaultCase kFaults[] = {
    {"E", Kind::Dem, FpgaFault::NeverReady, kTimedOut, 1},
    {"E", Kind::Dem, FpgaFault::NeverDone, "ПЛИС не загрузилась: INT_0x04 = 0x00000001", 1},
    {"E", Kind::Dec, FpgaFault::NeverReady, kTimedOut, 4},
    {"E", Kind::Dec, FpgaFault::NeverDone, "ПЛИС не загрузилась: INT_0x04 = 0x00000004", 4},
    {"M1", Kind::Dem, FpgaFault::NotReadyForReset, "Нет готовности к сбросу ПЛИС: INT_0x06 = 0x03000070", 0xFE},
    {"M1", Kind::Dem, FpgaFault::NeverReady, kTimedOut, 0xFF},
    {"M1", Kind::Dem, FpgaFault::DoneStuck, "ПЛИС не сбросилась: INT_0x06 = 0x03000071", 0xFF},
    {"M1", Kind::Dem, FpgaFault::NeverDone, "ПЛИС не загрузилась: INT_0x06 = 0x03000070", 0xFF},
    {"M", Kind::Dec, FpgaFault::NotReadyForReset, "Нет готовности к сбросу ПЛИС: INT_0x06 = 0x04000070", 0xFD},
    {"M", Kind::Dec, FpgaFault::NeverReady, kTimedOut, 0xFF},
    {"M", Kind::Dec, FpgaFault::DoneStuck, "ПЛИС не сбросилась: INT_0x06 = 0x04000072", 0xFF},
    {"M", Kind::Dec, FpgaFault::NeverDone, "ПЛИС не загрузилась: INT_0x06 = 0x04000070", 0xFF},
    {"M", Kind::Rs, FpgaFault::NotReadyForReset, "Нет готовности к сбросу ПЛИС: INT_0x06 = 0x04000070", 0xFB},
    {"M", Kind::Rs, FpgaFault::NeverDone, "ПЛИС не загрузилась: INT_0x06 = 0x04000070", 0xFF},
};

// Maps a kind back to the name FPGALoad takes; any kind other than Dem and Dec gives "RS".
const char* kind_name(Kind k) { return k == Kind::Dem ? "DEM" : k == Kind::Dec ? "DEC" : "RS"; }

// Names each parameter in gtest's output by model, kind and fault number.
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.model << " " << kind_name(c.kind) << " " << static_cast<int>(c.fault);
}

class FpgaFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FpgaFaults, EachFaultGivesItsTextAndTheNextGoodLoadSucceeds) {
    const FaultCase& c = GetParam();
    // The build is the first in kBuilds with the case's model, which must be there since the
    // result is dereferenced.
    const Build& b = *std::find_if(std::begin(kBuilds), std::end(kBuilds),
                                   [&](const Build& k) { return std::string(k.model) == c.model; });
    use_boards("");
    BoardLibrary lib(b.file);
    FirmwareExports x(lib);
    FixtureDir dir;
    uint8_t n = b.board;
    ASSERT_EQ(lib.create(n), 0) << lib.error();
    const std::string path = dir.image("image.bit", c.kind, b.model_bit, "faulted");
    // The fault is set after create and before the load, and stays until it is cleared below.
    ASSERT_TRUE(FpgaPorts::set_fpga_fault(n, c.kind, c.fault));

    EXPECT_EQ(x.FPGALoad(&n, kind_name(c.kind), path.c_str()), 3);
    EXPECT_EQ(lib.error(), "FPGALoad [" + std::to_string(n) + "]: \"" + kind_name(c.kind) + "\" - " + c.text + "\n");
    EXPECT_EQ(zando_test::written_at(n, kControlIndex * 4), c.control_left);
    EXPECT_FALSE(FpgaPorts::fpga(n, c.kind)->configured);

    // Clearing the fault and loading the same file again shows that the failed download left the
    // device usable.
    ASSERT_TRUE(FpgaPorts::set_fpga_fault(n, c.kind, FpgaFault::None));
    EXPECT_EQ(x.FPGALoad(&n, kind_name(c.kind), path.c_str()), 0) << lib.error();
    EXPECT_TRUE(FpgaPorts::fpga(n, c.kind)->configured);
    lib.release(n);
}

INSTANTIATE_TEST_SUITE_P(Faults, FpgaFaults, ::testing::ValuesIn(kFaults));

// The faults are also set from the board description file.
TEST(FpgaFaultKeys, AFaultFromTheBoardFileAndAMalformedOne) {
    // One M1 board from text: DEM never reports done, and ReadyTime 300000 is the delay the
    // comment below calls 300 ms.
    use_boards(one_board("M1", "FPGA.DEM.Fault=NeverDone\nFPGA.ReadyTime=300000\n"));
    BoardLibrary lib("zandom1.dll");
    FirmwareExports x(lib);
    FixtureDir dir;
    uint8_t n = 0;
    ASSERT_EQ(lib.create(n), 0) << lib.error();
    const std::string path = dir.image("image.bit", Kind::Dem, fw::kModelM1, "keyed");
    // Status reads are counted from here; more than 1000 during the load shows the loader kept
    // polling through the delay.
    const uint32_t status_reads = zando_test::reads_at(n, kStatusIndex * 4);
    EXPECT_EQ(x.FPGALoad(&n, "DEM", path.c_str()), 3);
    EXPECT_EQ(lib.error(), "FPGALoad [0]: \"DEM\" - ПЛИС не загрузилась: INT_0x06 = 0x03000070\n");
    // Ready 300 ms after the release: the loader polled for it rather than giving up.
    EXPECT_GT(zando_test::reads_at(n, kStatusIndex * 4) - status_reads, 1000u);
    lib.release(n);

    // A value outside Both, Dem24 and Dem384 makes the whole board description refused, with a
    // text naming the board and the key.
    EXPECT_TRUE(zando_test::boards_refused(one_board("M", "ADC.Output=Sideways"),
                                           "[Board0]: invalid ADC.Output (Both, Dem24 or Dem384) 'Sideways'"));
}

// ---- models M1 and M: the readiness checks of "DEC" and "RS" follow the interface version ----

struct VersionCase {
    const char* model;
    int version;
    Kind kind;
    FpgaFault fault;
    int32_t result;
    const char* text;  // after "\"KIND\" - " when the load fails
    bool checked;      // the readiness checks were made
};

// A fault on a step that is not checked goes unseen. At version 3, DEC's NeverReady shows only as
// not loaded and RS's NotReadyForReset still loads. DEM is checked at any version, and version 5
// acts like 3 for DEC.
const VersionCase kVersions[] = {
    {"M1", 3, Kind::Dec, FpgaFault::None, 0, "", false},
    {"M1", 3, Kind::Dec, FpgaFault::NeverReady, 3, "ПЛИС не загрузилась: INT_0x06 = 0x03000050", false},
    {"M1", 3, Kind::Rs, FpgaFault::NotReadyForReset, 0, "", false},
    {"M1", 4, Kind::Dec, FpgaFault::None, 0, "", true},
    {"M1", 4, Kind::Dec, FpgaFault::NeverReady, 3, kTimedOut, true},
    {"M1", 3, Kind::Dem, FpgaFault::NotReadyForReset, 3, "Нет готовности к сбросу ПЛИС: INT_0x06 = 0x03000070", true},
    {"M", 4, Kind::Rs, FpgaFault::NotReadyForReset, 3, "Нет готовности к сбросу ПЛИС: INT_0x06 = 0x04000070", true},
    {"M", 3, Kind::Rs, FpgaFault::NotReadyForReset, 0, "", false},
    {"M", 5, Kind::Dec, FpgaFault::NeverReady, 3, "ПЛИС не загрузилась: INT_0x06 = 0x05000050", false},
    {"M", 3, Kind::Dem, FpgaFault::None, 0, "", true},
};

void PrintTo(const VersionCase& c, std::ostream* os) {
    *os << c.model << " v" << c.version << " " << kind_name(c.kind) << " " << static_cast<int>(c.fault);
}

class FpgaChecks : public ::testing::TestWithParam<VersionCase> {};

TEST_P(FpgaChecks, ChecksAreMadeForDemAlwaysAndForDecAndRsWithVersion4) {
    const VersionCase& c = GetParam();
    // The interface version comes from the board description, since the checks depend on it.
    use_boards(one_board(c.model, "InterfaceVersion=" + std::to_string(c.version) + "\n"));
    BoardLibrary lib(std::string(c.model) == "M1" ? "zandom1.dll" : "zandom.dll");
    FirmwareExports x(lib);
    FixtureDir dir;
    uint8_t n = 0;
    ASSERT_EQ(lib.create(n), 0) << lib.error();
    const uint8_t bit = std::string(c.model) == "M1" ? fw::kModelM1 : fw::kModelM;
    const std::string path = dir.image("image.bit", c.kind, bit, "checked");
    ASSERT_TRUE(FpgaPorts::set_fpga_fault(n, c.kind, c.fault));

    // Status reads are counted around the load to tell the checked path from the unchecked one.
    const uint32_t status_reads = zando_test::reads_at(n, kStatusIndex * 4);
    EXPECT_EQ(x.FPGALoad(&n, kind_name(c.kind), path.c_str()), c.result);
    if (c.result != 0) {
        EXPECT_EQ(lib.error(), std::string("FPGALoad [0]: \"") + kind_name(c.kind) + "\" - " + c.text + "\n");
    }
    const uint32_t made = zando_test::reads_at(n, kStatusIndex * 4) - status_reads;
    // Without checks: the version (for "DEC", "RS"), the test after the reset, the done test.
    if (!c.checked) {
        EXPECT_EQ(made, c.kind == Kind::Dem ? 2u : 3u);
    } else if (c.result == 0) {
        EXPECT_GE(made, 4u);  // also the readiness before the reset and the wait after it
    }
    lib.release(n);
}

INSTANTIATE_TEST_SUITE_P(Versions, FpgaChecks, ::testing::ValuesIn(kVersions));

}  // namespace
