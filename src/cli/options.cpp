/*
 * Parses brackwater-cli's arguments into Options in one left-to-right pass. "--help" or "-h"
 * returns a default Options at once; "--version" returns what has been parsed so far; "--verify"
 * is a flag. Any other "--" argument goes through a table of setters keyed by option name, taking
 * its value after '=' or from the next argument. The first bare word picks the command and every
 * later bare word is kept as a reference. The rules between options are checked after the pass, in
 * a fixed order, and only the first that fails is reported.
 */
#include "cli/options.h"

#include <charconv>
#include <functional>
#include <map>
#include <set>

#include "modbus/echo_text.h"

namespace cli {
namespace {

constexpr std::string_view kHelp = R"(Usage: brackwater-cli [options] read REF...
  or:  brackwater-cli [options] write REF=VALUE...
  or:  brackwater-cli [options] check REF=VALUE...   (or != < <= > >=)
  or:  brackwater-cli [options] poll REF...

Reads, writes, checks or polls a DL06 controller over Modbus TCP, naming its
memory as the controller does: a type and an octal number, or a range of one
type.

References:
  X, SP, GX            input bits (read with function 2)
  Y, C, T, CT, S, GY   coil bits (read with 1, written with 5 or 15)
  V                    words (read with 3, written with 6 or 16)
  TA0..TA377           timer current values (V0..V377)
  CTA0..CTA177         counter current values (V1000..V1177)
  B2000.3              bit 3 (0-15) of V2000; a write reads the word, changes
                       the bit and writes the word back: not atomic, so a
                       change the controller makes in between is lost
  X0..X17              a range: every reference from the first to the last
Views of words, after the reference (V2000:real):
  (none) or :bcd       packed BCD, 0 to 9999 (V2000=1234 puts 0x1234); a
                       value 0x0 to 0xFFFF is written as it stands; a word
                       that is not BCD is shown as 0x03E8 (not BCD)
  :dec  :int           unsigned 0 to 65535, signed -32768 to 32767
  :hex  :bin           0x03E8, 0b0000001111101000
  :bcd32 :dec32 :int32 two words, low word first: 0 to 99999999, 0 to
                       4294967295, -2147483648 to 2147483647
  :real                two words, low word first: IEEE 754 single
  :text:N              N words, two characters each, the first in the low byte
Values:
  bits take 0 or 1; words take what their view shows.
Checks:
  check compares each reference with =, !=, <, <=, > or >= (quote them for
  the shell); a real may have a tolerance: V2000:real=3.14~0.01. One row per
  reference with its expected and actual value.

Options:
  --server HOST        controller's host name or address (default 127.0.0.1)
  --port N             TCP port (default 502)
  --timeout MS         wait for the connection and for each reply (default 1000)
  --retries N          sends of a request after its first (default 3)
  --unit ID            unit identifier, for a controller behind a gateway
                       (0 to 255, default 1)
  --verify             write: read every reference back and compare
  --interval MS        poll: time between polls (default 1000)
  --count N            poll: number of polls (default: until Ctrl+C); a
                       poll goes on when the connection fails, opening it
                       again after 1, 2, 4, then every 8 s
  --format F           table, csv or json (default table); a row for every
                       reference, with an error when it has no value; poll
                       rows carry their time, and poll's JSON is JSON Lines
                       (one array per poll)
  --capture FILE.pcap  writes the session's traffic as a pcap file (a new or
                       regular file; a symbolic link is refused)
  --simulator[=PORT]   runs the DL06 simulator in-process on 127.0.0.1:PORT
                       (default 5020; 0 picks a free port) and talks to it;
                       not with --server or --port
  --help               shows this text
  --version            shows the program's version

Exit status (when several apply, the first of 2, 5, 3, 1, 4 wins; a poll
ends with the winner over all its polls):
  0  everything was done
  1  the controller answered a request with a Modbus exception
  2  a usage error or a bad reference or value
  3  no connection, or no reply within the timeout and retries
  4  a check (or --verify) found a value that differs; everything was read
  5  the output or the capture file could not be written

Examples:
  brackwater-cli --server 192.168.0.10 read X0..X17 V2000 V2100:real
  brackwater-cli --server plc write Y0=1 C0..C7=0 V2000=1234 B2001.3=1
  brackwater-cli check X0=1 V2000:real=3.14~0.01 'CTA0>=5' Y0..Y7=0
  brackwater-cli --format csv --interval 500 --count 10 poll CTA0 V1000:hex
)";

// from_chars takes an optional minus and decimal digits only, so a leading '+' or space fails.
// "10ms" stops at 'm', is not whole, and is refused; a value beyond int64 fails with
// result_out_of_range.
bool ParseWhole(std::string_view text, int64_t low, int64_t high, int64_t& value) {
    const char* end = text.data() + text.size();
    auto [at, failure] = std::from_chars(text.data(), end, value);
    return !text.empty() && failure == std::errc() && at == end && value >= low && value <= high;
}

/// Sets one option from its value; false with `error` when the value is bad.
using Setter = std::function<bool(Options&, std::string_view, std::string&)>;

// The message names the range: "--port 0" is refused with "a whole number from 1 to 65535 is
// expected".
Setter Number(int64_t low, int64_t high, std::function<void(Options&, int64_t)> set) {
    return [=](Options& options, std::string_view text, std::string& error) {
        int64_t value = 0;
        if (!ParseWhole(text, low, high, value)) {
            error = "a whole number from " + std::to_string(low) + " to " + std::to_string(high) + " is expected";
            return false;
        }
        set(options, value);
        return true;
    };
}

