// The window as the user sees it: every declared control as a widget with its
// text, place, font, picture and accessible name.
#include <QAccessible>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTreeView>
#include <map>

#include "gui/multi_row_tab_bar.h"
#include "gui/queue_model.h"
#include "gui/resources.h"
#include "gui/status_line.h"
#include "gui/surface_overlay.h"
#include "gui_fixture.h"
#include "window/test_layout.h"

namespace gui_test {
namespace {

using window::ControlKind;

// Each test opens the window with no settings file, so every control shows its defaults. Expected
// pixels come from the host's own DialogUnits and the same declaration the window was built from.
class LayoutTest : public GuiWindowTest {
protected:
    void SetUp() override { StartWindow(); }
    const window::WindowDeclaration& Declaration() { return window::TestWindowDeclaration(); }
    // Returns a copy of the host's units, so each expected value is converted the way the host
    // converted it when it placed the widgets.
    gui::DialogUnits Units() { return *host->Units(); }
};

// The height must match exactly: 338 declared units plus the status line's units. The width is
// only a lower bound at 581 units.
TEST_F(LayoutTest, WindowIsBrackwaterWithItsClientAreaInDialogUnitsOfItsFont) {
    QWidget* top = host->Window();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->windowTitle(), "Brackwater");
    EXPECT_EQ(top->font().pointSize(), 10);
    EXPECT_FALSE(top->windowIcon().isNull());
    const gui::DialogUnits units = gui::DialogUnits::Of(top->font());
    EXPECT_GE(top->width(), units.X(581)) << "the window may grow to fit its lists' columns";
    // The declared client area, and the status line's one line under it.
    EXPECT_EQ(top->height(), units.Y(338 + gui::StatusLine::kHeightUnits));
    // A unit is a quarter of the average letter width across and an eighth of the line height down.
    EXPECT_EQ(units.X(4), static_cast<int>(std::lround(units.AverageWidth())));
    EXPECT_EQ(units.Y(8), QFontMetrics(top->font()).height());
}

// Walks every declared control. SCOPED_TRACE names the control in any failure. Buttons, check
// boxes and prompts must show their declared text. Spin boxes, entries, text boxes and lists are
// checked only for their widget type; other kinds, tabs among them, get no type check.
TEST_F(LayoutTest, EveryDeclaredControlHasItsWidgetTextAndPlace) {
    const gui::DialogUnits units = Units();
    for (const auto& control : Declaration().controls) {
        SCOPED_TRACE(control.name);
        QWidget* widget = host->Widget(control.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->objectName().toStdString(), control.name);
        const QString text = QString::fromStdString(control.text);
        switch (control.kind) {
            case ControlKind::Button:
                EXPECT_EQ(static_cast<QPushButton*>(widget)->text(), text);
                break;
            case ControlKind::CheckBox:
                EXPECT_EQ(static_cast<QCheckBox*>(widget)->text(), text);
                break;
            case ControlKind::Prompt:
                EXPECT_EQ(static_cast<QLabel*>(widget)->text(), text);
                break;
            case ControlKind::SpinBox:
                EXPECT_NE(dynamic_cast<QSpinBox*>(widget), nullptr);
                break;
            case ControlKind::Entry:
            case ControlKind::TextBox:
                EXPECT_NE(dynamic_cast<QLineEdit*>(widget), nullptr);
                break;
            case ControlKind::List:
                EXPECT_NE(dynamic_cast<QTreeView*>(widget), nullptr);
                break;
            default:
                break;
        }
        if (control.kind == ControlKind::Tab) continue;  // pages of their sheet
        // Never left of nor narrower than the layout's proportions; the real font may ask for more.
        EXPECT_GE(widget->x(), units.X(control.x));
        // Vertical places are exact for every non-tab control, while x and width are only lower
        // bounds.
        EXPECT_EQ(widget->y(), units.Y(control.y));
        if (control.width > 0) {
            // The least width is the distance between the converted left and right edges, X(x +
            // width) - X(x), not X(width) alone.
            EXPECT_GE(widget->width(), units.X(control.x + control.width) - units.X(control.x));
            const bool captioned = control.kind == ControlKind::Button || control.kind == ControlKind::CheckBox ||
                                   control.kind == ControlKind::Prompt;
            // Only captioned controls that have text must fit their size hint. An empty caption,
            // such as the About button's, is not checked against its hint.
            if (captioned && !control.text.empty()) {
                EXPECT_GE(widget->width(), widget->sizeHint().width()) << "the caption shows whole";
            }
        }
        if (control.x < 171) {
            EXPECT_EQ(widget->x(), units.X(control.x)) << "left of the lists nothing moves";
        }
        // A declared height of zero leaves the widget's height unchecked; a positive one must
        // match the converted span exactly.
        if (control.height > 0) {
            EXPECT_EQ(widget->height(), units.Y(control.y + control.height) - units.Y(control.y));
        }
    }
}

// The lambda returns an empty list when the sheet is missing, because of the null guard on tabs
// after Find's own failed expectation. The test then fails on the comparison instead of crashing.
TEST_F(LayoutTest, SheetsShowTheirTabsInOrder) {
    auto labels = [this](const std::string& sheet) {
        std::vector<std::string> out;
        auto* tabs = Find<QTabWidget>(sheet);
        for (int i = 0; tabs && i < tabs->count(); ++i) out.push_back(tabs->tabText(i).toStdString());
        return out;
    };
    // Sheet1 holds seven tabs. Utility is the last, at index 6, which the row test relies on.
    EXPECT_EQ(labels("Sheet1"), (std::vector<std::string>{"Config", "Inputs", "Outputs", "ControlRelays", "Counters",
                                                          "VMem", "Utility"}));
    EXPECT_EQ(labels("Sheet2"), (std::vector<std::string>{"Raw", "Formated", "Watch"}));
    // Sheet3's labels skip 8 and 9, matching the octal counter numbering used in the later tests.
    EXPECT_EQ(labels("Sheet3"), (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "10", "11", "12",
                                                          "13", "14", "15", "16", "17"}));
}

