// The Watch table from the keyboard, and the names a screen reader gives its cells.
#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QApplication>
#include <QLineEdit>
#include <QTreeView>

#include "gui_fixture.h"

namespace gui_test {
namespace {

// Fixture that starts the window with two watch references, V2000 then C0, brings the Watch tab to
// the front and keeps its table view.
class WatchViewTest : public GuiWindowTest {
protected:
    void SetUp() override {
        StartWindow("[Watch]\nCount=2\nReference1=V2000\nReference2=C0\n");
        ShowTab("Tab_Watch");
        view = Find<QTreeView>("LWatch");
    }
    QTreeView* view = nullptr;
};

// A cell's accessible name is the row's reference followed by its column header; as these names
// show, column 2 is Value and column 5 is Status.
TEST_F(WatchViewTest, CellsAreNamedByRowAndColumn) {
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(view);
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->tableInterface(), nullptr);
    EXPECT_EQ(table->text(QAccessible::Name), QStringLiteral("Watch table"));
    EXPECT_EQ(table->tableInterface()->cellAt(0, 2)->text(QAccessible::Name), QStringLiteral("V2000 Value"));
    EXPECT_EQ(table->tableInterface()->cellAt(1, 5)->text(QAccessible::Name), QStringLiteral("C0 Status"));
    EXPECT_EQ(Find("WatchEntry")->accessibleName(), QStringLiteral("Watch reference"));
    EXPECT_EQ(Find("Trend")->accessibleName(), QStringLiteral("Trend of the selected rows"));
}

TEST_F(WatchViewTest, TheKeyboardAddsEditsAndDeletesRows) {
    auto* entry = Find<QLineEdit>("WatchEntry");
    entry->setFocus();
    // The range X0..X1 adds two rows, so the table goes from 2 to 4 rows: V2000, C0, X0, X1.
    QTest::keyClicks(entry, "X0..X1");
    QTest::keyClick(entry, Qt::Key_Return);
    Drain();
    ASSERT_EQ(view->model()->rowCount(), 4);

    view->setFocus();
    // Asking for column 0 still lands on column 2, because the view moves the current cell to the
    // row's value.
    view->setCurrentIndex(view->model()->index(0, 0));
    EXPECT_EQ(view->currentIndex().column(), 2) << "the current cell is the row's value";
    // F2 opens an editor that takes the focus away from the view.
    QTest::keyClick(view, Qt::Key_F2);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, view);
    QTest::keyClicks(editor, "1234");
    QTest::keyClick(editor, Qt::Key_Return);
    Drain();
    ASSERT_FALSE(window->Data.QComms.empty());
    const ModbusTcpFrame& written = window->Data.QComms.front().OutModbusTcpFrame;
    // Writing 1234 to V2000 queues a function 6 frame whose data starts with 0x0400 and 0x1234.
    // 0x0400 is 1024, which is OctToDec("V2000"), and 0x1234 is DecToBcd(1234).
    EXPECT_EQ(written.FunctionCode(), 6);
    EXPECT_EQ(std::vector<int>(written.DataBytes().begin(), written.DataBytes().begin() + 4),
              (std::vector<int>{0x04, 0x00, 0x12, 0x34}));

    // With the selection cleared, Delete removes only the current row 2, X0, and leaves V2000, C0
    // and X1.
    view->selectionModel()->clearSelection();
    view->setCurrentIndex(view->model()->index(2, 2));
    QTest::keyClick(view, Qt::Key_Delete);
    Drain();
    EXPECT_EQ(window->Watch.References(), (std::vector<std::string>{"V2000", "C0", "X1"}));
}

TEST_F(WatchViewTest, TabReachesTheTableAndAccessibilityToolsWriteASelectedRow) {
    Find("BRequestWatch")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), view);

    // What a screen reader does over AT-SPI: select the row through the table,
    // type into the entry through its editable text, press the button's action.
    QAccessible::queryAccessibleInterface(view)->tableInterface()->selectRow(0);
    // The value arrives through the accessibility text interface, not through key events.
    QAccessible::queryAccessibleInterface(Find("WatchValue"))->editableTextInterface()->insertText(0, "1234");
    QAccessibleInterface* write = QAccessible::queryAccessibleInterface(Find("BWatchWrite"));
    EXPECT_EQ(write->text(QAccessible::Name), QStringLiteral("Write (Watch)"));
    write->actionInterface()->doAction(QAccessibleActionInterface::pressAction());  // an animated click
    // The press action is an animated click that completes later, so the test drains and polls for
    // up to 5000 ms until a frame is queued.
    ASSERT_TRUE(QTest::qWaitFor([this] { return Drain(), !window->Data.QComms.empty(); }, 5000));
    const ModbusTcpFrame& written = window->Data.QComms.front().OutModbusTcpFrame;
    EXPECT_EQ(written.FunctionCode(), 6);
    EXPECT_EQ(std::vector<int>(written.DataBytes().begin(), written.DataBytes().begin() + 4),
              (std::vector<int>{0x04, 0x00, 0x12, 0x34}));
}

}  // namespace
}  // namespace gui_test
