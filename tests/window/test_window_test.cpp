// The test window driven as a user drives it: what the controller receives and
// what the window shows.
#include "test_window_fixture.h"
#include "window/events.h"
#include "window/globals.h"

namespace window_test {
namespace {

using window::kTimer;

// Init takes the pending request from the globals into the window and clears both globals, so the
// 7 stored before the start must appear in ThisWindow.Request while both globals read 0
// afterwards.
TEST_F(TestWindowTest, InitPreparesTheWindowInOrder) {
    window::GlobalRequest = 7;
    window::GlobalResponse = 9;
    StartWindow();
    EXPECT_EQ(window::GlobalErrors.ProcedureName(), "Test");
    EXPECT_EQ(window->ThisWindow.Request, 7);
    EXPECT_EQ(window::GlobalRequest, 0);
    EXPECT_EQ(window::GlobalResponse, 0);
    EXPECT_EQ(window->ThisWindow.FirstField(), "AutoTime");
    EXPECT_EQ(Data().Gti, 0);
    // Exactly one Init call reaches the connection before any event runs.
    EXPECT_EQ(connection->calls, (std::vector<std::string>{"Init 0 suppress 1"}));
    // The link object is set up with the timer already at 8; the window's opened event refreshes it again.
    EXPECT_EQ(aidLog, (std::vector<std::string>{
                          "HandCursor ~hand2.cur", "LinkInit " + std::to_string(kTimer) + " timer 8", "LimitURL -1",
                          "AddItem BAbout https://example.invalid/brackwater", "Refresh", "FocusInit", "Refresh"}));
    EXPECT_EQ(focus->Settings.IndicatorCharacter, "\xC2\xBB");
    EXPECT_EQ(focus->Settings.BoxFillColor, 0x00FFFF);
    // The timer starts at the period of 8 given to the link object, with no user action needed.
    EXPECT_EQ(host.TimerPeriod(), 8);
}

// The open, the tick from advancing one period of 8 and the tab change give the focus object at
// least three events; the connection's first event is the open, and a timer event follows it.
TEST_F(TestWindowTest, EveryEventPassesTheConnectionLinkAndFocusFirst) {
    StartWindow();
    host.Advance(8);
    host.SelectTab("Tab_Inputs");
    EXPECT_GE(focus->events, 3);
    ASSERT_FALSE(connection->events.empty());
    EXPECT_EQ(connection->events.front(), window::kOpenWindow);
    EXPECT_NE(std::find(connection->events.begin(), connection->events.end(), kTimer), connection->events.end());
}

TEST_F(TestWindowTest, RequestBeforeOpenOpensOnceThenSendsAfterTheConnectionIsUp) {
    StartWindow();
    host.SelectTab("Tab_Inputs");
    host.Press("BRequestInputs");
    // Pressing the button only queues the request; nothing goes out until a timer tick finds the
    // connection ready.
    EXPECT_TRUE(connection->sent.empty());
    host.Advance(8);  // the tick finds the connection closed: one open, nothing sent
    ASSERT_EQ(connection->opens.size(), 1u);
    // The server entry's initial text and port 502 are passed as they stand, along with the fixed
    // timeout values.
    EXPECT_EQ(connection->opens[0].server, "IP Address / Name");
    EXPECT_EQ(connection->opens[0].port, 502);
    EXPECT_EQ(connection->opens[0].asyncOpenUse, 1);
    EXPECT_EQ(connection->opens[0].asyncOpenTimeOut, 1200);
    EXPECT_EQ(connection->opens[0].inActiveTimeout, 4500);
    host.Advance(8);  // still opening: no second open
    EXPECT_EQ(connection->opens.size(), 1u);
    EXPECT_TRUE(connection->sent.empty());
    // Connected() reports the open as done; its success line is logged before any request goes
    // out.
    Connected();
    EXPECT_EQ(RawLines().front(), "1405 Open Successful");
    host.Advance(8);
    EXPECT_EQ(connection->SentHex(), (std::vector<std::string>{"00 01 00 00 00 06 01 01 07 FF 00 14"}));
    // The raw line gives the frame's length, 12, then the sent bytes, with the header's first
    // three two-byte words in the opposite byte order.
    EXPECT_EQ(RawLines().front(), "1405 REQ  12 01 00 00 00 06 00 01 01 07 FF 00 14");
}

TEST_F(TestWindowTest, AReplyTicksTheInputsAndCompletesItsRow) {
    StartWindow();
    OpenConnection();
    host.SelectTab("Tab_Inputs");
    host.Press("BRequestInputs");
    host.Advance(8);
    Reply("00 01 00 00 00 06 01 01 03 03 00 00");
    EXPECT_TRUE(host.IsTicked("Inputs_1"));
    // The streamed n names the box that failed.
    for (int n = 2; n <= 20; ++n) EXPECT_FALSE(host.IsTicked("Inputs_" + std::to_string(n))) << n;
    EXPECT_EQ(RawLines().front(), "1405 REC  12 01 00 00 00 06 00 01 01 03 03 00 00");
    host.SelectTab("Tab_Formated");
    ASSERT_EQ(host.Rows("LFormatted").size(), 1u);
    EXPECT_EQ(host.Rows("LFormatted")[0],
              (std::vector<std::string>{"1", "14:05:00.16", "1", "1", "001", "6", "1", "1", "001", "6"}));
    // Eighty units is ten periods of 8; a request that has its reply leaves the queue, so the sent
    // count stays at one.
    host.Advance(80);  // answered: never sent again
    EXPECT_EQ(connection->sent.size(), 1u);
}

TEST_F(TestWindowTest, OneOpenForSeveralWaitingRowsThenAscendingIdentifiers) {
    StartWindow();
    host.Press("BOpen");  // opening; the engine has not answered yet
    host.SelectTab("Tab_Inputs");
    host.Press("BRequestInputs");
    host.SelectTab("Tab_Counters");
    host.Press("BRequestAllCounters");
    host.SelectTab("Tab_VMem");
    host.Enter("VMemAddr", "1024");
    host.Press("BRequestVMem");
    // Two periods pass while the open is still pending, and the three waiting requests share that
    // single open.
    host.Advance(16);
    EXPECT_EQ(connection->opens.size(), 1u);
    EXPECT_TRUE(connection->sent.empty());
    Connected();
    // Each 20 ms pause costs 2 units of Advance, so 8 for the tick plus 6 for three pauses lets
    // the fourth frame out; identifiers run 1 to 4 in the order the buttons were pressed.
    host.Advance(8 + 6);  // a tick, then the pause of 20 ms after each of the first three frames
    EXPECT_EQ(connection->SentHex(),
              (std::vector<std::string>{"00 01 00 00 00 06 01 01 07 FF 00 14", "00 02 00 00 00 06 01 03 02 00 00 40",
                                        "00 03 00 00 00 06 01 03 02 40 00 40", "00 04 00 00 00 06 01 03 04 00 00 01"}));
}

TEST_F(TestWindowTest, ButtonsSendWhatTheWindowShows) {
    StartWindow();
    OpenConnection();
    host.SelectTab("Tab_Outputs");
    // Outputs 1 and 9 fall in different groups of eight, so the coil write carries one bit in each
    // of its two data bytes: 01 01.
    host.Tick("Outputs_1");
    host.Tick("Outputs_9");
    host.Press("BSendOutputs");
    host.SelectTab("Tab_VMem");
    host.Type("VMemAddr", "1024");
    // Typed text is accepted when the send button is pressed; the fifth digit never fits, so 1234
    // goes out as the BCD bytes 12 34.
    host.Type("VMemValue", "12345");  // the entry holds four characters
    host.Press("BSendVMem");
    host.Advance(8 + 2);  // the second frame leaves the pause of 20 ms after the first
    EXPECT_EQ(connection->SentHex(), (std::vector<std::string>{"00 01 00 00 00 09 01 0F 08 00 00 10 02 01 01",
                                                               "00 02 00 00 00 09 01 10 04 00 00 01 02 12 34"}));
    EXPECT_EQ(host.Shows("VMemValue"), "1234");
}

TEST_F(TestWindowTest, AllOnAndAllOffSetTheTables) {
    StartWindow();
    host.SelectTab("Tab_Outputs");
    host.Press("Button_AllOn");
    EXPECT_TRUE(host.IsTicked("Outputs_16"));
    // AllOn sets the data table, not only the boxes on screen.
    EXPECT_EQ(Data().Outputs[512], 1);
    host.Press("Button_AllOff");
    EXPECT_FALSE(host.IsTicked("Outputs_1"));
    host.SelectTab("Tab_ControlRelays");
    host.Press("Button_ControlRelays_AllOn");
    EXPECT_TRUE(host.IsTicked("ControlRelays_16"));
    EXPECT_EQ(Data().ControlRelays[512], 1);
    // AllOn leaves the relay table's entry 513 at 0, so the fill stops at entry 512.
    EXPECT_EQ(Data().ControlRelays[513], 0);
    host.Press("Button_ControlRelays_AllOff");
    EXPECT_EQ(Data().ControlRelays[1], 0);
}

TEST_F(TestWindowTest, CountersTypedOnTheirTabsGoOutAsBcdAndTheLineIsCut) {
    StartWindow();
    OpenConnection();
    host.SelectTab("Tab_Counters");
    host.Enter("CounterCurrentValues_1", "1234");
    host.SelectTab("Tab_Counters_17");
    host.Enter("CounterCurrentValues_128", "99");
    // A counter entry shows four digits with leading zeros.
    EXPECT_EQ(host.Shows("CounterCurrentValues_128"), "0099");
    host.Press("BSendAllCounters");
    host.Advance(8 + 2);
    ASSERT_EQ(connection->sent.size(), 2u);
    // The 128 counters go out as two frames of 64 registers; the 1234 typed in the first counter
    // leads the first frame's data as the BCD bytes 12 34.
    EXPECT_EQ(connection->SentHex()[0].substr(0, 3 * 15), "00 01 00 00 00 87 01 10 02 00 00 40 80 12 34 ");
    EXPECT_EQ(connection->SentHex()[1].substr(connection->SentHex()[1].size() - 5), "00 99");
    std::string line = RawLines().front();  // the second frame, sent last
    EXPECT_EQ(line.substr(0, 36), "1405 REQ 141 02 00 00 00 87 00 01 10");
    // The frame is 6 + 0x87 = 141 bytes; the prefix "1405 REQ 141 " takes 13 characters and each
    // byte three more, so 81 bytes reach 256 characters and the line stops at 255.
    EXPECT_EQ(line.size(), 255u);  // 81 whole bytes; the 256th character, a blank, is not shown
}

TEST_F(TestWindowTest, ClearRestartsIdentifiersAndEmptiesTheLists) {
    StartWindow();
    host.SelectTab("Tab_Inputs");
    host.Press("BRequestInputs");
    // The second press queues nothing, yet Gti reads 2, so each press takes an identifier.
    host.Press("BRequestInputs");  // a duplicate: dropped, but the identifier moves on
    EXPECT_EQ(Data().QComms.size(), 1u);
    EXPECT_EQ(Data().Gti, 2);
    host.SelectTab("Tab_Formated");
    host.Press("BClearFormated");
    EXPECT_TRUE(host.Rows("LFormatted").empty());
    host.Press("BRequestInputs");
    ASSERT_EQ(Data().QComms.size(), 1u);
    // The next request after the clear is expected to carry identifier 1 again.
    EXPECT_EQ(Data().QComms[0].OutModbusTcpFrame.TransactionIdentifier(), 1);
    // Three return entries are planted by hand so the raw clear has something to empty.
    Data().QReturn.resize(3);
    host.SelectTab("Tab_Raw");
    host.Press("BClearRaw");
    EXPECT_TRUE(host.Rows("LRaw").empty());
}

TEST_F(TestWindowTest, CloseStopsTheTimerAndExitEndsTheWindow) {
    StartWindow();
    host.Press("BClose");
    // Close stops the timer by setting its period to 0, as well as closing the connection.
    EXPECT_EQ(host.TimerPeriod(), 0);
    EXPECT_EQ(connection->calls.back(), "Close");
    host.Press("BExit");
    EXPECT_TRUE(host.Ended());
    // Exit ends the window with the completed response, kills the connection and leaves the error
    // procedure name empty, where Init had set it to "Test".
    EXPECT_EQ(host.Response(), window::kRequestCompleted);
    EXPECT_EQ(connection->calls.back(), "Kill");
    EXPECT_EQ(window::GlobalErrors.ProcedureName(), "");
}

TEST_F(TestWindowTest, OpenIsNotRepeatedWhileOpenButTheTimerIsStillSet) {
    StartWindow();
    OpenConnection();
    host.Spin("TimerValue", 30);
    host.Press("BClose");
    // With the flag set by hand the connection still reports open after the close, so the open
    // button must not open again, though it still sets the timer from the 30 in the spin box.
    connection->OpenFlag = 1;  // the close has not gone through yet
    host.Press("BOpen");
    EXPECT_EQ(connection->opens.size(), 1u);
    EXPECT_EQ(host.TimerPeriod(), 30);
}

TEST_F(TestWindowTest, IdleConnectionIsAbortedWithOneMessage) {
    StartWindow();
    OpenConnection();
    connection->Deliver(NET::SimpleIdleConnection);
    // Pump lets the host deliver the queued idle event; the window aborts the connection and shows
    // a single message.
    host.Pump();
    EXPECT_EQ(connection->calls.back(), "Abort");
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].text, "Our Connection was idle");
}

