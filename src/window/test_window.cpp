/*
 * Runs the test window: TestWindow owns the data, watch list, connection and helper parts, and
 * ThisWindowClass is its window manager and handles the events. Init reads the stored settings,
 * applies a run's own server, opens the window and starts the connection and the timer. Each timer
 * tick runs the send-all pass and starts a paced pass. The pass's later frames go out on wake-up
 * events that the host posts after the returned wait. Accepted controls dispatch through a button
 * table, and Kill writes the settings back only when Init got as far as reading them.
 */
#include "window/test_window.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include "modbus/requests.h"
#include "modbus/send_log.h"
#include "platform/clock.h"
#include "window/plc_address.h"
#include "window/test_layout.h"
#include "window/test_settings.h"

namespace window {

TestWindow::TestWindow(WindowHost& host, TestWindowParts parts)
    : ThisWindow(*this, host, bindings_),
      parts_(std::move(parts)),
      statusLine_(ThisWindow.Declaration().Find("LFormatted")),
      watchList_(*ThisWindow.Declaration().Find("LWatch")),
      trendPlot_(*ThisWindow.Declaration().Find("Trend")) {
    // Each part left empty in parts_ gets its plain default here, before the connection is built
    // from these parts.
    if (!parts_.connection)
        parts_.connection = [](TestData& data, TestWindowServices& window) {
            return std::make_unique<MyC>(data, window);
        };
    link_ = parts_.link ? parts_.link(ThisWindow) : std::make_unique<PlainHyperLink>();
    focus_ = parts_.focus ? parts_.focus(ThisWindow) : std::make_unique<PlainFocusHighlight>();
    if (parts_.settingsFile.empty()) parts_.settingsFile = kSettingsFile;
    if (parts_.productAddress.empty()) parts_.productAddress = kProductAddress;
    // The connection is made only after the parts are settled, and it gets this window as its
    // services.
    connection_ = parts_.connection(Data, *this);
    Bind();
    // After each display the status line is redrawn from the connection and the data, and is told
    // whether the timer runs; the trend is redrawn if it is due.
    ThisWindow.SetAfterDisplay([this] {
        statusLine_.Show(ThisWindow.Host(), *connection_, Data, ThisWindow.Timer() > 0);
        ShowTrend();
    });
}

void TestWindow::ShowTrend() {
    std::vector<std::size_t> rows = ThisWindow.Host().SelectedRows(watchList_);
    const int64_t now = platform::TheClock().Ticks();
    // New values redraw the plot at most once a second: its ten minutes span
    // about 0.6 s a pixel, and a full trend is thousands of points.
    if (rows == trendRows_ && (Watch.Changes() == trendChanges_ || now - trendShownAt_ < kTrendRedrawGap)) return;
    trendRows_ = std::move(rows);
    trendChanges_ = Watch.Changes();
    trendShownAt_ = now;
    std::vector<TrendLine> lines;
    for (std::size_t index : trendRows_) {
        // Selected indices past the end of the list, and rows with no points yet, draw no line.
        if (index >= Watch.Rows().size() || Watch.Rows()[index].trend.empty()) continue;
        const WatchRow& row = Watch.Rows()[index];
        TrendLine& line = lines.emplace_back();
        line.name = row.reference.name;
        // Bit rows are drawn as steps.
        line.steps = row.IsBit();
        for (const TrendPoint& point : row.trend)
            line.points.emplace_back(static_cast<double>(point.ticks - now) / 100.0, point.value);
    }
    ThisWindow.Host().ShowTrend(trendPlot_, lines);
}

TestWindow::~TestWindow() = default;

void TestWindow::Bind() {
    const std::pair<const char*, int32_t*> numbers[] = {
        {"AutoTime", &Data.AutoTime},
        {"TimerValue", &Data.TimerValue},
        {"AfterSendPauseValue", &Data.AfterSendPauseValue},
        {"SendAllTimerValue", &Data.SendAllTimerValue},
        {"RequestInputs", &Data.RequestInputs},
        {"SendOutputs", &Data.SendOutputs},
        {"SendControlRelays", &Data.SendControlRelays},
        {"RequestAllCounters", &Data.RequestAllCounters},
        {"SendAllCounters", &Data.SendAllCounters},
        {"ModbusAddress", &Data.ModbusAddress},
        {"SendPerSec", &Data.SendPerSec},
    };
    // Binds each numeric control, found by its declared name, to its Data field.
    for (const auto& [name, field] : numbers) bindings_.BindNumber(name, *field);
    bindings_.BindNumber("Port", Data.Port);
    bindings_.BindNumber("VMemAddr", Data.VMemAddr);
    bindings_.BindNumber("VMemValue", Data.VMemValue);
    bindings_.BindText("Server", Data.Server);
    bindings_.BindText("PlcRange", Data.PlcRange);
    bindings_.BindTable("Inputs", Data.Inputs, 20);
    bindings_.BindTable("Outputs", Data.Outputs, 16);
    bindings_.BindTable("ControlRelays", Data.ControlRelays, 16);
    bindings_.BindTable("CounterCurrentValues", Data.CounterCurrentValues, 128);
    // Each row callback rebuilds its whole table from the current queue when asked, resizing first
    // so that stale rows disappear.
    bindings_.BindRows("QReturn", [this](std::vector<Row>& rows) {
        rows.resize(Data.QReturn.size());
        std::size_t at = 0;
        for (const ReturnRow& line : Data.QReturn) FillRow(rows[at++], line.ReturnString.View());
    });
    bindings_.BindNumber("PollWatch", Watch.PollWatch);
    bindings_.BindText("WatchEntry", WatchEntry);
    bindings_.BindText("WatchValue", WatchValue);
    bindings_.BindRows("QWatch", [this](std::vector<Row>& rows) {
        // One clock reading serves every row, so all statuses in one refresh are judged at the
        // same moment.
        const int32_t now = platform::ClockTime();
        rows.resize(Watch.Rows().size());
        std::size_t at = 0;
        for (const WatchRow& row : Watch.Rows())
            FillRow(rows[at++], row.reference.name, int64_t{row.reference.address}, row.value, row.raw, row.updated,
                    Watch.Status(row, now));
    });
    bindings_.BindRows("QComms", [this](std::vector<Row>& rows) {
        rows.resize(Data.QComms.size());
        std::size_t at = 0;
        for (const CommsRow& row : Data.QComms) {
            const auto& out = row.OutModbusTcpFrame;
            const auto& in = row.InModbusTcpFrame;
            FillRow(rows[at++], int64_t{row.Sent}, row.SentTimeString.View(), int64_t{row.SendCount},
                    int64_t{out.TransactionIdentifier()}, int64_t{out.FunctionCode()}, int64_t{out.LengthField()},
                    int64_t{row.Recieved}, int64_t{in.TransactionIdentifier()}, int64_t{in.FunctionCode()},
                    int64_t{in.LengthField()});
        }
    });
}

void TestWindow::TookReply(const CommsRow& row) {
    statusLine_.Status().TookReply(row);
    // Every reply updates the status line, but only replies owned by the watch list reach the
    // watch list.
    if (row.Owner == kWatchOwner) Watch.TookReply(row, platform::ClockTime());
}

ThisWindowClass::ThisWindowClass(TestWindow& owner, WindowHost& host, Bindings& bindings)
    : WindowManager(host, TestWindowDeclaration(), bindings), t_(owner) {}

int ThisWindowClass::Init() {
    GlobalErrors.SetProcedureName("Test");
    // The waiting GlobalRequest is taken over. GlobalRequest and GlobalResponse are cleared only
    // after the base Init succeeded.
    Request = GlobalRequest;
    if (int result = WindowManager::Init(); result != kLevelBenign) return result;
    SetFirstField("AutoTime");
    VCRRequestPointer = &VCRRequest;
    Errors = &GlobalErrors;
    GlobalRequest = 0;
    GlobalResponse = 0;
    SetCloseButton("BExit", kRequestCompleted);
    // Settings are read before the server override, so the override replaces the values just read
    // and those values can be kept aside.
    ReadTestSettings(t_.Data, t_.SettingsFile());
    ReadExtraSettings(t_.Extra, Host(), t_.SettingsFile());
    // The timeout is kept in hundredths, so 5 seconds become 500.
    t_.Data.ReplyTimeout = t_.Extra.replyTimeoutSeconds * 100;
    t_.Status().SetReplyTimeout(t_.Extra.replyTimeoutSeconds);
    t_.Watch.SetReferences(t_.Extra.watched);
    t_.Watch.PollWatch = t_.Extra.pollWatch;
    // From here on, Kill may write the settings back.
    settingsRead_ = true;
    ApplyServerOverride();
    t_.Data.Gti = 0;
    Open();
    SetTimer(0);
    t_.Connection().SuppressErrorMsg = 1;
    t_.Connection().Init(NET::SimpleClient);  // a failure is reported by the connection's own error trap
    HyperLinkAid& link = t_.ThisHyperLink();
    link.SetHandCursorToUse("~hand2.cur");
    SetTimer(8);
    link.Init(kTimer, 0);
    link.SetLimitURL(-1);
    link.AddItem("BAbout", t_.ProductAddress(), 0);
    link.Refresh("");
    SetAlerts();
    t_.FocusHighlightManager().Init(FocusHighlightSettings{});
    return kLevelBenign;
}

int ThisWindowClass::TakeEvent() {
    // The connection sees each event first. Then the watch list takes any entries that follow,
    // then the link and focus helpers act, and the base manager decides the result.
    t_.Connection().TakeEvent(Event());
    t_.Watch.EnterFollowing(t_.Data, platform::ClockTime());
    t_.ThisHyperLink().TakeEvent();
    t_.FocusHighlightManager().TakeEvent();
    return WindowManager::TakeEvent();
}

int ThisWindowClass::TakeWindowEvent() {
    // The base manager handles the event first; the additions only react to it and return its
    // result unchanged.
    int result = WindowManager::TakeWindowEvent();
    if (Event() == kOpenWindow) t_.ThisHyperLink().Refresh("");
    if (Event() == kTimer) TakeTimer();
    // Each wake-up sends the pass's next frame. The wait it returns schedules the next wake-up,
    // and a wait of zero or less schedules none.
    if (Event() == kWakeUp) TransmitPaced(pass_.Next(t_.Data, t_.Connection()));
    return result;
}

void ThisWindowClass::TakeTimer() {
    TestData& data = t_.Data;
    // Bump is set by BPostTimerEvent, which also sets the timer to 1. The tick it produces stops
    // that timer again, so the button yields one tick, while a timer changed in the meantime keeps
    // running.
    if (data.Bump != 0) {
        data.Bump = 0;
        if (Timer() == 1) SetTimer(0);
    }
    // TimerValue mirrors the timer actually running, and that is the value the settings file
    // receives.
    data.TimerValue = Timer();
    CutRawList(data);
    SendAllPass();
    // A connection renewed for silence is reported with the timeout in seconds, ReplyTimeout /
    // 100.
    if (RenewIfSilent(data, t_.Connection())) t_.Status().RenewedForSilence(data.ReplyTimeout / 100);
    // A pass still spacing its frames is this tick's pass too: no second one starts.
    if (!pass_.UnderWay()) TransmitPaced(pass_.Begin(data, t_.Connection()));
}

void ThisWindowClass::TransmitPaced(int32_t waitMs) {
    if (waitMs > 0) Host().WakeAfter(waitMs, kWakeUp);
}

// The send-all pass runs when more than SendAllTimerValue hundredths have passed
// since the last one. Across midnight the time of day starts again from 1; the
// difference is then counted into the new day, so the pass keeps its rhythm.
void ThisWindowClass::SendAllPass() {
    TestData& data = t_.Data;
    int32_t now = platform::ClockTime();
    // With SendAllTimerValue 50, a difference of 50 hundredths waits and 51 runs the pass.
    if (HundredthsSince(data.LastSendAll, now) <= data.SendAllTimerValue) return;
    // LastSendAll moves before the requests go out, so the next pass is timed from this one's
    // start.
    data.LastSendAll = now;
    if (data.RequestInputs) rRequestInputs(data);
    if (data.SendOutputs) rSendOutputs(data);
    if (data.SendControlRelays) rSendControlRelays(data);
    if (data.RequestAllCounters) rRequestAllCounters(data);
    if (data.SendAllCounters) rSendAllCounters(data);
    if (t_.Watch.PollWatch) t_.Watch.RequestAll(data, now);
}

int ThisWindowClass::TakeNewSelection() {
    int result = WindowManager::TakeNewSelection();
    // Selecting the TimerValue field applies its current value to the timer.
    if (Field() == "TimerValue") SetTimer(t_.Data.TimerValue);
    return result;
}

int ThisWindowClass::TakeAccepted() {
    int result = WindowManager::TakeAccepted();
    RunAccepted(Field());
    return result;
}

void ThisWindowClass::RunAccepted(const std::string& control) {
    TestData& data = t_.Data;
    // The first three controls are handled by name. Every other name is looked up in kButtons, and
    // a name found in neither does nothing.
    if (control == "TimerValue") return SetTimer(data.TimerValue);
    if (control == "PlcRange") return ConvertPlcRange();
    if (control == "LWatch") return EditWatched();
    using Action = void (*)(ThisWindowClass&, TestData&);
    // Whether the action reaches the controller: such an action does nothing
    // when a typed value was refused, since it would send what the user did
    // not mean. Closing, clearing and what only changes the window go ahead.
    struct Button {
        std::string_view name;
        bool reachesController;
        Action action;
    };
    // Built once on the first call. The lambdas capture nothing and receive the window and its
    // data, so the table fits any window.
    static const std::vector<Button> kButtons{
        {"BPostTimerEvent", true, [](ThisWindowClass& w, TestData& d) { w.SetTimer(1), d.Bump = 1; }},
        {"BRequestInputs", true, [](ThisWindowClass&, TestData& d) { rRequestInputs(d); }},
        {"Button_AllOn", false, [](ThisWindowClass&, TestData& d) { d.Outputs.Fill(1); }},
        {"Button_AllOff", false, [](ThisWindowClass&, TestData& d) { d.Outputs.Fill(0); }},
        {"BSendOutputs", true, [](ThisWindowClass&, TestData& d) { rSendOutputs(d); }},
        {"Button_ControlRelays_AllOn", false, [](ThisWindowClass&, TestData& d) { d.ControlRelays.Fill(1, 512, 1); }},
        {"Button_ControlRelays_AllOff", false, [](ThisWindowClass&, TestData& d) { d.ControlRelays.Fill(0); }},
        {"BSendControlRelays", true, [](ThisWindowClass&, TestData& d) { rSendControlRelays(d); }},
        {"BRequestAllCounters", true, [](ThisWindowClass&, TestData& d) { rRequestAllCounters(d); }},
        {"BSendAllCounters", true, [](ThisWindowClass&, TestData& d) { rSendAllCounters(d); }},
        {"BRequestVMem", true, [](ThisWindowClass&, TestData& d) { rRequestVMem(d); }},
        {"BSendVMem", true, [](ThisWindowClass&, TestData& d) { rSendVMem(d); }},
        {"BOpen", true, [](ThisWindowClass& w, TestData&) { w.OpenButton(); }},
        {"BClose", false,
         [](ThisWindowClass& w, TestData&) { w.pass_.Cancel(), w.t_.Connection().Close(), w.SetTimer(0); }},
        {"BClearRaw", false, [](ThisWindowClass&, TestData& d) { ClearRawList(d); }},
        {"BClearFormated", false, [](ThisWindowClass& w, TestData& d) { ClearSendLog(d), w.t_.Watch.Forget(d); }},
        {"BWatchAdd", false, [](ThisWindowClass& w, TestData&) { w.AddWatched(); }},
        {"BWatchDelete", false,
         [](ThisWindowClass& w, TestData&) { w.t_.Watch.Remove(w.Host().SelectedRows(w.t_.WatchList())); }},
        {"BTrendPng", false, [](ThisWindowClass& w, TestData&) { w.SaveTrend("png"); }},
        {"BTrendCsv", false, [](ThisWindowClass& w, TestData&) { w.SaveTrend("csv"); }},
        {"BWatchWrite", true, [](ThisWindowClass& w, TestData&) { w.WriteWatchedRows(); }},
        {"BRequestWatch", true,
         [](ThisWindowClass& w, TestData& d) { w.t_.Watch.RequestAll(d, platform::ClockTime()); }},
    };
    for (const auto& button : kButtons) {
        if (button.name != control) continue;
        // Every button acts on what the window shows.
        if (!Update() && button.reachesController) return FocusRefused();
        button.action(*this, data);
        return;
    }
}

// A reference the model refuses adds no row and says why, in the command
// line's words; the entry keeps it for correcting.
void ThisWindowClass::AddWatched() {
    std::string error;
    const std::string typed = t_.WatchEntry.Str();
    // An empty entry does nothing. A refused one keeps its text in the entry and shows the watch
    // model's error.
    if (typed.empty()) return;
    if (!t_.Watch.Add(typed, error)) return Message(error, "Brackwater");
    t_.WatchEntry = "";
}

// A cell of the Watch table was edited (Enter) or toggled (Space). A value the
// row refuses writes nothing; the row's Status says why.
void ThisWindowClass::EditWatched() {
    const auto edit = Host().TakeCellEdit(t_.WatchList());
    // When there is no pending cell edit there is nothing to do.
    if (!edit) return;
    if (!Update()) return FocusRefused();  // a refused value elsewhere stops what reaches the controller
    std::string error;
    const int32_t now = platform::ClockTime();
    // Space toggles the row; Enter writes the typed text to it.
    if (edit->toggle)
        t_.Watch.Toggle(t_.Data, edit->row, now, error);
    else
        t_.Watch.Write(t_.Data, edit->row, edit->text, now, error);
}

// The Value entry's text written to every selected row, as a cell edit would;
// each row's Status says whether it was written or why not.
void ThisWindowClass::WriteWatchedRows() {
    const std::string text = t_.WatchValue.Str();
    const auto rows = Host().SelectedRows(t_.WatchList());
    // The selection is checked before the text, so when both are missing the message asks for
    // rows.
    if (rows.empty()) return Message("Select the rows to write in the Watch table", "Brackwater");
    if (text.empty()) return Message("Type the value to write in the Value box", "Brackwater");
    const int32_t now = platform::ClockTime();
    std::string error;
    // All rows share one clock reading, and each row's outcome goes to its own Status rather than
    // to a message.
    for (std::size_t row : rows) t_.Watch.Write(t_.Data, row, text, now, error);
}

// The trend as the plot draws it (PNG) or as numbers (CSV) of the selected rows.
void ThisWindowClass::SaveTrend(std::string_view suffix) {
    const auto file = Host().AskSaveFile(suffix);
    // A cancelled file dialog saves nothing and shows nothing.
    if (!file) return;
    bool saved = false;
    if (suffix == "png") {
        saved = Host().SavePicture(t_.TrendPlot(), *file);
    } else {
        const auto rows = Host().SelectedRows(t_.WatchList());
        std::ofstream out(*file, std::ios::binary | std::ios::trunc);
        out << t_.Watch.TrendCsv(rows);
        // Success is the stream's state after the flush, so a file that could not be opened or
        // written also brings the message.
        saved = static_cast<bool>(out.flush());
    }
    if (!saved) Message("The trend could not be saved to " + *file, "Brackwater");
}

// The run's own server replaces the stored one in the window; the stored one
// is kept aside for the settings file, whatever the user does meanwhile.
void ThisWindowClass::ApplyServerOverride() {
    const auto& given = t_.ServerOverride();
    // Without a run's own server, storedServer_ stays empty and Kill writes the shown values.
    if (!given) return;
    storedServer_ = ServerAndPort{t_.Data.Server.Str(), t_.Data.Port};
    t_.Data.Server = given->server;
    t_.Data.Port = given->port;
}

// The user asks for the connection: a failing controller's pace starts over.
void ThisWindowClass::OpenButton() {
    t_.Data.Reconnect.Reset();
    // The counts are reset with the knowledge of whether the connection is already open.
    t_.Data.Counts.Reset(t_.Connection().OpenFlag != 0);
    OpenIfClosed(t_.Data, t_.Connection());
    // The timer restarts at TimerValue, so ticks resume after BClose stopped them.
    SetTimer(t_.Data.TimerValue);
}

void ThisWindowClass::ConvertPlcRange() {
    TestData& data = t_.Data;
    // The range is upper-cased and stored back before the lookup, so lower-case entries are
    // accepted and shown in capitals.
    std::string upper(data.PlcRange.Whole());
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    data.PlcRange = upper;
    // An unknown range shows the message and resets ModbusAddress to 0.
    if (auto address = ModbusAddressOf(data.PlcRange.Whole())) {
        data.ModbusAddress = *address;
        return;
    }
    Message(kUnknownMemoryTypeMessage, "PLC Range");
    data.ModbusAddress = 0;
}

int ThisWindowClass::Kill() {
    // The connection is killed before the base Kill. If the base Kill fails, the method returns
    // without saving.
    t_.Connection().Kill();
    if (int result = WindowManager::Kill(); result != kLevelBenign) return result;
    // A window whose Init failed before the settings were read must not
    // overwrite the stored settings with start values.
    if (settingsRead_) {
        const ServerAndPort shown{t_.Data.Server.Str(), t_.Data.Port};
        // storedServer_ is set only when a run's own server was applied, so ServerOverride holds a
        // value whenever it is dereferenced here.
        WriteTestSettings(t_.Data, storedServer_ ? ServerToKeep(shown, *storedServer_, *t_.ServerOverride()) : shown,
                          t_.SettingsFile());
        // The watch references and the polling choice are saved through the extra settings.
        t_.Extra.watched = t_.Watch.References();
        t_.Extra.pollWatch = t_.Watch.PollWatch;
        WriteExtraSettings(t_.Extra, Host(), t_.SettingsFile());
    }
    GlobalErrors.SetProcedureName("");
    return kLevelBenign;
}

void Test(WindowHost& host, TestWindowParts parts) {
    TestWindow window(host, std::move(parts));
    // The window's run result is narrowed to a byte for GlobalResponse.
    GlobalResponse = static_cast<uint8_t>(window.Run());
}

}  // namespace window
