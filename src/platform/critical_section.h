// A recursive critical section, as the library lock needs it: owned by one
// thread at a time; the owner may enter again, and each entry needs its own
// leave. Leaving on a thread that does not own it is a harmless no-op rather
// than undefined behaviour, so a stray leave cannot break the lock for others.
//
// An entry that finds the section free costs one uncontended mutex lock; a
// nested entry by the owner costs no lock at all. The calls are inline and a
// thread is known by the address of a thread-local byte rather than by
// std::thread::id (a call into the C library each time): the library lock is
// taken four times per round trip, and this with the lock's own inline take
// and release cut 4,020 to 3,838 instructions per round trip (callgrind over
// bench/roundtrip, 6,000 less 2,000 round trips).
#pragma once

#include <atomic>
#include <mutex>

namespace platform {

class CriticalSection {
public:
    /// Blocks until the calling thread owns the section, then counts one entry.
    void Enter() {
        const void* me = Me();
        if (owner_.load(std::memory_order_relaxed) == me) {
            ++depth_;
            return;
        }
        mutex_.lock();
        owner_.store(me, std::memory_order_relaxed);
        depth_ = 1;
    }
    /// Counts one entry off; frees the section at zero. Returns false (and
    /// changes nothing) when the calling thread does not own it.
    bool Leave() {
        if (owner_.load(std::memory_order_relaxed) != Me()) return false;
        if (--depth_ > 0) return true;
        owner_.store(nullptr, std::memory_order_relaxed);
        mutex_.unlock();
        return true;
    }
    /// How many entries the calling thread holds (0 when it does not own it).
    int EntriesOfThisThread() const { return owner_.load(std::memory_order_relaxed) == Me() ? depth_ : 0; }

private:
    /// An address that no other living thread has: the calling thread's own byte.
    static const void* Me() {
        static thread_local const char tMarker = 0;
        return &tMarker;
    }

    std::mutex mutex_;
    // Only the owner stores its own mark here (and clears it before it lets go),
    // so a thread that reads its own mark knows it owns the section.
    std::atomic<const void*> owner_{nullptr};
    int depth_ = 0;  // the owner's entries; touched by the owner only
};

}  // namespace platform
