/*
 * Converts between a DL06 reference's register words and the text of its view, in both directions.
 * ShowValue decodes words by the reference's view, NumberValue builds on ShowValue to give a
 * double for comparisons, and EncodeValue parses typed text and yields words in the same layouts.
 * Both directions share the BCD, word-pair and text helpers, so a value encoded and then shown
 * comes back in the same form. All functions keep no state.
 */
#include "modbus/value_view.h"

#include <fmt/format.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

#include "modbus/conversions.h"
#include "modbus/echo_text.h"

namespace dl06 {
namespace {

// Tests four bits at a time until no set bits remain, so 0 counts as BCD; 0x1234 passes, 0x12A4
// fails at the A.
bool IsBcd(uint32_t word) {
    for (; word != 0; word >>= 4)
        if ((word & 0xF) > 9) return false;
    return true;
}

// Reads only the low four nibbles, most significant first: 0x1234 gives ((1*10+2)*10+3)*10+4 =
// 1234; higher bits are ignored.
uint32_t FromBcd(uint32_t word) {
    uint32_t value = 0;
    for (int shift = 12; shift >= 0; shift -= 4) value = value * 10 + ((word >> shift) & 0xF);
    return value;
}

// Writes four decimal digits, lowest first; digits above the fourth are dropped (12345 gives
// 0x2345), so callers pass at most 9999.
uint16_t ToBcd(uint32_t value) {
    uint32_t word = 0;
    for (int shift = 0; shift < 16; shift += 4, value /= 10) word |= (value % 10) << shift;
    return static_cast<uint16_t>(word);
}

// Expects at least two words, with the low half first: {0xF5C3, 0x4048} gives 0x4048F5C3.
uint32_t Pair(std::span<const uint16_t> words) { return uint32_t{words[0]} | (uint32_t{words[1]} << 16); }

std::vector<uint16_t> Split(uint32_t value) {
    return {static_cast<uint16_t>(value & 0xFFFF), static_cast<uint16_t>(value >> 16)};
}

// Each word gives its low byte and then its high byte; only trailing NULs are padding, and an
// inner NUL is shown as \x00.
std::string Text(std::span<const uint16_t> words) {
    std::string bytes;
    for (uint16_t word : words) {
        bytes += static_cast<char>(word & 0xFF);
        bytes += static_cast<char>(word >> 8);
    }
    while (!bytes.empty() && bytes.back() == '\0') bytes.pop_back();  // padding
    // Printable ASCII as it is; a backslash and every other byte escaped.
    std::string shown;
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\')
            shown += "\\\\";
        else if (byte >= 0x20 && byte < 0x7F)
            shown += c;
        else
            shown += fmt::format("\\x{:02X}", byte);
    }
    return shown;
}

// Accepts an optional minus and then an optional 0x; a plus sign fails. Capping the magnitude at
// 2^40 keeps the negation and the callers' range checks within int64. "-0x10" gives -16, and "0x"
// alone fails as empty.
bool Integer(std::string_view text, int64_t& value) {
    int base = 10;
    bool negative = text.starts_with('-');
    if (negative) text.remove_prefix(1);
    if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    }
    uint64_t magnitude = 0;
    const char* end = text.data() + text.size();
    auto [at, failure] = std::from_chars(text.data(), end, magnitude, base);
    if (text.empty() || failure != std::errc() || at != end || magnitude > (uint64_t{1} << 40)) return false;
    value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

/// A whole number within [low, high]; false with the range in `error`.
bool Within(std::string_view text, int64_t low, int64_t high, std::string_view what, int64_t& value,
            std::string& error) {
    // The caller's `what` carries the allowed range, and the typed text is echoed through
    // EchoText.
    if (Integer(text, value) && value >= low && value <= high) return true;
    error = "bad value \"" + EchoText(text) + "\": " + std::string(what);
    return false;
}

}  // namespace

// Hex, Bin and Text show prefixed or quoted text; every other view is a plain number.
bool IsNumeric(View view) { return view != View::Hex && view != View::Bin && view != View::Text; }

// Only the BCD views can leave the switch, so reaching the error below always means kNotBcd.
std::optional<std::string> ShowValue(const Reference& reference, std::span<const uint16_t> words, std::string& error) {
    switch (reference.view) {
        case View::Bit:
            return words[0] != 0 ? "1" : "0";
        case View::WordBit:
            return ((words[0] >> reference.bit) & 1) != 0 ? "1" : "0";
        case View::Bcd:
            if (!IsBcd(words[0])) break;
            return std::to_string(FromBcd(words[0]));
        case View::Dec:
            return std::to_string(words[0]);
        case View::Int:
            return std::to_string(static_cast<int16_t>(words[0]));
        case View::Hex:
            return fmt::format("0x{:04X}", words[0]);
        case View::Bin:
            return fmt::format("0b{:016b}", words[0]);
        case View::Bcd32:
            // Both words must be BCD. {0x5678, 0x1234} shows as 1234*10000 + 5678 = 12345678.
            if (!IsBcd(Pair(words))) break;
            return std::to_string(FromBcd(words[1]) * 10000 + FromBcd(words[0]));
        case View::Dec32:
            return std::to_string(Pair(words));
        case View::Int32:
            return std::to_string(static_cast<int32_t>(Pair(words)));
        case View::Real:
            return fmt::format("{}", std::bit_cast<float>(Pair(words)));
        case View::Text:
            return Text(words);
    }
    error = kNotBcd;
    return std::nullopt;
}

