/*
 * Turns what the window reports about its connection into the status line. The window calls
 * Connecting, TakePacket, NotOpen, SeeRequests, TookReply and the setters as events arrive. They
 * update the state, the closer, the wait start and the last exception, and move revision_ when the
 * line may read differently. ConnectionText, StaleText and ExceptionText render those fields
 * against the clock, and Text joins the non-empty parts with "; ". Times are clock times of day,
 * and 0 stands for none.
 */
#include "modbus/connection_status.h"

#include <fmt/format.h>

#include "modbus/exception_names.h"
#include "modbus/failure_words.h"
#include "modbus/send_log.h"
#include "net/connection/net_simple.h"
#include "netcore/net_codes.h"
#include "platform/clock.h"

namespace {

/// A time of day as "hh:mm:ss".
std::string ClockText(int32_t timeOfDay) { return SentTimeText(timeOfDay).substr(0, 8); }

// Reads the big-endian word that starts at data byte n; bytes 0x75 and 0x30 give 30000. The calls
// below take the address from data bytes 1 and 2 and the quantity or value from bytes 3 and 4.
uint16_t DataWord(const ModbusTcpFrame& frame, std::size_t n) {
    return static_cast<uint16_t>((frame.DataByte(n) << 8) | frame.DataByte(n + 1));
}

/// The exception code of an exception reply; a reply cut short of its code reads 0.
uint8_t ExceptionCode(const ModbusTcpFrame& reply) { return reply.LengthField() >= 3 ? reply.DataByte(1) : 0; }

}  // namespace

// A row whose reply has a normal function code gets no note, so only exception replies are marked
// in the send log.
std::string ExceptionNote(const CommsRow& row) {
    const ModbusTcpFrame& reply = row.InModbusTcpFrame;
    if (!modbus::IsExceptionFunction(reply.FunctionCode())) return {};
    return "Exception " + modbus::DescribeException(ExceptionCode(reply));
}

// Functions 1 to 4, 15 and 16 carry an address and a quantity in their first two words; 5 and 6
// carry an address and a value. Any other function shows only its transaction number and code.
std::string DescribeRequest(const ModbusTcpFrame& request) {
    const uint8_t function = request.FunctionCode();
    std::string what = fmt::format("request {} (function {}", request.TransactionIdentifier(), function);
    switch (function) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 15:
        case 16:
            what += fmt::format(", address {}, quantity {}", DataWord(request, 1), DataWord(request, 3));
            break;
        case 5:
        case 6:
            what += fmt::format(", address {}, value {}", DataWord(request, 1), DataWord(request, 3));
            break;
        default:
            break;
    }
    return what + ")";
}

// failure_ is kept, so a retry after a failed open reads "host:port: <failure>, opening again"
// until a packet settles it.
void ConnectionStatus::Connecting(std::string_view server, uint16_t port) {
    ++revision_;
    target_ = fmt::format("{}:{}", server, port);
    state_ = State::Connecting;
    closedBy_ = ClosedBy::Nobody;
}

// `open` is read before the switch. The close packets (5, 6, 9) change the state only when the
// connection was open, so a close that arrives while connecting or already closed is ignored. The
// revision still moves for every packet.
void ConnectionStatus::TakePacket(int32_t packetType, int32_t netError, int32_t winSockError) {
    ++revision_;
    const bool open = state_ == State::Open;
    switch (packetType) {
        case NET::SimpleAsyncOpenSuccessful:
            state_ = State::Open;
            openedAt_ = platform::ClockTime();
            failure_.clear();
            closeError_.clear();
            waitingSince_ = 0;
            foreign_ = false;
            break;
        case NET::SimpleAsyncOpenFailed:
            Failed(netError, winSockError);
            break;
        case NET::SimpleRemoteClosed:
            if (!open) break;
            state_ = State::Closed;
            closedBy_ = ClosedBy::Peer;
            // Only a sockets error gives a reason; with 0 the line reads just "Closed by
            // host:port".
            closeError_ = winSockError != 0 ? FailureWords(winSockError) : std::string();
            break;
        case NET::SimpleLocalClosed:
        case NET::SimpleIdleConnection:
            if (!open) break;
            state_ = State::Closed;
            closedBy_ = packetType == NET::SimpleIdleConnection ? ClosedBy::Idle : ClosedBy::Window;
            break;
        default:
            break;
    }
}

void ConnectionStatus::Failed(int32_t netError, int32_t winSockError) {
    // The revision is not moved here because TakePacket, the only caller, has already moved it.
    state_ = State::Failed;
    // The sockets code says why (refused, unreachable, timed out); without one the library's code does.
    failure_ = FailureWords(winSockError != 0 ? winSockError : (netError != 0 ? netError : NET::kOpenTimeout));
}

// From Open, the window becomes the closer. From Connecting, the state falls back to Failed if an
// earlier open failed and failure_ is still set, else to Closed. Closed and Failed are left as
// they are, and so is the revision.
void ConnectionStatus::NotOpen() {
    if (state_ == State::Open || state_ == State::Connecting) ++revision_;
    if (state_ == State::Open) {
        state_ = State::Closed;
        closedBy_ = ClosedBy::Window;
    } else if (state_ == State::Connecting) {
        state_ = failure_.empty() ? State::Closed : State::Failed;
    }
}

