/*
 * Parses a text such as "V2000..V2007:real" or "B2000.3" into a list of Reference entries.
 * ParseReferences upper-cases the part before the colon and splits it at "..". It parses each end
 * with ParseOne and checks that a range has one type, ascending ends and no word bits. The
 * optional view from ParseView then fixes how many words each reference spans. Each reference
 * follows the last by that word count, and its Modbus address is the type's base plus its number.
 * Failures return nullopt and describe the problem in `error`, with the input echoed through
 * EchoText.
 */
#include "modbus/dl06_reference.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include "modbus/conversions.h"
#include "modbus/echo_text.h"

namespace dl06 {
namespace {

/// Most references one range may name.
constexpr uint32_t kLongestRange = 65536;
/// Most words a text view may take.
constexpr uint32_t kLongestText = 64;
constexpr std::string_view kKnownTypes = "X, Y, C, SP, T, CT, S, GX, GY, V, TA, CTA or B (a bit of a V word)";

// Maps a lower-case view name to its view and the number of words it reads.
struct ViewName {
    std::string_view name;
    View view;
    uint16_t words;
};
constexpr std::array<ViewName, 9> kViews{{
    {"bcd", View::Bcd, 1},
    {"dec", View::Dec, 1},
    {"int", View::Int, 1},
    {"hex", View::Hex, 1},
    {"bin", View::Bin, 1},
    {"bcd32", View::Bcd32, 2},
    {"dec32", View::Dec32, 2},
    {"int32", View::Int32, 2},
    {"real", View::Real, 2},
}};

std::string Upper(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return out;
}
std::string Lower(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// The whole text must be consumed, so trailing characters fail, and so does empty text. from_chars
// accepts no sign for an unsigned value and reports overflow as an error, so the result always
// fits in 32 bits.
bool Whole(std::string_view text, int base, uint32_t& value) {
    const char* end = text.data() + text.size();
    auto [at, failure] = std::from_chars(text.data(), end, value, base);
    return !text.empty() && failure == std::errc() && at == end;
}

std::string Bad(std::string_view text, std::string_view why) {
    return "bad reference \"" + EchoText(text) + "\": " + std::string(why);
}

/// The view of `text` (after the reference's colon); false with `error`.
bool ParseView(std::string_view text, View& view, uint16_t& words, std::string& error) {
    // Names match in any case; "text:N" takes N words, so "text:4" spans 4 words, while "text:0"
    // and "text:65" are rejected.
    const std::string lower = Lower(text);
    for (const auto& known : kViews) {
        if (lower == known.name) {
            view = known.view;
            words = known.words;
            return true;
        }
    }
    uint32_t count = 0;
    if (lower.starts_with("text:") && Whole(std::string_view(lower).substr(5), 10, count) && count >= 1 &&
        count <= kLongestText) {
        view = View::Text;
        words = static_cast<uint16_t>(count);
        return true;
    }
    error = "bad view \"" + EchoText(text) + "\": " + std::string(kViewNames) +
            " (text:1 to text:" + std::to_string(kLongestText) + ")";
    return false;
}

/// One reference without its view: its type and number.
struct Parsed {
    const MemoryType* type = nullptr;
    uint32_t number = 0;
    int32_t bit = -1;  // B references only
};

std::string RangeWords(const MemoryType& type) {
    return std::string(type.prefix) + " runs from " + std::string(type.prefix) + "0 to " + std::string(type.prefix) +
           OctalText(type.last);
}

// The text arrives already upper-cased. "B" is caught first because no memory type has that
// prefix; "B2000.3" becomes V number 2000 octal, bit 3.
std::optional<Parsed> ParseOne(const std::string& text, std::string& error) {
    Parsed parsed;
    std::string_view digits;
    if (text.starts_with("B")) {  // a bit of a V word: B2000.3
        parsed.type = TypeNamed("V");
        const auto dot = text.find('.');
        uint32_t bit = 0;
        if (dot == std::string::npos || !Whole(std::string_view(text).substr(dot + 1), 10, bit) || bit > 15) {
            error = Bad(text, "a bit of a V word is written B2000.3, with a bit from 0 to 15");
            return std::nullopt;
        }
        parsed.bit = static_cast<int32_t>(bit);
        // From just after the B up to the dot: for "B2000.3" the dot is at 5, which gives "2000".
        digits = std::string_view(text).substr(1, dot - 1);
    } else {
        parsed.type = TypeOf(text);
        if (parsed.type == nullptr) {
            error = Bad(text, "the memory type must be " + std::string(kKnownTypes));
            return std::nullopt;
        }
        digits = std::string_view(text).substr(parsed.type->prefix.size());
    }
    const std::string_view prefix = parsed.bit >= 0 ? "B" : parsed.type->prefix;
    // The octal digit check comes first for its own message; Whole then catches overflow, and the
    // limit check follows. "X1000" is 512 and exceeds X's 511, so the error says X runs from X0 to
    // X777.
    if (digits.empty() || digits.find_first_not_of("01234567") != std::string_view::npos) {
        error = Bad(text, "an octal number (digits 0-7) must follow " + std::string(prefix));
        return std::nullopt;
    }
    if (!Whole(digits, 8, parsed.number) || parsed.number > parsed.type->last) {
        error = Bad(text, RangeWords(*parsed.type));
        return std::nullopt;
    }
    return parsed;
}

}  // namespace

std::optional<std::vector<Reference>> ParseReferences(std::string_view text, std::string& error) {
    const auto colon = text.find(':');
    // Only the reference part is upper-cased; the view keeps its case for the echo and is
    // lower-cased on its own.
    const std::string upper = Upper(text.substr(0, colon));
    const auto dots = upper.find("..");
    auto first = ParseOne(upper.substr(0, dots), error);
    if (!first) return std::nullopt;
    auto last = first;
    if (dots != std::string::npos) {
        // Catches a range such as "V2000.." that has no last reference.
        if (dots + 2 == upper.size()) {
            error = "bad range \"" + EchoText(upper) + "\": a range needs its last reference";
            return std::nullopt;
        }
        last = ParseOne(upper.substr(dots + 2), error);
        if (!last) return std::nullopt;
        if (first->bit >= 0 || last->bit >= 0) {
            error = "bad range \"" + EchoText(upper) + "\": name the bits of a word one by one";
            return std::nullopt;
        }
        if (last->type != first->type || last->number < first->number) {
            error =
                "bad range \"" + EchoText(upper) + "\": both ends must be of one type, the first not above the last";
            return std::nullopt;
        }
    }
    const MemoryType& type = *first->type;
    // Bit types read as 0 or 1; a word type without a view reads as BCD.
    View view = IsBitTable(type.table) ? View::Bit : View::Bcd;
    uint16_t words = 1;
    std::string viewName;
    if (colon != std::string_view::npos) {
        if (view == View::Bit || first->bit >= 0) {
            error = Bad(text.substr(0, colon), "views are for words (V, TA, CTA); bits are 0 or 1");
            return std::nullopt;
        }
        if (!ParseView(text.substr(colon + 1), view, words, error)) return std::nullopt;
        viewName = ":" + Lower(text.substr(colon + 1));
    }
    // A word bit always ends up with the WordBit view and one word, because a B reference with a
    // view was rejected above.
    if (first->bit >= 0) view = View::WordBit;
    // Multi-word views must fit in the last word they read: "V41237:real" needs V41240, past the
    // last word V41237, and is refused.
    if (last->number + words - 1 > type.last) {
        error = Bad(text, "its " + std::to_string(words) + " words run past the end; " + RangeWords(type));
        return std::nullopt;
    }
    // Steps by the view's width: V2000..V2007:real covers numbers 1024 to 1031, giving 7 / 2 + 1 =
    // 4 references at V2000, V2002, V2004 and V2006.
    const uint32_t count = (last->number - first->number) / words + 1;
    if (count > kLongestRange) {
        error = "bad range \"" + EchoText(upper) + "\": more than " + std::to_string(kLongestRange) + " references";
        return std::nullopt;
    }
    std::vector<Reference> references;
    references.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t number = first->number + i * words;
        Reference reference;
        reference.type = &type;
        reference.table = type.table;
        // Base plus number: Y10 is octal 8, and Y's base is 2048, so its address is 2056.
        reference.address = static_cast<uint16_t>(type.first + number);
        reference.words = words;
        reference.view = view;
        if (view == View::WordBit) {
            reference.bit = static_cast<uint8_t>(first->bit);
            // Names are rebuilt in one form, in octal without leading zeros and with the view in
            // lower case, so "v02000:DEC" becomes "V2000:dec".
            reference.name = "B" + OctalText(number) + "." + std::to_string(first->bit);
        } else {
            reference.name = std::string(type.prefix) + OctalText(number) + viewName;
        }
        references.push_back(std::move(reference));
    }
    return references;
}

}  // namespace dl06
