/*
 * Drives a WindowManager without a screen, standing in for a user and a clock in tests. Each
 * action (Type, Press, Tick, Spin, SelectTab, EditCell) checks that the control exists, has the
 * right kind, is on a showing tab and that the window is open. It then moves the focus, dispatches
 * the field event and pumps whatever the handlers posted. What the window shows through Show,
 * ShowRows, ShowRowNotes, ShowStatus, MessageBox and the drawing calls is recorded for the test to
 * read back. Timer ticks and wake-ups wait on a ManualClock until Advance moves it.
 */
#include "window/headless_host.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "platform/threads.h"

namespace window {
namespace {

// Enough for any chain of posts a handler may start; a runaway chain stops here
// and its remaining events wait for the next action.
constexpr int kMaxEventsPerPump = 10000;

// Taking events until none is left empties the calling thread's queue, so events left there are
// never dispatched to this host's window.
void DropQueuedEvents() {
    while (platform::TakeEvent()) {
    }
}

// Only for error messages; kinds without a case read as "control".
const char* KindName(ControlKind kind) {
    switch (kind) {
        case ControlKind::Button:
            return "button";
        case ControlKind::CheckBox:
            return "check box";
        case ControlKind::SpinBox:
            return "spin box";
        case ControlKind::Entry:
            return "entry";
        case ControlKind::TextBox:
            return "text box";
        case ControlKind::Tab:
            return "tab";
        default:
            return "control";
    }
}

}  // namespace

HeadlessHost::HeadlessHost(platform::ManualClock& clock) : clock_(clock) { DropQueuedEvents(); }

HeadlessHost::~HeadlessHost() { DropQueuedEvents(); }

// Pumps after Start, so posts made while starting are handled and a window that stopped at once is
// finished.
int HeadlessHost::Start(WindowManager& window) {
    window_ = &window;
    int result = window.Start();
    AfterEvent();
    return result;
}

void HeadlessHost::Pump() {
    // Events taken while no window is running are dropped, not kept for later.
    for (int handled = 0; handled < kMaxEventsPerPump; ++handled) {
        auto event = platform::TakeEvent();
        if (!event) return;
        if (window_ != nullptr && window_->Running()) window_->Dispatch({*event, ""});
    }
}

void HeadlessHost::AfterEvent() {
    Pump();
    // `ended_` makes Finish run once; `response_` keeps that first result.
    if (window_ != nullptr && !window_->Running() && !ended_) {
        response_ = window_->Finish();
        ended_ = true;
    }
}

void HeadlessHost::Act(int event, const std::string& field) {
    if (window_ == nullptr || !window_->Running()) throw std::logic_error("the window is not running");
    window_->Dispatch({event, field});
    AfterEvent();
}

// Moving the focus completes the entry being typed into, as leaving it with the mouse does.
void HeadlessHost::FocusOn(const std::string& control) {
    // Focusing the focused control again sends nothing. Otherwise pending typing is accepted
    // before the new control gets kSelected, e.g. Type("Port", "502") then Press("Go") sends
    // kAccepted for Port, kSelected for Go, then kAccepted for Go.
    if (focus_ == control) return;
    if (editing_) {
        editing_ = false;
        Act(kAccepted, focus_);
    }
    focus_ = control;
    selected_ = false;
    Act(kSelected, control);
}

const Control& HeadlessHost::Known(const std::string& name) const {
    // Throws for an unknown name, and for any name before OpenWindow has given a declaration.
    const Control* control = declaration_ ? declaration_->Find(name) : nullptr;
    if (control == nullptr) throw std::invalid_argument("no control called " + name);
    return *control;
}

const Control& HeadlessHost::Usable(const std::string& name, std::initializer_list<ControlKind> kinds) const {
    const Control& control = Known(name);
    // Checks run in this order: kind, then visibility, then whether the window is open.
    if (std::find(kinds.begin(), kinds.end(), control.kind) == kinds.end())
        throw std::invalid_argument(name + " is a " + KindName(control.kind));
    if (!IsVisible(control)) throw std::invalid_argument(name + " is on a tab that is not showing");
    if (!open_) throw std::logic_error("the window is not open");
    return control;
}

void HeadlessHost::Type(const std::string& name, const std::string& text) {
    Usable(name, {ControlKind::Entry, ControlKind::SpinBox, ControlKind::TextBox});
    FocusOn(name);
    // No event yet: the text waits, and Show leaves it alone, until Accept or a focus change
    // completes it.
    values_[name].text = text;
    editing_ = true;
    selected_ = false;
}

void HeadlessHost::Accept(const std::string& name) {
    Usable(name, {ControlKind::Entry, ControlKind::SpinBox, ControlKind::TextBox});
    FocusOn(name);
    editing_ = false;
    Act(kAccepted, name);
}

void HeadlessHost::Enter(const std::string& name, const std::string& text) {
    Type(name, text);
    Accept(name);
}

void HeadlessHost::Tick(const std::string& name, bool ticked) {
    Usable(name, {ControlKind::CheckBox});
    FocusOn(name);
    values_[name].number = ticked ? 1 : 0;
    Act(kAccepted, name);
}

void HeadlessHost::Press(const std::string& name) {
    Usable(name, {ControlKind::Button});
    FocusOn(name);
    Act(kAccepted, name);
}

void HeadlessHost::SelectRows(const std::string& list, std::vector<std::size_t> rows) {
    Usable(list, {ControlKind::List});
    // Sorted so readers get rows in ascending order; duplicates are kept. No event is sent.
    std::ranges::sort(rows);
    selectedRows_[list] = std::move(rows);
}

void HeadlessHost::EditCell(const std::string& list, std::size_t row, const std::string& text) {
    Usable(list, {ControlKind::List});
    FocusOn(list);
    // The edit is staged for the window to take with TakeCellEdit while handling kAccepted.
    edit_ = CellEdit{row, text, false};
    Act(kAccepted, list);
}

void HeadlessHost::ToggleCell(const std::string& list, std::size_t row) {
    Usable(list, {ControlKind::List});
    FocusOn(list);
    edit_ = CellEdit{row, "", true};
    Act(kAccepted, list);
}

std::vector<std::size_t> HeadlessHost::SelectedRows(const Control& list) const {
    auto found = selectedRows_.find(list.name);
    return found == selectedRows_.end() ? std::vector<std::size_t>{} : found->second;
}

// Taking clears the staged edit, so a second take in the same dispatch gets nothing.
std::optional<CellEdit> HeadlessHost::TakeCellEdit(const Control&) { return std::exchange(edit_, std::nullopt); }

void HeadlessHost::Spin(const std::string& name, int64_t value) {
    const Control& control = Usable(name, {ControlKind::SpinBox});
    FocusOn(name);
    editing_ = false;
    // A high below low counts as low: range 1..10 with 15 shows "10"; range 5..2 shows "5" for any
    // value.
    value = std::clamp(value, control.range.low, std::max(control.range.low, control.range.high));
    values_[name].text = std::to_string(value);
    Act(kNewSelection, name);
}

void HeadlessHost::SelectTab(const std::string& name) {
    const Control& tab = Usable(name, {ControlKind::Tab});
    // Selecting the tab already in front sends nothing.
    if (currentTab_[tab.parent] == name) return;
    FocusOn(tab.parent);
    // kTabChanging arrives while the old tab is still current; kNewSelection follows once the new
    // one is.
    Act(kTabChanging, tab.parent);
    currentTab_[tab.parent] = name;
    Act(kNewSelection, tab.parent);
}

void HeadlessHost::CloseBox() { Act(kCloseWindow, ""); }

void HeadlessHost::Advance(int64_t hundredths) {
    // Negative amounts count as 0. Handlers may call SetTimer or WakeAfter, and the loop reads
    // both again after each event.
    const int64_t target = clock_.Ticks() + std::max<int64_t>(hundredths, 0);
    while (window_ != nullptr && window_->Running()) {
        const bool tickDue = period_ > 0 && nextTick_ <= target;
        const bool wakeDue = wakeAt_ >= 0 && wakeAt_ <= target;
        if (!tickDue && !wakeDue) break;
        // Ties go to the tick: with period 50, tick and wake-up both at 50, and a target of 100,
        // the order is tick at 50, wake-up at 50, tick at 100.
        if (wakeDue && (!tickDue || wakeAt_ < nextTick_)) {  // a tick at the same time goes first
            clock_.Advance(wakeAt_ - clock_.Ticks());
            wakeAt_ = -1;
            Act(wakeEvent_, "");
            continue;
        }
        clock_.Advance(nextTick_ - clock_.Ticks());
        nextTick_ += period_;
        Act(kTimer, "");
    }
    clock_.Advance(target - clock_.Ticks());
}

std::string HeadlessHost::Shows(const std::string& name) const {
    Known(name);
    auto found = values_.find(name);
    return found == values_.end() ? std::string() : found->second.text;
}

bool HeadlessHost::IsTicked(const std::string& name) const {
    Known(name);
    auto found = values_.find(name);
    return found != values_.end() && found->second.number != 0;
}

const std::vector<std::vector<std::string>>& HeadlessHost::Rows(const std::string& name) const {
    // A static empty vector lets an unknown list return a reference.
    static const std::vector<std::vector<std::string>> kNone;
    Known(name);
    auto found = rows_.find(name);
    return found == rows_.end() ? kNone : found->second;
}

// Unlike the other readers, an unknown sheet gives "" without throwing.
std::string HeadlessHost::CurrentTab(const std::string& sheet) const {
    auto found = currentTab_.find(sheet);
    return found == currentTab_.end() ? std::string() : found->second;
}

void HeadlessHost::OpenWindow(const WindowDeclaration& declaration) {
    // Only the pointer is kept, so the declaration must outlive the host's use of it. The first
    // tab declared in each sheet starts in front.
    declaration_ = &declaration;
    open_ = true;
    currentTab_.clear();
    for (const auto& control : declaration.controls)
        if (control.kind == ControlKind::Tab && !currentTab_.contains(control.parent))
            currentTab_[control.parent] = control.name;
}

void HeadlessHost::CloseWindow() {
    open_ = false;
    // Stops the ticks; a pending wake-up stays due.
    period_ = 0;
}

void HeadlessHost::SetTimer(int32_t hundredths) {
    period_ = std::max(hundredths, 0);
    // The first tick comes one period from now: at 120 hundredths, SetTimer(25) ticks at 145; 0 or
    // less stops ticking.
    nextTick_ = clock_.Ticks() + period_;
}

void HeadlessHost::Show(const Control& control, const ControlValue& value) {
    // Counted even when the value is skipped.
    ++showCalls_;
    if (editing_ && control.name == focus_) return;  // never overwrite what the user is typing
    values_[control.name] = value;
}

void HeadlessHost::ShowRows(const Control& list, const std::vector<std::vector<std::string>>& rows) {
    ++showCalls_;
    rows_[list.name] = rows;
}

void HeadlessHost::ShowStatus(std::string_view text) { status_ = text; }

void HeadlessHost::ShowRowNotes(const Control& list, const std::vector<std::string>& notes) {
    notes_[list.name] = notes;
}

const std::vector<std::string>& HeadlessHost::RowNotes(const std::string& list) const {
    static const std::vector<std::string> kNone;
    Known(list);
    auto found = notes_.find(list);
    return found == notes_.end() ? kNone : found->second;
}

ControlValue HeadlessHost::Read(const Control& control) {
    auto found = values_.find(control.name);
    // Gives what Show or a user action stored last, or a default ControlValue.
    return found == values_.end() ? ControlValue{} : found->second;
}

void HeadlessHost::MessageBox(std::string_view text, std::string_view caption) {
    // Recorded for the test and returns at once.
    messages_.push_back({std::string(text), std::string(caption)});
}

void HeadlessHost::DrawBox(const DrawnBox& box) { boxes_.push_back(box); }

void HeadlessHost::DrawCharacter(const DrawnCharacter& character) { characters_.push_back(character); }

void HeadlessHost::ClearDrawing() {
    boxes_.clear();
    characters_.clear();
}

Rect HeadlessHost::Position(const Control& control) const {
    // Declared dialog units, unscaled.
    return {control.x, control.y, control.width, control.height};
}

bool HeadlessHost::IsVisible(const Control& control) const {
    if (declaration_ == nullptr) return false;
    // A tab's own label shows whenever its sheet does; anything else needs every tab above it in front.
    const Control* at = control.parent.empty() ? nullptr : declaration_->Find(control.parent);
    // A parent missing from the declaration ends the walk as visible; the walk stops after 16
    // levels.
    for (int depth = 0; at != nullptr && depth < 16; ++depth) {
        if (at->kind == ControlKind::Tab && CurrentTab(at->parent) != at->name) return false;
        at = at->parent.empty() ? nullptr : declaration_->Find(at->parent);
    }
    return true;
}

void HeadlessHost::Focus(const Control& control) {
    for (const Control* at = &control; at != nullptr && declaration_ != nullptr;
         at = at->parent.empty() ? nullptr : declaration_->Find(at->parent))
        if (at->kind == ControlKind::Tab) currentTab_[at->parent] = at->name;
    focus_ = control.name;
    editing_ = false;
    selected_ = true;
}

// The clock moves in hundredths: a wake-up comes at the first hundredth at or after the time asked.
void HeadlessHost::WakeAfter(int32_t milliseconds, int event) {
    // Rounds up to whole hundredths: 25 ms waits 3, 0 ms is due at the current time. A later call
    // replaces the pending wake-up.
    wakeAt_ = clock_.Ticks() + (std::max(milliseconds, 0) + 9) / 10;
    wakeEvent_ = event;
}

// Handled at the next Pump, after the current action's event.
void HeadlessHost::Post(int event) { platform::PostEvent(event); }

WindowEvent HeadlessHost::NextEvent() {
    if (auto event = platform::TakeEvent()) return {*event, ""};
    // An empty queue reads as kCloseWindow.
    return {kCloseWindow, ""};
}

}  // namespace window
