#!/usr/bin/env bash
# Builds the benchmarks in Release and prints their figures, each with the command that made it.
# Usage:
#   bench/run.sh [benchmark-name-filter]
#   bench/run.sh --compare BUILD_A BUILD_B [--blocks N] [benchmark-name-filter] [-- ARGS...]
# The second form runs each benchmark of two build folders (e.g. before and after a change, each
# configured with -DCMAKE_BUILD_TYPE=Release) in alternating blocks and prints their ratio; the
# filter "startup" compares the two programs' start-up (bench/startup.py, alternating runs).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "--compare" ]; then
  [ $# -ge 3 ] || { echo "bench/run.sh: --compare needs two build folders" >&2; exit 2; }
  a=$2 b=$3
  shift 3
  blocks=3 filter="" extra=()
  while [ $# -gt 0 ]; do
    case $1 in
      --blocks) blocks=$2; shift 2 ;;
      --) shift; extra=("$@"); break ;;
      *) filter=$1; shift ;;
    esac
  done
  if [ -n "$filter" ] && [[ "startup" == *"$filter"* ]]; then
    cmd="python3 bench/startup.py --runs $((blocks > 10 ? blocks : 10)) $a/offroad $b/offroad"
    if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
      cmd="xvfb-run -a -s \"-screen 0 1280x720x24\" $cmd"
    fi
    echo "## start-up of the whole program"
    echo "\$ $cmd"
    eval "$cmd"
    exit 0
  fi
  for prog in "$a"/bench/bench_*; do
    [ -x "$prog" ] || continue
    name=$(basename "$prog")
    [ -n "$filter" ] && [[ "$name" != *"$filter"* ]] && continue
    [ -x "$b/bench/$name" ] || { echo "## $name: not in $b"; continue; }
    args=("${extra[@]}")
    if "$prog" --help 2>&1 | grep -q benchmark_filter; then args=(--benchmark_min_time=0.2 "${extra[@]}"); fi
    echo "## $name"
    echo "\$ bench/compare.py --blocks $blocks $prog $b/bench/$name ${args[*]}"
    python3 bench/compare.py --blocks "$blocks" "$prog" "$b/bench/$name" "${args[@]}"
    echo
  done
  exit 0
fi

bash tools/setup.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DOFFROAD_TESTS=OFF >/dev/null
cmake --build build-bench -j "$(nproc)" >/dev/null
filter=${1:-}
# Start-up as a player meets it: a fresh process to its first menu frame, headless, offscreen and
# in a window (under a virtual display when there is none).
if [ -z "$filter" ] || [[ "startup" == *"$filter"* ]]; then
  echo "## start-up of the whole program"
  cmd="python3 bench/startup.py --runs 10 build-bench/offroad"
  if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    cmd="xvfb-run -a -s \"-screen 0 1280x720x24\" $cmd"
  fi
  echo "\$ $cmd   (medians of 10 runs; the phases: build-bench/offroad --offscreen --scene 1 --frames 1 --trace-startup)"
  eval "$cmd" || true
  echo
fi
# The whole game headless through the automation runner on one core: a 300 s autopilot level.
if [ -z "$filter" ] || [[ "runner" == *"$filter"* ]]; then
  echo "## headless level through the automation runner"
  pin=""
  command -v taskset >/dev/null && pin="taskset -c 1"
  cmd="$pin build-bench/offroad --headless --script bench/scripts/green_boxes_300s.script --data-dir"
  echo "\$ $cmd \$(mktemp -d)   (wall and processor time of the process, best of 3; the script plays 20598 frames, 343.3 s)"
  python3 - <<PY
import resource, subprocess, tempfile, time
best = cpu_best = 1e9
for _ in range(3):
    with tempfile.TemporaryDirectory() as data:  # a first run each time: the script closes the first-run settings
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        t0 = time.perf_counter()
        subprocess.run("$cmd".split() + [data], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        best = min(best, time.perf_counter() - t0)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu_best = min(cpu_best, after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime)
print(f"wall {best:.2f} s, {20598 / best:.0f} frames per s, {343.3 / best:.0f} times real time")
# On a shared core the wall time also holds other processes' turns; the processor time does not.
print(f"processor {cpu_best:.2f} s, {343.3 / cpu_best:.0f} times real time per processor second")
PY
  echo
fi
# The phone budget: Low (quality 2) on four cores in a real window, per landscape, split per pass.
if [ -z "$filter" ] || [[ "low4" == *"$filter"* ]]; then
  if command -v xvfb-run >/dev/null && command -v taskset >/dev/null; then
    echo "## Low on 4 cores in a window (budget 16.7 ms)"
    cmd="xvfb-run -a -s '-screen 0 1280x720x24' env LP_NUM_THREADS=4 taskset -c 0-3 build-bench/bench/bench_world --no-headless --window --level 2"
    echo "\$ $cmd"
    eval "$cmd" 2>/dev/null || true
    echo
  fi
fi
for b in build-bench/bench/bench_*; do
  [ -x "$b" ] || continue
  name=$(basename "$b")
  [ -n "$filter" ] && [[ "$name" != *"$filter"* ]] && continue
  echo "## $name"
  if "$b" --help 2>&1 | grep -q benchmark_filter; then
    echo "\$ $b --benchmark_counters_tabular=true"
    "$b" --benchmark_counters_tabular=true 2>/dev/null | grep -vE '^(Run on|CPU Caches|  L[123]|Load Average|\*\*\*)' || true
  else
    # Whole-program benchmarks print their own table.
    echo "\$ $b"
    "$b" 2>/dev/null || true
  fi
  echo
done