// Built once, on the first call. The transparent comparator std::less<> lets find take a
// string_view without building a std::string.
const std::map<std::string, Setter, std::less<>>& Setters() {
    static const std::map<std::string, Setter, std::less<>> setters{
        {"--server",
         [](Options& o, std::string_view text, std::string& error) {
             // The server is stored even when empty; only the false return refuses it.
             o.server = text;
             if (text.empty()) error = "a host name or address is expected";
             return !text.empty();
         }},
        {"--port", Number(1, 65535, [](Options& o, int64_t v) { o.port = static_cast<uint16_t>(v); })},
        {"--timeout", Number(1, 3600000, [](Options& o, int64_t v) { o.timeoutMs = static_cast<int32_t>(v); })},
        {"--retries", Number(0, 1000, [](Options& o, int64_t v) { o.retries = static_cast<int32_t>(v); })},
        {"--unit", Number(0, 255, [](Options& o, int64_t v) { o.unit = static_cast<uint8_t>(v); })},
        {"--interval", Number(0, 86400000, [](Options& o, int64_t v) { o.intervalMs = static_cast<int32_t>(v); })},
        {"--count", Number(1, INT64_MAX, [](Options& o, int64_t v) { o.count = v; })},
        {"--format",
         [](Options& o, std::string_view text, std::string& error) {
             static const std::map<std::string, Format, std::less<>> formats{
                 {"table", Format::Table}, {"csv", Format::Csv}, {"json", Format::Json}};
             const auto found = formats.find(text);
             if (found == formats.end())
                 error = "table, csv or json is expected";
             else
                 o.format = found->second;
             return found != formats.end();
         }},
        {"--capture",
         [](Options& o, std::string_view text, std::string& error) {
             o.capture = text;
             if (text.empty()) error = "a file name is expected";
             return !text.empty();
         }},
    };
    return setters;
}

/// Takes the option at `arguments[i]` (and its value); false with `error` on a mistake.
bool TakeOption(const std::vector<std::string>& arguments, std::size_t& i, Options& options,
                std::set<std::string>& given, std::string& error) {
    const std::string& argument = arguments[i];
    // This is checked before any '=' split, so "--simulator" and "--simulator=PORT" both reach
    // ParseSimulatorOption. An argument it reports as not wanted is an unknown option.
    if (argument.starts_with("--simulator")) {
        options.simulator = app::ParseSimulatorOption({argument});
        if (!options.simulator.wanted)
            error = "unknown option " + EchoText(argument);
        else if (!options.simulator.error.empty())
            error = "bad port in " + EchoText(argument) + " (0 to 65535; 0 picks a free port)";
        return error.empty();
    }
    // Only the first '=' splits, so "--server=a=b" sets the server to "a=b".
    const auto equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    const auto setter = Setters().find(name);
    if (setter == Setters().end()) {
        error = "unknown option " + EchoText(argument);
        return false;
    }
    // The name is recorded before its value is checked. `given` is only read for the simulator
    // conflict.
    given.insert(name);
    std::string value;
    if (equals != std::string::npos) {
        value = argument.substr(equals + 1);
    } else if (i + 1 < arguments.size()) {
        // The next argument is taken whatever it looks like: "--server --port" sets the server to
        // "--port".
        value = arguments[++i];
    } else {
        error = name + " needs a value";
        return false;
    }
    std::string why;
    // The setter's reason ends the message, as in: bad value "x" for --port: a whole number from 1
    // to 65535 is expected.
    if (!setter->second(options, value, why)) {
        error = "bad value \"" + EchoText(value) + "\" for " + name + ": " + why;
        return false;
    }
    return true;
}

}  // namespace

std::optional<Options> ParseOptions(const std::vector<std::string>& arguments, std::string& error) {
    static const std::map<std::string, Command, std::less<>> commands{
        {"read", Command::Read}, {"write", Command::Write}, {"check", Command::Check}, {"poll", Command::Poll}};
    Options options;
    std::set<std::string> given;
    bool commandSeen = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Returns before any later argument, even a bad one, is examined. "-h" is the only short
        // option accepted.
        if (argument == "--help" || argument == "-h") return Options{};
        if (argument == "--verify") {
            options.verify = true;
            continue;
        }
        if (argument == "--version") {
            options.command = Command::Version;
            return options;
        }
        // Each argument is classified on its own, so options may come before or after the command
        // and among references.
        if (argument.starts_with("--")) {
            if (!TakeOption(arguments, i, options, given, error)) return std::nullopt;
        } else if (!commandSeen) {
            const auto found = commands.find(argument);
            if (found == commands.end()) {
                error = "unknown command \"" + EchoText(argument) + "\" (read, write, check or poll)";
                return std::nullopt;
            }
            options.command = found->second;
            commandSeen = true;
        } else {
            // References are kept as text and not checked here.
            options.items.push_back(argument);
        }
    }
    // Order decides which rule is reported: a missing command is reported first, then the
    // simulator conflict, then --verify without write, then the lack of a reference.
    if (!commandSeen)
        error = "a command is expected: read, write, check or poll";
    else if (options.simulator.wanted && (given.contains("--server") || given.contains("--port")))
        error = "--simulator runs its own server: it takes no --server or --port";
    else if (options.verify && options.command != Command::Write)
        error = "--verify is for write";
    else if (options.items.empty())
        error = "no reference given";
    if (!error.empty()) return std::nullopt;
    return options;
}

std::string_view HelpText() { return kHelp; }

}  // namespace cli
