// The status line under the window and the exception note of a Formated row,
// as the user and a screen reader meet them.
#include "gui/status_line.h"

#include <QAccessible>
#include <QTreeView>

#include "gui/queue_model.h"
#include "gui_fixture.h"
#include "modbus/requests.h"
#include "platform/clock.h"
#include "test_time.h"

namespace gui_test {
namespace {

// Fixture for the status line: its ManualClock stays at 09:30:00 for the whole test, so every time
// the expected texts show is that moment.
class StatusLineTest : public GuiWindowTest {
protected:
    /// A V-memory read of 30000 answered with exception 02, on an open connection.
    void ExceptionAnswered() {
        // Marks the connection as open before the request goes out, so the status line reports
        // Open with the answered exception rather than a closed state.
        connection->OpenFlag = 1;
        window->Data.VMemAddr = 30000;
        rRequestVMem(window->Data);
        // The length of 9 is given explicitly because the bytes contain zeros, and constructing
        // from the literal alone would stop at the first zero byte.
        const std::string reply("\x00\x01\x00\x00\x00\x03\x01\x83\x02", 9);
        connection->Packet.PacketType = NET::SimplePartialDataPacket;
        connection->Packet.BinData.Set(reply);
        connection->Packet.BinDataLen = static_cast<int32_t>(reply.size());
        connection->Process();
        // Neither the status line nor the lists change until the window shows its variables and Qt
        // has handled the queued work, so both steps are needed before any check.
        window->ThisWindow.Display();  // what the next event or tick does
        Drain();
    }

    platform::ManualClock clock{testsupport::At(9, 30, 0)};
    platform::ScopedClock scopedClock{clock};
};

TEST_F(StatusLineTest, SaysTheStateUnderTheControlsAndNamesTheException) {
    // The server and port come from this settings text, which is why the expected status reads
    // them back.
    StartWindow("[Test]\r\nServer=127.0.0.1\r\nPort=5020\r\n");
    gui::StatusLine* line = host->Status();
    ASSERT_NE(line, nullptr);
    // A QRect's bottom() is top plus height minus one, so this puts the line on the window's last
    // pixel row.
    EXPECT_EQ(line->geometry().bottom(), host->Window()->height() - 1);
    EXPECT_EQ(line->Label()->text(), "Closed");
    ExceptionAnswered();
    const QString expected =
        "Open to 127.0.0.1:5020 since 09:30:00; last exception 02 Illegal Data Address at 09:30:00, answering "
        "request 1 (function 3, address 30000, quantity 1)";
    EXPECT_EQ(line->Text(), expected);
    EXPECT_EQ(line->Label()->toolTip(), expected);
    // A screen reader finds a StatusBar named "Status", and reads the label under the whole text,
    // so nothing is lost if the visible text is shortened.
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(line);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->role(), QAccessible::StatusBar);
    EXPECT_EQ(reader->text(QAccessible::Name), "Status");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(line->Label())->text(QAccessible::Name), expected);
}

TEST_F(StatusLineTest, SaysWhyInPlainWordsWithTheCodeAndCountsBesideIt) {
    StartWindow("[Test]\r\nServer=plc.invalid\r\nPort=502\r\n");
    // Each call clears the busy flag and feeds one failed-open packet with the given sockets code
    // and a new packet number. It then returns the status text as the window shows it.
    const auto failed = [this](int32_t winSockError) {
        connection->AsyncOpenBusy = 0;
        connection->Packet.PacketType = NET::SimpleAsyncOpenFailed;
        connection->Packet.WinSockError = winSockError;
        ++connection->Packet.DebugPacketNumber_;
        window->ThisWindow.Display();
        Drain();
        return host->Status()->Text();
    };
    EXPECT_EQ(failed(11001), "plc.invalid:502: host name not found (11001)");
    EXPECT_EQ(failed(10061), "plc.invalid:502: connection refused (10061)");
    EXPECT_EQ(failed(10065), "plc.invalid:502: no route to the controller (10065)");

    // This is an open connection whose incoming bytes are an HTTP reply rather than a Modbus TCP
    // frame.
    connection->OpenFlag = 1;  // an HTTP server on the port
    const std::string http = "HTTP/1.1 400 Bad Request\r\n\r\n";
    connection->Packet.PacketType = NET::SimplePartialDataPacket;
    connection->Packet.BinData.Set(http);
    connection->Packet.BinDataLen = static_cast<int32_t>(http.size());
    connection->Process();
    window->ThisWindow.Display();
    Drain();
    EXPECT_EQ(host->Status()->Text(),
              "Open to plc.invalid:502 since 09:30:00, but the controller answered with data that is not Modbus TCP");
    // The counts sit in their own label, and its accessible name adds "Since the last Open: " in
    // front of the visible text.
    QLabel* counts = host->Status()->Counts();
    EXPECT_EQ(counts->text(), "Sent 0, answered 0, exceptions 0, unanswered 0, reconnects 0");
    EXPECT_EQ(counts->accessibleName(), "Since the last Open: " + counts->text());
}

// The width ends inside "since", so the cut falls back to the end of the previous word and adds an
// ellipsis; a width wider than the text leaves it whole.
TEST_F(StatusLineTest, ALongLineIsCutAtAWordAndShownWholeInItsTooltip) {
    QFont font;
    const QFontMetrics metrics(font);
    const QString text = "Open to plc.invalid:502 since 09:30:00, no reply for 12 s";
    const QString cut = gui::ElideAtWord(metrics, text, metrics.horizontalAdvance("Open to plc.invalid:502 sin"));
    EXPECT_EQ(cut, QString("Open to plc.invalid:502") + QChar(0x2026)) << "never in the middle of \"since\"";
    EXPECT_EQ(gui::ElideAtWord(metrics, text, 10000), text);
}

TEST_F(StatusLineTest, AFormatedRowAnsweredWithAnExceptionCarriesItsName) {
    StartWindow();
    ExceptionAnswered();
    QAbstractItemModel* rows = Find<QTreeView>("LFormatted")->model();
    ASSERT_EQ(rows->rowCount(), 1);
    // Column 8 shows the reply's function byte 0x83 in decimal, 131. The exception name is carried
    // both in that cell's tooltip and in the row's accessible description.
    EXPECT_EQ(rows->index(0, 8).data(Qt::DisplayRole).toString(), "131");
    EXPECT_EQ(rows->index(0, 8).data(Qt::ToolTipRole).toString(), "Exception 02 Illegal Data Address");
    EXPECT_EQ(rows->index(0, 0).data(Qt::AccessibleDescriptionRole).toString(), "Exception 02 Illegal Data Address");
}

}  // namespace
}  // namespace gui_test
