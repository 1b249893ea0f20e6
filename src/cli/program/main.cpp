// brackwater-cli: reads, writes and polls a DL06 controller from a terminal
// or a script, on the same connection object and messaging as the window.
// See `brackwater-cli --help` and the README section "Command line".
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "cli/run.h"
#include "cli/session.h"
#include "net/callback/callback_window.h"
#include "netcore/net_startup.h"
#include "platform/command_line.h"

namespace {

constexpr std::chrono::seconds kCallBackEndBound{5};

void OnStopSignal(int) { cli::Interrupt(); }

/// Ctrl+C and SIGTERM end a poll (or a pending wait) as a normal end, so the
/// capture file and the connection are closed properly. The session's waits
/// are bounded slices, so the flag is seen within one slice.
void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

/// A closed standard stream gets /dev/null opened the other way round in its
/// place: writes to it fail (so a lost output is reported, not silent), and no
/// socket the program opens takes its number.
void HoldClosedStandardStreams() {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(fd, F_GETFD) != -1) continue;
        const int held = open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (held >= 0 && held != fd) {
            dup2(held, fd);
            close(held);
        }
    }
}

/// The network library for a client of one controller: the sockets layer and
/// logging switches only (no registry store, no local host name lookup).
struct ClientLibrary {
    ClientLibrary() { DLLStartUpClientOnly(); }
    ~ClientLibrary() { DLLShutDown(); }
    ClientLibrary(const ClientLibrary&) = delete;
    ClientLibrary& operator=(const ClientLibrary&) = delete;
};

}  // namespace

int main(int argc, char** argv) {
    HoldClosedStandardStreams();
    CatchStopSignals();
    std::signal(SIGPIPE, SIG_IGN);  // a closed pipe is a failed write, reported with exit status 5
    platform::SetCommandLine(argc, argv);
    int status = 0;
    {
        ClientLibrary library;  // the library starts first and shuts down last
        cli::TextOut out(STDOUT_FILENO, true);
        cli::TextOut err(STDERR_FILENO, false);
        status = cli::RunCommandLine({argv + 1, argv + argc}, out, err);
        out.Flush();
        NetCloseCallBackWindow();
        NetWaitForCallBackWindowEnd(kCallBackEndBound);
    }
    return status;
}
