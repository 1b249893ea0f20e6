#include "bench/timed_connection.h"

#include <atomic>
#include <chrono>
#include <iostream>
#include <string>
#include <thread>

#include "bench/bench_support.h"

namespace bench {
namespace {
bool gAnyFailed = false;  // main thread only, like the connections

// The pump being watched: its thread's number while it pumps (0 otherwise),
// and a count of the events it took. Written by the pump, read by the watch.
std::atomic<int> gPumpThread{0};
std::atomic<uint64_t> gTaken{0};

/// The watch thread: looks once a second; never joined (it sleeps until exit).
void Watch() {
    constexpr auto kQuiet = std::chrono::seconds(10);
    uint64_t lastTaken = 0;
    auto quietSince = std::chrono::steady_clock::now();
    for (;;) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const int thread = gPumpThread.load();
        const uint64_t taken = gTaken.load();
        const auto now = std::chrono::steady_clock::now();
        if (thread == 0 || taken != lastTaken) {
            lastTaken = taken;
            quietSince = now;
        } else if (now - quietSince >= kQuiet) {
            platform::PostEvent(PumpWatch::StuckEvent, thread);
            quietSince = now;
        }
    }
}
}  // namespace

PumpWatch::PumpWatch() {
    [[maybe_unused]] static const bool started = (std::thread(Watch).detach(), true);
    gPumpThread.store(platform::ThisThread());
}

PumpWatch::~PumpWatch() { gPumpThread.store(0); }

void PumpWatch::Took() { gTaken.fetch_add(1, std::memory_order_relaxed); }

bool AnyConnectionFailed() { return gAnyFailed; }

TimedConnection::TimedConnection() {
    SuppressErrorMsg = 1;
    Init(NET::SimpleClient);
}

void TimedConnection::Process() {
    if (Packet.PacketType != NET::SimplePartialDataPacket) return;
    received_ += Packet.BinDataLen;
    if (received_ >= static_cast<int64_t>(kReplyBytes)) roundTrips_ += 1;
}

void TimedConnection::StartOpen(std::string_view server, uint16_t port) {
    AsyncOpenUse = 1;
    AsyncOpenTimeOut = 1200;
    Open(server, port);
}

void TimedConnection::SendRequest(uint16_t tid) {
    const auto frame = ReadRegistersRequest(tid);
    Packet.BinData.Set(std::string_view(reinterpret_cast<const char*>(frame.data()), frame.size()));
    Packet.BinDataLen = static_cast<int32_t>(frame.size());
    received_ = 0;
    Send();
    if (Error != 0) failed_ = gAnyFailed = true;
}

bool TimedConnection::ReplyComplete() const { return received_ >= static_cast<int64_t>(kReplyBytes); }

void TimedConnection::ErrorTrap(std::string_view ErrorStr, std::string_view FunctionName) {
    failed_ = gAnyFailed = true;
    std::cerr << "connection error " << Error << ": " << ErrorStr << " (" << FunctionName << ")\n";
}

}  // namespace bench
