// fmt built into brackwater-cli (its header-only form), so that the program
// loads no libfmt.so and, with the C++ runtime linked in statically, no
// libstdc++.so: loading and relocating those two costs more CPU than a whole
// read of one word. The libraries below call one function of fmt out of line,
// vformat; taking its address here puts its definition into the program.
#include <fmt/format.h>

namespace {
[[gnu::used]] std::string (*const kVformat)(fmt::string_view, fmt::format_args) = &fmt::vformat;
}  // namespace
