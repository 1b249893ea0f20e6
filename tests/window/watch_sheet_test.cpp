// The Watch sheet in the window: rows from typed references, their reads in
// the send log, replies filling only the sheet, writes from its cells, and
// [Watch] in the settings file.
#include "modbus/dl06_reference.h"
#include "test_window_fixture.h"

namespace window_test {
namespace {

using Cells = std::vector<std::string>;

// Fixture that builds the Watch sheet through the window, as a user would, and reads it back.
class WatchSheetTest : public TestWindowTest {
protected:
    // Starts the window and opens the connection first, so each test's reads and writes go out on
    // the next tick; each reference is then entered and added in turn.
    void Watch(const std::vector<std::string>& references) {
        StartWindow();
        OpenConnection();
        host.SelectTab("Tab_Watch");
        for (const auto& reference : references) {
            host.Enter("WatchEntry", reference);
            host.Press("BWatchAdd");
        }
    }
    /// Column `column` of every row of the Watch table.
    Cells Column(std::size_t column) const {
        Cells cells;
        // at() makes a row shorter than the column throw instead of reading past its end.
        for (const auto& row : host.Rows("LWatch")) cells.push_back(row.at(column));
        return cells;
    }
    // Frames sent from index first onward; tests record connection->sent.size() before acting and
    // pass it here, so frames sent during setup are left out.
    std::vector<std::string> SentSince(std::size_t first) const {
        auto all = connection->SentHex();
        return {all.begin() + static_cast<std::ptrdiff_t>(first), all.end()};
    }
};

TEST_F(WatchSheetTest, ReferencesGiveOneRowEachAndARefusalGivesTheModelsMessage) {
    Watch({"X0..X2", "v2000:real", "B2000.3", "CTA7"});
    // A range expands to one row per address, and the entry is normalised to upper case, so four
    // entries give six rows.
    EXPECT_EQ(Column(0), (Cells{"X0", "X1", "X2", "V2000:real", "B2000.3", "CTA7"}));
    // Column 1 holds the Modbus address: V2000 and B2000.3 share 1024, the register that V2000's
    // read puts on the wire as 04 00.
    EXPECT_EQ(Column(1), (Cells{"2048", "2049", "2050", "1024", "1024", "519"}));
    host.Enter("WatchEntry", "V0..V41237");
    host.Press("BWatchAdd");
    // A range over the 2000-row limit is refused as a whole.
    EXPECT_EQ(host.Messages().back().text, "the Watch sheet holds at most 2000 rows");
    for (const char* refused : {"V177777", "V2000..", "Q7", "V2000:float"}) {
        std::string expected;
        // The expected text comes from the parser itself, so the window must pass the parser's
        // message on unchanged; ASSERT_FALSE first checks that each input really is refused.
        ASSERT_FALSE(dl06::ParseReferences(refused, expected));
        host.Enter("WatchEntry", refused);
        host.Press("BWatchAdd");
        EXPECT_EQ(host.Messages().back().text, expected) << refused;
    }
    // Refusals add no rows.
    EXPECT_EQ(host.Rows("LWatch").size(), 6u);
    // Selection order does not matter: rows 4 and 0, B2000.3 and X0, go together.
    host.SelectRows("LWatch", {4, 0});
    host.Press("BWatchDelete");
    EXPECT_EQ(Column(0), (Cells{"X1", "X2", "V2000:real", "CTA7"}));
}

TEST_F(WatchSheetTest, ReadsArePlannedTogetherAndRepliesFillOnlyTheSheet) {
    Watch({"Y0", "X0..X3", "V1000", "V1001:hex", "V1002", "B1003.15"});
    const std::size_t before = connection->sent.size();
    host.Press("BRequestWatch");
    host.Advance(12);
    // Nine rows need only three frames, one per kind of read, with V1000 to V1003 (V1003 also
    // holding B1003.15) in a single read of four registers.
    EXPECT_EQ(SentSince(before),
              (std::vector<std::string>{"00 01 00 00 00 06 01 01 08 00 00 01", "00 02 00 00 00 06 01 02 08 00 00 04",
                                        "00 03 00 00 00 06 01 03 02 00 00 04"}));
    host.Advance(100);
    // Still unanswered after 100 units, every row reports its wait.
    EXPECT_EQ(Column(5), Cells(9, "waiting 1 s"));
    // An exception reply to identifier 1 marks only Y0's row, with the exception's name.
    Reply("00 01 00 00 00 03 01 81 02");
    // Data byte 05 sets the first and third bits, so X0 and X2 read 1 while X1 and X3 read 0.
    Reply("00 02 00 00 00 04 01 02 01 05");
    Reply("00 03 00 00 00 0B 01 03 08 12 34 03 E8 03 E8 80 00");
    // Column 2 is each row's view: 0x1234 as BCD gives 1234, the :hex row gives 0x03E8, V1002's
    // 0x03E8 is not BCD so its value stays empty, and bit 15 of 0x8000 gives 1; column 3 holds the
    // raw word.
    EXPECT_EQ(Column(2), (Cells{"", "1", "0", "1", "0", "1234", "0x03E8", "", "1"}));
    EXPECT_EQ(Column(3), (Cells{"", "1", "0", "1", "0", "0x1234", "0x03E8", "0x03E8", "0x8000"}));
    EXPECT_EQ(Column(4)[1], "14:05:01.20");
    EXPECT_EQ(Column(5), (Cells{"Illegal Data Address", "ok", "ok", "ok", "ok", "ok", "ok", "not BCD", "ok"}));
    // The tabs' own data stays as it was: V1000 is counter 0 and Y0 an input's neighbour.
    EXPECT_EQ(Data().CounterCurrentValues[1], 0);
    EXPECT_EQ(Data().Inputs[1], 0);
    host.SelectTab("Tab_Formated");
    EXPECT_EQ(host.Rows("LFormatted").size(), 3u) << "the sheet's requests are in the send log";

    host.SelectTab("Tab_Watch");
    // Selecting V1000 and B1003.15 puts each on the trend as its own series at the next tick.
    host.SelectRows("LWatch", {5, 8});
    host.Advance(8);
    ASSERT_EQ(host.Trend("Trend").size(), 2u);
    EXPECT_EQ(host.Trend("Trend")[0].name, "V1000");
    EXPECT_EQ(host.Trend("Trend")[0].points.back().second, 1234);
    EXPECT_TRUE(host.Trend("Trend")[1].steps) << "a bit is drawn as steps";
    // The host is given the file name for the save that BTrendCsv makes.
    host.SaveAs((dir / "trend.csv").string());
    host.Press("BTrendCsv");
    std::ifstream csv(dir / "trend.csv");
    std::stringstream text;
    text << csv.rdbuf();
    // Each trend point becomes one row, stamped with the time of its reply.
    EXPECT_EQ(text.str(), "time,reference,value\n14:05:01.20,V1000,1234\n14:05:01.20,B1003.15,1\n");
}

TEST_F(WatchSheetTest, TheSameReadAsTheVMemTabIsAskedForApartAndAnsweredApart) {
    Watch({"V2000"});
    host.SelectTab("Tab_VMem");
    host.Enter("VMemAddr", "1024");
    host.Press("BRequestVMem");
    host.Press("BRequestWatch");
    host.Advance(12);
    EXPECT_EQ(SentSince(connection->sent.size() - 2),
              (std::vector<std::string>{"00 01 00 00 00 06 01 03 04 00 00 01", "00 02 00 00 00 06 01 03 04 00 00 01"}));
    Reply("00 02 00 00 00 05 01 03 02 12 34");
    // The reply to identifier 2 belongs to the sheet, so the VMem tab's value stays 0.
    EXPECT_EQ(Data().VMemValue, 0);
    Reply("00 01 00 00 00 05 01 03 02 00 42");
    // The word 00 42 is read as BCD, giving 42.
    EXPECT_EQ(Data().VMemValue, 42);
    host.SelectTab("Tab_Watch");
    EXPECT_EQ(Column(2), Cells{"1234"});
}

TEST_F(WatchSheetTest, CellsWriteInTheirViewABitOfAWordInTwoStepsAndRefusalsWriteNothing) {
    Watch({"V2000:real", "B2000.3", "X0", "V2002", "C7"});
    std::size_t before = connection->sent.size();
    host.EditCell("LWatch", 0, "3.14");
    host.EditCell("LWatch", 2, "1");
    host.EditCell("LWatch", 3, "12a4");
    host.Advance(8);
    // Of three edits only the real one goes out: 3.14 in single precision is 4048F5C3, written as
    // two registers with the low word first; X0 and 12a4 are refused, and their rows say why.
    EXPECT_EQ(SentSince(before), (std::vector<std::string>{"00 01 00 00 00 0B 01 10 04 00 00 02 04 F5 C3 40 48"}));
    EXPECT_EQ(Column(5)[0], "writing");
    EXPECT_EQ(Column(5)[2], "X0: an input bit cannot be written");
    EXPECT_EQ(Column(5)[3], "bad value \"12a4\": a BCD word takes 0 to 9999, or 0x0 to 0xFFFF as it stands");
    Reply("00 01 00 00 00 06 01 10 04 00 00 02");
    EXPECT_EQ(Column(5)[0], "written 14:05:00");

    before = connection->sent.size();
    // Writing a bit of a word reads the word first: bit 3 (8) is set in the reply 0x0001, and
    // 0x0009 goes out as a single-register write; the row shows writing until that write is
    // echoed.
    host.EditCell("LWatch", 1, "1");
    host.Advance(8);
    EXPECT_EQ(SentSince(before), (std::vector<std::string>{"00 02 00 00 00 06 01 03 04 00 00 01"}));
    EXPECT_EQ(Column(5)[1], "writing");
    Reply("00 02 00 00 00 05 01 03 02 00 01");
    host.Advance(8);
    EXPECT_EQ(SentSince(before).back(), "00 03 00 00 00 06 01 06 04 00 00 09");
    EXPECT_EQ(Column(5)[1], "writing");
    Reply("00 03 00 00 00 06 01 06 04 00 00 09");
    EXPECT_EQ(Column(5)[1], "written 14:05:00");

    before = connection->sent.size();
    // C7 has no value yet, so the toggle sends nothing.
    host.ToggleCell("LWatch", 4);  // not read yet: nothing to toggle
    host.Press("BRequestWatch");
    host.Advance(12);
    Reply("00 04 00 00 00 04 01 01 01 00");  // C7 is off
    host.ToggleCell("LWatch", 4);
    host.Advance(12);
    // Once the read shows C7 off, the toggle writes it on, exactly once.
    EXPECT_EQ(std::ranges::count(SentSince(before), "00 07 00 00 00 06 01 05 0C 07 FF 00"), 1);

    host.EditCell("LWatch", 0, "1");
    EXPECT_EQ(Column(5)[0], "writing");
    host.SelectTab("Tab_Formated");
    host.Press("BClearFormated");  // the write's request is gone: the row no longer waits for it
    host.SelectTab("Tab_Watch");
    EXPECT_EQ(Column(5)[0], "");
}

TEST_F(WatchSheetTest, TheWriteButtonWritesTheValueToEverySelectedRow) {
    Watch({"V2000", "X0", "C7"});
    const std::size_t before = connection->sent.size();
    host.Enter("WatchValue", "1");
    host.Press("BWatchWrite");
    // Without a selected row the button writes nothing and asks for a selection.
    EXPECT_EQ(host.Messages().back().text, "Select the rows to write in the Watch table");
    host.SelectRows("LWatch", {0, 1, 2});
    host.Press("BWatchWrite");
    host.Advance(12);
    // The one value goes to each row as its kind is written, a single register for V2000 and a
    // coil set on for C7, while X0 is refused in its own row.
    EXPECT_EQ(SentSince(before),
              (std::vector<std::string>{"00 01 00 00 00 06 01 06 04 00 00 01", "00 02 00 00 00 06 01 05 0C 07 FF 00"}));
    EXPECT_EQ(Column(5), (Cells{"writing", "X0: an input bit cannot be written", "writing"}));
}

TEST_F(WatchSheetTest, PollWatchAndTheReferencesAreKeptInTheirOwnSection) {
    const std::string stored =
        "[Test]\nTimerValue=8\nServer=plc\nPort=502\nAfterSendPauseValue=20\n"
        "SendAllTimerValue=10\n[__Dont_Touch_Me__]\nSectors=0\n";
    WriteSettings(stored);
    Watch({"V2000:real", "X0..X1"});
    host.SelectTab("Tab_Config");
    host.Tick("PollWatch");
    const std::size_t before = connection->sent.size();
    host.Advance(24);
    const auto sent = SentSince(before);
    // With PollWatch ticked, the periodic send-all pass reads the sheet's addresses too.
    ASSERT_GE(sent.size(), 2u) << "the send-all pass polls the sheet";
    EXPECT_EQ(sent[0], "00 01 00 00 00 06 01 02 08 00 00 02");
    EXPECT_EQ(sent[1], "00 02 00 00 00 06 01 03 04 00 00 02");
    host.Press("BExit");
    // On exit the [Watch] section is appended after the stored text, which stays as it was; X0..X1
    // is saved as two references, so Count is 3.
    EXPECT_EQ(SettingsText(), stored +
                                  "[Watch]\nPollWatch=1\nCount=3\nReference1=V2000:real\nReference2=X0\n"
                                  "Reference3=X1\n");
}

TEST_F(WatchSheetTest, WatchIsReadBackAndAFileWithoutItOpensAnEmptySheet) {
    WriteSettings("[Test]\nTimerValue=8\n[Watch]\nPollWatch=1\nCount=2\nReference1=V2000:real\nReference2=X0\n");
    StartWindow();
    host.SelectTab("Tab_Watch");
    // The stored references and PollWatch come back when the window starts.
    EXPECT_EQ(Column(0), (Cells{"V2000:real", "X0"}));
    EXPECT_TRUE(host.IsTicked("PollWatch"));
}

TEST_F(WatchSheetTest, AFileWithoutWatchOpensAnEmptySheetAndStaysWithoutIt) {
    const std::string stored =
        "[Test]\nTimerValue=8\nServer=plc\nPort=502\nAfterSendPauseValue=20\n"
        "SendAllTimerValue=50\n";
    WriteSettings(stored);
    StartWindow();
    host.SelectTab("Tab_Watch");
    EXPECT_TRUE(host.Rows("LWatch").empty());
    host.Press("BExit");
    // With an empty sheet and PollWatch off, exit writes no [Watch] section and the file is
    // unchanged.
    EXPECT_EQ(SettingsText(), stored);
}

}  // namespace
}  // namespace window_test