// Showing Counters first makes both Sheet1 and the counters' own Sheet3 visible, so their bars
// have real geometry to check.
TEST_F(LayoutTest, SheetTabsWrapIntoRowsSoEveryTabShowsAndTheCurrentRowMeetsThePages) {
    ShowTab("Tab_Counters");
    for (const char* name : {"Sheet1", "Sheet3"}) {
        SCOPED_TRACE(name);
        auto* bar = dynamic_cast<gui::MultiRowTabBar*>(Find<QTabWidget>(name)->tabBar());
        ASSERT_NE(bar, nullptr);
        // At least two rows proves the labels wrapped instead of scrolling. Each tab rectangle
        // must then lie inside the bar, so that every tab shows.
        EXPECT_GE(bar->Rows(), 2);
        for (int i = 0; i < bar->count(); ++i) EXPECT_TRUE(bar->rect().contains(bar->RowTabRect(i))) << i;
        // The current tab's row ends at the bar's bottom edge, the edge that meets the pages.
        EXPECT_EQ(bar->RowTabRect(bar->currentIndex()).bottom(), bar->rect().bottom());
    }
    ShowTab("Tab_Utility");  // a tab of another row: its row moves next to the pages
    auto* bar = dynamic_cast<gui::MultiRowTabBar*>(Find<QTabWidget>("Sheet1")->tabBar());
    // Index 6 is Utility, the seventh label of Sheet1.
    EXPECT_EQ(bar->RowTabRect(6).bottom(), bar->rect().bottom());
    // The counters' entries stand below the tabs of their sheet.
    ShowTab("Tab_Counters");
    ShowTab("Tab_Counters_0");
    QWidget* sheet3 = Find("Sheet3");
    // The first counter entry must start lower than Sheet3's top plus its tab bar's height, so the
    // wrapped rows never cover it.
    EXPECT_LT(sheet3->y() + Find<QTabWidget>("Sheet3")->tabBar()->height(), Find("CounterCurrentValues_1")->y());
}

