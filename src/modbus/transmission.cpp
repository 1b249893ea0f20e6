/*
 * Sends the send log's unanswered requests over the window's connection, first starting an open
 * when the connection is closed and the reconnect pace allows. A pass collects the identifiers of
 * unanswered rows, sorts them ascending and sends each through SendPacket; with a pause set, each
 * call to Next sends one row and returns the milliseconds to wait before Next is called again.
 * SendPacket writes the raw-list line, hands the frame over with its header in wire order, and
 * counts the copies each row is owed. RenewIfSilent aborts a connection whose awaited replies stay
 * silent past ReplyTimeout, and ForgetConnection drops what was owed on it.
 */
#include "modbus/transmission.h"

#include <algorithm>
#include <cstring>

#include "modbus/send_log.h"
#include "platform/clock.h"

void OpenIfClosed(TestData& data, NetSimple& connection) {
    // An open starts only when the connection is neither open nor opening, and only once the
    // reconnect pace allows it at the current tick.
    if (connection.OpenFlag != 0 || connection.AsyncOpenBusy != 0) return;
    if (!data.Reconnect.MayOpen(platform::TheClock().Ticks())) return;
    connection.AsyncOpenUse = 1;
    connection.AsyncOpenTimeOut = kAsyncOpenTimeOut;
    connection.InActiveTimeout = kInActiveTimeout;
    // Counted before Open is called, so Reconnects sees every open started, even one that later
    // fails.
    ++data.Counts.opens;
    connection.Open(data.Server.View(), data.Port);
}

namespace {

/// Frame length from the length field, held to the frame area.
std::size_t FrameLength(const ModbusTcpFrame& frame) {
    // A negative or oversized length field is held to 0..kSize, so first(length) and BinDataLen
    // never run past the frame area.
    return static_cast<std::size_t>(
        std::clamp<int32_t>(frame.LengthField() + ModbusTcpFrame::kLengthFieldOffset, 0, ModbusTcpFrame::kSize));
}

void HandToConnection(NetSimple& connection, const ModbusTcpFrame& frame, std::size_t length) {
    // The whole frame area is written; BinDataLen limits what actually goes out to `length`.
    connection.Packet.BinData.Write(
        0, std::string_view(reinterpret_cast<const char*>(frame.Bytes().data()), ModbusTcpFrame::kSize));
    connection.Packet.BinDataLen = static_cast<int32_t>(length);
    connection.Send();
}

/// Sends `row` unless it is a resend that must wait for the link.
bool SendRow(TestData& data, NetSimple& connection, CommsRow& row, bool resendsAllowed) {
    // A row sent on this connection and not yet answered is held back while the socket has
    // unacknowledged bytes; on a closed connection it goes on to SendPacket, which tries the open.
    if (row.CopiesOwed > 0 && !resendsAllowed && connection.OpenFlag != 0) return false;
    return SendPacket(data, connection, row);
}

bool ResendsAllowed(const NetSimple& connection) { return connection.UnacknowledgedBytes() == 0; }

CommsRow* WaitingRow(TestData& data, uint16_t identifier) {
    for (CommsRow& row : data.QComms)
        if (row.OutModbusTcpFrame.TransactionIdentifier() == identifier) return row.Recieved == 0 ? &row : nullptr;
    return nullptr;
}

}  // namespace

