// How the window treats a controller: opens paced while they fail, a silent
// connection renewed instead of flooded, frames spaced without stopping the
// window, and the raw list cut on the tick only.
#include "test_window_fixture.h"

namespace window_test {
namespace {

class ConnectionKeepingTest : public TestWindowTest {
protected:
    /// Seconds from the first open to each open while every open fails at once.
    std::vector<int64_t> FailingOpensUntil(int64_t hundredths) {
        std::vector<int64_t> at;
        int64_t first = -1;
        for (int64_t t = 0; t < hundredths; ++t) {
            host.Advance(1);
            if (connection->opens.size() == at.size()) continue;
            if (first < 0) first = clock.Ticks();
            at.push_back((clock.Ticks() - first) / 100);
            connection->Deliver(NET::SimpleAsyncOpenFailed, {}, 10061);
            host.Pump();
        }
        return at;
    }
};

TEST_F(ConnectionKeepingTest, OpensThatFailAreRetriedAfterOneTwoFourThenEverEightSeconds) {
    StartWindow();
    host.SelectTab("Tab_Inputs");
    host.Press("BRequestInputs");  // a waiting request keeps the window opening
    EXPECT_EQ(FailingOpensUntil(2400), (std::vector<int64_t>{0, 1, 3, 7, 15, 23}));
    EXPECT_NE(host.Status().find("reopening in "), std::string::npos) << host.Status();

    host.SelectTab("Tab_Config");
    host.Press("BOpen");  // the user's own Open goes at once, and the pace starts again
    EXPECT_EQ(connection->opens.size(), 7u);
    connection->Deliver(NET::SimpleAsyncOpenSuccessful);
    host.Pump();
    host.Advance(8);
    Reply("00 01 00 00 00 06 01 01 03 00 00 00");  // a reply, then the controller closes
    connection->Deliver(NET::SimpleRemoteClosed);
    host.Pump();
    connection->OpenFlag = 0;
    host.SelectTab("Tab_Inputs");
    host.Press("BRequestInputs");
    host.Advance(96);
    EXPECT_EQ(connection->opens.size(), 7u);
    host.Advance(8);
    EXPECT_EQ(connection->opens.size(), 8u);
}

TEST_F(ConnectionKeepingTest, ResendsWaitForTheLinkAndASilentConnectionIsRenewedAfterTheReplyTimeOut) {
    StartWindow();
    OpenConnection();
    host.SelectTab("Tab_Inputs");
    host.Press("BRequestInputs");
    host.Advance(8);
    connection->unacknowledged = 12;  // the link went dark: the first copy is still unacknowledged
    host.Advance(400);
    EXPECT_EQ(connection->sent.size(), 1u);
    connection->unacknowledged = 0;
    host.Advance(8);
    EXPECT_EQ(connection->sent.size(), 2u);  // a live link: resent on the tick
    EXPECT_EQ(connection->aborts, 0);
    host.Advance(100);
    EXPECT_EQ(connection->aborts, 1);  // five seconds without any reply
    EXPECT_NE(host.Status().find("no reply within 5 s"), std::string::npos) << host.Status();
    const std::size_t opens = connection->opens.size();
    host.Advance(96);
    EXPECT_EQ(connection->opens.size(), opens);  // reopened at the controller's pace
    host.Advance(8);
    EXPECT_EQ(connection->opens.size(), opens + 1);
}

TEST_F(ConnectionKeepingTest, FramesOfAPassLeaveThePauseApartAndATickMeanwhileStartsNoSecondPass) {
    StartWindow();
    OpenConnection();
    host.Spin("AfterSendPauseValue", 50);
    host.SelectTab("Tab_Counters");
    host.Press("BRequestAllCounters");
    host.SelectTab("Tab_Inputs");
    host.Press("BRequestInputs");
    const int64_t start = clock.Ticks();
    std::vector<int64_t> sentAt;
    for (int t = 0; t < 23; ++t) {  // ticks at 8 and 16: the second comes while the pass spaces its frames
        host.Advance(1);
        while (sentAt.size() < connection->sent.size()) sentAt.push_back(clock.Ticks() - start);
    }
    ASSERT_GE(sentAt.size(), 3u);
    EXPECT_EQ(sentAt[1] - sentAt[0], 5);
    EXPECT_EQ(sentAt[2] - sentAt[1], 5);
    EXPECT_EQ(sentAt.size(), 3u) << "the tick in between started a second pass";
    std::vector<std::string> identifiers;
    for (const std::string& frame : connection->SentHex()) identifiers.push_back(frame.substr(0, 5));
    EXPECT_EQ(identifiers, (std::vector<std::string>{"00 01", "00 02", "00 03"}));
}

TEST_F(ConnectionKeepingTest, TheRawListHoldsABurstUntilTheTickCutsItToThirty) {
    StartWindow();
    OpenConnection();
    std::string burst;
    for (int i = 0; i < 35; ++i) burst += "00 63 00 00 00 03 01 83 02 ";  // replies to nothing the log holds
    Reply(burst);
    EXPECT_EQ(RawLines().size(), 36u);  // and "Open Successful"
    host.Advance(8);
    EXPECT_EQ(RawLines().size(), 30u);
}

}  // namespace
}  // namespace window_test
