#include "modbus/test_connection.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "modbus/exception_names.h"
#include "modbus/reply_check.h"
#include "modbus/send_log.h"
#include "modbus/transmission.h"
#include "platform/clock.h"
#include "platform/thread_check.h"

namespace {

constexpr uint8_t kBlank = 0x20;
constexpr std::size_t kLengthFieldAt = 4;  // in the wire header
constexpr std::size_t kHeaderWords = 6;

int32_t WireLengthField(std::span<const uint8_t> bytes) {
    return static_cast<int16_t>((bytes[kLengthFieldAt] << 8) | bytes[kLengthFieldAt + 1]);
}

bool PlausibleLengthField(int32_t lengthField) {
    return lengthField >= kShortestLengthField && lengthField <= kLongestLengthField;
}

/// The raw-list line for received bytes that are not a frame, header words
/// shown in host order as on every other REC line.
std::string DroppedLine(std::span<const uint8_t> bytes) {
    std::vector<uint8_t> shown(bytes.begin(), bytes.end());
    for (std::size_t i = 0; i + 1 < std::min(shown.size(), kHeaderWords); i += 2) std::swap(shown[i], shown[i + 1]);
    return FrameLine(platform::ClockTime(), " REC ", shown);
}

/// The first row for `identifier` in the log's current order.
std::vector<CommsRow>::iterator FindRequest(std::vector<CommsRow>& rows, uint16_t identifier) {
    return std::find_if(rows.begin(), rows.end(), [&](const CommsRow& row) {
        return row.OutModbusTcpFrame.TransactionIdentifier() == identifier;
    });
}

}  // namespace

void MyC::Process() {
    BRACKWATER_ASSERT_THREAD(Connection_.NotifyThread, "the window thread");
    switch (Packet.PacketType) {
        case NET::SimpleAsyncOpenSuccessful:
            DropTail();
            ForgetConnection(data_);  // nothing sent before reaches this connection's replies
            AddRawLine(data_, HourMinuteText(platform::ClockTime()) + " Open Successful");
            break;
        case NET::SimpleAsyncOpenFailed:
        case NET::SimpleRemoteClosed:
        case NET::SimpleLocalClosed:
            TakeEnd(Packet.PacketType);
            break;
        case NET::SimplePartialDataPacket:
            TakeInData();
            break;
        case NET::SimpleWholeDataPacket:
            window_.ShowMessage("NET:SimpleWholeDataPacket|" + std::string(Packet.Data()));
            break;
        case NET::SimpleIdleConnection:
            DropTail();
            ForgetConnection(data_);
            Abort();
            window_.ShowMessage("Our Connection was idle");
            break;
        default:
            break;
    }
    CutSendLog(data_);
    NetSimple::Process();
}

void MyC::TakeEvent(int32_t Event) {
    const int32_t before = Packet.DebugPacketNumber_;
    NetSimple::TakeEvent(Event);
    const int32_t type = Packet.PacketType;
    const bool ended =
        type == NET::SimpleAsyncOpenFailed || type == NET::SimpleRemoteClosed || type == NET::SimpleLocalClosed;
    if (Packet.DebugPacketNumber_ != before && ended) TakeEnd(type);
}

void MyC::TakeEnd(int32_t packetType) {
    if (Packet.DebugPacketNumber_ != 0 && Packet.DebugPacketNumber_ == endSeen_) return;  // taken already
    endSeen_ = Packet.DebugPacketNumber_;
    ForgetConnection(data_);
    // A controller that refuses or drops us is given time before the next open.
    if (packetType != NET::SimpleLocalClosed) data_.Reconnect.Failed(platform::TheClock().Ticks());
}

