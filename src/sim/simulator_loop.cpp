// The server thread of Dl06Simulator: the epoll loop and request handling.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <span>
#include <utility>

#include "sim/client_connection.h"
#include "sim/reply_builder.h"
#include "sim/simulator.h"

namespace sim {
namespace {

/// A client that lets this much reply data pile up is not read from until it drains.
constexpr std::size_t kMaxQueuedBytes = 64 * 1024;

std::string PeerText(const sockaddr_in& address) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(address.sin_port));
}

void DrainWakeFd(int fd) {
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t got = read(fd, &count, sizeof count);
}

}  // namespace

// Each round costs in proportion to the clients with something to do (an epoll set, a list of the
// clients with replies queued, a rare idle sweep): one busy client among 1000 idle ones cost its
// peer +25% CPU per round trip against one alone (`scripts/bench.sh scale --pin`) while every round
// polled and walked all clients, and costs +1% now.
void Dl06Simulator::Run() {
    epoll_event wake{EPOLLIN, {.ptr = &wakeFd_}};
    epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &wake);
    auto nextScan = Clock::now() + options_.scanInterval;
    nextIdleCheck_ = Clock::now();
    std::array<epoll_event, 64> events{};
    while (!stopRequested_.load()) {
        ApplyCommands();
        const int ready = epoll_wait(epollFd_, events.data(), static_cast<int>(events.size()), PollTimeout(nextScan));
        if (ready < 0 && errno != EINTR) break;
        bool accept = false;
        for (const epoll_event& event : std::span(events).first(ready > 0 ? static_cast<std::size_t>(ready) : 0)) {
            void* const source = event.data.ptr;
            if (source == &wakeFd_) {
                DrainWakeFd(wakeFd_);
            } else if (source == &listenFd_) {
                accept = true;
            } else if (auto* client = static_cast<ClientConnection*>(source); client->Open()) {
                if ((event.events & (EPOLLIN | EPOLLHUP | EPOLLERR)) != 0) ServeClient(*client);
                if (client->Open() && (event.events & EPOLLOUT) != 0) {
                    client->WriteDue(Clock::now(), options_.splitByteGap, sendCalls_);
                }
                Track(*client);
            }
        }
        if (accept && listenerWatched_) AcceptClients();

        WriteReplies();
        const auto now = Clock::now();
        CloseIdleClients(now);
        if (options_.scanInterval.count() > 0 && now >= nextScan) {
            memory_.Tick();
            nextScan = now + options_.scanInterval;
        }
        if (std::exchange(closedSome_, false)) {
            std::erase_if(replying_, [](const ClientConnection* client) { return !client->Open(); });
            std::erase_if(clients_, [](const auto& client) { return !client->Open(); });
            clientCount_ = static_cast<int>(clients_.size());
        }
    }
    replying_.clear();
    clients_.clear();
    clientCount_ = 0;
    CloseListener();
    close(epollFd_);
    epollFd_ = -1;
}

void Dl06Simulator::ApplyCommands() {
    AcceptMode mode;
    bool closeAll = false;
    bool reset = false;
    uint64_t generation = 0;
    {
        std::lock_guard lock(commandMutex_);
        mode = acceptMode_;
        closeAll = std::exchange(closeAllPending_, false);
        reset = closeAllReset_;
        generation = commandGeneration_;
    }
    if (mode == AcceptMode::Refuse) {
        CloseListener();
    } else if (listenFd_ < 0) {
        OpenListener(nullptr);  // on failure the next command or event tries again
    }
    WatchListener(mode == AcceptMode::Accept);
    if (closeAll) {
        for (const auto& client : clients_) client->Close(reset);
        replying_.clear();
        clients_.clear();
        clientCount_ = 0;
    }
    if (!faults_.Holding()) {
        for (ClientConnection* client : replying_) client->ReleaseHeld();
    }
    {
        std::lock_guard lock(commandMutex_);
        appliedGeneration_ = generation;
    }
    applied_.notify_all();
}

