/*
 * Builds a row's tooltip from the control's name: the two timer settings count hundredths and add
 * the millisecond value, the pause counts milliseconds, and any other control gets "".
 */
#include "window/unit_tips.h"

namespace window {

std::string UnitTip(std::string_view control, int64_t value) {
    const std::string number = std::to_string(value);
    if (control == "TimerValue" || control == "SendAllTimerValue")
        return number + (value == 1 ? " hundredth" : " hundredths") + " of a second = " + std::to_string(value * 10) +
               " ms";
    if (control == "AfterSendPauseValue")
        return number + (value == 1 ? " millisecond" : " milliseconds") + " = " + number + " ms";
    return {};
}

}  // namespace window
