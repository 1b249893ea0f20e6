// The names people see: what a message or a screen reader calls a control,
// taken from the words the window shows with the context a listener needs
// ("Counter 6", "Input 3", "VMem Addr", "Raw list"). A control's declared name
// (CounterCurrentValues_7, LRaw) is for code and tests and never reaches a
// person.
//
// Any thread may call (pure functions over the declaration).
#pragma once

#include <string>
#include <string_view>

#include "window/control.h"

namespace window {

/// The name a person knows `control` by.
std::string ShownName(const WindowDeclaration& declaration, const Control& control);

/// A cell of a table, by its row's name and its column ("V2000 Value").
std::string CellName(std::string_view row, std::string_view column);

/// `text` without its "&" shortcut marks ("&All On" is "All On").
std::string WithoutShortcutMarks(const std::string& text);

}  // namespace window
