#!/usr/bin/env bash
# Installs what is missing, builds the game and its tests (plain and with sanitizers) and runs
# every test. Usage: tools/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
jobs=$(nproc)

run_suite() {
  local dir=$1 repeat=$2; shift 2
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 600 $repeat)
}

echo "== format (clang-format, .clang-format)"
if ! git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror --style=file; then
  echo "Some files are not formatted: run  git ls-files '*.cpp' '*.h' | xargs clang-format -i"
  exit 1
fi
echo "== release build and tests"
run_suite build "" -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== address and undefined-behaviour sanitizer build and tests"
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
# Optimised, so the long scripted drives stay within their time under the sanitizers.
# A test that fails here runs once more before the suite fails: on a loaded machine the leak
# checker's own stop-the-world tracer has crashed at exit after a test had passed. A real fault
# fails both runs.
run_suite build-asan "--repeat until-pass:2" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOFFROAD_SANITIZE=ON -DOFFROAD_BENCH=OFF
echo "== clang build (the phone toolchain's compiler)"
# Warnings are errors here, tests and benchmarks included.
cmake -S . -B build-clang -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DOFFROAD_WERROR=ON >/dev/null
cmake --build build-clang -j "$jobs"
echo "== fuzz harnesses over their seeds and saved reproducers"
FUZZ_JOBS=$jobs bash tools/fuzz.sh all 0
