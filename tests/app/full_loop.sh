#!/usr/bin/env bash
# The whole loop on a fresh data folder, then a second run of the program on the same folder.
# Completing level 1 pays 300, and every landing on the way pays 50 more.
set -u
game=$1
here=$(dirname "$0")
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
out=$("$game" --headless --data-dir "$data" --script "$here/full_loop_first_run.steps" 2>&1)
status=$?
echo "$out" | grep -v '^Audio:'
[ "$status" = 0 ] || { echo "FAILED first run: exit $status"; exit 1; }
earning=$(echo "$out" | sed -n 's/.*{"pref":"Earning","value":\([0-9-]*\)}.*/\1/p' | tail -1)
if [ -z "$earning" ] || [ "$earning" -lt 300 ] || [ $(((earning - 300) % 50)) != 0 ]; then
  echo "FAILED: Earning is '$earning', wanted 300 plus 50 per landing"
  exit 1
fi
shown=$(echo "$out" | sed -n 's/.*"shownTotal":\([0-9-]*\).*/\1/p' | tail -1)
if [ "$shown" != "$earning" ]; then
  echo "FAILED: the complete panel showed cash '$shown', the store holds $earning"
  exit 1
fi
echo "ok first run: Earning $earning, as the complete panel showed"
second="$data/second.script"
sed "s/EARNING/$earning/g" "$here/full_loop_second_run.steps" > "$second"
"$game" --headless --data-dir "$data" --script "$second" || { echo "FAILED second run"; exit 1; }
echo "ok second run"
