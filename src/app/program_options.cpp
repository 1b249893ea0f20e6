/*
 * Reads the program's command line into ProgramOptions, gives the usage and version text, and
 * decides before Qt starts whether a display is at hand. ParseProgramOptions walks the arguments
 * once. It takes file values for its own options and steps over Qt's options and their values, so
 * only an unrecognised double-dash option is an error. DisplayAvailable finds the Qt platform from
 * a platform option or QT_QPA_PLATFORM, then checks each of its semicolon-separated choices
 * against DISPLAY and WAYLAND_DISPLAY.
 */
#include "app/program_options.h"

#include <algorithm>
#include <array>
#include <sstream>

#ifndef BRACKWATER_VERSION
// Used when the build defines no version, so ProgramVersion then gives "brackwater unknown".
#define BRACKWATER_VERSION "unknown"
#endif

namespace app {
namespace {

constexpr std::string_view kUsage = R"(Usage: brackwater [options] [/switches]

Opens the Brackwater test window for a DL06 controller over Modbus TCP.
The window needs a display: an X11 or Wayland session (or xvfb-run).

Options:
  --simulator[=PORT]         runs the DL06 simulator in-process on 127.0.0.1:PORT
                             (default 5020) and points the window at it for this run
  --capture FILE             writes the connection's traffic to FILE as a pcap file
  --screenshot FILE          saves the window as a PNG shortly after it opens, then closes it
  --screenshot-running FILE  shows the window at work, saves FILE and FILE-formated,
                             then closes it
  --help                     shows this text
  --version                  shows the program's version

Switches (any case, a prefix of a longer switch counts):
  /netall /neterrors /sparlinlog /sparlinlogerrors /netnolog   network trace
  /netdllshow /leavemediasense /HLDebug /HLDebugList
Qt's own options (-platform NAME, -style NAME, -reverse, ...) are accepted.

Without a display:
  brackwater-cli --simulator read X0..X17    the command line against the simulator
  xvfb-run brackwater                         the window on a virtual screen
)";

/// Qt's own options that take a value, written with one or two dashes.
constexpr std::array<std::string_view, 15> kQtOptionsWithValue{
    "platform",    "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "display", "name",
    "style",       "stylesheet",         "geometry",      "title",   "icon"};
// Qt options that take no value; a double-dash option in neither list is reported as unknown.
constexpr std::array<std::string_view, 7> kQtFlags{"reverse", "widgetcount", "nograb",       "dograb",
                                                   "sync",    "testability", "qmljsdebugger"};

template <std::size_t N>
bool Among(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::ranges::find(names, name) != names.end();
}

/// The option's name without its dashes and any "=value".
std::string_view NameOf(std::string_view argument) {
    // Callers pass only arguments that start with a dash: "--platform=xcb" gives "platform" and
    // "-style" gives "style".
    argument.remove_prefix(argument.starts_with("--") ? 2 : 1);
    return argument.substr(0, argument.find('='));
}

std::string PlatformOf(const std::vector<std::string>& arguments, const Environment& environment) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (!argument.starts_with("-") || NameOf(argument) != "platform") continue;
        if (const auto equals = argument.find('='); equals != std::string::npos) return argument.substr(equals + 1);
        // The first matching argument decides. A trailing "-platform" with nothing after it gives
        // an empty platform, so DisplayAvailable falls back to the display variables.
        return i + 1 < arguments.size() ? arguments[i + 1] : std::string();
    }
    // Reached only when no argument names a platform.
    return environment("QT_QPA_PLATFORM");
}

bool PlatformShows(std::string_view platform, const Environment& environment) {
    platform = platform.substr(0, platform.find(':'));  // "offscreen:size=..." and the like
    if (platform == "xcb") return !environment("DISPLAY").empty();
    if (platform.starts_with("wayland")) return !environment("WAYLAND_DISPLAY").empty();
    // Any platform not named here counts as able to show the window, even an unknown name.
    return true;  // offscreen, minimal, vnc, eglfs, linuxfb: no desktop session needed
}

}  // namespace

ProgramOptions ParseProgramOptions(const std::vector<std::string>& arguments) {
    ProgramOptions options;
    const auto fileOf = [&](std::size_t& i, std::string& file) {
        const std::string& option = arguments[i];
        // An argument after the option that starts with a dash counts as a missing file. So
        // "--capture --help" is an error, not a capture file named "--help".
        if (i + 1 >= arguments.size())
            options.error = option + " needs a file";
        else if (arguments[i + 1].starts_with("-"))
            options.error = option + " needs a file, not the option " + arguments[i + 1];
        else
            file = arguments[++i];
    };
    // The loop stops at the first error, so only that one is reported and later arguments are not
    // examined.
    for (std::size_t i = 0; i < arguments.size() && options.error.empty(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--version") {
            options.version = true;
        } else if (argument == "--capture") {
            fileOf(i, options.capture);
        } else if (argument == "--screenshot") {
            fileOf(i, options.screenshot);
        } else if (argument == "--screenshot-running") {
            fileOf(i, options.screenshotRunning);
        } else if (argument == "--simulator" || argument.starts_with("--simulator=")) {
            // ParseProgramOptions skips "--simulator" here; main reads it separately through
            // ParseSimulatorOption.
            continue;
        } else if (argument.starts_with("--")) {
            const std::string_view name = NameOf(argument);
            if (Among(kQtOptionsWithValue, name)) {
                // "--style fusion" makes i step past "fusion", while "--style=fusion" carries its
                // value in the same argument.
                if (argument.find('=') == std::string::npos) ++i;  // Qt takes the value that follows
            } else if (!Among(kQtFlags, name)) {
                options.error = "unknown option " + argument;
            }
        } else if (argument.starts_with("-") && Among(kQtOptionsWithValue, NameOf(argument))) {
            ++i;  // "-style fusion": the value is Qt's, not ours
        }
    }
    return options;
}

std::string_view ProgramUsage() { return kUsage; }

std::string ProgramVersion() { return std::string("brackwater ") + BRACKWATER_VERSION; }

bool DisplayAvailable(const std::vector<std::string>& arguments, const Environment& environment) {
    const std::string platform = PlatformOf(arguments, environment);
    if (!platform.empty()) {
        std::istringstream choices(platform);  // Qt tries "wayland;xcb" in turn
        // For example, with "wayland;xcb" and only DISPLAY set, wayland fails and xcb succeeds, so
        // the result is true.
        for (std::string choice; std::getline(choices, choice, ';');)
            if (PlatformShows(choice, environment)) return true;
        return false;
    }
    // No platform was named, so either a running X11 session or a Wayland session is enough.
    return !environment("DISPLAY").empty() || !environment("WAYLAND_DISPLAY").empty();
}

}  // namespace app
