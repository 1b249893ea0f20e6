// An object line composed only when the object's switches let it through:
// the per-packet lines of a connection cost nothing while logging is off.
// Owner thread of the object.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <string_view>
#include <utility>

#include "netcore/net_all.h"

template <class... Args>
[[gnu::noinline]] void ComposeObjectLine(NetAll_& object, std::string_view function, int32_t errorType,
                                         fmt::format_string<Args...> text, Args&&... args) {
    object.Log(fmt::format(text, std::forward<Args>(args)...), function, errorType);
}

/// Inline, so a line that is not wanted costs its caller one test (with
/// LogWanted inline: 3,838 to 3,713 instructions per round trip, callgrind
/// over bench/roundtrip).
template <class... Args>
inline void ObjectLine(NetAll_& object, std::string_view function, int32_t errorType, fmt::format_string<Args...> text,
                       Args&&... args) {
    if (object.LogWanted(errorType)) ComposeObjectLine(object, function, errorType, text, std::forward<Args>(args)...);
}
