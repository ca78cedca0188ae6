// The transform planner on small lengths (measured in milliseconds) and wisdom files of the test's
// own: an estimated plan at once and the measured one once ready, without the caller waiting for
// the measurement; the wisdom kept and reused; a bad wisdom file refused and replaced whole, with
// its permissions, and kept whole when the write fails; an unwritable one reported; the user's
// cache folder found as the XDG rules say.
#include <gtest/gtest.h>

#include <fftw3.h>

#include <stdlib.h>
#include <sys/resource.h>

#include <csignal>

#include <complex>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "displays/spectrum/SpectrumPipeline.h"
#include "displays/spectrum/TransformPlanner.h"
#include "unwritten_fifo.h"

namespace {

using namespace prog;
namespace fs = std::filesystem;

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// Runs a length-n plan of the slot on random data and compares with a direct sum.
void ExpectTransforms(const TPlanSlot& slot) {
    const uint32_t n = slot.Size();
    auto in = AlignedComplex(n);
    auto out = AlignedComplex(n);
    std::mt19937 random(n);
    std::normal_distribution<float> g;
    for (uint32_t i = 0; i < n; ++i) in[i] = {g(random), g(random)};
    fftwf_execute_dft(slot.Plan(), reinterpret_cast<fftwf_complex*>(in.get()), reinterpret_cast<fftwf_complex*>(out.get()));
    for (uint32_t k = 0; k < n; k += 7) {
        std::complex<double> sum;
        for (uint32_t i = 0; i < n; ++i)
            sum += std::complex<double>(in[i]) * std::polar(1.0, -2 * std::numbers::pi * double(k) * i / n);
        ASSERT_NEAR(out[k].real(), sum.real(), 1e-3) << k;
        ASSERT_NEAR(out[k].imag(), sum.imag(), 1e-3) << k;
    }
}

class TransformPlannerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "zando_planner_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        wisdom = dir / "cache" / "fftwf.wisdom";
        // FFTW's wisdom is the process's: each test starts from none.
        const auto lock = LockFftwPlanner();
        fftwf_forget_wisdom();
    }
    void TearDown() override {
        std::error_code error;
        fs::remove_all(dir, error);
    }
    // The files of the cache folder.
    std::vector<std::string> CacheFiles() const {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& e : fs::directory_iterator(wisdom.parent_path(), error)) names.push_back(e.path().filename());
        return names;
    }

    fs::path dir;
    fs::path wisdom;
};

TEST_F(TransformPlannerTest, AnEstimatedPlanServesAtOnceUntilTheMeasuredOneTakesItsPlace) {
    TTransformPlanner planner({64, 128}, wisdom);
    const TPlanSlot& other = planner.Slot(128);  // reads the wisdom and makes every length's plan
    EXPECT_EQ(planner.WisdomRead(), TWisdomRead::Missing);
    std::optional<std::reference_wrapper<const TPlanSlot>> slot;
    {
        // While FFTW's planner is busy (here: held by another thread, as a measurement holds it),
        // asking for a length still answers at once, with the estimated plan.
        std::promise<void> held, done;
        std::jthread busy([&] {
            const auto lock = LockFftwPlanner();
            held.set_value();
            done.get_future().wait();
        });
        held.get_future().wait();
        {
            // Released however Slot() returns, before the thread is joined.
            const std::unique_ptr<std::promise<void>, void (*)(std::promise<void>*)> release(
                &done, [](std::promise<void>* p) { p->set_value(); });
            slot = planner.Slot(64);
        }
        EXPECT_FALSE(slot->get().Measured());
        ASSERT_NE(slot->get().Plan(), nullptr);
    }
    ExpectTransforms(*slot);
    planner.WaitIdle();
    EXPECT_TRUE(slot->get().Measured());
    EXPECT_TRUE(other.Measured());
    ExpectTransforms(*slot);
    EXPECT_GE(planner.WisdomWrites(), 1u);
    EXPECT_EQ(planner.WriteError(), "");
    EXPECT_EQ(CacheFiles(), std::vector<std::string>{"fftwf.wisdom"});  // no temporary file left
    EXPECT_EQ(ReadFile(wisdom).rfind("(fftw-3", 0), 0u);
    EXPECT_THROW(planner.Slot(256), std::invalid_argument);
}

