// Named auto-reset and manual-reset events that every process of one user (and one event
// session) sees: a table of event records in one POSIX shared-memory object per user and session,
// under a robust process-shared mutex, with a futex word per blocked wait.
//
// The object "/zport-events-<uid>[-<session hash>]" (mode 0600) is made by the first process
// that needs it; the last process using it that ends by exit() takes its name away (one that is
// killed leaves it, to be reused). It holds no state of a process that has ended. An event
// record lists the processes holding it; one whose holders have all ended (however they ended)
// counts as gone, so a later run finds a fresh event and never a signal left behind. A process
// that dies holding the mutex leaves it to the next locker (EOWNERDEAD); each update writes its
// record's "in use" word last, so a half-made record is free.
#ifndef ZPORT_SRC_SHARED_EVENTS_H
#define ZPORT_SRC_SHARED_EVENTS_H

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zport::detail {

// The file of this user's named-event table of `session` (empty: the user's table without a
// session): "/dev/shm/zport-events-<uid>[-<64-bit FNV-1a of the session, 16 hex digits>]".
// Exported for the tests' support, which removes the tables of the sessions it hands out.
__attribute__((visibility("default"))) std::string shared_events_path(std::string_view session);

class SharedEvents {
public:
    static constexpr int kNone = -1;

    // The table of this user and session, mapped on first use; null with the last error set when
    // it cannot be had (ZP_ERROR_ACCESS_DENIED: another user's object or open to others).
    static SharedEvents* instance();

    // Locks the table for the calls below (RAII); the caller holds it across them.
    class Lock {
    public:
        explicit Lock(SharedEvents& events);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        SharedEvents& events_;
    };

    // ---- with the lock held ----
    // The live event of that name (one with a live holder), or kNone.
    int find(const char* name);
    // Makes a fresh event of that name (a record whose holders all ended is reused). kNone with
    // the last error set when the name is too long or the table is full.
    int make(const char* name, int kind, bool signalled);
    // Adds this process as a holder (once). false with the last error set when the record is full.
    bool hold(int event);
    // This process no longer holds it; the event goes with its last holder.
    void let_go(int event);
    int kind(int event) const;
    void set(int event);
    void reset(int event);
    // Takes the signal as the event's kind does; true when the wait is satisfied.
    bool take(int event);
    // A futex word that set() of any of these events bumps and wakes; kNone with the last error
    // set when the table has no free word.
    int subscribe(std::span<const int> events);
    void unsubscribe(int slot);
    std::atomic<uint32_t>& word(int slot);

    // ---- without the lock ----
    // Blocks while *word still holds `seen`, at most ms (ZP_INFINITE: no limit); wakes early too.
    static void sleep(std::atomic<uint32_t>& word, uint32_t seen, uint32_t ms);
    // Wakes every sleeper on the word (after bumping it).
    static void wake(std::atomic<uint32_t>& word);

    struct Hub;

private:
    explicit SharedEvents(Hub* hub) : hub_(hub) {}
    Hub* hub_;
};

}  // namespace zport::detail

#endif
