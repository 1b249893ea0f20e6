// controller_care: how the window treats a controller that fails, with its
// real connection object and library on the system clock (no screen).
//
//   controller_care --closer [--seconds 30]
//       against a server on 127.0.0.1 that accepts each connection and closes
//       it at once, Request Inputs ticked: connection attempts in the time
//       (target: at most 8 in 30 s).
//   controller_care --server ADDR --port N --outage S --impair PATH [--sim-log FILE]
//       polling Request Inputs every half second from a simulator reached
//       through impair.sh's link; after 5 s of polling the link goes dark for
//       S seconds (impair.sh set '{"blackhole":1}'), then comes back. Prints
//       the seconds from the link's return to the first reply, and, from the
//       simulator's --verbose log, how many copies of each request reached it
//       (targets: at most 10 s, at most 3 copies).
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <thread>

#include "bench/bench_support.h"
#include "bench/clocked_host.h"
#include "modbus/test_connection.h"
#include "window/test_settings.h"
#include "window/test_window.h"

namespace {

using bench::Clock;
using bench::Require;

/// Accepts connections on 127.0.0.1 and closes each at once; counts them.
class ClosingServer {
public:
    ClosingServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        Require(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0, "bind");
        Require(::listen(listener_, 16) == 0, "listen");
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            for (;;) {
                const int client = ::accept(listener_, nullptr, nullptr);
                if (client < 0) return;  // the listener was shut down
                ++accepted_;
                ::close(client);
            }
        });
    }
    ~ClosingServer() {
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    uint16_t Port() const { return port_; }
    int Accepted() const { return accepted_.load(); }

private:
    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<int> accepted_{0};
    std::thread thread_;
};

/// The window's connection, counting opens and data packets.
class CountingConnection : public MyC {
public:
    using MyC::MyC;
    void Open(std::string_view server, uint16_t port) override {
        ++opens;
        MyC::Open(server, port);
    }
    void Process() override {
        if (Packet.PacketType == NET::SimplePartialDataPacket) lastData = Clock::now();
        MyC::Process();
    }
    int opens = 0;
    Clock::time_point lastData{};
};

struct Window {
    explicit Window(const std::string& settingsFile) {
        window::TestWindowParts parts;
        parts.settingsFile = settingsFile;
        parts.connection = [this](TestData& data, TestWindowServices& services) {
            auto made = std::make_unique<CountingConnection>(data, services);
            connection = made.get();
            return made;
        };
        window = std::make_unique<window::TestWindow>(host, std::move(parts));
        Require(host.Start(window->ThisWindow) == 0, "the window's Init");
        host.Tick("RequestInputs");
        host.Press("BOpen");
    }
    ~Window() { host.Close(); }
    void RunFor(double seconds) {
        host.RunUntil(Clock::now() +
                      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
    }
    bench::ClockedHost host;
    CountingConnection* connection = nullptr;
    std::unique_ptr<window::TestWindow> window;
};

std::string SettingsIn(const std::filesystem::path& directory, const std::string& server, uint16_t port) {
    TestData settings;
    settings.TimerValue = 8;
    settings.Server = server;
    settings.Port = port;
    settings.AfterSendPauseValue = 20;
    settings.SendAllTimerValue = 50;
    const std::string file = (directory / "Brackwater.ini").string();
    window::WriteTestSettings(settings, file);
    return file;
}

void Impair(const std::string& tool, const char* json) {
    const std::string command = tool + " set '" + json + "' >/dev/null";
    Require(std::system(command.c_str()) == 0, "impair.sh set");
}

/// Copies per transaction identifier in the simulator's --verbose log.
std::map<int, int> CopiesInLog(const std::string& file) {
    std::map<int, int> copies;
    std::ifstream in(file);
    const std::regex tid(" tid ([0-9]+) ");
    for (std::string line; std::getline(in, line);) {
        std::smatch match;
        if (std::regex_search(line, match, tid)) ++copies[std::stoi(match[1])];
    }
    return copies;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::string pattern = (std::filesystem::temp_directory_path() / "brackwater-bench-XXXXXX").string();
    Require(mkdtemp(pattern.data()) != nullptr, "a temporary directory");
    bench::Library library;

    if (bench::NumberOption(argc, argv, "--outage", -1) < 0) {  // --closer
        ClosingServer server;
        const long seconds = bench::NumberOption(argc, argv, "--seconds", 30);
        {
            Window window(SettingsIn(pattern, "127.0.0.1", server.Port()));
            window.RunFor(static_cast<double>(seconds));
            std::printf(
                "against a server that accepts and closes at once: %d connection attempts in %ld s, %d "
                "accepted (target: at most 8 in 30 s)\n",
                window.connection->opens, seconds, server.Accepted());
        }
        std::filesystem::remove_all(pattern);
        return 0;
    }

    const std::string server = bench::TextOption(argc, argv, "--server", "10.213.0.2");
    const auto port = static_cast<uint16_t>(bench::NumberOption(argc, argv, "--port", 5020));
    const long outage = bench::NumberOption(argc, argv, "--outage", 3);
    const std::string tool = bench::TextOption(argc, argv, "--impair", "../shared/tools/impair/impair.sh");
    const std::string log = bench::TextOption(argc, argv, "--sim-log", "");
    {
        Window window(SettingsIn(pattern, server, port));
        window.RunFor(5);
        Require(window.connection->OpenFlag == 1, "the connection through the link opens");
        Impair(tool, R"({"blackhole":1})");
        window.RunFor(static_cast<double>(outage));
        Impair(tool, R"({"blackhole":0})");
        const auto back = Clock::now();
        for (int waited = 0; waited < 60 && window.connection->lastData <= back; ++waited) window.RunFor(0.5);
        const double recovery = window.connection->lastData > back
                                    ? std::chrono::duration<double>(window.connection->lastData - back).count()
                                    : -1;
        window.RunFor(5);
        std::printf(
            "outage of %ld s: first reply %.1f s after the link came back (target at most 10 s; -1: none "
            "within 30 s); %d opens in all\n",
            outage, recovery, window.connection->opens);
    }
    if (!log.empty()) {
        int most = 0;
        int requests = 0;
        long copies = 0;
        for (const auto& [tid, count] : CopiesInLog(log)) {
            most = std::max(most, count);
            ++requests;
            copies += count;
        }
        std::printf("the simulator saw %ld copies of %d requests; at most %d copies of one (target at most 3)\n",
                    copies, requests, most);
    }
    std::filesystem::remove_all(pattern);
    return 0;
}
