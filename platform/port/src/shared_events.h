// Named auto-reset and manual-reset events that every process of one user (and one event
// session) sees: a table of event records in one file of a folder only that user can make, under
// a robust process-shared mutex, with a futex word per blocked wait.
//
// Where, chosen only by what this user alone can change, so that every process of the user finds
// the same place whatever its environment or timing:
//  1. "$XDG_RUNTIME_DIR/zport" when XDG_RUNTIME_DIR is a folder of this user that neither group
//     nor others may write (the system makes it per user: nobody else can take it first);
//  2. else "<home>/.cache/zport", the home taken from the password database (not $HOME), when
//     the home is such a folder, writable and on a local filesystem, and ".cache" in it is such
//     a folder too or can be made (mode 0700): only this user can put anything there;
//  3. else "/dev/shm/zport-<euid>" (a user without a usable home): there another user can take
//     the name first, which costs only the sharing.
// The folders are walked without following links and each checked (fstat) before the next is
// opened: the table's folder (made with mode 0700) only while it is this user's and closed to
// group and others; the file "events-<layout>[-<session hash>]" in it only while it is a regular
// file of this user closed to others. Anything else is refused before it is opened or locked,
// so another user's object can neither hang nor fool us.
//
// Liveness is kept by the kernel: every process using the file holds an open-file lock on byte 0
// (read) and one on a byte of its own process record (write); the kernel drops both however the
// process ends. A process that finds itself alone on byte 0 (a write lock is granted) rebuilds
// the table, so nothing of a dead process, an older layout or a damaged mutex survives the last
// user; the last user ending by exit() takes the file (and the empty folder) away.
//
// Each record carries a generation, bumped whenever it is made anew: a handle's or a wait's
// reference names a record and its generation, and never follows a record that was reused.
#ifndef ZPORT_SRC_SHARED_EVENTS_H
#define ZPORT_SRC_SHARED_EVENTS_H

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "zport/zport.h"

namespace zport::detail {

// The file of the event table this user would use for that session text (empty: the default
// session), whether or not it exists; nothing is made or changed by asking.
ZP_API std::string shared_events_path(std::string_view session);

// Removes the session's table file (and the folder when it is empty) when no process uses it.
// true when it is gone or was never there; false when a process uses it or it is not ours.
ZP_API bool remove_unused_shared_events(std::string_view session);

// Exported for the tests of the table (tests/port), which act on it as a process that dies
// part way through an update would.
class ZP_API SharedEvents {
public:
    static constexpr int kNone = -1;
    // Limits of the table: events, processes holding one event, blocked waits, name bytes.
    static constexpr int kEvents = 128;
    static constexpr int kHolders = 16;
    static constexpr int kSlots = 256;
    static constexpr int kProcesses = 256;
    static constexpr std::size_t kNameMax = 256;
    // Where the file holds its layout number (uint32) and its lock (the tests damage them).
    static constexpr std::size_t kLayoutOffset = 4;
    static constexpr std::size_t kLockOffset = 16;

    // A record of the table and the generation it had when it was looked up.
    struct Ref {
        int index = kNone;
        uint32_t gen = 0;
        bool valid() const { return index != kNone; }
    };

    // The table of this user and session, mapped on first use (anew in a child after fork); null
    // with the last error set when it cannot be had (ZP_ERROR_ACCESS_DENIED: the folder or file is
    // not this user's alone; ZP_ERROR_GEN_FAILURE: another layout in use, or the table's lock
    // cannot be had; ZP_ERROR_NOT_ENOUGH_MEMORY: no room). The reason is written to stderr once.
    static SharedEvents* instance();

    // Locks the table for the calls below (RAII). Check it: false (last error
    // ZP_ERROR_GEN_FAILURE) when the lock is damaged or stays held past a bound; nothing may then
    // be called. A holder that died leaves it to the next locker, who wakes every wait.
    class ZP_API Lock {
    public:
        explicit Lock(SharedEvents& events);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        explicit operator bool() const { return held_; }

    private:
        SharedEvents& events_;
        bool held_ = false;
    };

    // ---- with the lock held ----
    // The live event of that name (one with a live holder), or an invalid Ref.
    Ref find(const char* name);
    // Makes a fresh event of that name (a record whose holders all ended is reused). Invalid with
    // the last error set when the name is too long or the table is full.
    Ref make(const char* name, int kind, bool signalled);
    // Adds this process as a holder (once). false with the last error set when the record is
    // full (ZP_ERROR_NOT_ENOUGH_MEMORY) or was reused (ZP_ERROR_INVALID_HANDLE).
    bool hold(Ref event);
    // This process no longer holds it; the event goes with its last holder.
    void let_go(Ref event);
    int kind(Ref event) const;
    // Marks the event signalled and wakes the waits on it; false when its record was reused.
    bool set(Ref event);
    // The two halves of set(), apart.
    bool mark(Ref event);
    void wake_waits(Ref event);
    bool reset(Ref event);
    // Takes the signal as the event's kind does; true when the wait is satisfied.
    bool take(Ref event);
    // A futex word that set() of any of these events bumps and wakes; invalid with the last error
    // set when the table has no free word.
    Ref subscribe(std::span<const Ref> events);
    void unsubscribe(Ref slot);
    std::atomic<uint32_t>& word(Ref slot);

    // ---- without the lock ----
    // Blocks while *word still holds `seen`, at most ms; wakes early too.
    static void sleep(std::atomic<uint32_t>& word, uint32_t seen, uint32_t ms);
    // Wakes every sleeper on the word (after bumping it).
    static void wake(std::atomic<uint32_t>& word);

    struct Hub;

    // Made only by instance().
    SharedEvents(Hub* hub, int fd, uint32_t proc, uint32_t gen) : hub_(hub), fd_(fd), proc_(proc), gen_(gen) {}

private:
    friend class Lock;
    // Whether the process of a record (number + 1) with that generation still lives.
    bool alive(uint32_t proc, uint32_t gen) const;
    // Clears the holders of the event record that have ended; whether one lives.
    bool any_live_holder(int index);

    Hub* hub_;
    int fd_;         // the open file whose locks mark this process's use
    uint32_t proc_;  // this process's record (number + 1) and its generation
    uint32_t gen_;
};

}  // namespace zport::detail

#endif
