// The value of a DL06 reference's words in its view, and the words for a
// value typed in that view. Pairs keep the low word first, as the DL06 does
// (V2000:real = 3.14 is 0xF5C3 in V2000 and 0x4048 in V2001); text keeps its
// first character in the low byte. A word that is not packed BCD has no value
// in a BCD view.
//
// Pure functions; any thread may call.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "modbus/dl06_reference.h"

namespace dl06 {

/// Said when a BCD view meets a word with a digit above 9.
inline constexpr std::string_view kNotBcd = "not BCD";

/// The value shown for `words` (the reference's words; for a bit the bit 0 or
/// 1; for WordBit the whole word), or nothing with `error` (kNotBcd).
std::optional<std::string> ShowValue(const Reference& reference, std::span<const uint16_t> words, std::string& error);

/// The same as a number, for comparisons; nothing for text or an error.
std::optional<double> NumberValue(const Reference& reference, std::span<const uint16_t> words);

/// Whether the view's value is a number (JSON writes it unquoted).
bool IsNumeric(View view);

/// The words that `text` gives in the reference's view (one per address; a
/// bit or WordBit gives 0 or 1). False with `error` naming the view's range.
bool EncodeValue(const Reference& reference, std::string_view text, std::vector<uint16_t>& words, std::string& error);

/// The words as they are on the wire: "0x03E8", a pair "0xF5C3 0x4048".
std::string RawWords(std::span<const uint16_t> words);

}  // namespace dl06