bool SendPacket(TestData& data, NetSimple& connection, CommsRow& row) {
    OpenIfClosed(data, connection);
    if (connection.OpenFlag == 0 || connection.AsyncOpenBusy != 0) return false;

    ModbusTcpFrame& frame = row.OutModbusTcpFrame;
    std::size_t length = FrameLength(frame);
    const int32_t now = platform::ClockTime();  // one reading for the line and the count
    if (data.WindowShown) AddRawLine(data, FrameLine(now, " REQ ", frame.Bytes().first(length)));

    // The host-order header is saved so that, after the swap for the hand-off, the row's frame
    // gets its host-order header back.
    std::memcpy(data.OutModbusTcpFrameBytes.Data(), frame.Bytes().data(), 6);
    frame.SwapHeaderWords();
    HandToConnection(connection, frame, length);
    CountTransmission(data, now);
    ++data.Counts.sent;
    if (row.CopiesOwed > 0) ++data.Counts.unanswered;  // sent on this connection, and no reply came since
    std::memcpy(frame.Bytes().data(), data.OutModbusTcpFrameBytes.Data(), 6);

    row.Sent = 1;
    row.SentTime = now;
    if (data.WindowShown) row.SentTimeString = SentTimeText(row.SentTime);
    ++row.SendCount;
    ++row.CopiesOwed;
    // Set only when nothing waited yet, so the earliest unanswered send decides when RenewIfSilent
    // fires.
    if (data.AwaitingSince == 0) data.AwaitingSince = platform::TheClock().Ticks();
    return true;
}

void TransmissionPass(TestData& data, NetSimple& connection) {
    PacedPass pass;
    pass.Begin(data, connection, 0);
}

int32_t PacedPass::Begin(TestData& data, NetSimple& connection) {
    return Begin(data, connection, std::clamp(data.AfterSendPauseValue, 0, kLongestAfterSendPause));
}

int32_t PacedPass::Begin(TestData& data, NetSimple& connection, int32_t pauseMs) {
    // A pass under way is not restarted; its remaining rows go out through Next.
    if (underWay_) return 0;
    pause_ = pauseMs;
    identifiers_.clear();
    for (const CommsRow& row : data.QComms)
        if (row.Recieved == 0) identifiers_.push_back(row.OutModbusTcpFrame.TransactionIdentifier());
    std::sort(identifiers_.begin(), identifiers_.end());
    next_ = 0;
    // Decided once per pass: a row held back stays held back until the next pass.
    resendsAllowed_ = identifiers_.empty() || ResendsAllowed(connection);  // an idle tick asks the socket nothing
    underWay_ = true;
    return Next(data, connection);
}

int32_t PacedPass::Next(TestData& data, NetSimple& connection) {
    if (!underWay_) return 0;
    const int32_t pause = pause_;
    bool sent = false;
    while (next_ < identifiers_.size()) {
        CommsRow* row = WaitingRow(data, identifiers_[next_++]);
        if (row == nullptr) continue;  // answered or removed since the pass began
        sent = SendRow(data, connection, *row, resendsAllowed_) || sent;
        // With a pause the loop stops after the first successful send; without one every waiting
        // row goes out in this call.
        if (sent && pause > 0) break;
    }
    // The log is resorted after every step, which is why rows are found by identifier, not
    // position.
    SortForDisplay(data.QComms);
    if (sent && pause > 0 && next_ < identifiers_.size()) return pause;
    Cancel();
    return 0;
}

void PacedPass::Cancel() {
    underWay_ = false;
    identifiers_.clear();
    next_ = 0;
}

bool RenewIfSilent(TestData& data, NetSimple& connection) {
    if (connection.OpenFlag == 0 || data.AwaitingSince == 0) return false;
    const int64_t now = platform::TheClock().Ticks();
    // Example: ReplyTimeout 500 and waiting since tick 1000: at tick 1499 nothing happens, at 1500
    // the connection is aborted.
    if (now - data.AwaitingSince < data.ReplyTimeout) return false;
    connection.Abort();
    ForgetConnection(data);
    // Counts as a failure, so the next open waits for the reconnect pace.
    data.Reconnect.Failed(now);
    return true;
}

void ForgetConnection(TestData& data) {
    data.AwaitingSince = 0;
    // The owed replies belonged to the aborted connection, so the record of them is dropped with
    // the owed copies.
    data.OwedToCleared.clear();
    for (CommsRow& row : data.QComms) row.CopiesOwed = 0;
}
