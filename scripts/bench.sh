#!/usr/bin/env bash
# Builds one benchmark program with the default preset and runs it.
#
#   scripts/bench.sh roundtrip|scale|program [--pin] [options of the program...]
#   scripts/bench.sh program --window [--pin] [--seconds N]
#   scripts/bench.sh stalls --case flood|about|close|pause [--flood-seconds N]
#   scripts/bench.sh cli [--pin] [--runs N]
#
# --pin runs it under `taskset -c 0` (the program, the simulator it starts and
# every thread on one CPU), which calms the figures on a busy machine.
# `program --window` runs the real windowed program under Xvfb instead of the
# headless one (bench/program_window.cpp): three runs at the fastest settings,
# then three of the idle window (connected, nothing ticked) taking turns with
# three of a bare Qt Widgets window with one timer of the same period (so both
# meet the same minutes of a shared machine); it prints the medians of CPU
# share, peak RSS and the window thread's longest stall, and the ratio of idle
# to bare; then three runs of the Watch sheet polling 100 references (watch
# mode), with the resident memory at half time and at the end.
# `stalls` runs the real windowed program under Xvfb through a misbehaving
# peer (bench/window_stalls.cpp) and reports the window thread's longest stall:
# a peer flooding it with replies, About with an opener that takes 10 s, Close
# against a peer that stopped reading.
# `cli` starts one standalone brackwater-sim and runs `brackwater-cli read
# V2000` and mbpoll's same read (one holding register at address 1024) in
# turns, N times each (default 40); it prints each client's median CPU time
# per run (user + system, the clients only) and their ratio (target <= 1.5x).
# Each program prints its own figures and the targets beside them; see the
# README section "Benchmarks".
set -euo pipefail
cd "$(dirname "$0")/.."

# brackwater-cli against mbpoll, in turns against one standalone simulator.
cli_bench() {
  local pin=() runs=40
  if [ "${1:-}" = "--pin" ]; then pin=(taskset -c 0); shift; fi
  if [ "${1:-}" = "--runs" ]; then runs=$2; shift 2; fi
  scripts/install-deps.sh
  cmake --preset default >/dev/null
  cmake --build --preset default -j2 --target brackwater-cli brackwater-sim >/dev/null
  local port=5093
  "${pin[@]}" build/default/src/sim/brackwater-sim --port "$port" --scan 0 >/dev/null 2>&1 &
  bench_sim=$!
  trap 'kill "$bench_sim" 2>/dev/null' EXIT
  sleep 0.5
  python3 - "$runs" "$port" "${pin[@]}" <<'PY'
import resource, statistics, subprocess, sys
runs, port, pin = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
clients = {
    "brackwater-cli": pin + ["build/default/src/cli/brackwater-cli", "--port", port, "read", "V2000"],
    "mbpoll": pin + ["mbpoll", "-m", "tcp", "-a", "1", "-t", "4", "-r", "1025", "-c", "1", "-1", "-p", port, "127.0.0.1"],
}
cpu = {name: [] for name in clients}
for _ in range(runs):
    for name, command in clients.items():
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu[name].append((after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime))
median = {name: statistics.median(times) * 1000 for name, times in cpu.items()}
for name, ms in median.items():
    print(f"{name}: median CPU {ms:.2f} ms per read of V2000 ({runs} runs)")
print(f"ratio brackwater-cli / mbpoll: {median['brackwater-cli'] / median['mbpoll']:.2f}x (target <= 1.5x)")
PY
}

name=${1:-}
if [ "$name" = cli ]; then
  shift
  cli_bench "$@"
  exit 0
fi
case "$name" in
  roundtrip | scale | program) shift ;;
  stalls) shift; name=window_stalls ;;
  *) echo "usage: scripts/bench.sh roundtrip|scale|program|stalls|cli [--pin] [options...]" >&2; exit 2 ;;
esac
pin=()
if [ "${1:-}" = "--pin" ]; then
  pin=(taskset -c 0)
  shift
fi
target=$name
if [ "$name" = window_stalls ]; then
  pin=("${pin[@]}" xvfb-run -a)
fi
window=0
if [ "$name" = program ] && [ "${1:-}" = "--window" ]; then
  target=program_window
  window=1
  shift
  if [ "${1:-}" = "--pin" ]; then
    pin=(taskset -c 0)
    shift
  fi
  pin=("${pin[@]}" xvfb-run -a)
fi

scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j2 --target "bench_$target" >/dev/null
[ "$window" = 1 ] || exec "${pin[@]}" "build/default/bench/$target" "$@"

# Runs modes in turn, three rounds; prints each run and leaves each mode's
# medians in cpu[mode] rss[mode] stall[mode].
median() { sort -g | sed -n 2p; }
declare -A cpu rss stall
runs() {
  local modes=() mode out
  declare -A results
  while [ $# -gt 0 ] && [ "$1" != -- ]; do modes+=("$1"); shift; done
  shift
  for _ in 1 2 3; do
    for mode in "${modes[@]}"; do
      out=$("${pin[@]}" build/default/bench/program_window --mode "$mode" "$@")
      echo "$out"
      results[$mode]+=$(grep '^result ' <<<"$out")$'\n'
    done
  done
  for mode in "${modes[@]}"; do
    cpu[$mode]=$(grep -o 'cpu=[0-9.]*' <<<"${results[$mode]}" | cut -d= -f2 | median)
    rss[$mode]=$(grep -o 'rss=[0-9]*' <<<"${results[$mode]}" | cut -d= -f2 | median)
    stall[$mode]=$(grep -o 'stall=[0-9.]*' <<<"${results[$mode]}" | cut -d= -f2 | median)
  done
}
runs busy -- "$@"
echo "busy, median of three: ${cpu[busy]}% of a core (target <= 2%), peak RSS ${rss[busy]} kB (target <= 46080 kB)," \
  "longest stall ${stall[busy]} ms (target <= 50 ms)"
runs idle bare -- "$@"
echo "idle window ${cpu[idle]}% against a bare Qt window with one timer ${cpu[bare]}%:" \
  "$(awk -v a="${cpu[idle]}" -v b="${cpu[bare]}" 'BEGIN { printf "%.2fx", (b > 0 ? a / b : 0) }') (target <= 1.5x)"
runs watch -- "$@"
echo "watch, median of three: ${cpu[watch]}% of a core (target <= 2%), peak RSS ${rss[watch]} kB;" \
  "resident memory at half time and at the end above (with --seconds 1200: no growth from minute 10 to 20)"
