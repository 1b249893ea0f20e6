// Text a user typed, made safe to repeat in a message: cut to a sensible
// length and every control character, quote, backslash or byte outside
// printable ASCII written as an escape (\n, \x1B), so a message stays one
// short line whatever was typed.
//
// Pure function; any thread may call.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr std::size_t kLongestEcho = 40;

/// `text` escaped and, when longer than `most` characters, cut with "...".
std::string EchoText(std::string_view text, std::size_t most = kLongestEcho);
