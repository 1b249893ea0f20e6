// What the command line names: each reference with its view, and for write
// and check the value (as words in that view) and, for check, how it compares.
//
// Pure functions; any thread may call.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/options.h"
#include "modbus/dl06_reference.h"

namespace cli {

enum class Compare { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };

struct Target {
    dl06::Reference reference;
    std::vector<uint16_t> words;  ///< write, check: the value's words (a bit: 0 or 1)
    Compare compare = Compare::Equal;
    std::string expected;             ///< check: as shown, "=3.14~0.01"
    std::optional<double> tolerance;  ///< check of a real
};

/// The targets of `options.items` in the order named (a range gives one per
/// reference). False, with `error` saying why, on the first bad item.
bool ParseTargets(const Options& options, std::vector<Target>& targets, std::string& error);

/// check: whether `actual` (the reference's words) meets the target.
bool Meets(const Target& target, std::span<const uint16_t> actual);

}  // namespace cli
