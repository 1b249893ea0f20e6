/*
 * Turns each command-line item into targets and later judges a check's words against them.
 * ParseTargets hands every item to ParseItem, which splits off the operator and value with
 * SplitAtOperator, expands the reference (a range gives several) and encodes the value once for
 * each reference. Meets decodes the words read in the reference's view and compares them with the
 * target's own encoded words. Parsing stops at the first bad item; targets of earlier items stay
 * in the vector.
 */
#include "cli/targets.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <utility>

#include "modbus/conversions.h"
#include "modbus/echo_text.h"
#include "modbus/value_view.h"

namespace cli {
namespace {

// Longer operators first, so "<=" is not read as "<".
constexpr std::array<std::pair<std::string_view, Compare>, 7> kOperators{{
    {"<=", Compare::LessOrEqual},
    {">=", Compare::GreaterOrEqual},
    {"!=", Compare::NotEqual},
    {"==", Compare::Equal},
    {"=", Compare::Equal},
    {"<", Compare::Less},
    {">", Compare::Greater},
}};

/// Splits "REF<op>VALUE" at its operator; false when there is none.
bool SplitAtOperator(std::string_view item, std::string_view& ref, Compare& compare, std::string_view& op,
                     std::string_view& value) {
    // The first of "=!<>" marks the operator. A "!" not followed by "=" matches no entry, so the
    // item counts as having no value and `ref` stays the whole item.
    const auto at = item.find_first_of("=!<>");
    if (at == std::string_view::npos) return false;
    for (const auto& [text, meaning] : kOperators) {
        if (item.substr(at).starts_with(text)) {
            ref = item.substr(0, at);
            // "==" is shown as "=", so the expected text reads the same for both spellings, and
            // write accepts "==" as well.
            op = text == "==" ? "=" : text;
            compare = meaning;
            value = item.substr(at + text.size());
            return true;
        }
    }
    return false;
}

bool ParseTolerance(std::string_view text, double& tolerance) {
    return ParseDecimal(text, tolerance) && std::isfinite(tolerance) && tolerance >= 0;
}

bool ParseItem(const Options& options, const std::string& item, std::vector<Target>& targets, std::string& error) {
    const bool write = options.command == Command::Write;
    const bool check = options.command == Command::Check;
    std::string_view ref = item;
    std::string_view op;
    std::string_view value;
    Compare compare = Compare::Equal;
    const bool hasValue = SplitAtOperator(item, ref, compare, op, value);
    // A value must be present exactly for write and check, and write takes only "=".
    if ((write || check) != hasValue || (write && op != "=")) {
        error = "\"" + EchoText(item) + "\": " +
                (write   ? "write takes REF=VALUE"
                 : check ? "check takes REF=VALUE (or != < <= > >=)"
                         : "a value is only for write and check");
        return false;
    }
    auto references = dl06::ParseReferences(ref, error);
    if (!references) return false;
    const std::string_view typed = value;
    std::optional<double> tolerance;
    // For "=3.14~0.01" the value becomes "3.14" and the tolerance 0.01; `typed` keeps "3.14~0.01"
    // for the shown expectation.
    if (check && value.find('~') != std::string_view::npos) {
        const auto tilde = value.find('~');
        double within = 0;
        // Only the first reference's view is tested for :real.
        if (references->front().view != dl06::View::Real || !ParseTolerance(value.substr(tilde + 1), within)) {
            error = "\"" + EchoText(item) + "\": a tolerance (~0.01) is for :real, and at least 0";
            return false;
        }
        tolerance = within;
        value = value.substr(0, tilde);
    }
    for (dl06::Reference& reference : *references) {
        if (write && reference.table == dl06::Table::DiscreteInputs) {
            error = reference.name + ": an input bit cannot be written";
            return false;
        }
        Target target{std::move(reference), {}, compare, {}, tolerance};
        // Each reference of a range gets its own words from the same typed value.
        if (hasValue && !dl06::EncodeValue(target.reference, value, target.words, error)) return false;
        if (check && target.reference.view == dl06::View::Text && compare != Compare::Equal &&
            compare != Compare::NotEqual) {
            error = "\"" + EchoText(item) + "\": text is checked with = or !=";
            return false;
        }
        // For example op "<=" and typed "5" give "<=5".
        if (check) target.expected = std::string(op) + EchoText(typed);
        targets.push_back(std::move(target));
    }
    return true;
}

}  // namespace

bool ParseTargets(const Options& options, std::vector<Target>& targets, std::string& error) {
    for (const std::string& item : options.items)
        if (!ParseItem(options, item, targets, error)) return false;
    return true;
}

bool Meets(const Target& target, std::span<const uint16_t> actual) {
    const dl06::Reference& reference = target.reference;
    if (reference.view == dl06::View::Text) {
        // ParseItem allows only = and != for text, so every other compare reads as "differs".
        const bool same = std::ranges::equal(actual, target.words);
        return target.compare == Compare::Equal ? same : !same;
    }
    const auto value = dl06::NumberValue(reference, actual);
    if (!value) return false;  // no value of the view (not BCD): it meets nothing
    // The expected value went through the view's encoding, so a real compares
    // with the single-precision number the controller would hold.
    const bool bit = reference.view == dl06::View::Bit || reference.view == dl06::View::WordBit;
    // A bit's expected value is its raw word, 0 or 1; any other view decodes its own words, so
    // both sides went through the same conversion.
    const double expected = bit ? target.words[0] : dl06::NumberValue(reference, target.words).value_or(0);
    const double tolerance = target.tolerance.value_or(0);
    switch (target.compare) {
        case Compare::Equal:
            // Without a tolerance it is 0, so this is exact equality; the ordering compares below
            // ignore the tolerance.
            return std::fabs(*value - expected) <= tolerance;
        case Compare::NotEqual:
            return std::fabs(*value - expected) > tolerance;
        case Compare::Less:
            return *value < expected;
        case Compare::LessOrEqual:
            return *value <= expected;
        case Compare::Greater:
            return *value > expected;
        case Compare::GreaterOrEqual:
            // GreaterOrEqual falls through to the final return, which also answers any value
            // outside the enum.
            break;
    }
    return *value >= expected;
}

}  // namespace cli
