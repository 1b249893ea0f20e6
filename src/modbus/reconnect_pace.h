// How soon a client may open its connection to a controller again after an
// open failed or the controller closed: 1 s, then 2, 4 and at most 8 s while
// it keeps failing, so that opens go out at 0, 1, 3, 7, 15, 23 s, ... A DL06's
// Ethernet module has only a few connection slots, and the HMI and the
// programming software need them too; a client that reconnects at once takes
// them in turn many times a second.
//
// The window and the command line's poll share this one pace. Times are the
// clock's monotonic hundredths (platform::Clock::Ticks). Not thread-safe: one
// owner thread.
#pragma once

#include <cstdint>

class ReconnectPace {
public:
    static constexpr int64_t kFirstWait = 100;  ///< hundredths after the first failure
    static constexpr int64_t kLongestWait = 800;

    /// An open failed, or the controller closed the connection, at `now`.
    void Failed(int64_t now);
    /// A reply arrived, or the user asked for an open: the next open may go
    /// at once, and the next failure waits the first wait again.
    void Reset();
    /// Whether an open may start at `now`.
    bool MayOpen(int64_t now) const { return !waiting_ || now >= openAt_; }
    /// Whole seconds, rounded up, until an open may start; 0 when it may.
    int32_t SecondsToWait(int64_t now) const;
    /// Whether a failure is being waited out (the last open failed and no
    /// reply or user action has reset the pace since).
    bool Waiting() const { return waiting_; }
    /// Failures in a row since the last reset.
    int32_t Failures() const { return failures_; }

private:
    bool waiting_ = false;
    int64_t openAt_ = 0;
    int64_t wait_ = 0;  // the wait after the latest failure
    int32_t failures_ = 0;
};
