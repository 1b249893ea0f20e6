// The engine's shared steps: the clock, packet posting, finding a record,
// and dropping a connection's packets.
#include <arpa/inet.h>

#include "net/engine/engine_log.h"
#include "net/engine/simple_engine_internal.h"
#include "netcore/net_codes.h"
#include "netcore/net_critical.h"
#include "netcore/net_lock_check.h"
#include "platform/clock.h"
#include "platform/threads.h"

// Shared steps of the engine: reading the clock, formatting addresses, marking a stored client
// record as closing, storing a received packet and signalling its waiter, finding a client record
// by its SockID with optional socket and address checks, and dropping one connection's stored or
// queued packets. StoreSimplePacket and LookupSimpleClientSocket expect the caller to already hold
// the library lock, while the counting and reset helpers take it themselves through
// NetCriticalHold.
int32_t EngineNow() { return platform::ClockTime(); }

std::string DottedIP(uint32_t address) { return platform::inet_ntoa(address); }

std::string AddressAndPort(const platform::SockAddrIn& address) {
    return fmt::format("{}:{}", DottedIP(address.sin_addr), ntohs(address.sin_port));
}

// `record` must be the stored record, not a copy. The message is cleared through SetAsyncMessage
// so that the message index loses its entry. Watch must come last, because the PhaseOneCloseCalled
// just set is what makes the periodic checks need this record.
void MarkClosing(SimpleRecord& record) {
    record.PhaseOneCloseCalled = 1;
    record.PhaseOneCloseTime = EngineNow();
    record.FD_Close_Received = 1;
    qSimpleClientSockets.SetAsyncMessage(record, 0);
    qSimpleClientSockets.Watch(record);
}

int32_t StoreSimplePacket(const StoredPacket& packet, int32_t notifyThread, int32_t notifyEvent) {
    BRACKWATER_ASSERT_LOCK_HELD();
    // Filled in place: the list reuses a taken packet's storage.
    NETDLL::SimpleInDataType& stored = qSimpleInData.Append(packet.SockID, packet.Data);
    // The debug number is raised before it is stored, so it is one more than the last packet's and
    // is also the return value; fields not set here, such as UDPFromPort and SSLError, keep the
    // defaults Append gives them.
    stored.FromIP = packet.FromIP;
    stored.OnSocket = packet.OnSocket;
    stored.PacketType = packet.PacketType;
    stored.NetError = packet.NetError;
    stored.WinSockError = packet.WinSockError;
    NetMemory.NetSimpleDebugPacketNumber += 1;
    stored.DebugPacketNumber_ = NetMemory.NetSimpleDebugPacketNumber;
    NetPostEvent(notifyEvent, notifyThread);
    return NetMemory.NetSimpleDebugPacketNumber;
}

int32_t LookupSimpleClientSocket(uint32_t ip, int32_t socket, int32_t sockID, SimpleRecord** found) {
    BRACKWATER_ASSERT_LOCK_HELD();
    *found = nullptr;
    SimpleRecord* record = qSimpleClientSockets.BySockID(sockID);
    if (record == nullptr) return NET::kClientNotFound;
    // A nonzero ip or socket asks for the socket to match, so ip alone also needs it: with ip set
    // and socket 0, a record on socket 12 is not found.
    if ((ip != 0 || socket != 0) && record->Socket != socket) return NET::kClientNotFound;
    if (ip != 0 && record->Addr.sin_addr != ip) return NET::kClientNotFound;
    *found = record;
    return 0;
}

namespace {

void ReportCleared(std::string_view function, std::string_view what, int32_t count) {
    if (count > 0) {
        DetailLine(function, "Attention. Had to clear up some old packets. Number of deleted {} Packets = {}", what,
                   count);
    } else {
        DetailLine(function, "Normal check. (Nothing deleted)");
    }
}

}  // namespace

void SimpleClearInQueue(uint32_t ip, int32_t socket, int32_t sockID) {
    if (NetMemory.LogAll == 1)
        DetailLine("SimpleClearInQueue", "Start of function. IP = {} Socket = {} SockID = {}", DottedIP(ip), socket,
                   sockID);
    // Stored packets are dropped by SockID and socket only; ip appears just in the log line.
    ReportCleared("SimpleClearInQueue", "In", qSimpleInData.RemoveOf(sockID, socket));
}

void SimpleClearOutQueue(uint32_t ip, int32_t socket, int32_t sockID) {
    if (NetMemory.LogAll == 1)
        DetailLine("SimpleClearOutQueues", "Start of function. IP = {} Socket = {} SockID = {}", DottedIP(ip), socket,
                   sockID);
    ReportCleared("SimpleClearOutQueues", "In", qSimpleOutQueue.RemoveOf(sockID, socket, ip));
}

int32_t NetSimpleOutgoingPackets(int32_t socket, int32_t sockID, int64_t* bytes) {
    NetCriticalHold hold;
    return qSimpleOutQueue.CountOf(sockID, socket, bytes);
}

void ResetSimpleEngineForTests() {
    NetCriticalHold hold;
    qSimpleClientSockets.Clear();
    qSimpleInData.Clear();
    qSimpleOutQueue.Clear();
    NetMemory.CountSimpleAsyncOpens = 0;
    NetMemory.CountSimpleAsyncDNS = 0;
    NetMemory.NetSimpleInactiveUsed = 0;
}
