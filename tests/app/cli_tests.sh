#!/usr/bin/env bash
# The executable's command line and exit statuses.
set -u
game=$1
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
failures=0
check() {  # name, expected status, expected text in the output ("" for any), command...
  local name=$1 want=$2 text=$3
  shift 3
  local out status
  out=$("$@" 2>&1)
  status=$?
  if [ "$status" != "$want" ]; then
    echo "FAILED $name: exit $status, wanted $want"; echo "$out" | head -5; failures=$((failures + 1)); return
  fi
  if [ -n "$text" ] && ! grep -qF -- "$text" <<<"$out"; then
    echo "FAILED $name: output lacks '$text'"; echo "$out" | head -5; failures=$((failures + 1)); return
  fi
  echo "ok $name"
}

check headless-600-frames 0 "" "$game" --headless --frames 600 --data-dir "$data"
check unknown-flag 2 "offroad: unknown flag --bogus (see --help)" "$game" --bogus
lines=$("$game" --bogus 2>&1 | wc -l)
[ "$lines" = 1 ] && echo "ok unknown-flag-one-line" || { echo "FAILED unknown-flag-one-line: $lines lines"; failures=$((failures + 1)); }
check bad-size 2 "--size needs WxH" "$game" --headless --size 12by7
check bad-frames 2 "--frames needs a positive whole number, got 'ten'" "$game" --headless --frames ten
check missing-value 2 "--script needs a value" "$game" --headless --script
check bad-scene 2 "--scene 9: there are" "$game" --headless --scene 9 --data-dir "$data"
check both-modes 2 "cannot be combined" "$game" --headless --offscreen
check help 0 "usage: offroad" "$game" --help
# The start-up trace names each phase, up to the drawn first frame, and only when asked for.
check trace-startup 0 "frame 1 of scene 1 (menu) drawn" "$game" --headless --scene 1 --frames 1 --trace-startup --data-dir "$data"
check trace-startup-scene 0 "build the objects of scenes/menu.json" "$game" --headless --scene 1 --frames 1 --trace-startup --data-dir "$data"
traced=$("$game" --headless --scene 1 --frames 1 --data-dir "$data" 2>&1 | grep -c startup-trace)
[ "$traced" = 0 ] && echo "ok no-trace-unasked" || { echo "FAILED no-trace-unasked: $traced trace lines"; failures=$((failures + 1)); }
check help-script 0 "expect TARGET FIELD OP VALUE" "$game" --help-script
# Hostile values: one clear line and a non-zero status each.
check huge-seconds 2 "--seconds needs a positive number up to 32000000, got '1e308'" "$game" --headless --seconds 1e308
check script-is-folder 2 "not a regular file" "$game" --headless --data-dir "$data" --script "$data"
check script-missing 2 "no such file" "$game" --headless --data-dir "$data" --script "$data/none.script"
check screenshot-unwritable 2 "--screenshot $data/no/such/dir/x.png: cannot write" "$game" --headless --data-dir "$data" --screenshot "$data/no/such/dir/x.png"
check binary-flag 2 'unknown flag --\x01\x1b[2J (see --help)' "$game" $'--\x01\x1b[2J'

script=$(mktemp)
printf 'frames 2\nexpect scene 0\nexpect scene 1\n' > "$script"
check failing-expect 1 "FAIL line 3: expect scene 1: got 0" "$game" --headless --data-dir "$data" --script "$script"
printf 'frames 1\nclick Nowhere\nframes 1\n' > "$script"
check error-stops 2 "ERROR line 2: click Nowhere refused: no object Nowhere" "$game" --headless --data-dir "$data" --script "$script"
printf 'frames 1\nteleport home\n' > "$script"
check syntax-error 2 "ERROR line 2: unknown command teleport" "$game" --headless --data-dir "$data" --script "$script"
printf 'wait 1e308\n' > "$script"
check endless-wait 2 "ERROR line 1: wait takes at most 3600 seconds, got 1e308" "$game" --headless --data-dir "$data" --script "$script"
printf 'frames 2\r\n\v\n\f\n\r\r\n# done\r\nexpect scene 0\r\n' > "$script"
check windows-line-ends 0 "" "$game" --headless --data-dir "$data" --script "$script"
rm -f "$script"
check stdin-script 0 "" bash -c "printf 'wait 3.1\nexpect scene 1\n' | '$game' --headless --data-dir '$data' --script -"

# A garbage save file is moved aside and the game starts.
bad=$(mktemp -d)
head -c 4096 /dev/urandom > "$bad/prefs.db"
check damaged-save 0 "" "$game" --headless --frames 10 --data-dir "$bad"
ls "$bad" | grep -q 'prefs.db.damaged-' && echo "ok damaged-save-moved-aside" || { echo "FAILED damaged-save-moved-aside"; failures=$((failures + 1)); }
grep -q "Saved preferences were damaged" "$bad/offroad.log" && echo "ok damaged-save-logged" || { echo "FAILED damaged-save-logged"; failures=$((failures + 1)); }
# The player is told on screen, with the name the save was kept under.
head -c 4096 /dev/urandom > "$bad/prefs.db"
printf 'frames 2\nexpect active SaveNotice/Box true\nprint SaveNotice/Box/Text text\n' > "$bad/n.script"
check damaged-save-told 0 "has been set aside as prefs.db.damaged-" "$game" --headless --data-dir "$bad" --script "$bad/n.script"
[ "$(ls "$bad" | grep -c '^prefs.db.damaged-[0-9.-]*$')" = 2 ] && echo "ok damaged-saves-both-kept" || { echo "FAILED damaged-saves-both-kept"; failures=$((failures + 1)); }
rm -rf "$bad"

# A full disk: the save stays, the player is told (only where a small tmpfs can be mounted).
full=$(mktemp -d)
if mount -t tmpfs -o size=384k tmpfs "$full" 2>/dev/null; then
  printf 'set pref Earning 350\n' > "$data/fill.script"
  "$game" --headless --data-dir "$full" --script "$data/fill.script" >/dev/null 2>&1
  head -c 1M /dev/zero > "$full/filler" 2>/dev/null
  printf 'expect pref Earning 350\nset pref Level 3\nset pref Car 1\nframes 2\nexpect active SaveNotice/Box true\nprint SaveNotice/Box/Text text\n' > "$data/full.script"
  check full-disk-told 0 "Progress cannot be saved: the disk is full" "$game" --headless --data-dir "$full" --script "$data/full.script"
  ls "$full" | grep -q damaged && { echo "FAILED full-disk-kept"; failures=$((failures + 1)); } || echo "ok full-disk-kept"
  umount "$full"
else
  echo "ok full-disk-told (skipped: cannot mount a tmpfs here)"
  echo "ok full-disk-kept (skipped)"
fi
rmdir "$full"

# Values written by one run are read by the next.
printf 'set pref Earning 350\n' > "$data/a.script"
printf 'expect pref Earning 350\n' > "$data/b.script"
check persist-write 0 "" "$game" --headless --data-dir "$data" --script "$data/a.script"
check persist-read 0 "" "$game" --headless --data-dir "$data" --script "$data/b.script"

echo "$((30 - failures)) passed, $failures failed"
[ "$failures" = 0 ]
