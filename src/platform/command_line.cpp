/*
 * Keeps the process command line as one string behind a mutex and answers questions about its
 * white-space-separated words. The argv form joins the arguments with single spaces. CommandItem
 * and HasSwitch copy the line under the lock and split it again on each call, so they see text
 * added later by AppendToCommandLine.
 */
#include "platform/command_line.h"

#include <algorithm>
#include <cctype>
#include <mutex>

namespace platform {
namespace {

std::mutex gMutex;
std::string gLine;

/// The line's words, split at white space (no stream: its locale set-up is
/// dearer than brackwater-cli's whole read).
std::vector<std::string> Items(const std::string& line) {
    std::vector<std::string> items;
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    for (auto at = line.begin(); at != line.end();) {
        at = std::find_if_not(at, line.end(), space);
        const auto end = std::find_if(at, line.end(), space);
        if (at != end) items.emplace_back(at, end);
        at = end;
    }
    return items;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (prefix.size() > text.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

}  // namespace

void SetCommandLine(int argc, const char* const* argv) {
    std::string line;
    for (int i = 0; i < argc; ++i) {
        if (i) line += ' ';
        line += argv[i];
    }
    SetCommandLine(line);
}

void SetCommandLine(std::string_view line) {
    std::lock_guard lock(gMutex);
    gLine = line;
}

std::string CommandLine() {
    std::lock_guard lock(gMutex);
    return gLine;
}

std::string CommandItem(std::size_t n) {
    auto items = Items(CommandLine());
    // Out of range gives an empty string; item 0 is the first word, normally the program.
    return n < items.size() ? items[n] : std::string{};
}

bool HasSwitch(std::string_view switchText) {
    auto items = Items(CommandLine());
    // Matching is by case-blind prefix: "/NETALLX" satisfies "/netall".
    return std::any_of(items.begin(), items.end(),
                       [&](const std::string& item) { return StartsWithNoCase(item, switchText); });
}

void AppendToCommandLine(std::string_view text) {
    std::lock_guard lock(gMutex);
    auto end = gLine.find_last_not_of(' ');
    // Trailing spaces are cut and the text is appended directly, so "prog /a  " plus " /b" gives
    // "prog /a /b". A line of only spaces becomes empty first.
    gLine.erase(end == std::string::npos ? 0 : end + 1);
    gLine += text;
}

}  // namespace platform
