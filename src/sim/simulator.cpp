/*
 * Runs the simulator's lifecycle and passes commands to its server thread. Start builds the reply
 * builder, the listener and the epoll set before launching Run, and Stop joins the thread and
 * drops the builder. Other threads write a command under commandMutex_ with a new generation
 * number, then wake the loop through the eventfd. They then wait on applied_ until that generation
 * has been applied or the simulator has stopped.
 */
#include "sim/simulator.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <modbus/modbus.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "sim/client_connection.h"
#include "sim/reply_builder.h"

namespace sim {
namespace {

constexpr int kListenBacklog = 16;

void SetError(std::string* error, std::string text) {
    if (error != nullptr) *error = std::move(text);
}

uint16_t BoundPort(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    return ntohs(address.sin_port);
}

}  // namespace

Dl06Simulator::Dl06Simulator(SimulatorOptions options)
    : options_(std::move(options)), wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (wakeFd_ < 0) throw std::runtime_error("eventfd failed");
    // A change to the fault plan wakes the loop, so that its next ApplyCommands can release held
    // replies.
    faults_.SetChangedHook([this] { Wake(); });
}

Dl06Simulator::~Dl06Simulator() {
    Stop();
    // The hook captures `this`, so it must not outlive the object.
    faults_.SetChangedHook(nullptr);
    close(wakeFd_);
}

bool Dl06Simulator::Start(std::string* error) {
    // A second Start while running does nothing and reports success.
    if (thread_.joinable()) return true;
    try {
        if (!builder_) builder_ = std::make_unique<ReplyBuilder>();
    } catch (const std::exception& failure) {
        SetError(error, failure.what());
        return false;
    }
    if (!OpenListener(error)) return false;
    epollFd_ = epoll_create1(EPOLL_CLOEXEC);  // closed by the server thread when it ends
    if (epollFd_ < 0) {
        SetError(error, std::string("epoll_create1: ") + std::strerror(errno));
        CloseListener();
        return false;
    }
    stopRequested_ = false;
    {
        std::lock_guard lock(commandMutex_);
        // This is set under the lock because WaitApplied's predicate reads it under that lock;
        // Stop clears it the same way before notifying.
        running_ = true;
    }
    thread_ = std::thread([this] { Run(); });
    return true;
}

void Dl06Simulator::Stop() {
    if (!thread_.joinable()) return;
    stopRequested_ = true;
    Wake();
    thread_.join();
    builder_.reset();  // its socket pair too: a stopped simulator holds no socket
    {
        std::lock_guard lock(commandMutex_);
        running_ = false;
    }
    // This frees callers whose command the finished loop never applied.
    applied_.notify_all();
}

bool Dl06Simulator::Running() const { return running_.load(); }

uint16_t Dl06Simulator::Port() const { return port_.load(); }

/// Listens through libmodbus. Owner's thread before the server thread runs, or the server thread.
bool Dl06Simulator::OpenListener(std::string* error) {
    in_addr parsed{};
    if (inet_pton(AF_INET, options_.bindAddress.c_str(), &parsed) != 1) {
        SetError(error, "not an IPv4 address: " + options_.bindAddress);
        return false;
    }
    // On a restart, port_ keeps the first bound port, so a port of 0 in the options does not move
    // the simulator.
    const uint16_t port = port_.load() != 0 ? port_.load() : options_.port;
    modbus_t* context = modbus_new_tcp(options_.bindAddress.c_str(), port);
    if (context == nullptr) {
        SetError(error, std::string("modbus_new_tcp: ") + modbus_strerror(errno));
        return false;
    }
    const int fd = modbus_tcp_listen(context, kListenBacklog);
    // errno is saved before modbus_free can change it.
    const int listenErrno = errno;
    modbus_free(context);  // the listening socket stays ours
    if (fd < 0) {
        SetError(error, "cannot listen on " + options_.bindAddress + ":" + std::to_string(port) + ": " +
                            std::strerror(listenErrno));
        return false;
    }
    // The socket is non-blocking so that AcceptClients can call accept4 until it fails without
    // stalling the loop.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    listenFd_ = fd;
    port_ = BoundPort(fd);  // a restart binds this port again
    return true;
}

void Dl06Simulator::CloseListener() {
    if (listenFd_ < 0) return;
    close(listenFd_);  // which also takes it out of the server's epoll set
    listenFd_ = -1;
    listenerWatched_ = false;
}

void Dl06Simulator::Wake() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(wakeFd_, &one, sizeof one);
}

void Dl06Simulator::SetAcceptMode(AcceptMode mode) {
    uint64_t generation = 0;
    {
        std::lock_guard lock(commandMutex_);
        acceptMode_ = mode;
        // ApplyCommands records the newest generation it read, so one round also satisfies waiters
        // for any earlier commands.
        generation = ++commandGeneration_;
    }
    Wake();
    WaitApplied(generation);
}

void Dl06Simulator::CloseAllClients(bool reset) {
    uint64_t generation = 0;
    {
        std::lock_guard lock(commandMutex_);
        closeAllPending_ = true;
        closeAllReset_ = reset;
        generation = ++commandGeneration_;
    }
    Wake();
    WaitApplied(generation);
}

void Dl06Simulator::WaitApplied(uint64_t generation) {
    if (std::this_thread::get_id() == thread_.get_id()) return;  // the observer; applied next round
    std::unique_lock lock(commandMutex_);
    applied_.wait(lock, [&] { return appliedGeneration_ >= generation || !running_; });
}

void Dl06Simulator::SetRequestObserver(std::function<void(const RequestRecord&)> observer) {
    observer_ = std::move(observer);
}

}  // namespace sim
