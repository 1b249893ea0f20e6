// What the window's connection did since the user last pressed Open, as the
// tools engineers know count it: requests sent, replies answered, exceptions
// among them, requests resent because no reply came before the next tick (a
// request answered with an exception is resent by design, and not counted),
// and connections re-made. Also frames that were not Modbus TCP, which the
// status line names.
//
// Window thread only (part of the window's data).
#pragma once

#include <cstdint>
#include <string>

struct TrafficCounts {
    int64_t sent = 0;        ///< frames handed to the connection
    int64_t answered = 0;    ///< replies paired with their request
    int64_t exceptions = 0;  ///< of those, exception replies
    int64_t unanswered = 0;  ///< sends of a request sent before and not answered at all
    int64_t opens = 0;       ///< opens started
    int64_t foreign = 0;     ///< received frames that were not Modbus TCP
    bool openAtReset = false;

    /// The user pressed Open; `connectionOpen`: the connection was open already.
    void Reset(bool connectionOpen) { *this = TrafficCounts{.openAtReset = connectionOpen}; }
    /// Opens after the first one since the last Open (or every one when the
    /// connection was open at that moment).
    int64_t Reconnects() const { return opens == 0 ? 0 : opens - (openAtReset ? 0 : 1); }
    /// "Sent 12, answered 11, exceptions 1, unanswered 0, reconnects 0".
    std::string Text() const;
    bool operator==(const TrafficCounts&) const = default;
};
