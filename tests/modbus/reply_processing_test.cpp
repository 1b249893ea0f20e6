/*
 * Feeds hand-made reply bytes to a bench's test connection and checks how they are handled.
 * Replies are split into frames, matched to request rows by transaction identifier, checked
 * against their request, applied to the window's data and listed as raw lines. Each test enters
 * requests, sends them with a tick and clears the raw list, so only REC lines remain. It then
 * calls Receive with one event's bytes. Frames may come joined or split. A tail kept between
 * events is dropped on another connection or an open. A rejected frame is shown, changes no data
 * and leaves its row waiting.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "modbus/requests.h"
#include "modbus/send_log.h"
#include "modbus/test_connection.h"
#include "modbus_bench.h"

namespace {

using modbus_test::Bench;
using modbus_test::Hex;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

/// A read-registers reply to request `id`: `count` registers, register i = `first` + i - 1 in BCD.
std::vector<uint8_t> RegisterReply(uint16_t id, int count, int first) {
    // The length counts unit, function and byte count plus two bytes a register, so 64 registers
    // give 131 and a 137-byte frame; each value becomes four BCD digits, 1234 as 12 34, which fits
    // values 0 to 9999.
    auto length = static_cast<uint16_t>(3 + 2 * count);
    std::vector<uint8_t> frame{static_cast<uint8_t>(id >> 8),     static_cast<uint8_t>(id),     0, 0,
                               static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length), 1, 3,
                               static_cast<uint8_t>(2 * count)};
    for (int i = 0; i < count; ++i) {
        int value = first + i;
        frame.push_back(static_cast<uint8_t>((value / 1000) << 4 | (value / 100 % 10)));
        frame.push_back(static_cast<uint8_t>((value / 10 % 10) << 4 | (value % 10)));
    }
    return frame;
}

// a is taken by value and extended, so neither argument changes.
std::vector<uint8_t> Join(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class ReplyProcessing : public ::testing::Test {
protected:
    void SetUp() override {
        bench.Connect();
        // Connect's own lines go too, so each test starts with an empty raw list.
        bench.data.QReturn.clear();
    }
    /// Enters requests with `routine` and sends them once.
    void Request(void (*routine)(TestData&)) {
        routine(bench.data);
        // The tick sends the new rows; clearing the raw list after it drops their REQ lines, so
        // RawLines shows only what replies add.
        bench.Tick();
        bench.data.QReturn.clear();
    }
    Bench bench;
};

TEST_F(ReplyProcessing, InputsComeFromTheSecondReplyBitOn) {
    bench.data.Inputs[300] = 1;  // beyond the shown inputs, cleared by any inputs reply
    Request(rRequestInputs);
    // Data bytes 03 00 00 set bits 0 and 1; bit 0 is the unused coil, so only input 1 turns on.
    bench.connection.Receive("00 01 00 00 00 06 01 01 03 03 00 00");
    EXPECT_EQ(bench.data.Inputs[1], 1);
    for (std::size_t k = 2; k <= 512; ++k) EXPECT_EQ(bench.data.Inputs[k], 0) << k;
    EXPECT_EQ(bench.Row(1).Recieved, 1);
    // 1405 is the bench clock's hour and minute; header words are listed byte-swapped.
    EXPECT_THAT(bench.RawLines(), ElementsAre("1405 REC  12 01 00 00 00 06 00 01 01 03 03 00 00"));
    EXPECT_EQ(bench.window.refreshes, 1);
}

TEST_F(ReplyProcessing, WithoutAWindowTheReplyIsMatchedButNothingIsShownOrApplied) {
    bench.data.WindowShown = false;
    Request(rRequestInputs);
    bench.connection.Receive("00 01 00 00 00 06 01 01 03 03 00 00");
    EXPECT_EQ(bench.data.Inputs[1], 0);  // the reply's bits stay in the row, for the client to read
    EXPECT_EQ(bench.Row(1).Recieved, 1);
    EXPECT_EQ(bench.Row(1).InModbusTcpFrame.DataByte(2), 0x03);
    // Without a window no sent time text is written and no raw line added.
    EXPECT_TRUE(bench.Row(1).SentTimeString.Empty());
    EXPECT_THAT(bench.RawLines(), IsEmpty());
}

TEST_F(ReplyProcessing, InputBitsMapToEntriesOneToTwenty) {
    Request(rRequestInputs);
    bench.connection.Receive("00 01 00 00 00 06 01 01 03 01 00 00");  // only bit 0: the unused coil
    for (std::size_t k = 1; k <= 20; ++k) EXPECT_EQ(bench.data.Inputs[k], 0) << k;

    Request(rRequestInputs);
    // This is the second request, so identifier 2; FE sets bits 1 to 7, FF 8 to 15 and 1F 16 to
    // 20, so entry k follows bit k.
    bench.connection.Receive("00 02 00 00 00 06 01 01 03 FE FF 1F");  // bits 1 .. 20
    for (std::size_t k = 1; k <= 20; ++k) EXPECT_EQ(bench.data.Inputs[k], 1) << k;
    EXPECT_EQ(bench.data.Inputs[21], 0);
}

TEST_F(ReplyProcessing, CounterRepliesAreDecodedFromBcd) {
    Request(rRequestAllCounters);
    // Row 2 answers first: values 1234 to 1297 fill counters 65 to 128, and counter 64, owed to
    // row 1, stays 0 until row 1's reply.
    bench.connection.Receive(RegisterReply(2, 64, 1234));  // start 576
    EXPECT_EQ(bench.data.CounterCurrentValues[64], 0);
    EXPECT_EQ(bench.data.CounterCurrentValues[65], 1234);
    EXPECT_EQ(bench.data.CounterCurrentValues[128], 1297);
    bench.connection.Receive(RegisterReply(1, 64, 1));  // start 512
    EXPECT_EQ(bench.data.CounterCurrentValues[1], 1);
    EXPECT_EQ(bench.data.CounterCurrentValues[64], 64);
    EXPECT_EQ(bench.Row(1).Recieved, 1);
    EXPECT_EQ(bench.Row(2).Recieved, 1);
}

TEST_F(ReplyProcessing, AVMemAddressAmongTheCountersGetsBoth) {
    // 512 is the first register read for row 1, so the first value of its reply feeds the VMem
    // value as well as counter 1.
    bench.data.VMemAddr = 512;
    Request(rRequestAllCounters);
    bench.connection.Receive(RegisterReply(1, 64, 4321));
    EXPECT_EQ(bench.data.VMemValue, 4321);
    EXPECT_EQ(bench.data.CounterCurrentValues[1], 4321);
}

TEST_F(ReplyProcessing, VMemReadComparesTheAddressAsASignedWord) {
    bench.data.VMemAddr = -2;  // register FFFE
    Request(rRequestVMem);
    // Register value 00 42 reads as BCD 42.
    bench.connection.Receive("00 01 00 00 00 05 01 03 02 00 42");
    EXPECT_EQ(bench.data.VMemValue, 42);
}

TEST_F(ReplyProcessing, AnExceptionReplyLeavesTheRowWaitingAndSlowsAutoTime) {
    bench.data.VMemAddr = 1024;
    bench.data.VMemValue = 77;
    bench.data.AutoTime = 1;
    bench.window.period = 95;
    Request(rRequestVMem);
    // Function 83 is 03 with the high bit set, exception code 02: the row keeps this frame but
    // stays unanswered, and with AutoTime the period rises from 95 to 100.
    bench.connection.Receive("00 01 00 00 00 03 01 83 02");
    EXPECT_EQ(bench.data.VMemValue, 77);
    EXPECT_EQ(bench.Row(1).Recieved, 0);
    EXPECT_EQ(bench.Row(1).InModbusTcpFrame.FunctionCode(), 0x83);
    EXPECT_THAT(bench.RawLines(), ElementsAre("1405 REC   9 01 00 00 00 03 00 01 83 02"));
    EXPECT_EQ(bench.window.period, 100);

    bench.Tick();  // sent again, and again
    bench.Tick();
    // The first send and both ticks: an unanswered row is sent again on each tick.
    EXPECT_EQ(bench.Row(1).SendCount, 3);
    bench.connection.Receive("00 01 00 00 00 03 01 83 02");
    // A further exception at 100 leaves the period at 100.
    EXPECT_EQ(bench.window.period, 100);
}

TEST_F(ReplyProcessing, AutoTimeSpeedsUpToFiveHundredths) {
    bench.data.AutoTime = 1;
    bench.window.period = 6;
    Request(rRequestAllCounters);
    // With AutoTime a good reply lowers the period from 6 to 5, and another leaves it at 5.
    bench.connection.Receive(RegisterReply(1, 64, 0));
    EXPECT_EQ(bench.window.period, 5);
    bench.connection.Receive(RegisterReply(2, 64, 0));
    EXPECT_EQ(bench.window.period, 5);

    bench.data.AutoTime = 0;
    // Without AutoTime the period is left alone.
    bench.window.period = 40;
    Request(rRequestInputs);
    bench.connection.Receive("00 03 00 00 00 06 01 01 03 00 00 00");
    EXPECT_EQ(bench.window.period, 40);
}

TEST_F(ReplyProcessing, AReplyAreaHoldsTheFrameInHostOrderThenBlanks) {
    Request(rRequestInputs);
    bench.connection.Receive("00 01 00 00 00 06 01 01 03 03 00 00");
    const ModbusTcpFrame& reply = bench.Row(1).InModbusTcpFrame;
    EXPECT_EQ(reply.TransactionIdentifier(), 1);
    EXPECT_EQ(reply.LengthField(), 6);
    // DataByte(1) is the byte count 3; DataByte(5) lies past the three data bytes and holds a
    // blank, 0x20, as does the area's last byte.
    EXPECT_EQ(reply.DataByte(1), 3);
    EXPECT_EQ(reply.DataByte(5), 0x20);
    EXPECT_EQ(reply.Bytes().back(), 0x20);
    // The six header bytes as they came: transaction 00 01, protocol 00 00, length 00 06.
    EXPECT_EQ(bench.data.InModbusTcpFrameBytes.Whole(), std::string_view("\x00\x01\x00\x00\x00\x06", 6));
}

TEST_F(ReplyProcessing, TwoFramesInOneEventAreBothHandled) {
    Request(rRequestAllCounters);
    // Both 137-byte frames arrive in one event.
    bench.connection.Receive(Join(RegisterReply(1, 64, 100), RegisterReply(2, 64, 200)));
    EXPECT_EQ(bench.data.CounterCurrentValues[1], 100);
    EXPECT_EQ(bench.data.CounterCurrentValues[65], 200);
    ASSERT_EQ(bench.data.QReturn.size(), 2u);
    EXPECT_EQ(bench.RawLines()[0].substr(0, 15), "1405 REC 137 02");  // handled second, shown on top
    EXPECT_EQ(bench.RawLines()[0].size(), 255u);                      // 137 bytes cut at 256 characters
    // Nothing is kept once both frames were complete.
    EXPECT_EQ(bench.connection.PendingBytes(), 0u);
}

TEST_F(ReplyProcessing, AFrameSplitAcrossTwoEventsIsJoined) {
    Request(rRequestAllCounters);
    auto second = RegisterReply(2, 64, 300);
    // Frame 1 whole plus the first 50 of frame 2's 137 bytes: frame 1 applies at once, the 50
    // bytes wait.
    auto firstPart = Join(RegisterReply(1, 64, 100), std::vector<uint8_t>(second.begin(), second.begin() + 50));
    bench.connection.Receive(firstPart);
    EXPECT_EQ(bench.data.CounterCurrentValues[1], 100);
    EXPECT_EQ(bench.Row(2).Recieved, 0);
    EXPECT_EQ(bench.connection.PendingBytes(), 50u);
    bench.connection.Receive(std::vector<uint8_t>(second.begin() + 50, second.end()));
    EXPECT_EQ(bench.data.CounterCurrentValues[65], 300);
    // 300 + 63, the last of 64 values.
    EXPECT_EQ(bench.data.CounterCurrentValues[128], 363);
    EXPECT_EQ(bench.Row(2).Recieved, 1);
    EXPECT_EQ(bench.connection.PendingBytes(), 0u);
}

TEST_F(ReplyProcessing, AHeaderSplitBeforeItsLengthFieldIsJoined) {
    Request(rRequestInputs);
    // Three bytes stop short of the length field in bytes 5 and 6, so they are kept until the rest
    // comes.
    bench.connection.Receive("00 01 00");
    bench.connection.Receive("00 00 06 01 01 03 03 00 00");
    EXPECT_EQ(bench.data.Inputs[1], 1);
}

TEST_F(ReplyProcessing, AKeptTailIsDroppedOnAnotherConnectionOrAReopen) {
    Request(rRequestInputs);
    // The second argument tells connections apart; these seven bytes of a 12-byte frame are kept.
    bench.connection.Receive("00 01 00 00 00 06 01", 1);
    bench.connection.Receive("01 03 03 00 00 00 00", 2);  // on a new connection: not a continuation
    EXPECT_EQ(bench.Row(1).Recieved, 0);
    // The second event's bytes are read as a new frame whose length field is 00 00, which ends the
    // loop, so nothing is kept.
    EXPECT_EQ(bench.connection.PendingBytes(), 0u);

    bench.connection.Receive("00 01 00 00 00 06 01", 2);
    // A successful open drops a kept tail too.
    bench.connection.Event(NET::SimpleAsyncOpenSuccessful);
    EXPECT_EQ(bench.connection.PendingBytes(), 0u);
    bench.connection.Receive("00 01 00 00 00 06 01 01 03 03 00 00", 2);
    EXPECT_EQ(bench.Row(1).Recieved, 1);
}

TEST_F(ReplyProcessing, FurtherRepliesToAnAnsweredRequestLeaveNoTrace) {
    Request(rRequestInputs);
    bench.connection.Receive("00 01 00 00 00 06 01 01 03 03 00 00");
    bench.data.QReturn.clear();
    // Applying this reply would clear input 1; as a second reply to an answered row it is neither
    // applied nor listed.
    bench.connection.Receive("00 01 00 00 00 06 01 01 03 00 00 00");
    EXPECT_EQ(bench.data.Inputs[1], 1);
    EXPECT_THAT(bench.RawLines(), IsEmpty());
}

TEST_F(ReplyProcessing, AReplyWithAnUnknownIdentifierIsShownAndConsumed) {
    Request(rRequestInputs);
    bench.connection.Receive(
        Join(Hex("00 09 00 00 00 06 01 01 03 FF FF FF"), Hex("00 01 00 00 00 06 01 01 03 03 00 00")));
    // The identifier 9 frame matches no row but its 12 bytes are consumed, so the frame behind it
    // is still found and applied; handled first, it is listed second, and its FF bits never reach
    // input 2.
    EXPECT_THAT(bench.RawLines(), ElementsAre("1405 REC  12 01 00 00 00 06 00 01 01 03 03 00 00",
                                              "1405 REC  12 09 00 00 00 06 00 01 01 03 FF FF FF"));
    EXPECT_EQ(bench.data.Inputs[2], 0);
    EXPECT_EQ(bench.data.Inputs[1], 1);
    // No row is made for the unknown identifier.
    EXPECT_EQ(bench.data.QComms.size(), 1u);
}

TEST_F(ReplyProcessing, AFrameOfAnotherProtocolIsShownNotApplied) {
    bench.data.AutoTime = 1;
    Request(rRequestInputs);
    // Protocol identifier 00 07 instead of 00 00.
    bench.connection.Receive("00 01 00 07 00 06 01 01 03 03 00 00");
    EXPECT_THAT(bench.RawLines(), ElementsAre("1405 REC  12 01 00 07 00 06 00 01 01 03 03 00 00"));
    EXPECT_EQ(bench.data.Inputs[1], 0);
    EXPECT_EQ(bench.Row(1).Recieved, 0);
    EXPECT_EQ(bench.window.period, 8);
}

TEST_F(ReplyProcessing, ImplausibleLengthFieldsEndTheLoop) {
    Request(rRequestInputs);
    // Length fields 0, FFFA, 1, 7FFF and FF, the last beyond the 254 that a 260-byte frame allows;
    // each event's bytes are listed once, then dropped.
    for (const char* bad : {"00 01 00 00 00 00 01 01", "00 01 00 00 FF FA 01 01 03 03 00 00", "00 01 00 00 00 01 01",
                            "00 01 00 00 7F FF 01 01 03 03 00 00", "00 01 00 00 00 FF 01 01 03 03 00 00"}) {
        bench.connection.Receive(bad);
        EXPECT_EQ(bench.connection.PendingBytes(), 0u) << bad;
        EXPECT_EQ(bench.Row(1).Recieved, 0) << bad;
    }
    ASSERT_EQ(bench.RawLines().size(), 5u);  // each shown as received, nothing applied
    // The last event is on top, listed with the 12 bytes that came, not the 255 its header claims.
    EXPECT_EQ(bench.RawLines().front(), "1405 REC  12 01 00 00 00 FF 00 01 01 03 03 00 00");
    bench.connection.Receive("00 01 00 00 00 06 01 01 03 03 00 00");  // the next event starts afresh
    EXPECT_EQ(bench.Row(1).Recieved, 1);
}

TEST_F(ReplyProcessing, ALongestFrameIsKeptWhileItArrives) {
    Request(rRequestInputs);
    std::vector<uint8_t> frame = Hex("00 01 00 00 00 FE 01 01 FB");  // length 254: 260 bytes in all
    frame.resize(260, 0);
    // One byte short: all 259 are kept.
    bench.connection.Receive(std::vector<uint8_t>(frame.begin(), frame.begin() + 259));
    EXPECT_EQ(bench.connection.PendingBytes(), 259u);
    bench.connection.Receive(std::vector<uint8_t>(frame.end() - 1, frame.end()));
    EXPECT_EQ(bench.connection.PendingBytes(), 0u);
    EXPECT_EQ(bench.RawLines().size(), 1u);  // taken whole (and, answering 20 coils with 251 bytes, not applied)
}

// A reply that disagrees with its request says nothing reliable: it is shown,
// applies nothing, and its request stays waiting to be sent again.
TEST(ReplyChecks, AReplyThatDisagreesWithItsRequestIsShownButNotApplied) {
    // A fresh bench is connected for each case, so rows and identifiers start anew.
    struct Case {
        const char* what;
        void (*routine)(TestData&);
        const char* reply;
    };
    // An output write echo must name address 0800 and quantity 0010, so the two echo cases each
    // change one of them; 0x80 is a byte count of 128.
    const Case cases[] = {
        {"three registers for 64", rRequestAllCounters, "00 01 00 00 00 09 01 03 06 00 11 00 12 00 13"},
        {"a byte count beyond the frame", rRequestAllCounters, "00 01 00 00 00 07 01 03 80 00 21 00 22"},
        {"one coil byte for three", rRequestInputs, "00 01 00 00 00 04 01 01 01 FE"},
        {"another function", rRequestInputs, "00 01 00 00 00 05 01 03 02 12 34"},
        {"a write echo of another address", rSendOutputs, "00 01 00 00 00 06 01 0F 08 01 00 10"},
        {"a write echo of another quantity", rSendOutputs, "00 01 00 00 00 06 01 0F 08 00 00 08"},
        {"an exception reply with a stray byte", rRequestVMem, "00 01 00 00 00 04 01 83 02 00"},
    };
    for (const Case& c : cases) {
        Bench bench;
        bench.Connect();
        c.routine(bench.data);
        bench.Tick();
        bench.data.QReturn.clear();
        // Any applied reply would show as a changed value here.
        bench.data.CounterCurrentValues.Fill(7);
        bench.data.Inputs.Fill(1);
        bench.connection.Receive(c.reply);
        EXPECT_EQ(bench.data.CounterCurrentValues[1], 7) << c.what;
        EXPECT_EQ(bench.data.Inputs[8], 1) << c.what;
        EXPECT_EQ(bench.Row(1).Recieved, 0) << c.what;
        // Function code 0: the rejected reply is not even copied into the row, unlike an exception
        // reply.
        EXPECT_EQ(bench.Row(1).InModbusTcpFrame.FunctionCode(), 0) << c.what;
        EXPECT_EQ(bench.RawLines().size(), 1u) << c.what;
    }
}

TEST_F(ReplyProcessing, AReplyOwedToAClearedRequestIsShownButNotTakenForANewOneWithItsIdentifier) {
    bench.data.VMemAddr = 100;
    Request(rRequestVMem);
    Request(rRequestVMem);  // sent twice: two replies are owed
    // Clearing the log restarts identifiers, so the next request reuses 1 while two replies to the
    // old identifier 1 are still owed.
    ClearSendLog(bench.data);
    bench.data.VMemAddr = 200;
    Request(rRequestVMem);  // identifier 1 again
    // Both owed replies are listed but not applied; the third, past what was owed, is taken as the
    // new row's answer.
    bench.connection.Receive(RegisterReply(1, 1, 1111));
    bench.connection.Receive(RegisterReply(1, 1, 1112));
    EXPECT_EQ(bench.data.VMemValue, 0);
    EXPECT_EQ(bench.Row(1).Recieved, 0);
    EXPECT_EQ(bench.RawLines().size(), 2u);  // both shown
    bench.connection.Receive(RegisterReply(1, 1, 2222));
    EXPECT_EQ(bench.data.VMemValue, 2222);
    EXPECT_EQ(bench.Row(1).Recieved, 1);

    // A new connection carries no replies to what was sent before it.
    Request(rRequestVMem);
    ClearSendLog(bench.data);
    // After another clear, Connected starts a new connection, so nothing sent before is owed and
    // the first reply with identifier 1 applies.
    bench.connection.Connected();
    Request(rRequestVMem);
    bench.connection.Receive(RegisterReply(1, 1, 3333));
    EXPECT_EQ(bench.data.VMemValue, 3333);
}

TEST_F(ReplyProcessing, OpenIdleAndWholePacketEvents) {
    bench.clock.SetTimeOfDay(Bench::At(23, 59, 0, 0));
    bench.connection.Event(NET::SimpleAsyncOpenSuccessful);
    EXPECT_THAT(bench.RawLines(), ElementsAre("2359 Open Successful"));

    bench.connection.Event(NET::SimpleIdleConnection);
    // An idle connection is aborted once and reported in a window message.
    EXPECT_EQ(bench.connection.aborts, 1);
    EXPECT_THAT(bench.window.messages, ElementsAre("Our Connection was idle"));

    // A whole data packet is shown as its type's name and its bytes, joined by a bar.
    bench.connection.Packet.PacketType = NET::SimpleWholeDataPacket;
    bench.connection.Packet.BinData = "abc";
    bench.connection.Packet.BinDataLen = 3;
    bench.connection.Process();
    EXPECT_EQ(bench.window.messages.back(), "NET:SimpleWholeDataPacket|abc");
}

TEST_F(ReplyProcessing, EveryEventCutsTheSendLogTo29AnsweredRows) {
    for (int i = 0; i < 40; ++i) {
        CommsRow row = NewRequest(bench.data);
        row.Recieved = 1;
        InsertByIdentifier(bench.data.QComms, row);
    }
    // Any event, here a remote close, cuts the log: 40 answered rows become 29.
    bench.connection.Event(NET::SimpleRemoteClosed);
    EXPECT_EQ(bench.data.QComms.size(), 29u);
}

}  // namespace
