// A pcap file of one TCP client connection as it went on the wire: the
// connection's bytes become IPv4/TCP segments between its real local and
// remote addresses and ports, with sequence and acknowledgement numbers and
// the time each segment was sent or received. A synthesised handshake opens
// each connection; it ends with the FIN or RST of the side that ended it (the
// peer's only when the peer closed or reset), so Wireshark and tshark follow
// the stream and decode it as Modbus/TCP (port 502, or "decode as" for
// another port).
//
// libpcap is loaded when the first capture is created, so a program that
// captures nothing never loads it. Every segment is flushed to the file at
// once: the file is complete and readable whenever the program ends, normally
// or by a signal; a failed write is kept in Error().
//
// Owner's thread only (the thread of the connection it records).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace capture {

/// An IPv4 address and port, both in host byte order.
struct Endpoint {
    uint32_t address = 0;
    uint16_t port = 0;
};

class TcpCapture {
public:
    /// Creates (or truncates) `path` and writes the file header; nullptr with
    /// `error` set when the file cannot be written. A symbolic link, or
    /// anything but a new or regular file, is refused.
    static std::unique_ptr<TcpCapture> Create(const std::string& path, std::string& error);
    ~TcpCapture();
    TcpCapture(const TcpCapture&) = delete;
    TcpCapture& operator=(const TcpCapture&) = delete;

    /// A connection from `local` to `remote` was made: SYN, SYN-ACK, ACK.
    void Connected(Endpoint local, Endpoint remote);
    /// Bytes written to the connection, as one segment from local to remote.
    void Sent(std::span<const uint8_t> bytes);
    /// Bytes read from the connection, as one segment from remote to local.
    void Received(std::span<const uint8_t> bytes);
    enum class End { LocalClose, LocalAbort, PeerClose, PeerReset };
    /// The connection ended: closed or reset by this side or by the peer.
    void Closed(End end);

    /// Why the file could not be written; empty while all went well.
    const std::string& Error() const { return error_; }

    bool Connection() const { return connected_; }
    /// The local port of the connection last recorded.
    uint16_t LocalPort() const { return local_.port; }
    /// Segments written so far.
    uint64_t Segments() const { return segments_; }

private:
    struct Writer;
    explicit TcpCapture(std::unique_ptr<Writer> writer);
    /// One segment from `from` (local when `outgoing`) with `flags` and `payload`.
    void Segment(bool outgoing, uint8_t flags, std::span<const uint8_t> payload);

    std::unique_ptr<Writer> writer_;
    bool connected_ = false;
    Endpoint local_;
    Endpoint remote_;
    uint32_t localNext_ = 0;   // next sequence number from local to remote
    uint32_t remoteNext_ = 0;  // next sequence number from remote to local
    uint64_t segments_ = 0;
    std::string error_;
};

}  // namespace capture
