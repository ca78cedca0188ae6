// The run folder and lock files of the boards' holds: used only when no other user can have made
// or changed them, refused at once otherwise with the folder or file named, and RIVAK_CheckAccess
// answering as the opens do, without making anything.
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

#include "board_holder.h"
#include "rivak/driver.h"
#include "rivak_fixture.h"

namespace rivak_test {
namespace {

namespace fs = std::filesystem;
using rivak::Control;

constexpr uid_t kOtherUser = 65534;  // nobody

// ZANDO_SIM_RUN for one scope.
class RunVariable {
public:
    explicit RunVariable(const std::string& folder) {
        if (const char* was = std::getenv("ZANDO_SIM_RUN")) before_ = was;
        ::setenv("ZANDO_SIM_RUN", folder.c_str(), 1);
    }
    ~RunVariable() {
        if (before_) {
            ::setenv("ZANDO_SIM_RUN", before_->c_str(), 1);
        } else {
            ::unsetenv("ZANDO_SIM_RUN");
        }
    }
    RunVariable(const RunVariable&) = delete;
    RunVariable& operator=(const RunVariable&) = delete;

private:
    std::optional<std::string> before_;
};

// Another local user (nobody) acting in a child process that stays until this object ends: it
// runs `as_root` first (to keep what it opened), then becomes nobody and runs `as_other`. Only
// root can start it; started() is false otherwise. The children use plain system calls only.
class OtherUser {
public:
    OtherUser(const std::function<bool()>& as_root, const std::function<bool()>& as_other) {
        if (::geteuid() != 0) return;
        int ready[2];
        int hold[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) return;
        if (::pipe2(hold, O_CLOEXEC) != 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(hold[1]);
            const bool ok = as_root() && ::setgroups(0, nullptr) == 0 &&
                            ::setresgid(kOtherUser, kOtherUser, kOtherUser) == 0 &&
                            ::setresuid(kOtherUser, kOtherUser, kOtherUser) == 0 && as_other();
            const char answer = ok ? '1' : '0';
            if (::write(ready[1], &answer, 1) != 1) ::_exit(3);
            char c;
            while (::read(hold[0], &c, 1) > 0) {
            }
            ::_exit(0);  // the parent let go, or died
        }
        ::close(ready[1]);
        ::close(hold[0]);
        hold_ = hold[1];
        char answer = 0;
        started_ = pid_ > 0 && ::read(ready[0], &answer, 1) == 1 && answer == '1';
        ::close(ready[0]);
    }
    ~OtherUser() {
        if (hold_ >= 0) ::close(hold_);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }
    OtherUser(const OtherUser&) = delete;
    OtherUser& operator=(const OtherUser&) = delete;

    bool started() const { return started_; }

private:
    pid_t pid_ = -1;
    int hold_ = -1;
    bool started_ = false;
};

constexpr const char* kNeedsRoot = "needs root, to act as another user (nobody)";

class RivakRunFolder : public RivakTest {
protected:
    // Opens every board once, as a program's start menu would; each line on stderr is kept in
    // err_. The boards that opened.
    std::vector<uint32_t> opened() {
        std::vector<uint32_t> boards;
        testing::internal::CaptureStderr();
        for (uint32_t i = 0; i < Control::board_count(); ++i) {
            zp_set_last_error(0);
            const int32_t h = t.Open(i);
            if (h != -1) {
                boards.push_back(i);
                t.Close(h);
            } else {
                EXPECT_EQ(zp_get_last_error(), ZP_ERROR_GEN_FAILURE) << "board " << i;
            }
        }
        err_ = testing::internal::GetCapturedStderr();
        return boards;
    }
    // A folder anyone may make things in, as /tmp is.
    std::string shared_folder() {
        const fs::path shared = dir_ / "shared";
        fs::create_directory(shared);
        ::chmod(dir_.c_str(), 0711);  // he may pass through ours
        ::chmod(shared.c_str(), 01777);
        return shared.string();
    }