// At start the front tabs are Config and Raw. Their controls show, while controls on Inputs and
// Formated stay hidden.
TEST_F(LayoutTest, OnlyTheControlsOfTheTabsInFrontAreShowing) {
    EXPECT_TRUE(Find("AutoTime")->isVisible());
    EXPECT_TRUE(Find("LRaw")->isVisible());
    EXPECT_TRUE(Find("BOpen")->isVisible());
    EXPECT_FALSE(Find("Inputs_1")->isVisible());
    EXPECT_FALSE(Find("LFormatted")->isVisible());
    ShowTab("Tab_Counters");
    ShowTab("Tab_Counters_12");
    // Tab "12", row 5 is counter 125 octal, element 86.
    EXPECT_TRUE(Find("CounterCurrentValues_86")->isVisible());
    // The entry sits at its declared 128 units down, the same place as the other rows of its tab.
    EXPECT_EQ(Find("CounterCurrentValues_86")->y(), Units().Y(128));
    EXPECT_FALSE(Find("CounterCurrentValues_1")->isVisible());
    EXPECT_FALSE(Find("AutoTime")->isVisible());
    // The host's own visibility query, given declaration entries, must agree with what Qt reports
    // for the widgets.
    EXPECT_TRUE(host->IsVisible(*Declaration().Find("CounterCurrentValues_86")));
    EXPECT_FALSE(host->IsVisible(*Declaration().Find("CounterCurrentValues_1")));
}

// The raw list has a single column, 1020 units wide, in an 8-point fixed-pitch font.
TEST_F(LayoutTest, ListsShowTheirColumnsWithHeadersWidthsAndAlignment) {
    const gui::DialogUnits units = Units();
    auto* raw = Find<QTreeView>("LRaw");
    ASSERT_EQ(raw->model()->columnCount(), 1);
    EXPECT_EQ(raw->model()->headerData(0, Qt::Horizontal).toString(), "Return String");
    EXPECT_EQ(raw->columnWidth(0), units.X(1020));
    EXPECT_TRUE(QFontInfo(raw->font()).fixedPitch());
    EXPECT_EQ(raw->font().pointSize(), 8);

    auto* formatted = Find<QTreeView>("LFormatted");
    // Pairs each header text with its least width in dialog units. The spellings must match the
    // declaration exactly, "Recieved" included.
    const std::vector<std::pair<QString, int>> columns{
        {"Sent", 32},      {"Sent Time", 32}, {"SendCount", 56},    {"OutIdentifier", 40},  {"OutFunctionCode", 36},
        {"OutLength", 28}, {"Recieved", 32},  {"InIdentifier", 40}, {"InFunctionCode", 36}, {"InLength", 28}};
    ASSERT_EQ(formatted->model()->columnCount(), static_cast<int>(columns.size()));
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
        EXPECT_EQ(formatted->model()->headerData(c, Qt::Horizontal).toString(),
                  columns[static_cast<std::size_t>(c)].first);
        EXPECT_GE(formatted->columnWidth(c), units.X(columns[static_cast<std::size_t>(c)].second));
        // The second lower bound comes from the header's own size hint, so no header text is cut
        // off even when the font needs more than the declared units.
        EXPECT_GE(formatted->columnWidth(c), formatted->header()->sectionSizeHint(c)) << "the header shows whole";
        EXPECT_EQ(formatted->header()->sectionResizeMode(c), QHeaderView::Interactive);
        const auto align =
            formatted->model()->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>();
        // Every header of the formatted list is right-aligned.
        EXPECT_TRUE(align & Qt::AlignRight);
    }
}

TEST_F(LayoutTest, TheFormattedListShowsTheSentTimeWholeAndAllItsColumnsSideBySide) {
    auto* formatted = Find<QTreeView>("LFormatted");
    // "23:59:59.99" is the widest time of day in hundredths, so the Sent Time column must be wider
    // than that text.
    EXPECT_GT(formatted->columnWidth(1), formatted->fontMetrics().horizontalAdvance("23:59:59.99"));
    // The space left for columns is the list's width minus two frame widths and the vertical
    // scroll bar. The header's total length must fit inside that space.
    const int chrome = 2 * formatted->frameWidth() + formatted->verticalScrollBar()->sizeHint().width();
    EXPECT_LE(formatted->header()->length(), formatted->width() - chrome) << "no column hides to the right";
    // The Clear button keeps its place at the top right of the list.
    EXPECT_EQ(Find("BClearFormated")->geometry().right(), formatted->geometry().right());
}

