// The window on screens of every size: it opens within the available area,
// every control can be reached in the pane or by scrolling it, and the lists
// take the room a larger window gives. Qt lays out in logical pixels, so a
// 1920x1080 screen at scale 2 is the 960x540 area here.
#include <QAccessible>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeView>

#include "gui/status_line.h"
#include "gui_fixture.h"
#include "modbus/requests.h"

namespace gui_test {
namespace {

using window::ControlKind;

class FitTest : public GuiWindowTest, public ::testing::WithParamInterface<QRect> {};

TEST_P(FitTest, OpensWithinTheAreaWithEveryControlReachable) {
    const QRect area = GetParam();
    host->SetAvailableArea(area);
    StartWindow();
    QWidget* top = host->Window();
    EXPECT_TRUE(area.contains(top->frameGeometry())) << top->frameGeometry().width() << "x" << top->height();
    EXPECT_TRUE(top->rect().contains(host->Status()->geometry()));
    QWidget* client = host->Client();
    ASSERT_EQ(host->Pane()->widget(), client);
    for (const char* tab : {"Tab_Config", "Tab_Counters", "Tab_Formated"}) {
        ShowTab(tab);
        for (const auto& control : window->ThisWindow.Declaration().controls) {
            QWidget* widget = control.kind == ControlKind::Tab ? nullptr : host->Widget(control.name);
            if (widget == nullptr || !widget->isVisible()) continue;
            EXPECT_TRUE(client->rect().contains(widget->geometry())) << control.name;
        }
    }
    // Larger than the layout, as far as the pane is scrolled, or at least a useful width.
    auto* raw = Find<QTreeView>("LRaw");
    EXPECT_GE(raw->width(), host->Units()->X(gui::QtWindowHost::kLeastListUnits) - 1);
    const bool scrolls = client->width() > host->Pane()->viewport()->width();
    EXPECT_EQ(scrolls, host->Pane()->horizontalScrollBar()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Screens, FitTest,
                         ::testing::Values(QRect(0, 0, 1280, 1024), QRect(0, 0, 1366, 768), QRect(0, 0, 960, 540),
                                           QRect(0, 0, 683, 384)));

TEST_F(GuiWindowTest, TheListsTakeTheRoomOfALargerWindowAndRememberItsPlace) {
    StartWindow();
    QWidget* top = host->Window();
    auto* raw = Find<QTreeView>("LRaw");
    const QSize before = raw->size();
    ASSERT_EQ(top->width(), host->Client()->width()) << "the layout's own size";
    top->resize(top->size() + QSize(200, 100));
    EXPECT_EQ(raw->size(), before + QSize(200, 100));
    EXPECT_EQ(Find("BClearFormated")->geometry().right(), Find("LFormatted")->geometry().right())
        << "Clear keeps its corner";
    EXPECT_FALSE(host->Pane()->horizontalScrollBar()->isVisible());
    EXPECT_EQ(host->WindowPlace()->width, top->width());
}

TEST_F(GuiWindowTest, OpensWhereTheLastRunLeftItKeptWithinTheScreen) {
    const QRect area(0, 0, 1366, 768);
    host->SetAvailableArea(area);
    host->PlaceWindow({5000, 40, 3000, 500});  // a larger screen than this one
    StartWindow();
    QWidget* top = host->Window();
    EXPECT_EQ(top->height(), 500);
    EXPECT_EQ(top->y(), 40);
    EXPECT_TRUE(area.contains(top->frameGeometry()));
}

}  // namespace
}  // namespace gui_test
