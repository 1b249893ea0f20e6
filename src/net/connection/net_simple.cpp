// NetSimple: setting up, opening, sending, closing and tearing down one
// client connection. Window (owner) thread only.
#include "net/connection/net_simple.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

#include "net/connection/object_log.h"
#include "net/connection/unique_events.h"
#include "net/engine/simple_engine.h"
#include "netcore/net_codes.h"
#include "netcore/net_critical.h"
#include "platform/sockets.h"
#include "platform/thread_check.h"
#include "platform/threads.h"

namespace {

// Prime's caller tags for the library lock: labels, not result codes.
constexpr int32_t kPrimeWaitTag = -60;
constexpr int32_t kPrimeReleaseTag = -61;
// Written into SSLCertificateOptions.Size_ by Init before the options' address is handed to the
// connection record.
constexpr int32_t kCertificateOptionsSize = 5224;

/// "First n bytes of <what> = [...]" for LogDataBytes, with "..." when cut.
std::string FirstBytesLine(std::string_view what, std::string_view data, int32_t logDataBytes) {
    // The count shown is capped at the data's length: a LogDataBytes of 64 over 10 bytes shows 10
    // bytes and no ellipsis, while 64 over 100 bytes shows 64 followed by "...".
    const auto shown = std::min(data.size(), static_cast<std::size_t>(logDataBytes));
    return fmt::format("First {} bytes of {} = [{}]{}", shown, what, data.substr(0, shown),
                       shown < data.size() ? "..." : "");
}

}  // namespace

std::string_view NET::SimplePacketType::Data() const {
    // BinDataLen is clamped into 0 .. MaxBinData before the cut, so a length of -5 yields an empty
    // view and 20000 yields the first 16384 bytes.
    const auto length = static_cast<std::size_t>(std::clamp(BinDataLen, 0, NET::MaxBinData));
    return BinData.Whole().substr(0, length);
}

// LocalIP holds "<unknown>" until the address is known; every other field keeps its member
// default.
NetSimple::NetSimple() { Connection_.LocalIP = "<unknown>"; }
NetSimple::~NetSimple() = default;

// Fills the connection record in a fixed order: mode, certificate options and their address,
// notify thread, and the asynchronous-open defaults. It then calls Prime, which takes the event
// number; Open and Send refuse to work until Prime has set Initalised_.
void NetSimple::Init(uint32_t Mode) {
    Log(Mode == NET::SimpleClient ? "Initialising a new Client" : "Initialising a new Server", "NetSimple.Init",
        NET::ObjectNormalLine);
    Connection_.Mode = static_cast<int32_t>(Mode);
    SSLCertificateOptions.Size_ = kCertificateOptionsSize;
    Connection_.SSL_CertificateOptionsPointer_ = &SSLCertificateOptions;
    SSLCertificateOptions.CARootFile = ".\\CARoot.pem";
    // When UseThisThread is set beforehand, it names the owner thread; otherwise the thread
    // running Init becomes the owner. Every later BRACKWATER_ASSERT_THREAD checks against this
    // value.
    Connection_.NotifyThread = UseThisThread != 0 ? UseThisThread : platform::ThisThread();
    // Asynchronous opens are the default. They are bounded by 1200 hundredths, twelve seconds for
    // lookup and connect together. A caller may change both values after Init, because Open copies
    // them only when it runs.
    AsyncOpenUse = 1;
    AsyncOpenTimeOut = 1200;
    Prime();
}

void NetSimple::Prime() {
    if (Initalised_ == 1) {
        // Priming twice would take a second set of event numbers and lose the first.
        Log("Error. Prime called a second time; ignored.", "NetSimple.Prime", NET::ObjectErrorLine);
        return;
    }
    // The library lock is held across taking the event number and setting Initalised_.
    Wait_(kPrimeWaitTag);
    Connection_.NotifyEvent = NetGetUniqueEvent();
    // A 0 event is only logged: Initalised_ still becomes 1, so later calls go ahead with
    // NotifyEvent 0.
    if (Connection_.NotifyEvent == 0) {
        Log("Error getting new unique event. None was available.", "NetSimple.Prime", NET::ObjectErrorLine);
    }
    Initalised_ = 1;
    Release_(kPrimeReleaseTag);
}

