/*
 * Each failure doubles the wait, capped at kLongestWait, and the time remaining is rounded up to
 * whole seconds.
 */
#include "modbus/reconnect_pace.h"

#include <algorithm>

void ReconnectPace::Failed(int64_t now) {
    wait_ = failures_ == 0 ? kFirstWait : std::min(wait_ * 2, kLongestWait);
    ++failures_;
    waiting_ = true;
    openAt_ = now + wait_;
}

void ReconnectPace::Reset() {
    waiting_ = false;
    wait_ = 0;
    failures_ = 0;
}

int32_t ReconnectPace::SecondsToWait(int64_t now) const {
    if (MayOpen(now)) return 0;
    // With 101 hundredths left this gives (101 + 99) / 100 = 2 seconds.
    return static_cast<int32_t>((openAt_ - now + 99) / 100);
}
