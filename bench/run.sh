#!/usr/bin/env bash
# Builds the benchmarks in Release and prints their figures, each with the command that made it.
# Usage: bench/run.sh [benchmark-name-filter]
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DOFFROAD_TESTS=OFF >/dev/null
cmake --build build-bench -j "$(nproc)" >/dev/null
filter=${1:-}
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