TEST_F(TransformPlannerTest, KeptWisdomGivesMeasuredPlansAtOnceInTheNextProcess) {
    {
        TTransformPlanner first({64}, wisdom);
        first.Slot(64);
        first.WaitIdle();
    }
    const std::string kept = ReadFile(wisdom);
    {
        // As a new process: FFTW knows nothing but the file.
        const auto lock = LockFftwPlanner();
        fftwf_forget_wisdom();
    }
    TTransformPlanner next({64}, wisdom);
    const TPlanSlot& slot = next.Slot(64);
    EXPECT_EQ(next.WisdomRead(), TWisdomRead::Loaded);
    EXPECT_TRUE(slot.Measured());
    next.WaitIdle();
    EXPECT_EQ(next.WisdomWrites(), 0u);  // nothing new to keep
    EXPECT_EQ(ReadFile(wisdom), kept);
    ExpectTransforms(slot);
}

TEST_F(TransformPlannerTest, ABadWisdomFileIsRefusedWholeAndReplaced) {
    // A good file to spoil.
    {
        TTransformPlanner maker({64}, wisdom);
        maker.Slot(64);
        maker.WaitIdle();
    }
    const std::string good = ReadFile(wisdom);
    ASSERT_GT(good.size(), 40u);
    std::string otherVersion = good;
    otherVersion.replace(otherVersion.find("fftw-3"), 6, "fftw-9");
    std::string otherPrecision = good;
    otherPrecision.replace(otherPrecision.find("fftwf_wisdom"), 12, "fftwl_wisdom");
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"garbage", "not wisdom at all\n"},
        {"empty", ""},
        {"cut short", good.substr(0, good.size() / 2)},
        {"without its last parenthesis", good.substr(0, good.rfind(')'))},
        {"another FFTW", otherVersion},
        {"another precision", otherPrecision},
        {"binary", std::string("\0\x01\xff(fftw", 9)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            const auto lock = LockFftwPlanner();
            fftwf_forget_wisdom();
        }
        WriteFile(wisdom, c.text);
        TTransformPlanner planner({64}, wisdom);
        const TPlanSlot& slot = planner.Slot(64);
        EXPECT_EQ(planner.WisdomRead(), TWisdomRead::Refused);
        EXPECT_FALSE(slot.Measured());
        ExpectTransforms(slot);
        planner.WaitIdle();
        EXPECT_TRUE(slot.Measured());
        // The file now holds this FFTW's wisdom, which it takes back.
        const std::string replaced = ReadFile(wisdom);
        EXPECT_EQ(replaced.rfind("(fftw-3", 0), 0u);
        const auto lock = LockFftwPlanner();
        fftwf_forget_wisdom();
        EXPECT_NE(fftwf_import_wisdom_from_string(replaced.c_str()), 0);
    }
}

std::string Octal(fs::perms mode) {
    char text[16];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
    return text;
}

TEST_F(TransformPlannerTest, ARewrittenWisdomFileKeepsItsPermissions) {
    fs::create_directories(wisdom.parent_path());
    using P = fs::perms;
    const P modes[] = {P::owner_read | P::owner_write,
                       P::owner_read | P::owner_write | P::group_read,
                       P::owner_read | P::owner_write | P::group_read | P::others_read,
                       P::owner_read | P::owner_write | P::group_read | P::group_write};
    for (const P mode : modes) {
        SCOPED_TRACE(Octal(mode));
        {
            const auto lock = LockFftwPlanner();
            fftwf_forget_wisdom();
        }
        WriteFile(wisdom, "not wisdom\n");  // refused, so the planner measures and rewrites it
        fs::permissions(wisdom, mode, fs::perm_options::replace);
        TTransformPlanner planner({64}, wisdom);
        planner.Slot(64);
        planner.WaitIdle();
        EXPECT_GE(planner.WisdomWrites(), 1u);
        EXPECT_EQ(planner.WriteError(), "");
        EXPECT_EQ(ReadFile(wisdom).rfind("(fftw-3", 0), 0u);
        EXPECT_EQ(Octal(fs::status(wisdom).permissions()), Octal(mode));
        EXPECT_EQ(CacheFiles(), std::vector<std::string>{"fftwf.wisdom"});
    }
}

// Lowers the process's file size limit (a full disk, as a write sees it) while it lives.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes) {
        previousSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit small = saved_;
        small.rlim_cur = bytes;
        set_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;
    ~TFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousSignal_);
    }
    bool Set() const { return set_; }

