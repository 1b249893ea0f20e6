/*
 * Builds IPv4/TCP packets for a TcpCapture and writes them through libpcap, which is loaded with
 * dlopen. Packet lays out fixed 20-byte headers without options and computes both checksums.
 * Segment keeps a next-sequence counter for each direction, so each packet acknowledges the other
 * side's next number. Create loads libpcap, opens a dead raw-IPv4 handle, opens the file itself,
 * hands it to pcap_dump_fopen and flushes the header. The Writer destructor closes the dumper
 * before the handle.
 */
#include "capture/tcp_capture.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pcap/pcap.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace capture {
namespace {

constexpr std::size_t kIpHeader = 20;
constexpr std::size_t kTcpHeader = 20;
constexpr int kSnapLength = 65535;
// 65535 - 20 - 20 = 65495 payload bytes. A full packet is therefore exactly the snap length and
// fits the 16-bit IP total length.
constexpr std::size_t kLargestPayload = kSnapLength - kIpHeader - kTcpHeader;
constexpr uint8_t kTcpProtocol = 6;
constexpr uint8_t kTimeToLive = 64;
constexpr uint16_t kWindow = 65535;

// TCP flags (RFC 9293).
constexpr uint8_t kFin = 0x01;
constexpr uint8_t kSyn = 0x02;
constexpr uint8_t kRst = 0x04;
constexpr uint8_t kPush = 0x08;
constexpr uint8_t kAck = 0x10;

// Initial sequence numbers: any value serves, as long as each side keeps counting from it.
constexpr uint32_t kLocalFirstSequence = 0x10000000;
constexpr uint32_t kRemoteFirstSequence = 0x20000000;

// Stores big-endian, in network order. Bits of `value` above 16 are dropped.
void Put16(std::vector<uint8_t>& out, std::size_t at, uint32_t value) {
    out[at] = static_cast<uint8_t>(value >> 8);
    out[at + 1] = static_cast<uint8_t>(value);
}
void Put32(std::vector<uint8_t>& out, std::size_t at, uint32_t value) {
    Put16(out, at, value >> 16);
    Put16(out, at + 2, value & 0xFFFF);
}

/// Ones' complement sum of 16-bit words (RFC 1071), not yet folded.
uint32_t Sum(std::span<const uint8_t> bytes, uint32_t sum = 0) {
    // An odd trailing byte is padded with a zero low byte: bytes 01 02 03 sum to 0x0102 + 0x0300 =
    // 0x0402. The `sum` argument lets the pseudo header's sum seed the segment's.
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        uint32_t high = bytes[i];
        uint32_t low = i + 1 < bytes.size() ? bytes[i + 1] : 0;
        sum += (high << 8) | low;
    }
    return sum;
}
uint16_t Fold(uint32_t sum) {
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

struct SegmentFields {
    Endpoint from;
    Endpoint to;
    uint32_t sequence = 0;
    uint32_t acknowledged = 0;
    uint8_t flags = 0;
};

/// An IPv4 packet holding one TCP segment, both checksums filled in.
std::vector<uint8_t> Packet(const SegmentFields& f, std::span<const uint8_t> payload) {
    const std::size_t total = kIpHeader + kTcpHeader + payload.size();
    std::vector<uint8_t> out(total, 0);
    out[0] = 0x45;  // version 4, header of five words
    Put16(out, 2, static_cast<uint32_t>(total));
    out[6] = 0x40;  // don't fragment
    out[8] = kTimeToLive;
    out[9] = kTcpProtocol;
    Put32(out, 12, f.from.address);
    Put32(out, 16, f.to.address);
    // The checksum field at offset 10 is still zero when the header is summed, as the checksum
    // requires.
    Put16(out, 10, Fold(Sum(std::span(out).first(kIpHeader))));

    const std::size_t tcp = kIpHeader;
    Put16(out, tcp, f.from.port);
    Put16(out, tcp + 2, f.to.port);
    Put32(out, tcp + 4, f.sequence);
    // The acknowledgement number is written only with ACK set, so the opening SYN carries 0.
    Put32(out, tcp + 8, (f.flags & kAck) != 0 ? f.acknowledged : 0);
    out[tcp + 12] = 0x50;  // header of five words
    out[tcp + 13] = f.flags;
    Put16(out, tcp + 14, kWindow);
    std::copy(payload.begin(), payload.end(), out.begin() + static_cast<std::ptrdiff_t>(tcp + kTcpHeader));
    // The TCP checksum covers a pseudo header: both addresses, protocol, TCP length.
    const auto segment = std::span(out).subspan(tcp);
    // Bytes 12 to 19 are the source and destination addresses already written, and the TCP
    // checksum field is still zero. A 10-byte payload gives a TCP length of 30.
    uint32_t pseudo = Sum(std::span(out).subspan(12, 8)) + kTcpProtocol + static_cast<uint32_t>(segment.size());
    Put16(out, tcp + 16, Fold(Sum(segment, pseudo)));
    return out;
}

/// The few libpcap functions a capture uses, loaded on first use.
struct Pcap {
    decltype(&pcap_open_dead) openDead = nullptr;
    decltype(&pcap_dump_fopen) dumpFopen = nullptr;
    decltype(&pcap_dump) dump = nullptr;
    decltype(&pcap_dump_flush) dumpFlush = nullptr;
    decltype(&pcap_dump_close) dumpClose = nullptr;
    decltype(&pcap_close) close = nullptr;
    decltype(&pcap_geterr) geterr = nullptr;
};

template <typename F>
bool Find(void* library, const char* name, F& function) {
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}

/// libpcap, or nullptr with `error` when it cannot be loaded. Any thread.
const Pcap* LoadPcap(std::string& error) {
    // The initialiser runs once, even across threads. Names are tried in order and the first that
    // opens is used. A failed load is remembered, so later calls fail at once without loading
    // again.
    static const Pcap* const loaded = []() -> const Pcap* {
        void* library = nullptr;
        for (const char* name : {"libpcap.so.0.8", "libpcap.so.1", "libpcap.so"})
            if ((library = dlopen(name, RTLD_NOW | RTLD_LOCAL)) != nullptr) break;
        static Pcap pcap;
        if (library == nullptr || !Find(library, "pcap_open_dead", pcap.openDead) ||
            !Find(library, "pcap_dump_fopen", pcap.dumpFopen) || !Find(library, "pcap_dump", pcap.dump) ||
            !Find(library, "pcap_dump_flush", pcap.dumpFlush) || !Find(library, "pcap_dump_close", pcap.dumpClose) ||
            !Find(library, "pcap_close", pcap.close) || !Find(library, "pcap_geterr", pcap.geterr))
            return nullptr;
        return &pcap;
    }();
    // The message is set on every failing call, not only the first.
    if (loaded == nullptr) error = "cannot load libpcap (libpcap0.8) to write a capture";
    return loaded;
}

/// `path` opened for writing from its start, without following a symbolic
/// link and only when it is new or a regular file; -1 with `error`.
int OpenCaptureFile(const std::string& path, std::string& error) {
    // O_NONBLOCK keeps open from waiting on a FIFO; the flag is cleared again before anything is
    // written. Because of short-circuit order, truncation happens only after the path proves to be
    // a regular file.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        error = "cannot write " + path + ": " + (errno == ELOOP ? "it is a symbolic link" : std::strerror(errno));
        return -1;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || ftruncate(fd, 0) != 0) {
        // S_ISREG tells the two failures apart. A failed fstat leaves `status` zeroed and is
        // reported as not a regular file.
        error = "cannot write " + path + ": " + (S_ISREG(status.st_mode) ? std::strerror(errno) : "not a regular file");
        ::close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace

struct TcpCapture::Writer {
    const Pcap* pcap = nullptr;
    pcap_t* handle = nullptr;
    pcap_dumper_t* dumper = nullptr;

    ~Writer() {
        if (dumper != nullptr) pcap->dumpClose(dumper);
        if (handle != nullptr) pcap->close(handle);
    }
    /// False when the packet did not reach the file.
    bool Write(const std::vector<uint8_t>& packet) {
        pcap_pkthdr header{};
        // Each segment is stamped with the wall-clock time at which it is written. caplen equals
        // len, so packets are stored whole; Sent and Received split payloads to fit the snap
        // length.
        gettimeofday(&header.ts, nullptr);
        header.caplen = static_cast<bpf_u_int32>(packet.size());
        header.len = header.caplen;
        pcap->dump(reinterpret_cast<u_char*>(dumper), &header, packet.data());
        return pcap->dumpFlush(dumper) == 0;  // complete on disk even if a signal ends the program next
    }
};

std::unique_ptr<TcpCapture> TcpCapture::Create(const std::string& path, std::string& error) {
    auto writer = std::make_unique<Writer>();
    writer->pcap = LoadPcap(error);
    if (writer->pcap == nullptr) return nullptr;
    writer->handle = writer->pcap->openDead(DLT_RAW, kSnapLength);  // raw IPv4 packets, no link layer
    if (writer->handle == nullptr) {
        error = "cannot start a capture";
        return nullptr;
    }
    const int fd = OpenCaptureFile(path, error);
    if (fd < 0) return nullptr;
    // After fdopen succeeds, the FILE owns fd. After pcap_dump_fopen succeeds, the dumper owns the
    // FILE, and the Writer destructor releases both.
    FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    writer->dumper = writer->pcap->dumpFopen(writer->handle, file);
    if (writer->dumper == nullptr) {
        error = "cannot write " + path + ": " + writer->pcap->geterr(writer->handle);
        fclose(file);
        return nullptr;
    }
    // Flushing the file header at once makes even a capture with no segments a readable file.
    if (writer->pcap->dumpFlush(writer->dumper) != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    return std::unique_ptr<TcpCapture>(new TcpCapture(std::move(writer)));
}

TcpCapture::TcpCapture(std::unique_ptr<Writer> writer) : writer_(std::move(writer)) {}
TcpCapture::~TcpCapture() = default;

void TcpCapture::Segment(bool outgoing, uint8_t flags, std::span<const uint8_t> payload) {
    uint32_t& next = outgoing ? localNext_ : remoteNext_;
    SegmentFields fields{outgoing ? local_ : remote_, outgoing ? remote_ : local_, next,
                         outgoing ? remoteNext_ : localNext_, flags};
    // Only the first write failure is kept; later segments are still built, counted and sequenced.
    if (!writer_->Write(Packet(fields, payload)) && error_.empty()) error_ = std::strerror(errno);
    // SYN and FIN each take one sequence number. A local SYN at 0x10000000 moves localNext_ to
    // 0x10000001, and a 12-byte send after it moves localNext_ to 0x1000000D.
    next += static_cast<uint32_t>(payload.size()) + ((flags & (kSyn | kFin)) != 0 ? 1 : 0);
    ++segments_;
}

void TcpCapture::Connected(Endpoint local, Endpoint remote) {
    local_ = local;
    remote_ = remote;
    // Both counters restart for every connection, so a second connection in the same file begins
    // at the same numbers.
    localNext_ = kLocalFirstSequence;
    remoteNext_ = kRemoteFirstSequence;
    Segment(true, kSyn, {});
    Segment(false, kSyn | kAck, {});
    Segment(true, kAck, {});
    connected_ = true;
}

void TcpCapture::Sent(std::span<const uint8_t> bytes) {
    // A payload beyond one IPv4 packet (never a Modbus frame) goes in several segments.
    for (std::size_t at = 0; at < bytes.size(); at += kLargestPayload)
        Segment(true, kPush | kAck, bytes.subspan(at, std::min(kLargestPayload, bytes.size() - at)));
}

void TcpCapture::Received(std::span<const uint8_t> bytes) {
    // An empty span writes no segment.
    for (std::size_t at = 0; at < bytes.size(); at += kLargestPayload)
        Segment(false, kPush | kAck, bytes.subspan(at, std::min(kLargestPayload, bytes.size() - at)));
}

void TcpCapture::Closed(End end) {
    // Nothing is written before Connected or after a first Closed. A second end for the same
    // connection therefore adds no segments.
    if (!connected_) return;
    switch (end) {
        case End::LocalClose:  // the peer's answer is not seen: nothing of it is written
            Segment(true, kFin | kAck, {});
            break;
        case End::LocalAbort:
            Segment(true, kRst | kAck, {});
            break;
        case End::PeerClose:  // the library shuts its side down in answer
            Segment(false, kFin | kAck, {});
            Segment(true, kFin | kAck, {});
            break;
        case End::PeerReset:
            Segment(false, kRst | kAck, {});
            break;
    }
    connected_ = false;
}

}  // namespace capture
