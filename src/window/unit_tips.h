// Tooltips that give a number's unit and its value in milliseconds, for the
// window's timing settings: "8 hundredths of a second = 80 ms".
//
// Any thread may call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace window {

/// The tooltip of the control named `control` showing `value`; "" for a
/// control whose number has no unit.
std::string UnitTip(std::string_view control, int64_t value);

}  // namespace window