// Calls ShowValue first so that a word that is not BCD yields nothing rather than a number.
std::optional<double> NumberValue(const Reference& reference, std::span<const uint16_t> words) {
    std::string error;
    const auto shown = ShowValue(reference, words, error);
    if (!shown || reference.view == View::Text) return std::nullopt;
    switch (reference.view) {
        case View::Hex:
        case View::Bin:
            // The shown "0x"/"0b" forms are not plain decimals, so the word itself is the number.
            return words[0];
        case View::Real:
            return std::bit_cast<float>(Pair(words));
        default:
            break;
    }
    // Every remaining view shows a plain decimal integer.
    return std::stod(*shown);
}

bool EncodeValue(const Reference& reference, std::string_view text, std::vector<uint16_t>& words, std::string& error) {
    int64_t v = 0;
    // Cleared first, so on any failure `words` is left empty.
    words.clear();
    switch (reference.view) {
        case View::Bit:
        case View::WordBit:
            if (text != "0" && text != "1") {
                error = "bad value \"" + EchoText(text) + "\": a bit takes 0 or 1";
                return false;
            }
            words.push_back(text == "1" ? 1 : 0);
            return true;
        case View::Bcd:
            // A prefixed value skips BCD packing, so 0x12A4 is sent even though it is not BCD.
            if (text.starts_with("0x") || text.starts_with("0X")) {  // a raw word, sent as it stands
                if (!Within(text, 0, 0xFFFF, "a BCD word takes 0 to 9999, or 0x0 to 0xFFFF as it stands", v, error))
                    return false;
                words.push_back(static_cast<uint16_t>(v));
                return true;
            }
            if (!Within(text, 0, 9999, "a BCD word takes 0 to 9999, or 0x0 to 0xFFFF as it stands", v, error))
                return false;
            words.push_back(ToBcd(static_cast<uint32_t>(v)));
            return true;
        case View::Dec:
            if (!Within(text, 0, 65535, ":dec takes 0 to 65535", v, error)) return false;
            words.push_back(static_cast<uint16_t>(v));
            return true;
        case View::Int:
            if (!Within(text, -32768, 32767, ":int takes -32768 to 32767", v, error)) return false;
            // A negative value wraps to its two's complement: -1 becomes 0xFFFF.
            words.push_back(static_cast<uint16_t>(v));
            return true;
        case View::Hex: {
            std::string hex(text);
            // Bare digits are read as hex, so "ff" gives 255.
            if (!hex.starts_with("0x") && !hex.starts_with("0X")) hex = "0x" + hex;
            if (!Within(hex, 0, 0xFFFF, ":hex takes 0x0000 to 0xFFFF", v, error)) return false;
            words.push_back(static_cast<uint16_t>(v));
            return true;
        }
        case View::Bin: {
            std::string_view digits = text.starts_with("0b") || text.starts_with("0B") ? text.substr(2) : text;
            uint32_t value = 0;
            auto [at, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 2);
            // The length is checked separately because 17 or more digits could still fit in a
            // uint32_t.
            if (digits.empty() || digits.size() > 16 || failure != std::errc() || at != digits.data() + digits.size()) {
                error = "bad value \"" + EchoText(text) + "\": :bin takes up to 16 binary digits (0b1010)";
                return false;
            }
            words.push_back(static_cast<uint16_t>(value));
            return true;
        }
        case View::Bcd32:
            if (!Within(text, 0, 99999999, ":bcd32 takes 0 to 99999999", v, error)) return false;
            // The low word holds the lower four digits: 12345678 gives {0x5678, 0x1234}.
            words = {ToBcd(static_cast<uint32_t>(v % 10000)), ToBcd(static_cast<uint32_t>(v / 10000))};
            return true;
        case View::Dec32:
            if (!Within(text, 0, 4294967295, ":dec32 takes 0 to 4294967295", v, error)) return false;
            words = Split(static_cast<uint32_t>(v));
            return true;
        case View::Int32:
            if (!Within(text, INT32_MIN, INT32_MAX, ":int32 takes -2147483648 to 2147483647", v, error)) return false;
            // -2 wraps to 0xFFFFFFFE, which gives {0xFFFE, 0xFFFF}.
            words = Split(static_cast<uint32_t>(v));
            return true;
        case View::Real: {
            double value = 0;
            // The range is checked on the double, before the narrowing cast, because a double
            // outside float's range has no float value.
            if (!ParseDecimal(text, value) || !std::isfinite(value) ||
                std::fabs(value) > std::numeric_limits<float>::max()) {
                error = "bad value \"" + EchoText(text) + "\": :real takes a number from -3.40282e+38 to 3.40282e+38";
                return false;
            }
            words = Split(std::bit_cast<uint32_t>(static_cast<float>(value)));
            return true;
        }
        case View::Text:
            // Two characters fit in each word. Shorter text is padded with NUL bytes, so "AB" in
            // :text:2 gives {0x4241, 0x0000}.
            if (text.size() > 2u * reference.words) {
                error = "bad value \"" + EchoText(text) + "\": :text:" + std::to_string(reference.words) +
                        " takes up to " + std::to_string(2 * reference.words) + " characters";
                return false;
            }
            for (std::size_t i = 0; i < reference.words; ++i) {
                const auto low = static_cast<uint8_t>(2 * i < text.size() ? text[2 * i] : 0);
                const auto high = static_cast<uint8_t>(2 * i + 1 < text.size() ? text[2 * i + 1] : 0);
                words.push_back(static_cast<uint16_t>(low | (high << 8)));
            }
            return true;
    }
    // Reached only for a view that the switch does not list.
    return false;
}

std::string RawWords(std::span<const uint16_t> words) {
    std::string out;
    // Every word except the first is preceded by a space.
    for (uint16_t word : words) out += (out.empty() ? "" : " ") + fmt::format("0x{:04X}", word);
    return out;
}

}  // namespace dl06