// The checks run in order: first not primed, then already open or an asynchronous open pending.
// Each failure sets Error, clears the other two error codes and reports through ErrorTrap, leaving
// Connection_ untouched.
void NetSimple::Open(std::string_view Server, uint16_t Port) {
    BRACKWATER_ASSERT_THREAD(Connection_.NotifyThread, "the connection's owner thread");
    if (Initalised_ == 0) {
        Log("Error - Open being called before Init.", "NetSimple.Open", NET::ObjectErrorLine);
        Error = NET::kInitNotCalled;
        WinSockError = 0;
        SSLError = 0;
        ErrorTrap("The NetSimple object's Init() method was not called before the Open() method was called",
                  "NetSimple.Open");
        return;
    }
    if (OpenFlag != 0 || AsyncOpenBusy != 0) {
        Error = NET::kAlreadyOpen;
        WinSockError = 0;
        SSLError = 0;
        Log("Connection already open. Please close or abort the connection before trying to open a new connection.",
            "NetSimple(Client).Open", NET::ObjectNormalLine);
        ErrorTrap("The client connection could not be opened because the connection was already open",
                  "NetSimple.Open");
        return;
    }
    // Trailing blanks are cut, so "host   " is stored and logged as "host".
    const std::string_view server = platform::TrimRight(Server);
    ObjectLine(*this, "NetSimple(Client).Open", NET::ObjectNormalLine, "Attempting to connect to {} on Port {}", server,
               Port);
    // From here the error codes and AsyncOpenBusy start at 0, so a failed NetSimpleOpen leaves the
    // object neither open nor pending.
    Error = WinSockError = SSLError = AsyncOpenBusy = 0;
    // A Close whose second phase has not yet run leaves BetweenPhaseOneAnTwo_ at 1.
    // IgnorePhaseTwo_ then tells the local-close handling that a new open has taken the object
    // over, so it skips the old connection's second phase.
    if (BetweenPhaseOneAnTwo_ == 1) {
        IgnorePhaseTwo_ = 1;
        Log("Setting IgnorePhaseTwo = true. We weren't able to call PhaseTwo Close Down before this object is being "
            "used "
            "to open another connection. That's fine the Sparlin DLL will clean up our old connection for us.",
            "NetSimple.Open", NET::ObjectNormalLine);
    }
    // The settings are copied into Connection_ here, so changes to SSL, AsyncOpenUse or the
    // timeouts made after Open affect only the next Open.
    Connection_.Server = server;
    Connection_.Port = Port;
    Connection_.SSL = SSL;
    Connection_.SSL_Method = SSLMethod;
    Connection_.SSL_DontConnectOnOpen = SSLDontConnectOnOpen_;
    // Both timeouts are reset to 0 first, so a previous Open's values never carry over; 0 means a
    // blocking open and no idle reports.
    Connection_.AsyncOpenTimeout = 0;
    if (AsyncOpenUse != 0) {
        Connection_.AsyncOpenTimeout = AsyncOpenTimeOut;
        ObjectLine(*this, "NetSimple(Client).Open", NET::ObjectNormalLine,
                   "Will use Asynchronous Open. Timeout (hs) = {}", AsyncOpenTimeOut);
    }
    Connection_.InactiveTimeout = 0;
    if (InActiveTimeout != 0) {
        Connection_.InactiveTimeout = InActiveTimeout;
        ObjectLine(*this, "NetSimple(Client).Open", NET::ObjectNormalLine, "Will use InActive (Idle) Timeout (hs) = {}",
                   InActiveTimeout);
    }
    Error = NetSimpleOpen(Connection_);
    // Only Error carries the outcome of NetSimpleOpen; the other two codes are cleared after the
    // call.
    WinSockError = SSLError = 0;
    if (Error != 0) {
        CallErrorTrap_("Unable to Open Connection", "NetSimple(Client).Open");
        return;
    }
    // With a timeout the outcome arrives later. OpenFlag stays 0 and AsyncOpenBusy stays 1 until
    // Process gets packet type 7 or ErrorTrap reports the failure. Send refuses to run until then
    // because it checks OpenFlag.
    if (Connection_.AsyncOpenTimeout > 0) {
        OpenFlag = 0;
        AsyncOpenBusy = 1;
        ObjectLine(*this, "NetSimple(Client).Open", NET::ObjectNormalLine,
                   "Opening Connection Asynchrously (will wait for Process() or Err0rTrap() to be "
                   "called). on "
                   "Socket = {} SockID = {}",
                   Connection_.Socket, Connection_.SockID);
    } else {
        // Without a timeout the open has finished when NetSimpleOpen returns, so the connection
        // counts as open at once.
        OpenFlag = 1;
        ObjectLine(*this, "NetSimple(Client).Open", NET::ObjectNormalLine,
                   "Connection opened on Socket = {} SockID = {}", Connection_.Socket, Connection_.SockID);
    }
}

