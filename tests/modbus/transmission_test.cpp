/*
 * Drives the Modbus request queue through a test bench whose fake connection records each open
 * call and each sent frame, and whose clock is set by hand. The request helpers fill rows in
 * bench.data.QComms. Each Tick then either starts the open or, once the fake reports the
 * connection open, sends the waiting or unanswered rows and writes one raw log line per frame. The
 * tests check the open parameters, the send order and header bytes, resending, the pause between
 * frames, the per-second count and the cut of an overlong log line.
 */
#include "modbus/transmission.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "modbus/requests.h"
#include "modbus/send_log.h"
#include "modbus_bench.h"

namespace {

using modbus_test::Bench;
using modbus_test::Hex;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(Transmission, AClosedConnectionIsOpenedOnceAndNothingIsSent) {
    Bench bench;
    // The server field carries trailing blanks; the open call must receive it trimmed, as the
    // check on open.server shows.
    bench.data.Server = "127.0.0.1   ";
    rRequestInputs(bench.data);
    rRequestAllCounters(bench.data);
    // The first tick only starts the open, and nothing may be sent until the fake connection
    // reports success.
    bench.Tick();
    ASSERT_EQ(bench.connection.opens.size(), 1u);
    const auto& open = bench.connection.opens[0];
    EXPECT_EQ(open.server, "127.0.0.1");
    EXPECT_EQ(open.port, 502);
    EXPECT_EQ(open.asyncOpenUse, 1);
    EXPECT_EQ(open.asyncOpenTimeOut, 1200);
    EXPECT_EQ(open.inActiveTimeout, 4500);
    EXPECT_THAT(bench.connection.sent, IsEmpty());
    EXPECT_THAT(bench.RawLines(), IsEmpty());

    bench.Tick();  // still opening: neither a second open nor a send
    EXPECT_EQ(bench.connection.opens.size(), 1u);
    EXPECT_THAT(bench.connection.sent, IsEmpty());
    // No row may be marked as sent while the connection is still opening.
    for (const CommsRow& row : bench.data.QComms) EXPECT_EQ(row.Sent, 0);
}

TEST(Transmission, WaitingRowsGoOutInAscendingIdentifierOrderOnceOpen) {
    Bench bench;
    rRequestInputs(bench.data);
    rRequestAllCounters(bench.data);
    bench.Tick();
    // Connected() plays the completed open, so the next tick is the first one that sends.
    bench.connection.Connected();
    bench.Tick();
    // The first two bytes of the frames count up 1, 2, 3, one transaction identifier per row. In
    // the log, the number after REQ is the frame's size: 12 bytes here and 141 in the last test.
    EXPECT_THAT(bench.connection.sent,
                ElementsAre(Hex("00 01 00 00 00 06 01 01 07 FF 00 14"), Hex("00 02 00 00 00 06 01 03 02 00 00 40"),
                            Hex("00 03 00 00 00 06 01 03 02 40 00 40")));
    // Newest line on top; the header words show low byte first, as held in memory.
    EXPECT_THAT(bench.RawLines(),
                ElementsAre("1405 REQ  12 03 00 00 00 06 00 01 03 02 40 00 40",
                            "1405 REQ  12 02 00 00 00 06 00 01 03 02 00 00 40",
                            "1405 REQ  12 01 00 00 00 06 00 01 01 07 FF 00 14", "1405 Open Successful"));
}

TEST(Transmission, ASentRowIsMarkedAndKeepsItsHeaderInHostOrder) {
    Bench bench;
    bench.Connect();
    // The clock is set before the tick, so the row's sent time and its string come from this
    // value.
    bench.clock.SetTimeOfDay(Bench::At(9, 3, 7, 5));
    rRequestInputs(bench.data);
    bench.Tick();
    const CommsRow& row = bench.Row(1);
    EXPECT_EQ(row.Sent, 1);
    EXPECT_EQ(row.SendCount, 1);
    EXPECT_EQ(row.SentTime, Bench::At(9, 3, 7, 5));
    EXPECT_EQ(row.SentTimeString, "09:03:07.05");
    EXPECT_EQ(row.OutModbusTcpFrame.TransactionIdentifier(), 1);
    EXPECT_EQ(row.OutModbusTcpFrame.LengthField(), 6);
    // The stored header bytes hold identifier 1 and length 6 low byte first, which matches the
    // host-order values read back just above.
    EXPECT_EQ(bench.data.OutModbusTcpFrameBytes.Whole(), std::string_view("\x01\x00\x00\x00\x06\x00", 6));
}

TEST(Transmission, UnansweredRowsAreSentOnEveryTick) {
    Bench bench;
    bench.Connect();
    rRequestInputs(bench.data);
    rSendOutputs(bench.data);
    for (int tick = 0; tick < 3; ++tick) {
        bench.clock.Advance(8);
        bench.Tick();
    }
    // Three ticks, each sending two unanswered rows, give six frames.
    EXPECT_EQ(bench.connection.sent.size(), 6u);
    EXPECT_EQ(bench.Row(1).SendCount, 3);
    // Marking the first row received takes it out of the resend set, so the next tick adds one
    // frame: 6 + 1 = 7.
    bench.data.QComms[0].Recieved = 1;  // one of them answered
    bench.Tick();
    EXPECT_EQ(bench.connection.sent.size(), 7u);
}

TEST(Transmission, ThePauseBetweenFramesIsHeldToTheEntryRangeAndNeverSlept) {
    // Each pair is a configured pause and the wait that Begin must return: 250 is in range and
    // kept, -1 is raised to 0, and 2000000000 is cut down to 9999.
    for (const auto& [pause, wait] : {std::pair{250, 250}, {-1, 0}, {2000000000, 9999}}) {
        Bench bench;
        bench.Connect();
        rRequestInputs(bench.data);
        rSendOutputs(bench.data);
        bench.data.AfterSendPauseValue = pause;  // out of range: from a damaged settings file
        PacedPass pass;
        EXPECT_EQ(pass.Begin(bench.data, bench.connection), wait) << pause;
        // When a wait remains, Begin stops after the first frame and returns the wait; with no
        // wait, both frames go out in the same call.
        EXPECT_EQ(bench.connection.sent.size(), wait > 0 ? 1u : 2u) << pause;
        // The pause is never taken by sleeping on the clock, whatever its value.
        EXPECT_EQ(bench.clock.SleptMilliseconds(), 0) << pause;
    }
}

TEST(Transmission, RequestsPerSecondCountsTransmissions) {
    Bench bench;
    bench.Connect();
    rRequestInputs(bench.data);
    rSendOutputs(bench.data);
    bench.Tick();  // 2 sends at t
    bench.clock.Advance(60);
    bench.Tick();  // 2 more at t + 60
    // Four frames have gone out after 60 units on the bench clock, but the window is still open,
    // so the published rate stays 0.
    EXPECT_EQ(bench.data.SendPerSec, 0);
    bench.clock.Advance(41);
    bench.Tick();  // t + 101: the window closes with 4
    // Only once the clock passes the window's end are the four transmissions counted into
    // SendPerSec.
    EXPECT_EQ(bench.data.SendPerSec, 4);
    EXPECT_EQ(bench.data.LCount, 2);
}

TEST(Transmission, TheRequestLineOfA141ByteWriteIsCut) {
    Bench bench;
    bench.Connect();
    rSendAllCounters(bench.data);
    bench.Tick();
    ASSERT_EQ(bench.connection.sent.size(), 2u);
    // The write of all counters makes a 141-byte frame, the first of the two.
    EXPECT_EQ(bench.connection.sent[0].size(), 141u);
    std::string line = bench.data.QReturn.front().ReturnString.Str();
    // The prefix "1405 REQ 141 " takes 13 characters and each byte takes three more, so 81 bytes
    // reach 13 + 243 = 256 characters and the line is cut to 255.
    EXPECT_EQ(line.size(), 255u);  // 81 whole bytes; the 256th character is a blank
    EXPECT_EQ(line.substr(0, 36), "1405 REQ 141 02 00 00 00 87 00 01 10");
}

}  // namespace
