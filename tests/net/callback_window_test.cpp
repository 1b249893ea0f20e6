// Loading, running and closing the callback window on its own thread.
#include <atomic>
#include <chrono>
#include <thread>

#include "net/callback/callback_thread.h"
#include "net_fixture.h"
#include "netcore/net_codes.h"
#include "netcore/net_startup.h"

using ::testing::Contains;
using ::testing::HasSubstr;

namespace {

using CallBackWindowTest = NetTest;

TEST_F(CallBackWindowTest, WithoutTheSocketsLayerNothingIsCreated) {
    {
        // The write to NetMemory is made under the library lock, and the hold ends before Load
        // runs.
        NetCriticalHold hold;
        NetMemory.WinsockInit = 0;
    }
    EXPECT_EQ(Load(), NET::kCouldNotLoad);
    EXPECT_EQ(Read(&NETDLL::NetMemoryType::CallBackWindowLoaded), 0);
    EXPECT_EQ(Read(&NETDLL::NetMemoryType::CallBackWindowThread), 0);
    // Closing a window that was never loaded returns the already-closed code rather than 0.
    EXPECT_EQ(NetCloseCallBackWindow(), NET::kCallBackWindowClosed);
}

// The first Load starts the window on a thread of its own and records which thread loaded it. A
// second Load finds the window loaded and starts nothing new.
TEST_F(CallBackWindowTest, LoadsOnceAndTheSecondConnectionFindsItLoaded) {
    ASSERT_EQ(Load(), 0);
    const int32_t thread = Read(&NETDLL::NetMemoryType::CallBackWindowThread);
    EXPECT_NE(thread, 0);
    EXPECT_NE(thread, platform::ThisThread());
    EXPECT_EQ(Read(&NETDLL::NetMemoryType::CallBackWindowLoaded), 1);
    EXPECT_EQ(Read(&NETDLL::NetMemoryType::WindowLoaderThread), platform::ThisThread());
    EXPECT_NE(Read(&NETDLL::NetMemoryType::CallBackWindowClientHandle), 0);
    EXPECT_EQ(CallBackWindowShownTitle(), "Sparlin DLL WinSock Call Back Window");

    EXPECT_EQ(Load(), 0);
    EXPECT_EQ(Read(&NETDLL::NetMemoryType::CallBackWindowThread), thread);
    // The loader handed the caller's hold back: this thread holds the lock exactly as before.
    EXPECT_EQ(NetGet_NetCriticalSection()->HeldByThisThread(), 0);
}

// Close returns 0 while the window thread runs and the already-closed code once it has ended. The
// log shows the close-down running on the window's thread, while the loader's lines carry thread
// 1.
TEST_F(CallBackWindowTest, CloseGivesZeroThenMinus48OnceTheThreadHasEnded) {
    LogWith("/netall");
    ASSERT_EQ(Load(), 0);
    const int32_t thread = Read(&NETDLL::NetMemoryType::CallBackWindowThread);
    EXPECT_EQ(NetCloseCallBackWindow(), 0);
    // The close is only posted, so the test waits, bounded by kBound, for the thread to end before
    // it checks any state.
    ASSERT_TRUE(NetWaitForCallBackWindowEnd(kBound));
    EXPECT_EQ(NetCloseCallBackWindow(), NET::kCallBackWindowClosed);
    EXPECT_EQ(Read(&NETDLL::NetMemoryType::CallBackWindowLoaded), 0);
    EXPECT_EQ(Read(&NETDLL::NetMemoryType::CallBackWindowThread), 0);
    // The end of the window thread also marks the whole library as closed down.
    EXPECT_EQ(Read(&NETDLL::NetMemoryType::DLLClosedDown), 1);
    auto lines = capture.Lines();
    EXPECT_THAT(lines, Contains(Prefix(1, "WindowLoaderSrc") +
                                "Sparlin Call Back Window Started Okay - received NETDLL:EVENT:CallBackWindowHappy"));
    EXPECT_THAT(lines, Contains(Prefix(thread, "CallBackWindowSrc") +
                                "Information: Got Event:CloseDown - will close down the DLL process."));
    EXPECT_THAT(lines, Contains(Prefix(thread, "CloseAll") + "Information: Closing All"));
    EXPECT_THAT(lines, Contains(Prefix(thread, "CallBackWindowSrc") + "Sparlin Call Back Window Closed."));
    EXPECT_THAT(lines, Contains(Prefix(1, "NetCloseCallBackWindow") + "NetCloseCallBackWindow already closed"));
}

// After a close the window can be loaded again, and it then runs under a new thread number.
TEST_F(CallBackWindowTest, ItCanBeLoadedAgainAfterAClose) {
    ASSERT_EQ(Load(), 0);
    const int32_t first = Read(&NETDLL::NetMemoryType::CallBackWindowThread);
    NetCloseCallBackWindow();
    ASSERT_TRUE(NetWaitForCallBackWindowEnd(kBound));
    ASSERT_EQ(Load(), 0);
    EXPECT_NE(Read(&NETDLL::NetMemoryType::CallBackWindowThread), first);
}

// Events posted to the loading thread before Load stay in its queue, in order, after Load returns,
// because Load takes none of them.
TEST_F(CallBackWindowTest, EventsForTheLoadingThreadAreKeptInOrder) {
    platform::PostEvent(4711);
    platform::PostEvent(4712);
    ASSERT_EQ(Load(), 0);
    EXPECT_EQ(platform::TakeEvent(), 4711);
    EXPECT_EQ(platform::TakeEvent(), 4712);
    EXPECT_EQ(platform::TakeEvent(), std::nullopt);
}

TEST_F(CallBackWindowTest, APlainCloseRequestIsRefusedAndTheCloseButtonClosesDown) {
    LogWith("/netall");
    std::atomic<int> closedSockets{0};
    // The hook is set to a lambda that captures nothing, so it reaches the test's counter through
    // this static pointer.
    static std::atomic<int>* counter = nullptr;
    counter = &closedSockets;
    {
        NetCriticalHold hold;
        NetEngineHooks().CloseAllClientSockets = [] { ++*counter; };
    }
    ASSERT_EQ(Load(), 0);
    const int32_t thread = Read(&NETDLL::NetMemoryType::CallBackWindowThread);
    // Both events are posted to the window's thread at once. The first must be refused, and only
    // the second starts the close-down.
    platform::PostEvent(NETDLL::EVENT::CloseWindow, thread);
    platform::PostEvent(NETDLL::EVENT::CloseButton, thread);
    ASSERT_TRUE(NetWaitForCallBackWindowEnd(kBound));
    // The close-down closes the client sockets exactly once, through the hook.
    EXPECT_EQ(closedSockets, 1);
    auto lines = capture.Lines();
    auto refused = std::find(lines.begin(), lines.end(),
                             Prefix(thread, "CallBackWindowSrc") +
                                 "Got Event:CloseWindow - Will ignore. You can only close NetMainWindow with a "
                                 "Event:CloseDown.");
    auto closing =
        std::find(lines.begin(), lines.end(), Prefix(thread, "CallBackWindowSrc") + "Information: Got Event:CloseDown");
    ASSERT_NE(refused, lines.end());
    // The refusal is logged before the close-down line, so the order of the two posts is kept.
    EXPECT_LT(refused, closing);
}

TEST_F(CallBackWindowTest, NetDllShowPrefixesTheTitleWithTheThreadNumber) {
    // The /netdllshow switch makes the shown title start with the window thread's number.
    platform::SetCommandLine("brackwater /netdllshow");
    ASSERT_EQ(Load(), 0);
    const int32_t thread = Read(&NETDLL::NetMemoryType::CallBackWindowThread);
    EXPECT_EQ(CallBackWindowShownTitle(), std::to_string(thread) + " : Sparlin DLL WinSock Call Back Window");
}

// The caller already holds the lock once. Load still succeeds and leaves the hold count at 1, as
// it was before.
TEST_F(CallBackWindowTest, ALoaderThatHoldsTheLockTwiceStillGetsTheWindow) {
    NetCriticalHold outer;
    EXPECT_EQ(Load(), 0);
    EXPECT_EQ(NetGet_NetCriticalSection()->HeldByThisThread(), 1);
}

}  // namespace

