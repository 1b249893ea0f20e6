// The window program's command line, read before anything starts: its own
// "--" options, Qt's options (which Qt reads itself), and the slash switches
// of the network trace and the links (read by the library, by prefix). An
// unknown "--" option or an option that lacks its file is refused with the
// usage, and "--help" and "--version" are answered without a display.
//
// Any thread may call (pure functions of the arguments and the environment).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct ProgramOptions {
    bool help = false;
    bool version = false;
    std::string capture;            ///< --capture FILE
    std::string screenshot;         ///< --screenshot FILE
    std::string screenshotRunning;  ///< --screenshot-running FILE
    std::string error;              ///< not empty: the command line is refused
};

/// Reads the arguments after the program's name. "--simulator[=PORT]" is
/// let through: ParseSimulatorOption reads it.
ProgramOptions ParseProgramOptions(const std::vector<std::string>& arguments);

/// The text of --help.
std::string_view ProgramUsage();
/// "brackwater 0.1".
std::string ProgramVersion();

/// Said at once, with status 1, when the window has nowhere to show.
inline constexpr std::string_view kNoDisplayMessage =
    "no display: the window needs X11 or Wayland; for the command line try "
    "`brackwater-cli --simulator read X0..X17`; for a window on a server try `xvfb-run`";

/// Looks up an environment variable; empty when unset.
using Environment = std::function<std::string(std::string_view name)>;

/// Whether Qt will find somewhere to show the window: the platform named by
/// "-platform" or QT_QPA_PLATFORM (X11 needs DISPLAY, Wayland
/// WAYLAND_DISPLAY, offscreen and the others need nothing), else DISPLAY or
/// WAYLAND_DISPLAY.
bool DisplayAvailable(const std::vector<std::string>& arguments, const Environment& environment);

}  // namespace app
