/*
 * Runs a declared window on a WindowHost. Run calls Start (which calls Init), dispatches host
 * events until the window stops running, then Finish calls Kill and returns the response. Dispatch
 * stores each event, reads an accepted or selected control into its bound variable, routes the
 * event through TakeEvent to the overridable handlers, then redisplays. Display works from plans
 * cached per bindings version. Variables with a field address are watched by number, and others
 * are compared by text or rows. refused_ keeps what the user typed into a refused entry until the
 * variable's value moves on.
 */
#include "window/window_manager.h"

#include <algorithm>

#include "platform/fixed_text.h"
#include "window/picture.h"
#include "window/shown_names.h"

namespace window {

WindowManager::WindowManager(WindowHost& host, const WindowDeclaration& declaration, Bindings& bindings)
    : host_(host), declaration_(declaration), bindings_(bindings) {}

// Open registered a display callback that captures this; it is withdrawn so the host cannot call
// into a destroyed manager.
WindowManager::~WindowManager() {
    if (displayWhenDue_) host_.DisplayWhenDue({});
}

int WindowManager::Init() { return kLevelBenign; }

// Window events go to TakeWindowEvent; of field events, acceptance and selection have their own
// handlers and the rest go to TakeFieldEvent.
int WindowManager::TakeEvent() {
    if (IsWindowEvent(event_)) return TakeWindowEvent();
    if (!IsFieldEvent(event_)) return kLevelBenign;  // posted numbers belong to whoever posted them
    switch (event_) {
        case kAccepted:
            return TakeAccepted();
        case kNewSelection:
            return TakeNewSelection();
        default:
            return TakeFieldEvent();
    }
}

int WindowManager::TakeAccepted() {
    // An empty closeButton_ means no button closes the window. Otherwise the response is stored
    // and the posted close event ends the run through TakeWindowEvent.
    if (!closeButton_.empty() && field_ == closeButton_) {
        Response = closeResponse_;
        host_.Post(kCloseWindow);
    }
    return kLevelBenign;
}

int WindowManager::TakeNewSelection() { return kLevelBenign; }

int WindowManager::TakeFieldEvent() { return kLevelBenign; }

int WindowManager::TakeWindowEvent() {
    // kLevelFatal on a close makes Dispatch set ending_, which stops Run's loop.
    return (event_ == kCloseWindow || event_ == kCloseDown) ? kLevelFatal : kLevelBenign;
}

int WindowManager::Kill() {
    // A second Kill does nothing and says kLevelNotify, so Finish may call it after an earlier
    // Kill.
    if (killed_) return kLevelNotify;
    killed_ = true;
    ending_ = true;
    if (displayWhenDue_) host_.DisplayWhenDue({});
    displayWhenDue_ = false;
    // Only an opened window has a timer to stop and a window to close.
    if (opened_) {
        host_.SetTimer(0);
        host_.CloseWindow();
    }
    return kLevelBenign;
}

int WindowManager::Run() {
    // When Init fails the loop is skipped, but Finish still runs Kill and returns the response.
    if (Start() == kLevelBenign) {
        while (Running()) Dispatch(host_.NextEvent());
    }
    return Finish();
}

int WindowManager::Start() {
    started_ = true;
    int result = Init();
    // Any result other than kLevelBenign marks the run as ending.
    if (result != kLevelBenign) ending_ = true;
    return result;
}

void WindowManager::Dispatch(const WindowEvent& event) {
    // Events before Open or after the run began ending are dropped.
    if (!opened_ || !Running()) return;
    // A tick that was waiting when the timer stopped belongs to a timer that no
    // longer runs: running it would undo the stop (send, reopen, show period 0).
    if (event.event == kTimer && timer_ == 0) return;
    event_ = event.event;
    field_ = event.field;
    // The user's own events may leave a control showing what the user typed
    // (a refused number, a released entry): the next Display shows every
    // control again. Ticks, wake-ups and posted packets change only variables.
    if (IsFieldEvent(event_) || (IsWindowEvent(event_) && event_ != kTimer && event_ != kWakeUp))
        showEveryControl_ = true;
    // The control's value is read before the handler runs, so the handler sees what the user
    // entered.
    if (event_ == kAccepted || event_ == kNewSelection) Update(field_);
    if (TakeEvent() == kLevelFatal) ending_ = true;
    if (Running()) {
        // With a host-driven display the host runs the callback registered in Open when it is due;
        // otherwise Display runs here.
        if (displayWhenDue_)
            host_.DisplayDue();
        else
            Display();
    }
    // The event and field are cleared so that code running between events sees no current event.
    event_ = kNoEvent;
    field_.clear();
}

int WindowManager::Finish() {
    ending_ = true;
    Kill();
    // A run that never set a response reports kRequestCancelled.
    return Response == kRequestNone ? int{kRequestCancelled} : int{Response};
}

bool WindowManager::Update() {
    bool taken = true;
    for (const auto& control : declaration_.controls)
        if (control.TakesInput()) taken = UpdateControl(control, false) && taken;
    return taken;
}

bool WindowManager::Update(std::string_view name) {
    const Control* control = declaration_.Find(name);
    // A name with no control, or a control that takes no input, counts as taken.
    return control == nullptr || !control->TakesInput() || UpdateControl(*control, true);
}

void WindowManager::FocusRefused() {
    // Focuses the first refused control in declaration order.
    for (const auto& control : declaration_.controls)
        if (refused_.contains(control.name)) return host_.Focus(control);
}

bool WindowManager::UpdateControl(const Control& control, bool ownEvent) {
    Variable* variable = bindings_.Find(control.use);
    // Nothing is read when the control has no bound variable or the window is not open; that
    // counts as taken.
    if (variable == nullptr || !opened_) return true;
    ControlValue typed = host_.Read(control);
    Picture picture = Picture::Of(control.picture);
    switch (control.kind) {
        case ControlKind::CheckBox:
            variable->SetNumber(typed.number != 0 ? 1 : 0);
            break;
        case ControlKind::SpinBox: {
            int64_t value = picture.ParseNumber(typed.text);
            // The clamp applies only when a range is declared (high above low). Example: range 1
            // to 100 with 250 typed stores 100.
            if (control.range.high > control.range.low)
                value = std::clamp(value, control.range.low, control.range.high);
            variable->SetNumber(value);
            break;
        }
        case ControlKind::Entry:
            if (variable->IsText())
                variable->SetText(picture.ParseText(typed.text));
            else
                return TakeNumber(control, *variable, picture, typed.text, ownEvent);
            break;
        default:
            variable->SetText(typed.text);
            break;
    }
    return true;
}

// A number the field or the picture cannot hold is refused, never wrapped: the
// variable keeps its value, the entry keeps what the user typed, and the user
// is told what the entry takes, by the name the window shows for it. The value
// already held always passes, so a wide computed value shown in a narrow
// picture is not refused on Update.
bool WindowManager::TakeNumber(const Control& control, Variable& variable, const Picture& picture,
                               std::string_view typed, bool ownEvent) {
    const std::optional<int64_t> value = picture.ReadNumber(typed);
    // The bounds are the narrower of the picture's and the variable's. Example: picture up to
    // 9999, variable up to 32767 gives high 9999, so 12000 is refused unless the variable already
    // holds it.
    const int64_t low = std::max(picture.Lowest(), variable.Lowest());
    const int64_t high = std::min(picture.Highest(), variable.Highest());
    if (value && (*value == variable.Number() || (*value >= low && *value <= high))) {
        variable.SetNumber(*value);
        if (auto found = refused_.find(control.name); found != refused_.end()) refused_.erase(found);
        return true;
    }
    auto [refusal, fresh] = refused_.try_emplace(control.name);
    // The message is skipped when Update re-reads the same refused text; the user's own event
    // always gets it again.
    const bool told = !fresh && !ownEvent && refusal->second.typed == typed;
    refusal->second = {std::string(typed), variable.Number()};
    if (!told)
        Message(ShownName(declaration_, control) + ": \"" + std::string(platform::CutUtf8(typed, 20)) +
                    "\" was not taken.|Enter a whole number from " + std::to_string(low) + " to " +
                    std::to_string(high) + ".",
                declaration_.title);
    if (ownEvent) host_.Focus(control);
    return false;
}

bool WindowManager::ShowsRefusedText(const Control& control, int64_t number) {
    auto found = refused_.find(control.name);
    if (found == refused_.end()) return false;
    // The refused text stays shown while the variable still holds the value it had at the refusal.
    if (found->second.held == number) return true;
    refused_.erase(found);  // the window's own value moved on: it replaces the refused text
    return false;
}

void WindowManager::Display() {
    if (!IsOpen()) return;
    std::vector<ShowPlan>& plans = Plans();
    fieldWatch_.Look(showEveryControl_, [&](std::size_t at) {
        Watched& watched = watched_[at];
        const int64_t number = ReadField(watched.field);
        // A watched number is shown again only when it changed, or when every control must be
        // shown.
        if (watched.known && !showEveryControl_ && number == watched.shown) return;
        watched.shown = number;
        watched.known = true;
        // A refused entry keeps the user's text instead of the variable's unchanged number.
        if (!refused_.empty() && ShowsRefusedText(*plans[watched.plan].control, number)) return;
        ShowNumber(plans[watched.plan], number);
    });
    for (std::size_t at : others_) {
        if (plans[at].control->kind == ControlKind::List)
            ShowList(plans[at]);
        else
            ShowText(plans[at]);
    }
    // The flag is cleared after one full showing, so the next Display shows only changes.
    showEveryControl_ = false;
    if (afterDisplay_) afterDisplay_();
}

std::vector<WindowManager::ShowPlan>& WindowManager::Plans() {
    // Plans are rebuilt only when the bindings' version changed. They point into
    // declaration_.controls, and controls with no use or no bound variable or rows are left out.
    if (plansMade_ && plansVersion_ == bindings_.Version()) return plans_;
    plans_.clear();
    for (const auto& control : declaration_.controls) {
        if (control.use.empty()) continue;
        ShowPlan plan;
        plan.control = &control;
        if (control.kind == ControlKind::List) {
            plan.rows = bindings_.FindRows(control.use);
            if (plan.rows == nullptr) continue;
            for (const auto& column : control.columns) plan.columns.push_back(Picture::Of(column.picture));
        } else {
            plan.variable = bindings_.Find(control.use);
            if (plan.variable == nullptr) continue;
            plan.picture = Picture::Of(control.picture);
        }
        plans_.push_back(std::move(plan));
    }
    watched_.clear();
    others_.clear();
    for (std::size_t at = 0; at < plans_.size(); ++at) {
        const ShowPlan& plan = plans_[at];
        const Variable::Field field = plan.variable != nullptr ? plan.variable->Where() : Variable::Field{};
        // Variables with a field address are watched by number through fieldWatch_; all others are
        // read each Display.
        if (field.address != nullptr)
            watched_.push_back({field, 0, at, false});
        else
            others_.push_back(at);
    }
    std::vector<Variable::Field> fields;
    fields.reserve(watched_.size());
    for (const Watched& watched : watched_) fields.push_back(watched.field);
    fieldWatch_.Watch(fields);
    plansVersion_ = bindings_.Version();
    plansMade_ = true;
    return plans_;
}

void WindowManager::ShowText(ShowPlan& plan) {
    std::string text = plan.variable->Text();
    // Unchanged text is not sent to the host again unless every control must be shown.
    if (plan.known && !showEveryControl_ && text == plan.text) return;
    plan.text = std::move(text);
    plan.known = true;
    ControlValue shown;  // a text's number is 0: a check box bound to one is not ticked
    if (plan.control->kind != ControlKind::CheckBox) shown.text = plan.picture.Format(plan.text);
    host_.Show(*plan.control, shown);
}

void WindowManager::ShowNumber(const ShowPlan& plan, int64_t number) {
    ControlValue shown;
    if (plan.control->kind == ControlKind::CheckBox) {
        // A check box is ticked only for exactly 1; any other number shows it unticked.
        shown.number = number == 1 ? 1 : 0;
    } else {
        shown.number = number;
        shown.text = plan.picture.Format(number);
    }
    host_.Show(*plan.control, shown);
}

void WindowManager::ShowList(ShowPlan& plan) {
    static const Picture kAsItIs = Picture::Of("");
    // Nothing is gathered while the host does not want the list's rows.
    if (!host_.RowsWanted(*plan.control)) return;
    (*plan.rows)(plan.fresh);
    if (plan.known && !showEveryControl_ && plan.fresh == plan.source) return;
    // Swapping keeps the new rows as source and the old ones as the buffer filled next time.
    std::swap(plan.fresh, plan.source);
    plan.known = true;
    std::vector<std::vector<std::string>> rows;
    rows.reserve(plan.source.size());
    for (const Row& row : plan.source) {
        std::vector<std::string> cells;
        cells.reserve(row.size());
        for (std::size_t column = 0; column < row.size(); ++column) {
            // Columns beyond the declared pictures are shown as they are.
            const Picture& picture = column < plan.columns.size() ? plan.columns[column] : kAsItIs;
            const Cell& cell = row[column];
            cells.push_back(std::holds_alternative<int64_t>(cell) ? picture.Format(std::get<int64_t>(cell))
                                                                  : picture.Format(std::get<std::string>(cell)));
        }
        rows.push_back(std::move(cells));
    }
    host_.ShowRows(*plan.control, rows);
}

void WindowManager::Open() {
    // Order matters: the window opens, the timer starts, the display callback is registered, the
    // first Display fills the controls, then kOpenWindow is posted.
    if (opened_) return;
    opened_ = true;
    host_.OpenWindow(declaration_);
    host_.SetTimer(timer_);
    displayWhenDue_ = host_.DisplayWhenDue([this] { Display(); });
    Display();
    host_.Post(kOpenWindow);
}

void WindowManager::SetTimer(int32_t hundredths) {
    // A negative period becomes 0, and 0 stops the timer: Dispatch then drops any tick still
    // waiting.
    timer_ = std::max(hundredths, 0);
    if (IsOpen()) host_.SetTimer(timer_);
}

void WindowManager::Message(std::string_view text, std::string_view caption) { host_.MessageBox(text, caption); }

void WindowManager::SetCloseButton(std::string control, uint8_t response) {
    closeButton_ = std::move(control);
    closeResponse_ = response;
}

}  // namespace window