namespace {

TEST_F(CallBackWindowTest, AThreadThatCannotStartGivesMinus49AndClosesEverything) {
    LogWith("/netall");
    // Only the next thread start fails, so the Load at the end of the test succeeds again.
    FailNextCallBackThreadStartForTests();
    EXPECT_EQ(Load(), NET::kCallBackThreadFailed);
    EXPECT_EQ(Read(&NETDLL::NetMemoryType::CallBackWindowLoaded), 0);
    // Even on this failure, Load releases its hold of the lock.
    EXPECT_EQ(NetGet_NetCriticalSection()->HeldByThisThread(), 0);
    auto lines = capture.Lines();
    EXPECT_THAT(lines, Contains(Prefix(1, "WindowLoaderSrc") + "Error. Could not create a new thread."));
    // The failed load runs CloseAll on the loading thread, which is thread 1 here, and the close
    // of the never-started window is logged as already closed.
    EXPECT_THAT(lines, Contains(Prefix(1, "CloseAll") + "Information: Closing All"));
    EXPECT_THAT(lines, Contains(Prefix(1, "NetCloseCallBackWindow") + "NetCloseCallBackWindow already closed"));
    EXPECT_EQ(Load(), 0);  // the next open tries again
}

TEST_F(CallBackWindowTest, LibraryShutdownEndsARunningCallBackWindow) {
    static std::atomic<int> closes{0};
    closes = 0;
    {
        NetCriticalHold hold;
        NetEngineHooks().CloseAllClientSockets = [] { ++closes; };
    }
    ASSERT_EQ(Load(), 0);
    // By the time DLLShutDown returns, the window thread has ended, so a wait of zero milliseconds
    // succeeds, and the sockets layer is marked as stopped.
    DLLShutDown();
    EXPECT_TRUE(NetWaitForCallBackWindowEnd(std::chrono::milliseconds(0)));
    EXPECT_EQ(Read(&NETDLL::NetMemoryType::CallBackWindowLoaded), 0);
    EXPECT_EQ(Read(&NETDLL::NetMemoryType::WinsockInit), 0);
    EXPECT_EQ(closes, 2);  // by the callback thread at its close-down, and by the shutdown itself
}

TEST_F(CallBackWindowTest, OnTheSystemClockTheTimerKeepsTickingWithNothingElseToDo) {
    // Without a fake clock the timer runs on real time, so the wait below is bounded by kBound.
    platform::SetClock(nullptr);
    {
        NetCriticalHold hold;
        NetMemory.GeneralTimer = 2;  // every 20 ms
    }
    ASSERT_EQ(Load(), 0);
    const int32_t first = Read(&NETDLL::NetMemoryType::LongTimerCounter);
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    // LongTimerCounter counts down, so the loop sleeps in 5 ms steps until the counter has fallen
    // by three or the deadline has passed.
    while (Read(&NETDLL::NetMemoryType::LongTimerCounter) > first - 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_LE(Read(&NETDLL::NetMemoryType::LongTimerCounter), first - 3);  // three ticks, each waking the loop anew
}

}  // namespace

namespace {

TEST_F(CallBackWindowTest, WithNoSocketsCloseAllWritesOnlyItsInformationLines) {
    LogWith("/netall");
    // Clearing the capture drops the lines written during setup, so only CloseAll's own lines are
    // compared.
    capture.Clear();
    CloseAll();
    // With no sockets open, CloseAll writes exactly these three lines, in this order.
    EXPECT_THAT(capture.Lines(), ::testing::ElementsAre(Prefix(1, "CloseAll") + "Information: Closing All",
                                                        Prefix(1, "CloseAll") + "Information: Closing Sockets",
                                                        Prefix(1, "CloseAll") + "End of function - That's all folks"));
}

// The call after CloseAll is checked against a fixed value, so CloseAll must not undo what the
// first call took.
TEST_F(CallBackWindowTest, CloseAllKeepsTheUniqueEvents) {
    NetGetUniqueEvent();
    CloseAll();
    EXPECT_EQ(NetGetUniqueEvent(), 2058);
}

}  // namespace
