// DL06 references as an engineer writes them, with the view to read or write
// them in: a memory type and an octal number (X17, CT100, V2000), the word
// aliases TA and CTA, a bit of a V word (B2000.3), ranges of one type
// ("X0..X17") and a view after a word reference:
//
//   V2000 (BCD, the default)  :dec  :int  :hex  :bin         one word
//   :bcd32  :dec32  :int32  :real                            two words, low word first
//   :text:N                                                  N words, two characters each
//
// Pure functions; any thread may call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modbus/dl06_model.h"

namespace dl06 {

enum class View { Bit, Bcd, Dec, Int, Hex, Bin, Bcd32, Dec32, Int32, Real, Text, WordBit };

struct Reference {
    std::string name;  ///< as it is shown: upper-case reference, lower-case view ("V2000:real", "B2000.3")
    const MemoryType* type = nullptr;
    Table table = Table::Coils;
    uint16_t address = 0;  ///< Modbus address (from 0) of its first bit or word
    uint16_t words = 1;    ///< addresses it covers: 1, 2 for pairs, N for text
    View view = View::Bit;
    uint8_t bit = 0;  ///< WordBit: the bit of the word, 0 (lowest) to 15
};

/// The references `text` names: one, or every one of a range in octal order
/// (a pair view steps by two words). Nothing, with `error` saying why, when
/// it is no DL06 reference.
std::optional<std::vector<Reference>> ParseReferences(std::string_view text, std::string& error);

/// The names of the views, for --help and messages.
inline constexpr std::string_view kViewNames = "dec, int, hex, bin, bcd, bcd32, dec32, int32, real or text:N";

}  // namespace dl06