// Logs first, then validates in order: size over MaxBinData, not open, empty packet, missing host
// or port. Each failure sets Error and ends through CallErrorTrap_, and NetSimpleSend is reached
// only when all checks pass.
void NetSimple::Send() {
    BRACKWATER_ASSERT_THREAD(Connection_.NotifyThread, "the connection's owner thread");
    constexpr std::string_view kSend = "NetSimple.Send";
    if (Initalised_ == 0) {
        Log("Error - Open being called before Init.", kSend, NET::ObjectErrorLine);
        Error = NET::kInitNotCalled;
        ErrorTrap("The NetSimple object's Init() method was not called before the Open() method was called", kSend);
        return;
    }
    ObjectLine(*this, "NetSimple.Send (Client Mode)", NET::ObjectNormalLine,
               "Sending Data to HostName = {} OnSocket = {} SockID = {} Port = {} BinDataLen = {}",
               Connection_.Server.View(), Connection_.Socket, Connection_.SockID, Connection_.Port, Packet.BinDataLen);
    // LogWanted is asked before FirstBytesLine, so the copying and formatting are skipped while
    // logging is off.
    if (LogDataBytes > 0 && Packet.BinDataLen > 0 && LogWanted(NET::ObjectNormalLine)) {
        Log(FirstBytesLine("Data", Packet.Data(), LogDataBytes), "NetSimple.Send (Client Mode)", NET::ObjectNormalLine);
    }
    Error = WinSockError = SSLError = 0;
    // Size is checked before OpenFlag, so an oversize packet on a closed connection reports
    // kInvalidStructureSize rather than kNotOpen.
    if (Packet.BinDataLen > NET::MaxBinData) {
        Error = NET::kInvalidStructureSize;
        return CallErrorTrap_("Trying to send too much data in self.packet.binData and self.packet.binDataLen", kSend);
    }
    if (OpenFlag == 0) {
        Error = NET::kNotOpen;
        return CallErrorTrap_("The connection is not open and therefore the data can not be sent.", kSend);
    }
    if (Packet.BinDataLen <= 0) {
        Error = NET::kInvalidStructureSize;
        return CallErrorTrap_("Data length is less than or equal to zero", kSend);
    }
    if (Connection_.Server.Empty() || Connection_.Port == 0) {
        Error = NET::kHostOrSocketNotSet;
        return CallErrorTrap_("Hostname or Port are not set to anything. (You must call self.open first).", kSend);
    }
    Error = NetSimpleSend(Connection_, Packet);
    if (Error == 0) return;
    // kClientNotFound means the engine no longer has the connection, so OpenFlag drops to 0 in
    // every case. With DontErrorTrapInSendIfConnectionClosed at 1, that case is only logged and
    // the caller reads Error.
    if (Error == NET::kClientNotFound) OpenFlag = 0;
    if (Error == NET::kClientNotFound && DontErrorTrapInSendIfConnectionClosed == 1) {
        Log("While trying to send data, we discover the connection has been closed down. The programmer has chosen to "
            "handle the error himself.",
            kSend, NET::ObjectNormalLine);
        return;
    }
    Log("Error. Note to the programmer - look at the docs for info on the self.DontErrorTrapInSendIfConnectionClosed "
        "in "
        "the NetSimpleConnection property section.",
        kSend, NET::ObjectNormalLine);
    CallErrorTrap_("Error sending data", kSend);
}

// Only the first phase runs here: stored whole packets are freed, the engine starts the shutdown,
// and the object marks itself between phases. The engine then stores a packet of type 6 for the
// object, and the second phase follows from that.
void NetSimple::Close() {
    BRACKWATER_ASSERT_THREAD(Connection_.NotifyThread, "the connection's owner thread");
    ObjectLine(*this, "NetSimple.Close", NET::ObjectNormalLine,
               "Closing Client Socket = {} SockID = {} to Server = {} Originally Connected to Port = {}",
               Connection_.Socket, Connection_.SockID, Connection_.Server.View(), Connection_.Port);
    Error = WinSockError = SSLError = 0;
    if (OpenFlag == 0) {
        Log("Warning. Socket not open. Can not close", "NetSimple.Close", NET::ObjectNormalLine);
        return;
    }
    WholePacketFree(Connection_.SockID);
    // The flags below are set even when NetSimpleClose fails, so the object counts as closed
    // either way and Error alone tells of the failure.
    Error = NetSimpleClose(Connection_, 0, 0, NET::SimpleClosePhaseOne);
    // Stays 1 until the second phase has run; an Open made in between sets IgnorePhaseTwo_ instead
    // of waiting for it.
    BetweenPhaseOneAnTwo_ = 1;
    IgnorePhaseTwo_ = 0;
    OpenFlag = 0;
    if (Error != 0) CallErrorTrap_("Unable to Close connection", "NetSimple.Close");
}

