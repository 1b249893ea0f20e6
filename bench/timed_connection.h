// A connection object as a benchmark uses it: sends the register read and
// counts the reply's bytes as the data packets arrive (a reply may come in
// pieces). Window (owner) thread only, like every NetSimple.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "net/connection/net_simple.h"
#include "platform/threads.h"

namespace bench {

class TimedConnection : public NetSimple {
public:
    /// Initialises the object on this thread with error boxes off.
    TimedConnection();

    void Process() override;

    /// Starts the asynchronous open (the program's way); see Opened().
    void StartOpen(std::string_view server, uint16_t port);
    bool Opened() const { return OpenFlag == 1; }
    bool Failed() const { return failed_; }

    /// Sends the read with transaction identifier `tid`; the reply is awaited afresh.
    void SendRequest(uint16_t tid);
    bool ReplyComplete() const;
    int64_t RoundTrips() const { return roundTrips_; }

    void ErrorTrap(std::string_view ErrorStr, std::string_view FunctionName) override;

private:
    int64_t received_ = 0;
    int64_t roundTrips_ = 0;
    bool failed_ = false;
};

/// True once any TimedConnection of the process has failed (cheap: no walk).
bool AnyConnectionFailed();

/// Keeps watch over PumpUntil from a thread of its own: a pump that has had
/// no event for ten seconds is sent StuckEvent, so a dead run ends with an
/// error instead of hanging. The pump itself then waits without a time-out,
/// as the polled client's sender does (a timed sleep costs 0.5 us of CPU more
/// on every reply here; see WaitEvent). Window (pump) thread only.
class PumpWatch {
public:
    static constexpr int StuckEvent = -0x5717;
    /// Starts watching the calling thread's pump (the watch thread starts once).
    PumpWatch();
    ~PumpWatch();
    PumpWatch(const PumpWatch&) = delete;
    PumpWatch& operator=(const PumpWatch&) = delete;
    /// Counts one event taken.
    static void Took();
};

/// Takes this thread's posted events and hands each to `deliver`, until `done`
/// holds; false when nothing came for ten seconds (something is stuck).
template <class Deliver, class Done>
bool PumpUntil(Deliver deliver, Done done) {
    PumpWatch watch;
    while (!done()) {
        const int event = platform::WaitEvent();
        if (event == PumpWatch::StuckEvent) return false;
        PumpWatch::Took();
        deliver(event);
    }
    return true;
}

}  // namespace bench
