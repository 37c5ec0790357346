#!/usr/bin/env bash
# The screenshot tour: the showroom with each vehicle, and each landscape at the start of a level,
# mid-drive, mid-jump and just after a box bursts, each at Low, Medium and High, with the real
# renderer offscreen at 1280x720.
# Usage: tools/screenshots.sh OUT_DIR [BUILD_DIR]     (BUILD_DIR defaults to build)
#        tools/screenshots.sh --moments [BUILD_DIR]   only find the moments, headless (a quick check
#                                                     that the tour still works on this build)
# Environment: TOUR_JOBS game processes at once (default 3); LP_NUM_THREADS as the caller sets it.
# Names: showroom_car1_low.png .. showroom_car4_high.png, snow_start_medium.png, green_jump_high.png,
# desert_burst_low.png ... (landscapes snow, green, desert; moments start, drive, jump, burst).
# The game runs on its fixed frame time, so two runs of one build show the same moments: the frames
# of the burst and of the jump are found by a headless run of the same script first.
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: tools/screenshots.sh OUT_DIR|--moments [BUILD_DIR]" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
tour=$here/screenshots
out=$1
build=${2:-$here/../build}
game=$build/offroad
[ -x "$game" ] || { echo "screenshots.sh: no game at $game (build it first)" >&2; exit 2; }
if [ "$out" != --moments ]; then
  mkdir -p "$out"
  out=$(cd "$out" && pwd)
fi
jobs=${TOUR_JOBS:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

lands=(snow green desert)
qualities=(low medium high)

# fill TEMPLATE QUALITY ENV > script: the template with its @NAME@ fields set.
fill() {
  sed -e "s|@QUALITY@|$2|g" -e "s|@QNAME@|${qualities[$2]}|g" -e "s|@ENV@|$3|g" \
    -e "s|@LAND@|${lands[$3]}|g" -e "s|@OUT@|$out|g" \
    -e "s|@BURST_FRAMES@|${4:-0}|g" -e "s|@JUMP_FRAMES@|${5:-0}|g" "$1"
}

# run NAME MODE SCRIPT: one game process on a fresh data folder, its output kept for the report.
run() {
  local name=$1 mode=$2 script=$3 data
  data=$(mktemp -d -p "$work")
  if ! "$game" "$mode" --size 1280x720 --data-dir "$data" --script "$script" >"$work/$name.out" 2>&1; then
    echo "screenshots.sh: $name failed:" >&2
    tail -n 5 "$work/$name.out" >&2
    return 1
  fi
}

# probe ENV MARKER BURST: the level script headless up to MARKER, then one line a frame.
# The windows, in frames, that the moments must fall in: the first burst within 40 s of driving,
# the first flight within 25 s of the Air level's start.
probe() {
  local env=$1 marker=$2 field window
  if [ "$marker" = burst ]; then field=distructionCount window=2400; else field=airTime window=1500; fi
  fill "$tour/level.script" 1 "$env" "${3:-0}" |
    sed -e 's|^screenshot .*|frames 1|' -e "/^#@$marker\$/q" >"$work/probe_${marker}_$env.script"
  {
    echo "print @SUVStatePattern $field"
    for _ in $(seq 1 "$window"); do
      echo "frames 1"
      echo "print @SUVStatePattern $field"
    done
  } >>"$work/probe_${marker}_$env.script"
  run "probe_${marker}_$env" --headless "$work/probe_${marker}_$env.script" || return 1
  python3 "$tour/moments.py" "$marker" "$work/probe_${marker}_$env.out"
}

start=$(date +%s)
# The moments of each landscape, found headless (quality does not change the simulation).
declare -A burst jump
for env in 0 1 2; do
  (
    b=$(probe "$env" burst) && j=$(probe "$env" jump "$b") && echo "$b $j" >"$work/moments_$env"
  ) &
done
wait
for env in 0 1 2; do
  [ -s "$work/moments_$env" ] || { echo "screenshots.sh: no burst or no jump on ${lands[$env]}" >&2; exit 1; }
  read -r burst[$env] jump[$env] <"$work/moments_$env"
  echo "${lands[$env]}: burst ${burst[$env]} frames into the drive, jump ${jump[$env]} frames into the Air level"
done
[ "$out" = --moments ] && exit 0

# Every rendered run, at most $jobs at once; the longest first.
list=()
for q in 2 1 0; do
  for env in 0 1 2; do list+=("level $q $env"); done
done
for q in 0 1 2; do list+=("showroom $q 0"); done
for item in "${list[@]}"; do
  read -r kind q env <<<"$item"
  name=${kind}_${lands[$env]}_${qualities[$q]}
  fill "$tour/$kind.script" "$q" "$env" "${burst[$env]}" "${jump[$env]}" >"$work/$name.script"
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  { run "$name" --offscreen "$work/$name.script" || touch "$work/$name.failed"; } &
done
wait
failed=0
ls "$work"/*.failed >/dev/null 2>&1 && failed=1

shots=()
for q in "${qualities[@]}"; do
  for car in 1 2 3 4; do shots+=("$out/showroom_car${car}_$q.png"); done
  for land in "${lands[@]}"; do
    for moment in start drive jump burst; do shots+=("$out/${land}_${moment}_$q.png"); done
  done
done
python3 "$tour/check_png.py" 1280 720 "${shots[@]}" || failed=1
echo "${#shots[@]} screenshots in $out ($(($(date +%s) - start)) s)"
exit $failed
