/*
 * Builds the test window's declaration once: a left sheet of seven tabs (settings, inputs,
 * outputs, control relays, counters, VMem, utility), a button group and rate entry below it, and a
 * right sheet holding the Raw, Formated and Watch lists. Each Add function appends controls to the
 * one shared vector, writing every tab before the controls that name it as parent. Make sets a
 * control's name, kind, caption, parent and place in dialog units; Bound and Spin wrap its result
 * to tie it to data or give it a range. TestWindowDeclaration keeps the result in a function-local
 * static, and CounterEntryName and CounterTabName rebuild the names the counters tab makes.
 */
#include "window/test_layout.h"

#include <array>

#include "modbus/conversions.h"

namespace window {
namespace {

using K = ControlKind;

// Width and height default to 0, so the prompts, tabs and some check boxes made without a size
// keep 0 for both.
Control Make(std::string name, K kind, std::string text, std::string parent, int x, int y, int w = 0, int h = 0) {
    Control c;
    c.name = std::move(name);
    c.kind = kind;
    c.text = std::move(text);
    c.parent = std::move(parent);
    c.x = x;
    c.y = y;
    c.width = w;
    c.height = h;
    return c;
}

// Takes the control by value and returns it, so calls nest around Make; the empty default leaves
// the picture empty.
Control Bound(Control c, std::string use, std::string picture = "") {
    c.use = std::move(use);
    c.picture = std::move(picture);
    return c;
}

// Used only on spin boxes here: the range starts at 0 and ends at `high` (100 for the timer
// values, 9999 for the pause).
Control Spin(Control c, int64_t high) {
    c.range = {0, high, 1};
    return c;
}

// Labels counter pages: page 9 becomes "11", so names and captions follow the octal numbering
// ShownName reads back.
std::string Octal(int value) { return OctalText(static_cast<uint32_t>(value)); }

// Entry("Inputs", 3) gives "Inputs[3]"; callers pass indices counted from 1.
std::string Entry(const std::string& base, int n) { return base + "[" + std::to_string(n) + "]"; }

void AddConfigTab(std::vector<Control>& out) {
    const std::string tab = "Tab_Config";
    out.push_back(Bound(Make("AutoTime", K::CheckBox, "Auto Time", tab, 52, 73), "AutoTime"));
    // No caption: the name people see for it comes from the fixed names in shown_names.
    out.push_back(Make("BPostTimerEvent", K::Button, "", tab, 107, 72, 39, 10));
    out.push_back(Make("TimerValue_Prompt", K::Prompt, "Timer Value:", tab, 8, 84));
    out.push_back(Spin(Bound(Make("TimerValue", K::SpinBox, "", tab, 97, 84, 49, 10), "TimerValue", "n3"), 100));
    out.push_back(Make("AfterSendPauseValue_Prompt", K::Prompt, "After Send Pause Value:", tab, 8, 96));
    out.push_back(Spin(
        Bound(Make("AfterSendPauseValue", K::SpinBox, "", tab, 97, 96, 49, 10), "AfterSendPauseValue", "n04"), 9999));
    out.push_back(Make("SendAddTimerValue_Prompt", K::Prompt, "Send All Timer Value:", tab, 8, 108));
    out.push_back(
        Spin(Bound(Make("SendAllTimerValue", K::SpinBox, "", tab, 97, 108, 49, 10), "SendAllTimerValue", "n3"), 100));
    out.push_back(Make("Server_Prompt", K::Prompt, "Server:", tab, 8, 122));
    out.push_back(Bound(Make("Server", K::TextBox, "", tab, 8, 134, 138, 12), "Server"));
    out.push_back(Make("Port_Prompt", K::Prompt, "Port:", tab, 8, 153));
    out.push_back(Bound(Make("Port", K::Entry, "", tab, 58, 152, 60, 10), "Port", "n6"));
    const std::array<std::pair<const char*, const char*>, 5> boxes{{{"RequestInputs", "Request Inputs"},
                                                                    {"SendOutputs", "Send Outputs"},
                                                                    {"SendControlRelays", "Send Control Relays"},
                                                                    {"RequestAllCounters", "Request All Counters"},
                                                                    {"SendAllCounters", "Send All Counters"}}};
    // The five boxes step down 14 units from 168, so Poll Watch lands at y 238, under the last of
    // them.
    int y = 168;
    for (const auto& [name, text] : boxes) {
        out.push_back(Bound(Make(name, K::CheckBox, text, tab, 8, y), name));
        y += 14;
    }
    out.push_back(Bound(Make("PollWatch", K::CheckBox, "Poll Watch", tab, 8, y), "PollWatch"));
}

void AddInputsTab(std::vector<Control>& out) {
    const std::string tab = "Tab_Inputs";
    for (int n = 1; n <= 20; ++n) {
        // Input n goes to column (n-1)/8 and row (n-1)%8: input 9 stands at x 32, y 52 and input
        // 20 at x 56, y 88. Its caption is n-1, while its data index stays n.
        int column = (n - 1) / 8;  // 8, 8 and 4 boxes
        int row = (n - 1) % 8;
        out.push_back(Bound(Make("Inputs_" + std::to_string(n), K::CheckBox, std::to_string(n - 1), tab,
                                 8 + 24 * column, 52 + 12 * row, 20, 10),
                            Entry("Inputs", n)));
    }
    out.push_back(Make("BRequestInputs", K::Button, "Request Inputs", tab, 8, 189, 66, 14));
}

// The Outputs and ControlRelays tabs: 16 boxes in two columns, All On, All Off and a send button.
void AddCoilTab(std::vector<Control>& out, const std::string& base, int top, const std::string& buttonPrefix,
                int buttonY, const std::string& sendButton, const std::string& sendText, int sendWidth) {
    // Boxes 1 to 8 stand at x 8 and 9 to 16 at x 32, rows 12 units apart from `top`; unlike the
    // inputs, captions count from 1. The button names ("Button_AllOn",
    // "Button_ControlRelays_AllOff") are the ones the fixed shown names list.
    const std::string tab = "Tab_" + base;
    for (int n = 1; n <= 16; ++n) {
        out.push_back(Bound(Make(base + "_" + std::to_string(n), K::CheckBox, std::to_string(n), tab, n <= 8 ? 8 : 32,
                                 top + 12 * ((n - 1) % 8), 20, 10),
                            Entry(base, n)));
    }
    out.push_back(Make(buttonPrefix + "AllOn", K::Button, "&All On", tab, 56, buttonY, 44, 14));
    out.push_back(Make(buttonPrefix + "AllOff", K::Button, "All &Off", tab, 104, buttonY, 44, 14));
    out.push_back(Make(sendButton, K::Button, sendText, tab, 8, 189, sendWidth, 14));
}

void AddCountersTab(std::vector<Control>& out) {
    const std::string tab = "Tab_Counters";
    // A sheet nested in the Counters tab, one page per octal label, each holding eight counters.
    out.push_back(Make("Sheet3", K::Sheet, "", tab, 8, 32, 139, 143));
    constexpr std::array<int, 8> kRowY{58, 72, 86, 100, 114, 128, 142, 155};
    for (int t = 0; t < 16; ++t) {
        const std::string label = Octal(t);
        const std::string counterTab = "Tab_Counters_" + label;
        out.push_back(Make(counterTab, K::Tab, label, "Sheet3", 0, 0));
        for (int r = 0; r < 8; ++r) {
            // Counters are numbered from 1 across pages: page 9 ("11"), row 2 gives counter 75,
            // entry CounterCurrentValues_75 and prompt CounterRow_11_2, which ShownName turns into
            // "Counter 112".
            int n = 8 * t + r + 1;
            out.push_back(Make("CounterRow_" + label + "_" + std::to_string(r), K::Prompt, std::to_string(r),
                               counterTab, 59, kRowY[static_cast<std::size_t>(r)]));
            out.push_back(Bound(
                Make(CounterEntryName(n), K::Entry, "", counterTab, 87, kRowY[static_cast<std::size_t>(r)], 24, 10),
                Entry("CounterCurrentValues", n), "N04"));
        }
    }
    out.push_back(Make("BRequestAllCounters", K::Button, "Request All Counters", tab, 49, 181, 97, 14));
    out.push_back(Make("BSendAllCounters", K::Button, "Send All Counters", tab, 49, 198, 97, 14));
}

// `tab` is reassigned halfway, so the last four controls go on the Utility tab.
void AddVMemAndUtilityTabs(std::vector<Control>& out) {
    std::string tab = "Tab_VMem";
    out.push_back(Make("VMemAddr_Prompt", K::Prompt, "VMem Addr:", tab, 10, 62));
    out.push_back(Bound(Make("VMemAddr", K::Entry, "", tab, 10, 76, 41, 10), "VMemAddr", "n6"));
    out.push_back(Make("VMemValue_Prompt", K::Prompt, "VMem Value:", tab, 57, 62));
    out.push_back(Bound(Make("VMemValue", K::Entry, "", tab, 56, 76, 57, 10), "VMemValue", "S4"));
    out.push_back(Make("BRequestVMem", K::Button, "Request VMem", tab, 10, 104, 63, 14));
    out.push_back(Make("BSendVMem", K::Button, "Send VMem", tab, 10, 123, 63, 14));
    tab = "Tab_Utility";
    out.push_back(Make("PlcRange_Prompt", K::Prompt, "PLC Range:", tab, 8, 50));
    out.push_back(Bound(Make("PlcRange", K::Entry, "", tab, 83, 49, 60, 10), "PlcRange", "s20"));
    out.push_back(Make("ModbusAddress_Prompt", K::Prompt, "Mod Bus Address:", tab, 8, 73));
    out.push_back(Bound(Make("ModbusAddress", K::Entry, "", tab, 83, 72, 60, 10), "ModbusAddress", "n4"));
}

void AddBelowSheet(std::vector<Control>& out) {
    // An empty parent puts these controls on the window itself, below the left sheet; the three
    // buttons sit inside the group's box, 4 units below its top.
    out.push_back(Make("Group_Buttons", K::Group, "", "", 4, 262, 148, 22));
    out.push_back(Make("BOpen", K::Button, "&Open", "Group_Buttons", 8, 266, 44, 14));
    out.push_back(Make("BClose", K::Button, "&Close", "Group_Buttons", 55, 266, 44, 14));
    out.push_back(Make("BExit", K::Button, "Exit", "Group_Buttons", 104, 266, 44, 14));
    out.push_back(Make("SendPerSec_Prompt", K::Prompt, "Send Per Sec:", "", 31, 293));
    out.push_back(Bound(Make("SendPerSec", K::Entry, "", "", 81, 292, 60, 10), "SendPerSec", "n-14"));
    // The About button has an icon instead of a caption.
    Control about = Make("BAbout", K::Button, "", "", 4, 310, 24, 24);
    about.icon = "Globe.ico";
    out.push_back(about);
}

// The Watch sheet: references typed above a table of their values.
void AddWatchTab(std::vector<Control>& out) {
    const std::string tab = "Tab_Watch";
    out.push_back(Make("WatchEntry_Prompt", K::Prompt, "Reference:", tab, 175, 22));
    // Pressing Enter in the reference box presses Add, and in the value box below presses Write.
    Control entry = Bound(Make("WatchEntry", K::TextBox, "", tab, 215, 20, 70, 11), "WatchEntry");
    entry.enterPresses = "BWatchAdd";
    out.push_back(entry);
    out.push_back(Make("BWatchAdd", K::Button, "Add", tab, 289, 19, 32, 13));
    out.push_back(Make("BWatchDelete", K::Button, "Delete", tab, 325, 19, 36, 13));
    // Writing the selected rows from an entry: the way to write without
    // editing a cell, for keyboards and accessibility tools alike.
    out.push_back(Make("WatchValue_Prompt", K::Prompt, "Value:", tab, 373, 22));
    Control value = Bound(Make("WatchValue", K::TextBox, "", tab, 397, 20, 56, 11), "WatchValue");
    value.enterPresses = "BWatchWrite";
    out.push_back(value);
    out.push_back(Make("BWatchWrite", K::Button, "Write", tab, 457, 19, 36, 13));
    out.push_back(Make("BRequestWatch", K::Button, "Request Watch", tab, 499, 19, 66, 13));
    Control table = Make("LWatch", K::List, "", tab, 174, 36, 391, 190);
    table.use = "QWatch";
    table.columns = {
        {"Reference", 60, "s20", "Reference", Align::Left, 2},
        {"Address", 36, "n-7", "Address"},
        {"Value", 80, "s80", "Value"},
        {"Raw", 70, "s80", "Raw", Align::Left, 2},
        {"Updated", 50, "s20", "Updated", Align::Right, 0, "00:00:00.00"},
        {"Status", 90, "s80", "Status", Align::Left, 2},
    };
    // Column index 2 counts from 0, so the Value column is the one whose cells the user edits.
    table.editColumn = 2;
    // The Delete key on the table presses the Delete button, the same path the button takes.
    table.deletePresses = "BWatchDelete";
    table.pacedRows = true;
    out.push_back(table);
    out.push_back(Make("Trend", K::Plot, "", tab, 174, 229, 391, 88));
    out.push_back(Make("BTrendPng", K::Button, "Save PNG", tab, 459, 320, 50, 12));
    out.push_back(Make("BTrendCsv", K::Button, "Save CSV", tab, 515, 320, 50, 12));
}

void AddLists(std::vector<Control>& out) {
    // The right sheet starts at x 171, just past the left sheet, which ends at x 152.
    out.push_back(Make("Sheet2", K::Sheet, "", "", 171, 4, 398, 331));
    out.push_back(Make("Tab_Raw", K::Tab, "Raw", "Sheet2", 0, 0));
    out.push_back(Make("Tab_Formated", K::Tab, "Formated", "Sheet2", 0, 0));
    out.push_back(Make("Tab_Watch", K::Tab, "Watch", "Sheet2", 0, 0));
    out.push_back(Make("BClearRaw", K::Button, "Clear", "Tab_Raw", 521, 23, 44, 9));
    Control raw = Make("LRaw", K::List, "", "Tab_Raw", 175, 38, 389, 290);
    raw.use = "QReturn";
    raw.font = "Courier New";
    raw.fontSize = 8;
    // One wide column in a fixed-pitch font, for the raw return strings.
    raw.columns = {{"Return String", 1020, "", "ReturnString", Align::Left, 2}};
    out.push_back(raw);
    out.push_back(Make("BClearFormated", K::Button, "Clear", "Tab_Formated", 521, 18, 44, 9));
    Control formatted = Make("LFormatted", K::List, "", "Tab_Formated", 174, 28, 391, 304);
    // The columns read fields of each QComms row, nested ones by dotted path.
    formatted.use = "QComms";
    formatted.columns = {
        {"Sent", 32, "n-14", "Sent"},
        {"Sent Time", 32, "s20", "SentTimeString", Align::Right, 0, "00:00:00.00"},
        {"SendCount", 56, "n-14", "SendCount"},
        {"OutIdentifier", 40, "n-7", "OutModbusTcpFrame.OutTransactionIdentifier"},
        {"OutFunctionCode", 36, "n03", "OutModbusTcpFrame.OutFunctionCode"},
        {"OutLength", 28, "n-7", "OutModbusTcpFrame.OutLengthField"},
        {"Recieved", 32, "n-14", "Recieved"},
        {"InIdentifier", 40, "n-7", "InModbusTcpFrame.InTransactionIdentifier"},
        {"InFunctionCode", 36, "n03", "InModbusTcpFrame.InFunctionCode"},
        {"InLength", 28, "n-7", "InModbusTcpFrame.InLengthField"},
    };
    out.push_back(formatted);
    // Added last, so the Watch tab's controls follow the Raw and Formated lists.
    AddWatchTab(out);
}

WindowDeclaration Build() {
    WindowDeclaration w;
    w.title = "Brackwater";
    w.font = "Tahoma";
    w.fontSize = 10;
    w.icon = "Globe.ico";
    w.width = 581;
    w.height = 338;
    auto& out = w.controls;
    out.push_back(Make("Sheet1", K::Sheet, "", "", 4, 4, 148, 253));
    // Each tab is named "Tab_" plus the word, which is also its caption; the Add functions below
    // use these names as parents.
    for (const char* tab : {"Config", "Inputs", "Outputs", "ControlRelays", "Counters", "VMem", "Utility"})
        out.push_back(Make(std::string("Tab_") + tab, K::Tab, tab, "Sheet1", 0, 0));
    AddConfigTab(out);
    AddInputsTab(out);
    AddCoilTab(out, "Outputs", 39, "Button_", 138, "BSendOutputs", "Send Outputs", 65);
    AddCoilTab(out, "ControlRelays", 46, "Button_ControlRelays_", 145, "BSendControlRelays", "Send Control Relays", 65);
    AddCountersTab(out);
    AddVMemAndUtilityTabs(out);
    AddBelowSheet(out);
    AddLists(out);
    return w;
}

}  // namespace

// Built on the first call only; the function-local static lives for the rest of the program, so
// the reference can be kept by a window and its host.
const WindowDeclaration& TestWindowDeclaration() {
    static const WindowDeclaration declaration = Build();
    return declaration;
}

std::string CounterEntryName(int n) { return "CounterCurrentValues_" + std::to_string(n); }

// Must agree with AddCountersTab: counters 1 to 8 are on "Tab_Counters_0", counter 9 on
// "Tab_Counters_1", counter 75 on "Tab_Counters_11".
std::string CounterTabName(int n) { return "Tab_Counters_" + Octal((n - 1) / 8); }

}  // namespace window
