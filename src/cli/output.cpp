/*
 * Turns rows into one of three texts, as chosen by FormatRows: an aligned table, CSV that quotes a
 * field only when it must, or a JSON array on one line. The table measures every column over the
 * header and all cells before it writes any line. Each form picks the fields it shows from the row
 * kind. Whether a time column appears is judged from the first row only. IsoLocalTime builds the
 * timestamps that poll rows carry.
 */
#include "cli/output.h"

#include <fmt/format.h>

#include <algorithm>
#include <ctime>

namespace cli {
namespace {

/// The VALUE cell of the table: the value, or why there is none.
std::string ValueCell(const Row& row) {
    // A value wins over an error, and with neither the cell is empty. For example, raw "0x12AB"
    // with error "not BCD" gives "0x12AB (not BCD)"; with no raw words it gives only "(not BCD)".
    if (row.value) return *row.value;
    if (row.error.empty()) return "";
    return row.raw.empty() ? "(" + row.error + ")" : row.raw + " (" + row.error + ")";
}

/// The cells of a row in the table, and the header.
std::vector<std::string> Cells(const Row& row, RowKind kind) {
    std::vector<std::string> cells;
    // The time cell comes from each row itself, while the TIME header column follows the first row
    // (see Table).
    if (!row.time.empty()) cells.push_back(row.time);
    cells.push_back(row.ref);
    cells.push_back(std::to_string(row.address));
    switch (kind) {
        case RowKind::Read:
            cells.push_back(ValueCell(row));
            break;
        case RowKind::Write:
            cells.push_back(row.value.value_or(""));
            // A write shows its error in place of its result, so one RESULT column holds either
            // the result or the reason there is none.
            cells.push_back(row.error.empty() ? row.result : row.error);
            break;
        case RowKind::Check:
            cells.push_back(row.expected);
            cells.push_back(ValueCell(row));
            cells.push_back(row.ok ? "ok" : "DIFFERS");
            break;
    }
    return cells;
}

std::vector<std::string> Header(RowKind kind, bool time) {
    std::vector<std::string> header;
    if (time) header.emplace_back("TIME");
    header.insert(header.end(), {"REF", "ADDRESS"});
    switch (kind) {
        case RowKind::Read:
            header.emplace_back("VALUE");
            break;
        case RowKind::Write:
            header.insert(header.end(), {"VALUE", "RESULT"});
            break;
        case RowKind::Check:
            header.insert(header.end(), {"EXPECTED", "ACTUAL", "OK"});
            break;
    }
    return header;
}

std::string Table(const std::vector<Row>& rows, RowKind kind, bool header) {
    // Only the first row decides whether there is a TIME column; an empty list gives none.
    const bool time = !rows.empty() && !rows.front().time.empty();
    std::vector<std::vector<std::string>> lines;
    if (header) lines.push_back(Header(kind, time));
    for (const auto& row : rows) lines.push_back(Cells(row, kind));
    std::vector<std::size_t> widths;
    for (const auto& line : lines) {
        // Each width grows to the longest cell in its column, across the header and every row,
        // even when lines differ in length. For example, cells "V2000" and "REF" give width 5.
        widths.resize(std::max(widths.size(), line.size()), 0);
        for (std::size_t i = 0; i < line.size(); ++i) widths[i] = std::max(widths[i], line[i].size());
    }
    // With a TIME column first, the address is at index 2 instead of 1. It is padded on the left
    // so that numbers line up by their last digit.
    const std::size_t address = time ? 2 : 1;  // the address column, right-aligned
    std::string out;
    for (const auto& line : lines) {
        std::string text;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (i > 0) text += "  ";
            // The last cell of a line is not padded, so lines carry no trailing spaces.
            const bool last = i + 1 == line.size();
            if (i == address)
                text += fmt::format("{:>{}}", line[i], widths[i]);
            else
                text += last ? line[i] : fmt::format("{:<{}}", line[i], widths[i]);
        }
        out += text + "\n";
    }
    return out;
}

std::string CsvField(const std::string& text) {
    // A field is quoted only if it has a comma, a quote or a line break. Inside the quotes each
    // quote is doubled, so a"b becomes "a""b".
    if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::string Csv(const std::vector<Row>& rows, RowKind kind, bool header) {
    const bool time = !rows.empty() && !rows.front().time.empty();
    std::string out;
    if (header) {
        // This header follows the field order built below, with time only when the first row has
        // one.
        out += time ? "time," : "";
        switch (kind) {
            case RowKind::Read:
                out += "ref,address,value,raw,error\n";
                break;
            case RowKind::Write:
                out += "ref,address,value,result,error\n";
                break;
            case RowKind::Check:
                out += "ref,address,expected,actual,raw,ok,error\n";
                break;
        }
    }
    for (const auto& row : rows) {
        std::vector<std::string> fields;
        if (time) fields.push_back(row.time);
        fields.push_back(row.ref);
        fields.push_back(std::to_string(row.address));
        if (kind == RowKind::Check) fields.push_back(row.expected);
        fields.push_back(row.value.value_or(""));
        // Write rows put the result where read and check rows put the raw words. The result is
        // left empty when there is an error, which goes in the last field.
        if (kind == RowKind::Write)
            fields.push_back(row.error.empty() ? row.result : "");
        else
            fields.push_back(row.raw);
        if (kind == RowKind::Check) fields.emplace_back(row.ok ? "true" : "false");
        fields.push_back(row.error);
        std::string line;
        for (const auto& field : fields) line += (line.empty() ? "" : ",") + CsvField(field);
        out += line + "\n";
    }
    return out;
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (const char raw : text) {
        const auto c = static_cast<unsigned char>(raw);
        if (c == '"' || c == '\\')
            out += std::string("\\") + static_cast<char>(c);
        else if (c < 0x20)
            out += fmt::format("\\u{:04x}", c);
        else
            out += static_cast<char>(c);
    }
    return out + "\"";
}

// An empty string counts as no value, so an empty error or result prints as null, not as "".
std::string JsonOrNull(const std::string& text) { return text.empty() ? "null" : JsonString(text); }

std::string JsonValue(const Row& row) {
    if (!row.value) return "null";
    // A numeric value is written unquoted, so its text must already read as a JSON number; every
    // other value is quoted.
    return row.numeric ? *row.value : JsonString(*row.value);
}

std::string Json(const std::vector<Row>& rows, RowKind kind) {
    std::string out = "[";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        // Objects are joined by commas with no spaces, so each call gives one line ending in the
        // newline added at the end.
        out += i > 0 ? ",{" : "{";
        if (!row.time.empty()) out += R"("time":)" + JsonString(row.time) + ",";
        out += R"("ref":)" + JsonString(row.ref) + R"(,"address":)" + std::to_string(row.address);
        switch (kind) {
            case RowKind::Read:
                out += R"(,"value":)" + JsonValue(row);
                if (!row.raw.empty()) out += R"(,"raw":)" + JsonString(row.raw);
                break;
            case RowKind::Write:
                out += R"(,"value":)" + JsonValue(row) + R"(,"result":)" +
                       (row.error.empty() ? JsonOrNull(row.result) : "null");
                break;
            case RowKind::Check:
                out += R"(,"expected":)" + JsonString(row.expected) + R"(,"actual":)" + JsonValue(row);
                if (!row.raw.empty()) out += R"(,"raw":)" + JsonString(row.raw);
                out += std::string(R"(,"ok":)") + (row.ok ? "true" : "false");
                break;
        }
        // Every object ends with an error key, which is null when the row went well.
        out += R"(,"error":)" + JsonOrNull(row.error) + "}";
    }
    return out + "]\n";
}

}  // namespace

std::string FormatRows(const std::vector<Row>& rows, RowKind kind, Format format, bool header) {
    switch (format) {
        case Format::Table:
            return Table(rows, kind, header);
        case Format::Csv:
            return Csv(rows, kind, header);
        case Format::Json:
            // Json is reached by breaking out of the switch, so every path returns text.
            break;
    }
    return Json(rows, kind);
}

std::string IsoLocalTime(int64_t millisecondsSinceEpoch) {
    // The whole seconds go to localtime_r and the remainder becomes the milliseconds. For example,
    // 1000123 gives 1970-01-01T01:16:40.123+01:00 in a zone one hour east of UTC.
    const std::time_t seconds = static_cast<std::time_t>(millisecondsSinceEpoch / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    // tm_gmtoff is in seconds, and this keeps whole minutes. The sign is printed separately from
    // hours and minutes, so -330 prints as -05:30.
    const long offset = local.tm_gmtoff / 60;  // minutes east of UTC
    return fmt::format("{}.{:03d}{}{:02d}:{:02d}", text, millisecondsSinceEpoch % 1000, offset < 0 ? '-' : '+',
                       std::abs(offset) / 60, std::abs(offset) % 60);
}

}  // namespace cli
