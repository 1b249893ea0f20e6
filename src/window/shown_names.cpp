#include "window/shown_names.h"

#include <array>
#include <string_view>
#include <utility>

namespace window {

namespace {

/// Controls whose name is not their caption or prompt.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kFixedNames{{
    {"LRaw", "Raw list"},
    {"LFormatted", "Formated list"},
    {"BPostTimerEvent", "One tick"},
    {"BAbout", "About"},
}};

/// Boxes of a table, named by the word their tab stands for and the label beside them.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kTableWords{{
    {"Inputs_", "Input "},
    {"Outputs_", "Output "},
    {"ControlRelays_", "Control relay "},
}};

constexpr std::string_view kCounterPrefix = "CounterCurrentValues_";

std::string OctalText(int value) {
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + value % 8));
        value /= 8;
    } while (value > 0);
    return digits;
}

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
        return "Counter " + OctalText(std::stoi(control.name.substr(kCounterPrefix.size())) - 1);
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

}  // namespace window