    std::string err_;
};

// Whatever state the run folder is in, the answer is the opens' answer: yes exactly when a board
// opens, and asking leaves the folder as it was.
TEST_F(RivakRunFolder, CheckAccessAnswersWhatTheOpensFind) {
    const bool root = ::geteuid() == 0;
    const auto lock_files = [] {
        std::vector<std::string> files;
        for (uint32_t i = 0; i < Control::board_count(); ++i) files.push_back(Control::lock_file(i));
        return files;
    };
    const auto make_locks = [&](const std::function<void(const std::string&)>& make) {
        for (const std::string& file : lock_files()) make(file);
    };
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;  // the run folder `run` in a folder of ours
        bool opens;                                  // whether any board opens
        std::optional<bool> opens_as_root;           // where root, whom no mode bars, differs
        bool needs_root = false;
    } cases[] = {
        {"missing: the open makes it", [](const fs::path&) {}, true, {}},
        {"missing, in a missing folder",
         [](const fs::path& run) { ::setenv("ZANDO_SIM_RUN", (run / "inner").c_str(), 1); }, false, {}},
        {"ours, 0700", [](const fs::path& run) { ::mkdir(run.c_str(), 0700); }, true, {}},
        {"ours, 0755", [](const fs::path& run) { ::mkdir(run.c_str(), 0700); ::chmod(run.c_str(), 0755); }, true, {}},
        {"ours, 0500 with every lock file made before",
         [&](const fs::path& run) {
             ::mkdir(run.c_str(), 0700);
             make_locks([](const std::string& f) { ::close(::open(f.c_str(), O_CREAT | O_RDWR, 0600)); });
             ::chmod(run.c_str(), 0500);
         },
         true, {}},
        {"ours, 0500 and empty", [](const fs::path& run) { ::mkdir(run.c_str(), 0500); }, false, true},
        {"ours, 0770", [](const fs::path& run) { ::mkdir(run.c_str(), 0700); ::chmod(run.c_str(), 0770); }, false, {}},
        {"ours, 0777", [](const fs::path& run) { ::mkdir(run.c_str(), 0700); ::chmod(run.c_str(), 0777); }, false, {}},
        {"another user's, 0700",
         [](const fs::path& run) {
             ::mkdir(run.c_str(), 0700);
             (void)::chown(run.c_str(), kOtherUser, kOtherUser);
         },
         false, {}, true},
        {"a link to a folder of ours",
         [](const fs::path& run) {
             const fs::path real = run.parent_path() / "real";
             ::mkdir(real.c_str(), 0700);
             ::symlink(real.c_str(), run.c_str());
         },
         false, {}},
        {"a plain file", [](const fs::path& run) { ::close(::open(run.c_str(), O_CREAT | O_RDWR, 0600)); }, false, {}},
        {"every lock file a link",
         [&](const fs::path& run) {
             ::mkdir(run.c_str(), 0700);
             const std::string target = (run.parent_path() / "target").string();
             ::close(::open(target.c_str(), O_CREAT | O_RDWR, 0600));
             make_locks([&](const std::string& f) { ::symlink(target.c_str(), f.c_str()); });
         },
         false, {}},
        {"every lock file a FIFO",
         [&](const fs::path& run) {
             ::mkdir(run.c_str(), 0700);
             make_locks([](const std::string& f) { ::mkfifo(f.c_str(), 0600); });
         },
         false, {}},
        {"every lock file 0644",
         [&](const fs::path& run) {
             ::mkdir(run.c_str(), 0700);
             make_locks([](const std::string& f) {
                 ::close(::open(f.c_str(), O_CREAT | O_RDWR, 0600));
                 ::chmod(f.c_str(), 0644);
             });
         },
         false, {}},
        {"every lock file another user's",
         [&](const fs::path& run) {
             ::mkdir(run.c_str(), 0700);
             make_locks([](const std::string& f) {
                 ::close(::open(f.c_str(), O_CREAT | O_RDWR, 0600));
                 (void)::chown(f.c_str(), kOtherUser, kOtherUser);
             });
         },
         false, {}, true},
        {"one lock file a link, the others missing",
         [&](const fs::path& run) {
             ::mkdir(run.c_str(), 0700);
             ::symlink("/dev/null", Control::lock_file(1).c_str());
         },
         true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needs_root && !root) {
            std::printf("skipped \"%s\": %s\n", c.name, kNeedsRoot);
            continue;
        }
        const fs::path base = dir_ / "case";
        fs::remove_all(base);
        fs::create_directory(base);
        const fs::path run = base / "run";
        const RunVariable variable(run.string());
        c.make(run);
        const auto listing = [&] {
            std::vector<std::string> names;
            std::error_code ignored;
            fs::recursive_directory_iterator it(base, fs::directory_options::none, ignored);
            for (; it != fs::recursive_directory_iterator(); it.increment(ignored))
                names.push_back(it->path().string());
            return names;
        };
        const auto before = listing();
        zp_set_last_error(0);
        const int32_t answer = t.CheckAccess();
        const uint32_t error = zp_get_last_error();
        EXPECT_EQ(listing(), before) << "asking made or changed nothing";
        const std::vector<uint32_t> boards = opened();
        const bool expected = root && c.opens_as_root ? *c.opens_as_root : c.opens;
        EXPECT_EQ(!boards.empty(), expected) << err_;
        EXPECT_EQ(answer == 0, !boards.empty()) << err_;
        if (answer != 0) {
            EXPECT_EQ(answer, static_cast<int32_t>(RIVAK_ERROR_ACCESS_DENIED));
            EXPECT_EQ(error, RIVAK_ERROR_ACCESS_DENIED);
        }
        ::chmod(run.c_str(), 0700);  // for the removal
    }
}

// Another user makes the default-style run folder first, open to all: none of our processes
// uses it, so he can neither let two of them hold one board nor keep a board from us.
TEST_F(RivakRunFolder, AFolderAnotherUserMadeFirstIsRefusedAndNamed) {
    const std::string run = shared_folder() + "/zando-rivak";
    const char* path = run.c_str();
    const OtherUser other([] { return true; },
                          [path] { return ::mkdir(path, 0777) == 0 && ::chmod(path, 0777) == 0; });
    if (::geteuid() != 0) GTEST_SKIP() << kNeedsRoot;
    ASSERT_TRUE(other.started());
    const RunVariable variable(run);
    EXPECT_TRUE(opened().empty());
    const std::string line = "rivak: board 0 cannot be opened: its run folder " + run + " belongs to user 65534";
    EXPECT_NE(err_.find(line + ", not to this user (0)"), std::string::npos) << err_;
    EXPECT_EQ(zando_test::BoardHolder(0).answer(), "refused 31") << "another process of ours is refused too";
    EXPECT_NE(t.CheckAccess(), 0);
    EXPECT_TRUE(fs::is_empty(run)) << "no lock file was made there";
}

// Another user's lock file, held by him: the board is refused at once as another user's file,
// not waited on nor taken for a board held by a process of ours; the other boards open.
TEST_F(RivakRunFolder, ALockFileAnotherUserHoldsRefusesItsBoardAloneAtOnce) {
    const std::string run = (dir_ / "run").string();
    ASSERT_EQ(::mkdir(run.c_str(), 0700), 0);
    const RunVariable variable(run);
    const std::string lock = Control::lock_file(0);
    const char* path = lock.c_str();
    const OtherUser other(
        [path] {
            // Kept open across the change of user: he holds the lock as nobody.
            const int fd = ::open(path, O_CREAT | O_RDWR, 0600);
            return fd >= 0 && ::fchown(fd, kOtherUser, kOtherUser) == 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        },
        [] { return true; });
    if (::geteuid() != 0) GTEST_SKIP() << kNeedsRoot;
    ASSERT_TRUE(other.started());
    EXPECT_EQ(opened(), (std::vector<uint32_t>{1, 2}));
    const std::string line = "rivak: board 0 cannot be opened: its lock file " + lock + " belongs to user 65534";
    EXPECT_NE(err_.find(line), std::string::npos) << err_;
    EXPECT_EQ(t.CheckAccess(), 0) << "boards 1 and 2 open";
}

}  // namespace
}  // namespace rivak_test