TEST_F(TestWindowTest, AutoTimeSlowsOnExceptionsUpTo100AndTheTickShowsIt) {
    StartWindow();
    OpenConnection();
    host.Tick("AutoTime");
    host.Spin("TimerValue", 95);
    host.SelectTab("Tab_VMem");
    host.Press("BRequestVMem");
    host.Advance(95);
    // With AutoTime ticked, an exception reply raises the period from 95, but no higher than 100;
    // the spin box shows the new period after the next tick.
    Reply("00 01 00 00 00 03 01 83 02");
    EXPECT_EQ(host.TimerPeriod(), 100);
    host.Advance(100);
    EXPECT_EQ(host.Shows("TimerValue"), "100");
    // The exception does not answer the request, so the next tick sends it again and SendCount
    // reaches 2.
    EXPECT_EQ(connection->sent.size(), 2u);  // the exception leaves the request waiting
    EXPECT_EQ(Data().QComms[0].SendCount, 2);
}

}  // namespace
}  // namespace window_test

namespace window_test {
namespace {

TEST_F(TestWindowTest, NumbersOutOfRangeAreRefusedByTheNameTheUserSeesAndStayForCorrecting) {
    StartWindow();
    host.Enter("Port", "70000");
    EXPECT_EQ(Data().Port, 502);
    // A refused entry keeps the bound value, and the message names the control by the label the
    // user sees.
    EXPECT_EQ(host.Messages().back().text, "Port: \"70000\" was not taken.|Enter a whole number from 0 to 65535.");
    host.SelectTab("Tab_VMem");
    host.Enter("VMemAddr", "70000");
    EXPECT_EQ(Data().VMemAddr, 0);
    EXPECT_EQ(host.Messages().back().text, "VMem Addr: \"70000\" was not taken.|Enter a whole number from 0 to 32767.");
    host.SelectTab("Tab_Counters");
    host.Enter("CounterCurrentValues_7", "99999");
    // CounterCurrentValues_7 appears to the user as "Counter 6", and the message uses that label.
    EXPECT_EQ(host.Messages().back().text, "Counter 6: \"99999\" was not taken.|Enter a whole number from 0 to 9999.");
    EXPECT_EQ(host.Shows("CounterCurrentValues_7"), "99999");  // kept, selected, for the user to put right
    EXPECT_EQ(host.Focused(), "CounterCurrentValues_7");
    EXPECT_TRUE(host.TextSelected());
    // Each of the three refusals leaves one message.
    EXPECT_EQ(host.Messages().size(), 3u);
}

TEST_F(TestWindowTest, OpenWithPortZeroStillOpensAndSetsTheTimer) {
    StartWindow();
    host.Spin("TimerValue", 30);
    // Port 0 is within 0 to 65535, so it is taken and passed to the open unchanged.
    host.Enter("Port", "0");
    host.Press("BOpen");
    ASSERT_EQ(connection->opens.size(), 1u);
    EXPECT_EQ(connection->opens[0].port, 0);
    EXPECT_EQ(host.TimerPeriod(), 30);
}

}  // namespace
}  // namespace window_test
