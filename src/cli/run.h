// brackwater-cli from its arguments to its exit status: options, references,
// the optional in-process simulator and capture, the session, and the rows
// printed.
//
// The program's first thread only; the network library must have been started.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/text_out.h"

namespace cli {

inline constexpr int kExitDone = 0;       ///< everything was done
inline constexpr int kExitException = 1;  ///< a Modbus exception
inline constexpr int kExitUsage = 2;      ///< a usage error or a bad reference or value
inline constexpr int kExitNoReply = 3;    ///< no connection or no reply
inline constexpr int kExitDiffers = 4;    ///< a check (or --verify) differs; everything was read
inline constexpr int kExitOutput = 5;     ///< the output or the capture could not be written

inline constexpr std::string_view kProgramPrefix = "brackwater-cli: ";

/// The status that wins when both apply: the first of 2, 5, 3, 1, 4, then 0.
int Worst(int a, int b);

/// Runs the command of `arguments` (after the program name); rows go to
/// `out`, messages to `err`.
int RunCommandLine(const std::vector<std::string>& arguments, TextOut& out, TextOut& err);

}  // namespace cli
