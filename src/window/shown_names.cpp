#include "window/shown_names.h"

#include <array>
#include <string_view>
#include <utility>

#include "modbus/conversions.h"

namespace window {

namespace {

/// Controls whose name is not their caption or prompt: those without one, and
/// buttons whose caption repeats on another tab, named with their tab's word.
constexpr std::array<std::pair<std::string_view, std::string_view>, 21> kFixedNames{{
    {"LRaw", "Raw list"},
    {"LFormatted", "Formated list"},
    {"BPostTimerEvent", "One tick"},
    {"BAbout", "About"},
    {"Sheet1", "Pages"},
    {"Sheet2", "Lists"},
    {"Sheet3", "Counter pages"},
    {"Group_Buttons", "Connection"},
    {"Button_AllOn", "All On (Outputs)"},
    {"Button_AllOff", "All Off (Outputs)"},
    {"Button_ControlRelays_AllOn", "All On (Control relays)"},
    {"Button_ControlRelays_AllOff", "All Off (Control relays)"},
    {"BClearRaw", "Clear (Raw list)"},
    {"BClearFormated", "Clear (Formated list)"},
    {"WatchEntry", "Watch reference"},
    {"LWatch", "Watch table"},
    {"BWatchAdd", "Add (Watch)"},
    {"BWatchDelete", "Delete (Watch)"},
    {"WatchValue", "Value to write (Watch)"},
    {"BWatchWrite", "Write (Watch)"},
    {"Trend", "Trend of the selected rows"},
}};

/// Boxes of a table, named by the word their tab stands for and the label beside them.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kTableWords{{
    {"Inputs_", "Input "},
    {"Outputs_", "Output "},
    {"ControlRelays_", "Control relay "},
}};

constexpr std::string_view kCounterPrefix = "CounterCurrentValues_";
constexpr std::string_view kCounterPagePrefix = "Tab_Counters_";  // + the page's octal label
constexpr std::string_view kCounterRowPrefix = "CounterRow_";     // + label "_" row digit

std::string TrimmedPrompt(const std::string& text) {
    std::string shown = WithoutShortcutMarks(text);
    if (!shown.empty() && shown.back() == ':') shown.pop_back();
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    return shown;
}

}  // namespace

std::string WithoutShortcutMarks(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) ++i;  // the next character stands for itself
        out += text[i];
    }
    return out;
}

std::string ShownName(const WindowDeclaration& declaration, const Control& control) {
    const std::string_view name = control.name;
    for (const auto& [declared, shown] : kFixedNames)
        if (name == declared) return std::string(shown);
    for (const auto& [prefix, word] : kTableWords)
        if (name.starts_with(prefix)) return std::string(word) + control.text;
    // Counter n (from 1) is the counter the window labels with its octal number n - 1.
    if (name.starts_with(kCounterPrefix))
        return "Counter " + OctalText(static_cast<uint32_t>(std::stoi(control.name.substr(kCounterPrefix.size())) - 1));
    // A counter page holds the eight counters its label starts ("12": 120 to 127);
    // the digit beside a counter says the counter it labels.
    if (name.starts_with(kCounterPagePrefix)) {
        const std::string label = control.name.substr(kCounterPagePrefix.size());
        return "Counters " + (label == "0" ? "" : label) + "0 to " + label + "7";
    }
    if (name.starts_with(kCounterRowPrefix)) {
        const std::string rest = control.name.substr(kCounterRowPrefix.size());
        const std::size_t cut = rest.find('_');
        const std::string label = rest.substr(0, cut);
        return "Counter " + (label == "0" ? "" : label) + rest.substr(cut + 1);
    }
    switch (control.kind) {
        case ControlKind::Button:
        case ControlKind::CheckBox:
        case ControlKind::Tab:
        case ControlKind::Prompt:
            if (!control.text.empty()) return TrimmedPrompt(control.text);
            break;
        default:
            if (const Control* prompt = declaration.PromptOf(control)) return TrimmedPrompt(prompt->text);
            break;
    }
    return control.name;
}

std::string CellName(std::string_view row, std::string_view column) {
    return std::string(row) + " " + std::string(column);
}

}  // namespace window
