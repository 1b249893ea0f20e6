// The rows the command line prints, one per reference the user named, as an
// aligned table, CSV or JSON. A row without a value carries its error (an
// exception's name, "no reply ...", "not BCD"); a word that is not BCD also
// shows its raw word. Poll rows lead with their time.
//
// Pure functions; any thread may call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cli {

enum class Format { Table, Csv, Json };

/// What the rows report: values read, values written, or values checked.
enum class RowKind { Read, Write, Check };

struct Row {
    std::string time;  ///< poll: ISO 8601 local time; empty otherwise
    std::string ref;   ///< "V2000:real"
    uint16_t address = 0;
    std::optional<std::string> value;  ///< read: the value; write: the value written; check: the actual value
    bool numeric = true;               ///< JSON writes the value unquoted
    std::string raw;                   ///< words: "0x03E8" or "0xF5C3 0x4048"; bits: empty
    std::string error;                 ///< empty when all went well
    std::string expected;              ///< check: "=3.14~0.01"
    bool ok = false;                   ///< check: the value meets it
    std::string result;                ///< write: "written" or "verified"
};

/// One table, header first, or CSV rows (with their header when `header`),
/// or one JSON array on one line; each row ends with a newline.
std::string FormatRows(const std::vector<Row>& rows, RowKind kind, Format format, bool header = true);

/// The time of `when` as ISO 8601 local time with milliseconds and offset:
/// "2026-12-13T10:15:02.046+01:00".
std::string IsoLocalTime(int64_t millisecondsSinceEpoch);

}  // namespace cli
