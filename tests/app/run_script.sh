#!/usr/bin/env bash
# Runs one automation script against the real game, headless, on a fresh data folder.
set -u
game=$1
script=$2
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
"$game" --headless --data-dir "$data" --script "$script"
