// The transmission pass that every tick of the test window's timer runs, and
// SendPacket, which puts one send-log row on the wire through the connection;
// also how a connection is opened again, and renewed when it goes silent.
//
// Window thread only (or the command line's one thread). The connection's
// Send must not call Process before it returns (replies arrive as later
// window events).
#pragma once

#include <cstdint>
#include <vector>

#include "modbus/test_data.h"
#include "net/connection/net_simple.h"

/// Hundredths an asynchronous open may take, and of silence before the
/// connection counts as idle.
constexpr int32_t kAsyncOpenTimeOut = 1200;
constexpr int32_t kInActiveTimeout = 4500;
/// Longest pause after a send, in milliseconds (the window admits 0 .. 9999);
/// a value from the settings file outside that range is held to it.
constexpr int32_t kLongestAfterSendPause = 9999;

/// Starts an asynchronous open of `connection` to `Server`:`Port` unless it is
/// open or opening, or the reconnect pace says a failing controller must be
/// left alone a while longer. The Open button resets the pace first.
void OpenIfClosed(TestData& data, NetSimple& connection);

/// Transmits `row` when the connection is open: REQ line, header into wire
/// order, Send, requests-per-second count, header back, row marked sent.
/// When the connection is closed it starts an open and sends nothing.
/// Returns whether the frame went out.
bool SendPacket(TestData& data, NetSimple& connection, CommsRow& row);

/// Sends every unanswered row at once in ascending order of transaction
/// identifier, then orders the log for display (latest send first). A row
/// already sent on this connection is not sent again while earlier bytes
/// wait unacknowledged: TCP itself retransmits those, and copies queued
/// behind a dead link would all reach the controller when it comes back.
void TransmissionPass(TestData& data, NetSimple& connection);

/// The same pass with the after-send pause between frames, without the
/// thread sleeping through it: Begin sends the first frame and says how long
/// to wait before calling Next for the following one. A row answered or
/// removed meanwhile is skipped. Only one pass runs at a time.
class PacedPass {
public:
    /// Starts a pass unless one is under way. Returns the milliseconds until
    /// Next is due, or 0 when the pass is already over.
    int32_t Begin(TestData& data, NetSimple& connection);
    /// The same with its own pause between frames (0: all at once).
    int32_t Begin(TestData& data, NetSimple& connection, int32_t pauseMs);
    /// Sends the pass's next row still waiting; returns as Begin does.
    int32_t Next(TestData& data, NetSimple& connection);
    bool UnderWay() const { return underWay_; }
    /// Ends the pass without sending the rest (the connection was closed).
    void Cancel();

private:
    std::vector<uint16_t> identifiers_;  // the rows to visit, ascending
    std::size_t next_ = 0;
    int32_t pause_ = 0;  // milliseconds between frames, fixed for the pass
    bool resendsAllowed_ = true;
    bool underWay_ = false;
};

/// Renews a connection on which sent requests have waited `ReplyTimeout`
/// with nothing received: aborts it, so the kernel drops what it still holds
/// for a dead link, and lets the reconnect pace time the next open. Returns
/// whether it did.
bool RenewIfSilent(TestData& data, NetSimple& connection);

/// Forgets what was sent on the previous connection: a new one carries no
/// replies to it.
void ForgetConnection(TestData& data);
