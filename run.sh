#!/usr/bin/env bash
# Installs what is missing, builds and starts Brackwater against the built-in
# DL06 simulator (--simulator), so pressing Open shows replies at once.
# Extra arguments are passed to the program. With --no-simulator (removed
# here) or a --simulator... of your own, nothing is added.
#
# The window needs a display (X11 or Wayland). Without one, the command line
# reads the simulator's inputs instead, and says how to start the window.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

has_display() {
  [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]] && return 0
  case "${QT_QPA_PLATFORM:-}" in
    "" | xcb* | wayland*) return 1 ;;
    *) return 0 ;;  # offscreen, vnc, ...: the platform needs no desktop session
  esac
}

cmake --preset default
if ! has_display; then
  cmake --build --preset default --target brackwater brackwater-cli
  echo "No display: the window needs X11 or Wayland. The command line against the built-in simulator instead:"
  echo "  ./build/default/src/cli/brackwater-cli --simulator read X0..X17"
  ./build/default/src/cli/brackwater-cli --simulator read X0..X17
  echo
  echo "For the window, run ./run.sh in a desktop session, or on a server: xvfb-run -a ./run.sh"
  exit 0
fi
cmake --build --preset default --target brackwater

args=()
simulator=(--simulator)
for argument in "$@"; do
  case "$argument" in
    --no-simulator) simulator=() ;;
    --simulator | --simulator=*) simulator=(); args+=("$argument") ;;
    *) args+=("$argument") ;;
  esac
done
exec ./build/default/src/app/brackwater ${simulator[@]+"${simulator[@]}"} ${args[@]+"${args[@]}"}
