/*
 * Records a connection's traffic in a TcpCapture by overriding its send, process and close steps.
 * Each step notes the event in the capture and also runs the inherited MyC step. The synthetic
 * handshake is written lazily by NoteConnection from the socket's real local and peer addresses.
 * That happens the first time data moves or an asynchronous open succeeds, and is skipped while
 * the capture already holds a connection.
 */
#include "capture/capturing_connection.h"

#include <arpa/inet.h>

#include <vector>

#include "platform/sockets.h"
#include "platform/winsock_errors.h"

namespace capture {
namespace {

/// Host byte order of an address the sockets layer gives in network order.
Endpoint FromSocketAddress(const platform::SockAddrIn& address) {
    return {ntohl(address.sin_addr), ntohs(address.sin_port)};
}

}  // namespace

// If either address lookup fails, nothing is written, and the next send or receive tries again.
void CapturingConnection::NoteConnection() {
    if (capture_.Connection()) return;
    const platform::SocketHandle socket = Connection_.Socket;
    platform::SockAddrIn local;
    platform::SockAddrIn remote;
    if (platform::getsockname(socket, local) != 0 || platform::getpeername(socket, remote) != 0) return;
    capture_.Connected(FromSocketAddress(local), FromSocketAddress(remote));
}

void CapturingConnection::Send() {
    const std::string_view frame = Packet.Data();
    // The frame is copied before the inherited Send runs, so the bytes recorded are the ones
    // handed to it. A failed send or an empty frame records nothing.
    std::vector<uint8_t> bytes(frame.begin(), frame.end());
    MyC::Send();
    if (Error != 0 || bytes.empty()) return;  // nothing went to the socket engine
    NoteConnection();
    capture_.Sent(bytes);
}

void CapturingConnection::Process() {
    if (Packet.PacketType == NET::SimpleAsyncOpenSuccessful) NoteConnection();
    if (Packet.PacketType == NET::SimplePartialDataPacket) {
        NoteConnection();
        const std::string_view data = Packet.Data();
        capture_.Received({reinterpret_cast<const uint8_t*>(data.data()), data.size()});
    }
    MyC::Process();
}

void CapturingConnection::Close() {
    capture_.Closed(TcpCapture::End::LocalClose);
    MyC::Close();
}

void CapturingConnection::Abort() {
    capture_.Closed(TcpCapture::End::LocalAbort);
    MyC::Abort();
}

void CapturingConnection::ConnectionClosed() {
    // A connection reset or abort error is recorded as an RST from the peer. Any other reason is
    // recorded as the peer's FIN.
    const bool reset =
        Packet.WinSockError == platform::WSAECONNRESET || Packet.WinSockError == platform::WSAECONNABORTED;
    capture_.Closed(reset ? TcpCapture::End::PeerReset : TcpCapture::End::PeerClose);
    MyC::ConnectionClosed();
}

std::unique_ptr<MyC> MakeCapturingConnection(TestData& data, TestWindowServices& window, TcpCapture& capture) {
    return std::make_unique<CapturingConnection>(data, window, capture);
}

}  // namespace capture
