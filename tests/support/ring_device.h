// Device numbers of the shared-memory ring (libquosset) for tests: each is handed to one test
// process at a time, whatever checkout or ctest run it belongs to, so that tests running side by
// side never meet in one segment, and each segment a test leaves (a child that died connected)
// is removed when its number goes back.
//
// A number is held by an exclusive flock(2) on its lock file "<device>.lock" in the folder
// /tmp/zando-test-rings-<euid>, which is used only while it is this user's own folder that no one
// else may enter (mode 0700): another user cannot make a lock file there, so cannot hold or fake a
// hold. The lock is never waited for: a held number is passed over. The lock file names the
// holder's run (its list, run_objects.h). Whoever lets a number go removes its lock file while
// still holding it (a process that opened the old file finds, once it locks, that the name is
// gone, and passes on), and the last one takes the folder away; a holder that is killed leaves
// it, which tells its run's check that the number's segment is the run's leftover.
#ifndef ZANDO_TESTS_RING_DEVICE_H
#define ZANDO_TESTS_RING_DEVICE_H

#include <cstdint>
#include <string>

namespace zando_test {

// The numbers handed out: the upper half, away from the low numbers an operator picks.
inline constexpr uint32_t kFirstTestRing = 128;
inline constexpr uint32_t kTestRings = 128;

class RingDevice {
public:
    // Takes a number that no other test process holds and under which no segment exists now, and
    // lists its segment in the run's list (run_objects.h). Throws std::runtime_error naming the
    // folder when the folder cannot be used, or when every number is taken.
    RingDevice();
    // Removes the segment of the number if one is left (it is this test's), then lets it go.
    ~RingDevice();
    RingDevice(const RingDevice&) = delete;
    RingDevice& operator=(const RingDevice&) = delete;

    uint32_t number() const { return number_; }

private:
    int lock_fd_ = -1;
    uint32_t number_ = 0;
};

// Whether the number's segment, if one is there, is what a holder of the run whose list is
// `list` left: that holder was killed (its lock file, naming the run, was never taken away) and
// no test process holds the number now. A number let go as it should be, or held now, says no:
// what lies under it belongs to someone else. For the run's leftover check.
bool ring_left_by_run(uint32_t device, const std::string& list);

// Removes the lock file of number `device` when no one holds it (its holder was killed), and the
// folder when it is then empty. true when no lock file of the number is left. Throws as
// RingDevice() when the folder is not this user's private one.
bool remove_stale_ring_lock(uint32_t device);

// The folder of the numbers' lock files.
std::string ring_lock_folder();

// The file of a ring device's segment: "/dev/shm" and the segment's name.
std::string ring_segment_path(uint32_t device);

}  // namespace zando_test

#endif
