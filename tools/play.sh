#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it. Extra arguments go to the game,
# e.g. tools/play.sh --windowed --size 1600x900
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target offroad
exec build/offroad "$@"
