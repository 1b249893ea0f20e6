// Fault injection as a client sees it, and several clients at once.
// Waits that must fail are bounded and can only fail: the fault guarantees the silence.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "sim_fixture.h"

namespace sim::testing {
namespace {

using namespace std::chrono_literals;
using Faults = SimulatorTest;

// Function 3 reads one holding register from address 0, under transaction 1.
const Bytes kReadV0 = Frame(1, 3, {0x00, 0x00, 0x00, 0x01});
// The reply has transaction 1, protocol 0, length 5, unit 1, function 3, a byte count of 2 and the
// register's value 0.
const Bytes kReplyV0 = {0, 1, 0, 0, 0, 5, 1, 3, 2, 0, 0};

// The same read under another transaction identifier, so replies to several requests on one
// connection can be told apart.
Bytes ReadV0As(uint16_t transaction) { return Frame(transaction, 3, {0x00, 0x00, 0x00, 0x01}); }

// The 400 ms delay outlasts the 100 ms wait, so nothing arrives then, and the next wait, with no
// limit given, gets the reply.
TEST_F(Faults, DelayedReplyMissesAShortWaitAndArrivesLater) {
    simulator_.Faults().SetReplyDelay(400ms);
    RawClient raw(simulator_.Port());
    ASSERT_TRUE(raw.Send(kReadV0));
    EXPECT_EQ(raw.ReceiveFrame(100ms), std::nullopt);
    EXPECT_EQ(raw.ReceiveFrame(), kReplyV0);
}

// libmodbus reports a reply that comes later than the client's 100 ms timeout as -1 with errno
// ETIMEDOUT.
TEST_F(Faults, LibmodbusClientTimesOutOnADelayedReply) {
    simulator_.Faults().SetReplyDelay(500ms);
    auto client = Client(100ms);
    ASSERT_TRUE(client);
    uint16_t value = 0;
    EXPECT_EQ(modbus_read_registers(client.get(), 0, 1, &value), -1);
    EXPECT_EQ(errno, ETIMEDOUT);
}

// Both requests go out in one send. While replies are held, none comes within 150 ms, and the
// release sends them in request order.
TEST_F(Faults, HeldRepliesGoOutInOrderWhenReleased) {
    simulator_.Faults().SetHoldReplies(true);
    RawClient raw(simulator_.Port());
    Bytes two = ReadV0As(1);
    const Bytes second = ReadV0As(2);
    two.insert(two.end(), second.begin(), second.end());
    ASSERT_TRUE(raw.Send(two));
    EXPECT_EQ(raw.ReceiveFrame(150ms), std::nullopt);
    simulator_.Faults().SetHoldReplies(false);
    EXPECT_EQ(raw.ReceiveFrame(), kReplyV0);
    EXPECT_EQ(raw.ReceiveFrame(), (Bytes{0, 2, 0, 0, 0, 5, 1, 3, 2, 0, 0}));
}

// The two drops take the replies to transactions 1 and 2, so the first frame back belongs to
// transaction 3.
TEST_F(Faults, DroppedRepliesLeaveOnlyTheNextAnswered) {
    simulator_.Faults().DropNextReplies(2);
    RawClient raw(simulator_.Port());
    Bytes three;
    for (uint16_t transaction = 1; transaction <= 3; ++transaction) {
        const Bytes frame = ReadV0As(transaction);
        three.insert(three.end(), frame.begin(), frame.end());
    }
    ASSERT_TRUE(raw.Send(three));
    EXPECT_EQ(raw.ReceiveFrame(), (Bytes{0, 3, 0, 0, 0, 5, 1, 3, 2, 0, 0}));
}

// A dropped reply does not stop the write itself: the read after it is answered, and by then
// register 5 holds 0x1234.
TEST_F(Faults, DroppedWriteIsStillCarriedOut) {
    simulator_.Faults().DropNextReplies(1);
    RawClient raw(simulator_.Port());
    ASSERT_TRUE(raw.Send(Frame(1, 6, {0x00, 0x05, 0x12, 0x34})));
    ASSERT_TRUE(raw.Send(ReadV0As(2)));
    ASSERT_TRUE(raw.ReceiveFrame());  // the read's reply: the write before it is done
    EXPECT_EQ(simulator_.Memory().Register(5), 0x1234);
}

// Function 6 with this data writes 0x1234 to register 5. The chosen exception answers in its place
// with function 0x86 and code 6, and the register stays 0. With a count of 1, the next request is
// served normally.
TEST_F(Faults, ChosenExceptionAnswersInsteadOfCarryingOut) {
    simulator_.Faults().AnswerNextWithException(0x06, 1);  // server device busy
    RawClient raw(simulator_.Port());
    ASSERT_TRUE(raw.Send(Frame(1, 6, {0x00, 0x05, 0x12, 0x34})));
    EXPECT_EQ(raw.ReceiveFrame(), (Bytes{0, 1, 0, 0, 0, 3, 1, 0x86, 0x06}));
    EXPECT_EQ(simulator_.Memory().Register(5), 0);
    ASSERT_TRUE(raw.Send(ReadV0As(2)));
    EXPECT_EQ(raw.ReceiveFrame(), (Bytes{0, 2, 0, 0, 0, 5, 1, 3, 2, 0, 0}));
}

// Each reply byte goes out in its own send, yet libmodbus still reads one whole value.
TEST_F(Faults, SplitReplyTakesOneSendPerByteAndStaysWhole) {
    simulator_.Faults().SetSplitReplies(true);
    auto client = Client();
    ASSERT_TRUE(client);
    simulator_.Memory().SetRegister(512, 0x4321);
    const uint64_t before = simulator_.SendCalls();
    uint16_t value = 0;
    ASSERT_EQ(modbus_read_registers(client.get(), 512, 1, &value), 1);
    EXPECT_EQ(value, 0x4321);
    EXPECT_EQ(simulator_.SendCalls() - before, 11u);  // 7 header + fc + count + 2 value bytes
}

// The close is used up by one request: the first client sees an orderly end, and a new connection
// is answered.
TEST_F(Faults, CloseOnNextRequestEndsTheConnectionInOrder) {
    simulator_.Faults().CloseOnNextRequest();
    RawClient raw(simulator_.Port());
    ASSERT_TRUE(raw.Send(kReadV0));
    // WaitForEnd gives 0 for an orderly end and the errno for a reset, as the next test shows.
    EXPECT_EQ(raw.WaitForEnd(), 0);
    RawClient next(simulator_.Port());  // used up: the next connection is served
    ASSERT_TRUE(next.Send(kReadV0));
    EXPECT_EQ(next.ReceiveFrame(), kReplyV0);
}

TEST_F(Faults, ResetOnNextRequestResetsTheConnection) {
    simulator_.Faults().ResetOnNextRequest();
    RawClient raw(simulator_.Port());
    ASSERT_TRUE(raw.Send(kReadV0));
    EXPECT_EQ(raw.WaitForEnd(), ECONNRESET);
}

// CloseAllClients(false) ends each connection in order, CloseAllClients(true) resets it, and
// afterwards no client is counted.
TEST_F(Faults, CloseAllClientsClosesOrResetsEveryConnection) {
    RawClient first(simulator_.Port());
    RawClient second(simulator_.Port());
    ASSERT_TRUE(first.Send(kReadV0) && second.Send(kReadV0));
    ASSERT_TRUE(first.ReceiveFrame() && second.ReceiveFrame());  // both accepted
    simulator_.CloseAllClients(false);
    EXPECT_EQ(first.WaitForEnd(), 0);
    EXPECT_EQ(second.WaitForEnd(), 0);

    RawClient third(simulator_.Port());
    ASSERT_TRUE(third.Send(kReadV0) && third.ReceiveFrame());
    simulator_.CloseAllClients(true);
    EXPECT_EQ(third.WaitForEnd(), ECONNRESET);
    EXPECT_EQ(simulator_.ClientCount(), 0);
}

TEST_F(Faults, RefusingClosesTheListenerAndAcceptingReopensTheSamePort) {
    const uint16_t port = simulator_.Port();
    // Refusing closes the listener, so a connect fails outright, and accepting listens again on
    // the same port number.
    simulator_.SetAcceptMode(AcceptMode::Refuse);
    EXPECT_FALSE(RawClient(port).Connected());
    simulator_.SetAcceptMode(AcceptMode::Accept);
    RawClient raw(port);
    ASSERT_TRUE(raw.Connected());
    ASSERT_TRUE(raw.Send(kReadV0));
    EXPECT_EQ(raw.ReceiveFrame(), kReplyV0);
}

// Ignoring keeps the listener open but accepts nothing. The kernel completes the handshake and
// holds the request, which is answered only once accepting resumes.
TEST_F(Faults, IgnoredConnectionWaitsInTheBacklogUntilAcceptingAgain) {
    simulator_.SetAcceptMode(AcceptMode::Ignore);
    RawClient raw(simulator_.Port());
    ASSERT_TRUE(raw.Connected());  // the kernel completes the handshake
    ASSERT_TRUE(raw.Send(kReadV0));
    EXPECT_EQ(raw.ReceiveFrame(150ms), std::nullopt);
    EXPECT_EQ(simulator_.ConnectionsAccepted(), 0u);
    simulator_.SetAcceptMode(AcceptMode::Accept);
    EXPECT_EQ(raw.ReceiveFrame(), kReplyV0);
}

TEST_F(Faults, MalformedLengthClosesAndForeignProtocolIsIgnored) {
    RawClient foreign(simulator_.Port());
    Bytes notModbus = ReadV0As(1);
    // Byte 3 is the low byte of the protocol identifier. A frame with protocol 1 gets no reply,
    // but the connection stays open for the next normal request.
    notModbus[3] = 1;  // protocol identifier 1
    ASSERT_TRUE(foreign.Send(notModbus));
    ASSERT_TRUE(foreign.Send(ReadV0As(2)));
    EXPECT_EQ(foreign.ReceiveFrame(), (Bytes{0, 2, 0, 0, 0, 5, 1, 3, 2, 0, 0}));

    RawClient malformed(simulator_.Port());
    // The length field 0x0100 asks for 256 bytes, and the simulator answers by closing the
    // connection in order.
    ASSERT_TRUE(malformed.Send({0, 1, 0, 0, 0x01, 0x00, 1, 3}));  // length 256
    EXPECT_EQ(malformed.WaitForEnd(), 0);
}

TEST_F(Faults, ClearedPlanRepliesNormally) {
    // Clear removes both the pending drops and the delay, so the next reply comes at once.
    simulator_.Faults().DropNextReplies(5);
    simulator_.Faults().SetReplyDelay(10s);
    simulator_.Faults().Clear();
    RawClient raw(simulator_.Port());
    ASSERT_TRUE(raw.Send(kReadV0));
    EXPECT_EQ(raw.ReceiveFrame(), kReplyV0);
}

TEST_F(Faults, StalledClientDoesNotHoldUpOthers) {
    RawClient stalled(simulator_.Port());
    // The length field 6 promises six more bytes, but only the unit byte follows, so this frame
    // never completes while the other client is served.
    ASSERT_TRUE(stalled.Send({0, 1, 0, 0, 0, 6, 1}));  // half a frame, never finished
    auto client = Client();
    ASSERT_TRUE(client);
    uint16_t value = 1;
    EXPECT_EQ(modbus_read_registers(client.get(), 0, 1, &value), 1);
}

TEST_F(Faults, AClientThatReadsLateGetsEveryReplyInOrder) {
    // 7.8 MB of replies left unread fill the loopback socket's buffers and then the server's
    // queue, so the server waits to write and stops reading until the client drains them.
    constexpr uint16_t kRequests = 30000;  // 125 registers each: 259-byte replies
    RawClient raw(simulator_.Port());
    std::thread sender([&] {
        for (uint16_t tid = 1; tid <= kRequests && raw.Send(Frame(tid, 3, {0, 0, 0, 125})); ++tid) {
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    // seen starts at all ones, so the loop always runs once. It ends when the handled count holds
    // still across one 20 ms sleep, or at the deadline.
    for (uint64_t seen = ~0ull; seen != simulator_.RequestsHandled() && std::chrono::steady_clock::now() < deadline;) {
        seen = simulator_.RequestsHandled();  // bounded: until the server stops taking requests
        std::this_thread::sleep_for(20ms);
    }
    uint16_t tid = 1;
    // Each reply must be 259 bytes, that is 7 header bytes + function + count + 125 × 2, and must
    // carry the next transaction identifier, read big-endian from its first two bytes. The first
    // mismatch stops the count.
    for (std::optional<Bytes> reply; tid <= kRequests && (reply = raw.ReceiveFrame()); ++tid) {
        if (reply->size() != 259u || ((*reply)[0] << 8 | (*reply)[1]) != tid) break;
    }
    shutdown(raw.Fd(), SHUT_RDWR);  // lets the sender end whatever happened
    sender.join();
    // tid reaches 30001 only if all 30000 replies came back whole and in order.
    EXPECT_EQ(tid, kRequests + 1);
}

// Six clients each write and read back their own address, 1000 + c, forty times. 240 good rounds
// show that no client got another client's reply, and each client used exactly one connection.
TEST_F(Faults, SeveralClientsAtOnceEachGetTheirOwnReplies) {
    constexpr int kClients = 6;
    constexpr int kRounds = 40;
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < kClients; ++c) {
        threads.emplace_back([&, c] {
            auto client = Connect(simulator_.Port());
            if (!client) return;
            const int address = 1000 + c;
            for (int round = 0; round < kRounds; ++round) {
                uint16_t value = 0;
                if (modbus_write_register(client.get(), address, static_cast<uint16_t>(round + c)) == 1 &&
                    modbus_read_registers(client.get(), address, 1, &value) == 1 && value == round + c) {
                    ++good;
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(good.load(), kClients * kRounds);
    EXPECT_EQ(simulator_.ConnectionsAccepted(), static_cast<uint64_t>(kClients));
}

TEST_F(Faults, ObserverSeesEveryOutcome) {
    // The observer is set while the simulator is stopped, and the simulator is then started again.
    simulator_.Stop();
    std::mutex mutex;
    std::vector<RequestOutcome> outcomes;
    simulator_.SetRequestObserver([&](const RequestRecord& record) {
        // The list is filled under the mutex and read under the same mutex below.
        std::lock_guard lock(mutex);
        outcomes.push_back(record.outcome);
    });
    ASSERT_TRUE(simulator_.Start());
    simulator_.Faults().DropNextReplies(1);
    RawClient raw(simulator_.Port());
    ASSERT_TRUE(raw.Send(ReadV0As(1)));
    // Function 1 reads one coil at address 0x0A00, and the observer records this request as an
    // exception.
    ASSERT_TRUE(raw.Send(Frame(2, 1, {0x0A, 0x00, 0x00, 0x01})));
    ASSERT_TRUE(raw.Send(ReadV0As(3)));
    // Only two frames come back, because the first reply is dropped.
    ASSERT_TRUE(raw.ReceiveFrame() && raw.ReceiveFrame());
    std::lock_guard lock(mutex);
    // The outcomes come in request order: dropped, exception, replied.
    EXPECT_EQ(outcomes, (std::vector{RequestOutcome::Dropped, RequestOutcome::Exception, RequestOutcome::Replied}));
}

}  // namespace
}  // namespace sim::testing