void MyC::TakeInData() {
    // A reply that TCP delivered in pieces continues the kept tail, but only on
    // the connection the tail came from. Without a tail the frames are read
    // from the packet itself: nothing taking a frame sends on this connection.
    const std::string_view bytes = Packet.Data();
    std::span<const uint8_t> rest(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    std::vector<uint8_t> joined;
    if (!tail_.empty() && tailSockID_ == Packet.SockID) {
        joined = std::move(tail_);
        joined.insert(joined.end(), rest.begin(), rest.end());
        rest = joined;
    }
    tail_.clear();

    while (!rest.empty()) {
        if (rest.size() < kHeaderWords) {  // the length field has not arrived yet
            tail_.assign(rest.begin(), rest.end());
            break;
        }
        int32_t lengthField = WireLengthField(rest);
        if (!PlausibleLengthField(lengthField)) {  // not a Modbus TCP frame: shown, then dropped
            AddRawLine(data_, DroppedLine(rest));
            ++data_.Counts.foreign;
            break;
        }
        auto frameLength = static_cast<std::size_t>(lengthField + ModbusTcpFrame::kLengthFieldOffset);
        if (frameLength > rest.size()) {
            tail_.assign(rest.begin(), rest.end());
            break;
        }
        TakeInFrame(rest.first(frameLength));
        rest = rest.subspan(frameLength);
    }
    tailSockID_ = Packet.SockID;
    Packet.BinDataLen = 0;
    // The controller is heard from: sent requests that still wait count their
    // silence from now.
    const bool awaiting = std::ranges::any_of(data_.QComms, [](const CommsRow& row) { return row.CopiesOwed > 0; });
    data_.AwaitingSince = awaiting ? platform::TheClock().Ticks() : 0;
    window_.Refresh();
}

void MyC::TakeInFrame(std::span<const uint8_t> frame) {
    ModbusTcpFrame reply;
    reply.Load(frame, kBlank);
    std::memcpy(data_.InModbusTcpFrameBytes.Data(), frame.data(), kHeaderWords);
    reply.SwapHeaderWords();
    const int32_t receivedAt = platform::ClockTime();
    auto showReceived = [&] {
        if (data_.WindowShown) AddRawLine(data_, FrameLine(receivedAt, " REC ", reply.Bytes().first(frame.size())));
    };
    const uint16_t identifier = reply.TransactionIdentifier();

    // Shown, nothing applied: a frame of another protocol than Modbus (whose
    // identifier is 0), a reply still owed to a request that Clear removed
    // (even if a new request carries its identifier), or a reply whose row was
    // cleared or cut.
    if (reply.ProtocolIdentifier() != 0) {
        ++data_.Counts.foreign;
        return showReceived();
    }
    if (auto owed = data_.OwedToCleared.find(identifier); owed != data_.OwedToCleared.end()) {
        if (--owed->second <= 0) data_.OwedToCleared.erase(owed);
        return showReceived();
    }
    auto found = FindRequest(data_.QComms, identifier);
    if (found == data_.QComms.end()) return showReceived();
    CommsRow& row = *found;
    if (row.CopiesOwed > 0) --row.CopiesOwed;
    if (row.Recieved == 1) return;  // a further reply to an answered request

    // A reply that disagrees with its request (function, byte count, echo) is
    // shown and leaves the request waiting, its row untouched.
    const ReplyShape shape = ShapeOfReply(row.OutModbusTcpFrame, reply, frame.size());
    if (shape == ReplyShape::Malformed) return showReceived();

    // The row is updated where it stands (nothing below touches the send log)
    // and then moved to its place by identifier.
    row.InModbusTcpFrame = reply;
    showReceived();
    data_.Reconnect.Reset();  // the controller answers: a later failure starts the pace again
    if (shape == ReplyShape::Answer) row.Recieved = 1;
    // The Watch sheet's replies reach it through TookReply, never the tabs.
    if (data_.WindowShown && row.Owner == kWindowOwner) {
        std::ranges::copy(row.OutModbusTcpFrame.DataBytes(), data_.LOutDataBytes.begin());
        std::ranges::copy(row.InModbusTcpFrame.DataBytes(), data_.LInDataBytes.begin());
        ApplyReply(data_, row, frame.size());
    }
    ++data_.Counts.answered;
    if (modbus::IsExceptionFunction(reply.FunctionCode())) ++data_.Counts.exceptions;
    window_.TookReply(row);
    RepositionByIdentifier(data_.QComms, static_cast<std::size_t>(found - data_.QComms.begin()));
    if (data_.AutoTime != 0) AdaptTimerPeriod(window_, reply.FunctionCode());
}

void AdaptTimerPeriod(TestWindowServices& window, uint8_t replyFunctionCode) {
    if (window.TimerPeriod() == 0) return;  // a stopped timer stays stopped: only the user starts it
    if (replyFunctionCode < 0x80) {
        window.SetTimerPeriod(std::max(window.TimerPeriod() - 1, kAutoTimeFastest));
    } else {
        window.SetTimerPeriod(std::min(window.TimerPeriod() + 10, kAutoTimeSlowest));
    }
}