int Dl06Simulator::PollTimeout(Clock::time_point nextScan) const {
    std::optional<Clock::time_point> earliest;
    if (options_.scanInterval.count() > 0) earliest = nextScan;
    if (options_.idleTimeout.count() > 0 && !clients_.empty() && (!earliest || nextIdleCheck_ < *earliest)) {
        earliest = nextIdleCheck_;
    }
    for (const ClientConnection* client : replying_) {
        const auto due = client->NextDue();
        if (due && !client->Blocked() && (!earliest || *due < *earliest)) earliest = due;
    }
    if (!earliest) return -1;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*earliest - Clock::now());
    return static_cast<int>(std::clamp<int64_t>(wait.count(), 0, 60'000));
}

/// Keeps the listening socket in the epoll set while new clients are accepted.
void Dl06Simulator::WatchListener(bool wanted) {
    wanted = wanted && listenFd_ >= 0;
    if (wanted == listenerWatched_) return;
    epoll_event event{EPOLLIN, {.ptr = &listenFd_}};
    epoll_ctl(epollFd_, wanted ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, listenFd_, &event);
    listenerWatched_ = wanted;
}

void Dl06Simulator::AcceptClients() {
    for (;;) {
        sockaddr_in address{};
        socklen_t length = sizeof address;
        const int fd = accept4(listenFd_, reinterpret_cast<sockaddr*>(&address), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;  // EAGAIN: no more waiting; anything else: try at the next event
        if (static_cast<int>(clients_.size()) >= options_.maxClients) {
            close(fd);
            continue;
        }
        const int noDelay = 1;  // so the bytes of a split reply leave one by one
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
        auto client = std::make_unique<ClientConnection>(fd, nextClientId_++, PeerText(address));
        epoll_event event{EPOLLIN, {.ptr = client.get()}};
        if (epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &event) != 0) continue;  // the client closes unserved
        client->WatchedIn(epollFd_);
        client->watchedEvents = EPOLLIN;
        clients_.push_back(std::move(client));
        ++accepted_;
        clientCount_ = static_cast<int>(clients_.size());
    }
}

/// After the server read from or wrote to `client`: what the epoll set waits for on it
/// (changed only when it differs), its place among the clients replying, or its closing.
void Dl06Simulator::Track(ClientConnection& client) {
    if (!client.Open()) {
        closedSome_ = true;
        return;
    }
    uint32_t wanted = client.QueuedBytes() < kMaxQueuedBytes ? uint32_t{EPOLLIN} : 0u;
    if (client.Blocked()) wanted |= EPOLLOUT;
    if (wanted != client.watchedEvents) {
        epoll_event event{wanted, {.ptr = &client}};
        epoll_ctl(epollFd_, EPOLL_CTL_MOD, client.Fd(), &event);
        client.watchedEvents = wanted;
    }
    if (client.HasReplies() && !client.replying) {
        client.replying = true;
        replying_.push_back(&client);
    }
}

/// Writes what is due to the clients with replies queued (a blocked one waits for EPOLLOUT)
/// and drops from their list those with nothing left.
void Dl06Simulator::WriteReplies() {
    const auto now = Clock::now();
    std::erase_if(replying_, [&](ClientConnection* client) {
        if (client->Open() && !client->Blocked()) {
            client->WriteDue(now, options_.splitByteGap, sendCalls_);
            Track(*client);
        }
        client->replying = client->Open() && client->HasReplies();
        return !client->replying;
    });
}

/// Closes the clients idle past the time-out, within a second (or one time-out, if shorter)
/// of their deadline: all clients are swept at most that often, and only once the earliest
/// deadline the last sweep found has come (a deadline only moves later).
void Dl06Simulator::CloseIdleClients(Clock::time_point now) {
    const auto idle = options_.idleTimeout;
    if (idle.count() <= 0 || now < nextIdleCheck_) return;
    auto earliest = now + idle;  // a client arriving from now on
    for (const auto& client : clients_) {
        const auto deadline = client->IdleDeadline(idle);
        if (!deadline) {
            earliest = now;  // replies waiting: its deadline returns once they are gone
        } else if (now >= *deadline) {
            client->Close(false);
            closedSome_ = true;
        } else {
            earliest = std::min(earliest, *deadline);
        }
    }
    nextIdleCheck_ = std::max(earliest, now + std::min<Clock::duration>(idle, std::chrono::seconds(1)));
}

void Dl06Simulator::ServeClient(ClientConnection& client) {
    const bool peerOpen = client.ReadAvailable();
    std::vector<uint8_t> frame;
    for (;;) {
        if (!client.Open()) return;
        const FrameStatus status = client.NextFrame(frame);
        if (status == FrameStatus::Incomplete) break;
        if (status == FrameStatus::Malformed) {
            // A length field out of range: the frame boundaries are lost, so the connection goes.
            Report({client.Id(), client.Peer(), {}, RequestOutcome::Closed, 0, 0});
            client.Close(false);
            return;
        }
        HandleFrame(client, frame);
    }
    if (!peerOpen) client.Close(false);
}

void Dl06Simulator::HandleFrame(ClientConnection& client, const std::vector<uint8_t>& frame) {
    RequestRecord record{client.Id(), client.Peer(), Summarize(frame), RequestOutcome::Replied, 0, 0};
    ++requests_;
    if (record.request.protocol != 0) {  // not Modbus: discarded without a reply
        record.outcome = RequestOutcome::Ignored;
        Report(record);
        return;
    }
    const ReplyPlan plan = faults_.Next();
    if (plan.action == FaultAction::Close || plan.action == FaultAction::Reset) {
        const bool reset = plan.action == FaultAction::Reset;
        record.outcome = reset ? RequestOutcome::Reset : RequestOutcome::Closed;
        Report(record);
        client.Close(reset);
        return;
    }
    std::vector<uint8_t> reply;
    if (plan.action == FaultAction::Exception) {
        reply = ExceptionReply(frame, plan.exceptionCode);
    } else if (const uint8_t code = CheckRequest(frame); code != 0) {
        reply = ExceptionReply(frame, code);
    } else {
        reply = builder_->Reply(frame, memory_);
    }
    if ((reply[7] & 0x80) != 0) {
        record.outcome = RequestOutcome::Exception;
        record.exceptionCode = reply[8];
    }
    if (plan.action == FaultAction::Drop) {
        record.outcome = RequestOutcome::Dropped;
    } else {
        record.replyBytes = reply.size();
        client.Queue({std::move(reply), 0, Clock::now() + plan.delay, plan.hold, plan.split});
    }
    Report(record);
}

void Dl06Simulator::Report(const RequestRecord& record) {
    if (observer_) observer_(record);
}

}  // namespace sim