TEST_F(LayoutTest, EveryControlHasTheNameItsUserKnowsItBy) {
    // Maps object names to the names a screen reader announces. Inputs are numbered from 0 and
    // counters in octal, so Inputs_4 is "Input 3" and element 86 is "Counter 125".
    const std::map<std::string, QString> names{
        {"BOpen", "Open"},
        {"Button_AllOff", "All Off (Outputs)"},
        {"Button_ControlRelays_AllOn", "All On (Control relays)"},
        {"BClearRaw", "Clear (Raw list)"},
        {"AutoTime", "Auto Time"},
        {"BPostTimerEvent", "One tick"},
        {"TimerValue", "Timer Value"},
        {"SendPerSec", "Send Per Sec"},
        {"Inputs_4", "Input 3"},
        {"Outputs_1", "Output 1"},
        {"ControlRelays_16", "Control relay 16"},
        {"CounterCurrentValues_86", "Counter 125"},
        {"Tab_Counters_12", "Counters 120 to 127"},
        {"LRaw", "Raw list"},
        {"LFormatted", "Formated list"},
        {"BAbout", "About"},
        {"Tab_Formated", "Formated"},
    };
    for (const auto& [control, name] : names) EXPECT_EQ(Find(control)->accessibleName(), name) << control;
    EXPECT_EQ(Find("BPostTimerEvent")->toolTip(), "One tick");
    EXPECT_EQ(Find<QLabel>("Port_Prompt")->buddy(), Find("Port"));
    // Every declared control needs a non-empty accessible name. No name may contain an underscore
    // or start with "Sheet", so internal object names never reach the user.
    for (const auto& control : Declaration().controls) {
        const QString name = Find(control.name)->accessibleName();
        EXPECT_FALSE(name.isEmpty() || name.contains('_') || name.startsWith("Sheet")) << control.name;
    }
    // The drawing surface shows only as the boxes it draws around other controls.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(host->Surface())->state().invisible);
}

// The tooltips state each timing value in its own unit and in milliseconds, for example 50
// hundredths of a second = 500 ms.
TEST_F(LayoutTest, TimingSettingsTellTheirUnitInTheirTooltips) {
    const auto tip = [this](const std::string& control) { return Find(control)->toolTip().toStdString(); };
    EXPECT_EQ(tip("AfterSendPauseValue"), "20 milliseconds = 20 ms");
    EXPECT_EQ(tip("SendAllTimerValue"), "50 hundredths of a second = 500 ms");
    // Changing the spin box updates its tooltip at once, and a value of 1 takes the singular
    // "hundredth".
    Find<QSpinBox>("TimerValue")->setValue(1);
    EXPECT_EQ(tip("TimerValue"), "1 hundredth of a second = 10 ms");
}

TEST_F(LayoutTest, AmpersandsMarkShortcutsAndTheAboutButtonShowsTheGlobe) {
    auto* open = Find<QPushButton>("BOpen");
    // QKeySequence::mnemonic turns the ampersand in "&Open" into the Alt+O shortcut, which must be
    // the button's shortcut.
    EXPECT_EQ(open->shortcut(), QKeySequence(QKeySequence::mnemonic("&Open")));
    auto* about = Find<QPushButton>("BAbout");
    EXPECT_TRUE(about->text().isEmpty());
    EXPECT_FALSE(about->icon().isNull());
    // The globe resource must also load at 16x16 on its own, not only as the button's icon.
    EXPECT_FALSE(gui::IconFor("Globe.ico").pixmap(16, 16).isNull());
}

TEST_F(LayoutTest, EntriesShowTheirVariablesUnderTheirPictures) {
    // The four-digit picture zero-pads, so the default pause of 20 shows as "0020".
    EXPECT_EQ(Find<QSpinBox>("AfterSendPauseValue")->text(), "0020");  // n04, the default pause
    EXPECT_EQ(Find<QSpinBox>("TimerValue")->maximum(), 100);
    // Both maxima are checked: 100 hundredths for the timer and 9999 for the pause, the largest
    // value four digits hold.
    EXPECT_EQ(Find<QSpinBox>("AfterSendPauseValue")->maximum(), 9999);
    EXPECT_EQ(Find<QLineEdit>("CounterCurrentValues_1")->text(), "0000");  // N04
    EXPECT_EQ(Find<QLineEdit>("PlcRange")->maxLength(), 20);               // s20
}

}  // namespace
}  // namespace gui_test