// Unlike Close, Abort also acts on a pending asynchronous open, and it finishes in one step: both
// flags drop to 0 and no packet follows.
void NetSimple::Abort() {
    BRACKWATER_ASSERT_THREAD(Connection_.NotifyThread, "the connection's owner thread");
    ObjectLine(*this, "NetSimple.Abort", NET::ObjectNormalLine,
               "Aborting (immediately closing) Client Socket = {} SockID = {} to Server = {} "
               "Originally Connected "
               "to Port = {}",
               Connection_.Socket, Connection_.SockID, Connection_.Server.View(), Connection_.Port);
    Error = WinSockError = SSLError = 0;
    // Neither open nor pending: there is nothing to abort, so only a warning is logged and Error
    // stays 0.
    if (OpenFlag == 0 && AsyncOpenBusy == 0) {
        Log("Warning. Socket not open. Can not abort", "NetSimple.Abort", NET::ObjectNormalLine);
        return;
    }
    WholePacketFree(Connection_.SockID);
    Error = NetSimpleClose(Connection_, 0, 0, NET::SimpleCloseAbort);
    OpenFlag = 0;
    AsyncOpenBusy = 0;
    if (Error != 0) CallErrorTrap_("Unable to Abort (Close) connection", "NetSimple.Abort");
}

// Runs Close or Abort first, while NotifyEvent still belongs to the object, then frees the event
// number and clears NotifyThread.
void NetSimple::Kill() {
    if (OpenFlag == 1) Close();
    if (AsyncOpenBusy != 0) Abort();
    NetFreeUniqueEvent(Connection_.NotifyEvent);
    Connection_.NotifyThread = 0;
}

void NetSimple::GetInfo(int32_t Options, int32_t Socket, int32_t SockID) {
    // Socket and SockID both 0 select this object's own connection.
    if (Socket == 0 && SockID == 0) {
        Socket = Connection_.Socket;
        SockID = Connection_.SockID;
    }
    // Options 1 counts packets only and 2 also fills the byte total; any other value is logged and
    // leaves both fields untouched.
    if (Options != 1 && Options != 2) {
        ObjectLine(*this, "NetSimple.GetInfo", NET::ObjectErrorLine, "Illegal p_Options = {}", Options);
        return;
    }
    int64_t bytes = 0;
    OutgoingDLLPackets = NetSimpleOutgoingPackets(Socket, SockID, &bytes);
    OutgoingDLLPacketsBytes = Options == 2 ? static_cast<int32_t>(bytes) : 0;
}

// Sums the engine's queued bytes for this connection and the bytes the socket itself holds
// unacknowledged, capped at INT32_MAX. For example, 3000 queued plus 1460 in the socket gives
// 4460.
int32_t NetSimple::UnacknowledgedBytes() const {
    NetCriticalHold hold;  // the engine may be writing the queue's rest on the callback thread
    // A closed object or socket 0 gives 0 without asking the engine.
    if (OpenFlag == 0 || Connection_.Socket == 0) return 0;
    int64_t queued = 0;
    NetSimpleOutgoingPackets(Connection_.Socket, Connection_.SockID, &queued);
    return static_cast<int32_t>(
        std::min<int64_t>(queued + platform::UnacknowledgedBytes(Connection_.Socket), INT32_MAX));
}

// The owner's hooks; empty here.
void NetSimple::Process() {}
// Derived classes override ConnectionClosed to learn of a remote close.
void NetSimple::ConnectionClosed() {}

// Kept for the interface's completeness (see the header): they do nothing.
void NetSimple::CloseServerConnection(int32_t, int32_t) {}
void NetSimple::AbortServerConnection(int32_t, int32_t) {}
void NetSimple::PartiallyCloseServer() {}
void NetSimple::RefreshQServerConnections(int32_t) {}
void NetSimple::Ping(std::string_view, int32_t) {}
void NetSimple::SSLSwitchToSSL_(int32_t, int32_t) {}
void NetSimple::SSLGetRemoteCertificate_(int32_t, int32_t, int32_t) {}
// Both SSL getters return an empty string for every field name.
std::string NetSimple::SSLGetSubjectField(std::string_view) { return {}; }
std::string NetSimple::SSLGetIssuerField(std::string_view) { return {}; }
void NetSimple::WholePacketSend(std::string_view, int32_t) {}
void NetSimple::WholePacketStorePartialPacket() {}
void NetSimple::WholePacketTruncate(int32_t) {}
void NetSimple::WholePacketCheckForWhole() {}
// Close and Abort call this before the engine close; as it is empty, that call has no effect.
void NetSimple::WholePacketFree(int32_t) {}