// The wait start is set only on the first look that finds replies awaited while open, so later
// looks keep the earliest time; any other case clears it. The revision moves only when the wait
// start or the retry flag changed, so steady calls do not force the line to be made again.
void ConnectionStatus::SeeRequests(bool awaitingReplies, bool willRetry) {
    const int32_t waitingSince = waitingSince_;
    const bool retried = willRetry_;
    willRetry_ = willRetry;
    if (!awaitingReplies || state_ != State::Open)
        waitingSince_ = 0;
    else if (waitingSince_ == 0)
        waitingSince_ = platform::ClockTime();
    if (waitingSince_ != waitingSince || willRetry_ != retried) ++revision_;
}

// The revision can move twice: once for ending a wait, once more for an exception reply.
// exception_ holds only the latest exception, paired with the request from the same row.
void ConnectionStatus::TookReply(const CommsRow& row) {
    if (waitingSince_ != 0) ++revision_;
    waitingSince_ = 0;  // the server answers; whatever still waits counts from the next look
    lastReplyAt_ = platform::ClockTime();
    foreign_ = false;
    const ModbusTcpFrame& reply = row.InModbusTcpFrame;
    if (!modbus::IsExceptionFunction(reply.FunctionCode())) return;
    ++revision_;
    exception_ = SeenException{ExceptionCode(reply), platform::ClockTime(), DescribeRequest(row.OutModbusTcpFrame)};
}

// Closes whatever the current state, and keeps the time-out for the "no reply within N s" text.
void ConnectionStatus::RenewedForSilence(int32_t seconds) {
    ++revision_;
    state_ = State::Closed;
    closedBy_ = ClosedBy::Silence;
    silenceSeconds_ = seconds;
}

void ConnectionStatus::TookForeignData() {
    if (!foreign_) ++revision_;
    foreign_ = true;
}

// The revision moves only on a change, because the window may report the countdown on every event.
void ConnectionStatus::SetReopenSeconds(int32_t seconds) {
    if (seconds != reopenSeconds_) ++revision_;
    reopenSeconds_ = seconds;
}

void ConnectionStatus::SetReplyTimeout(int32_t seconds) {
    if (seconds != replyTimeout_) ++revision_;
    replyTimeout_ = seconds;
}

// HundredthsSince gives hundredths of a second; the division truncates, so 250 hundredths read as
// 2 s.
int32_t ConnectionStatus::SecondsWithoutReply() const {
    if (state_ != State::Open || waitingSince_ == 0) return 0;
    return HundredthsSince(waitingSince_, platform::ClockTime()) / 100;
}

// The reopen countdown wins over the retry flag. With reopenSeconds_ 0 and willRetry_ false, a
// failed open reads only "host:port: <failure>".
std::string ConnectionStatus::ConnectionText() const {
    // After a failure: when the window opens again, or that it will.
    const std::string again = reopenSeconds_ > 0 ? fmt::format(", reopening in {} s", reopenSeconds_)
                              : willRetry_       ? ", opening again at the next tick"
                                                 : "";
    switch (state_) {
        case State::Open: {
            std::string text = target_.empty() ? "Open" : "Open to " + target_;
            text += " since " + ClockText(openedAt_);
            if (foreign_) text += ", but " + std::string(kNotModbusWords);
            if (int32_t silent = SecondsWithoutReply(); silent > 0) text += fmt::format(", no reply for {} s", silent);
            return text;
        }
        case State::Connecting:
            if (failure_.empty()) return "Connecting to " + target_;
            return target_ + ": " + failure_ + ", opening again";
        case State::Failed:
            return target_ + ": " + failure_ + again;
        case State::Closed:
            break;
    }
    // The Window and Nobody closers fall through to a plain "Closed", as does Idle apart from its
    // reason; only Peer and Silence add the reopen suffix.
    switch (closedBy_) {
        case ClosedBy::Peer:
            return "Closed by " + target_ + (closeError_.empty() ? "" : ": " + closeError_) + again;
        case ClosedBy::Idle:
            return "Closed: the connection was idle";
        case ClosedBy::Silence:
            return fmt::format("Closed: no reply within {} s", silenceSeconds_) + again;
        default:
            return "Closed";
    }
}

// Empty until a reply has been taken. While open, it stays empty until the wait reaches
// replyTimeout_: with the default of 5, a 4 s wait shows nothing and a 5 s wait shows the last
// reply's time. In any other state it always shows once a reply was seen.
std::string ConnectionStatus::StaleText() const {
    if (lastReplyAt_ == 0) return {};
    if (state_ == State::Open && SecondsWithoutReply() < replyTimeout_) return {};
    return "the values shown are from " + ClockText(lastReplyAt_);
}

std::string ConnectionStatus::ExceptionText() const {
    if (!exception_) return {};
    return fmt::format("last exception {} at {}, answering {}", modbus::DescribeException(exception_->code),
                       ClockText(exception_->at), exception_->request);
}

// The order is connection, then staleness, then exception; empty parts add no separator.
std::string ConnectionStatus::Text() const {
    std::string text = ConnectionText();
    if (std::string stale = StaleText(); !stale.empty()) text += "; " + stale;
    if (std::string exception = ExceptionText(); !exception.empty()) text += "; " + exception;
    return text;
}