private:
    rlimit saved_{};
    void (*previousSignal_)(int) = nullptr;
    bool set_ = false;
};

TEST_F(TransformPlannerTest, AFailedWriteLeavesTheOldWisdomFileWhole) {
    fs::create_directories(wisdom.parent_path());
    const std::string old = "not wisdom\n";
    WriteFile(wisdom, old);
    TTransformPlanner planner({64}, wisdom);
    {
        // Room for less than any wisdom: the write of the new file fails part way.
        const TFileSizeLimit limit(8);
        ASSERT_TRUE(limit.Set());
        const TPlanSlot& slot = planner.Slot(64);
        planner.WaitIdle();
        EXPECT_TRUE(slot.Measured());
    }
    EXPECT_EQ(planner.WisdomWrites(), 0u);
    EXPECT_EQ(planner.WriteError(), "cannot write " + wisdom.string() + ": File too large");
    EXPECT_EQ(ReadFile(wisdom), old);
    EXPECT_EQ(CacheFiles(), std::vector<std::string>{"fftwf.wisdom"});  // no temporary file left
}

TEST_F(TransformPlannerTest, AWisdomFileThatCannotBeWrittenIsReportedAndThePlansStillServe) {
    fs::create_directories(dir);
    WriteFile(dir / "blocker", "a file where the cache folder should be");
    TTransformPlanner planner({64}, dir / "blocker" / "fftwf.wisdom");
    const TPlanSlot& slot = planner.Slot(64);
    planner.WaitIdle();
    EXPECT_TRUE(slot.Measured());
    EXPECT_EQ(planner.WisdomWrites(), 0u);
    EXPECT_NE(planner.WriteError(), "");
    ExpectTransforms(slot);
}

// A wisdom file that is no regular file is none: read without blocking, and the plans serve.
TEST_F(TransformPlannerTest, AWisdomFileThatIsNoRegularFileIsNoneAndNeverBlocks) {
    fs::create_directories(wisdom.parent_path());
    zando_test::UnwrittenFifo fifo(wisdom.string());
    ASSERT_TRUE(fifo.made());
    TTransformPlanner planner({64}, wisdom, true);
    const TPlanSlot* slot = nullptr;
    EXPECT_TRUE(fifo.returns([&] { slot = &planner.Slot(64); }));
    EXPECT_EQ(planner.WisdomRead(), TWisdomRead::Missing);
    ExpectTransforms(*slot);
}

TEST_F(TransformPlannerTest, AnEstimatingPlannerMeasuresNothingAndTouchesNoFile) {
    TTransformPlanner planner({64}, wisdom, false);
    const TPlanSlot& slot = planner.Slot(64);
    planner.WaitIdle();
    EXPECT_FALSE(slot.Measured());
    EXPECT_FALSE(fs::exists(wisdom.parent_path()));
    ExpectTransforms(slot);
    // The transform of the spectrum takes either planner's plans.
    TTransformPlanner sized({1024}, wisdom, false);
    EXPECT_FALSE(TForwardTransform(sized, 1024).Measured());
}

TEST(TransformPlannerFiles, TheWisdomFileLiesInTheUsersCacheFolder) {
    const auto saved = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const std::optional<std::string> xdg = saved("XDG_CACHE_HOME"), home = saved("HOME");
    const struct {
        const char* xdg;
        const char* home;
        const char* file;
    } cases[] = {
        {"/tmp/x", "/home/u", "/tmp/x/zando/fftwf.wisdom"},
        {nullptr, "/home/u", "/home/u/.cache/zando/fftwf.wisdom"},
        {"relative", "/home/u", "/home/u/.cache/zando/fftwf.wisdom"},
        {"", "/home/u", "/home/u/.cache/zando/fftwf.wisdom"},
        {nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        c.xdg ? ::setenv("XDG_CACHE_HOME", c.xdg, 1) : ::unsetenv("XDG_CACHE_HOME");
        c.home ? ::setenv("HOME", c.home, 1) : ::unsetenv("HOME");
        EXPECT_EQ(DefaultWisdomFile().string(), c.file) << (c.xdg ? c.xdg : "-") << " " << (c.home ? c.home : "-");
    }
    xdg ? ::setenv("XDG_CACHE_HOME", xdg->c_str(), 1) : ::unsetenv("XDG_CACHE_HOME");
    home ? ::setenv("HOME", home->c_str(), 1) : ::unsetenv("HOME");
}

}  // namespace
