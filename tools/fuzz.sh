#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang and runs one.
#   tools/fuzz.sh TARGET SECONDS   fuzz TARGET (scene, settings, script, cli) for SECONDS
#   tools/fuzz.sh TARGET 0         run TARGET once over its seeds and the saved reproducers
#   tools/fuzz.sh all 0            the same for every target (what tools/test.sh does)
# Seeds come from the shipped files; reproducers live in fuzz/regressions/TARGET. New findings
# of a campaign land in build-fuzz/findings/TARGET.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: tools/fuzz.sh scene|settings|script|cli|all SECONDS}
seconds=${2:?usage: tools/fuzz.sh TARGET SECONDS}
dir=build-fuzz
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
targets=(scene settings script cli)
[ "$target" = all ] || targets=("$target")

cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DOFFROAD_FUZZ=ON -DOFFROAD_TESTS=OFF -DOFFROAD_BENCH=OFF >/dev/null
cmake --build "$dir" -j "${FUZZ_JOBS:-4}" --target $(printf 'fuzz_%s ' "${targets[@]}") >/dev/null

# Seed corpus per target, rebuilt from the shipped files each time.
seed() {
  local t=$1 out=$dir/seeds/$1
  rm -rf "$out" && mkdir -p "$out"
  case $t in
    scene)
      # The gameplay scene is large; the small scenes and every template cover the same syntax.
      find assets/scenes assets/templates tests/engine/core/fixtures -name '*.json' ! -name gameplay.json \
        -exec cp --backup=numbered -t "$out" {} + ;;
    settings)
      local i=0
      for f in quality layers ads services links; do
        { printf "\\x$(printf %02x $i)"; cat "assets/settings/$f.json"; } > "$out/$f.json"
        i=$((i + 1))
      done ;;
    script) cp tests/app/*.script tests/app/*.steps "$out/" ;;
    cli)
      printf -- '--headless\0--frames\0010' > "$out/frames"
      printf -- '--offscreen\0--size\0001600x900\0--seconds\0002.5\0--screenshot\0shot.png' > "$out/offscreen"
      printf -- '--windowed\0--scene\0002\0--data-dir\0/tmp/x\0--script\0-' > "$out/script" ;;
  esac
}

status=0
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for t in "${targets[@]}"; do
  seed "$t"
  bin=$dir/fuzz/fuzz_$t
  regressions=fuzz/regressions/$t
  if [ "$seconds" = 0 ]; then
    files=("$dir/seeds/$t"/*)
    [ -d "$regressions" ] && files+=("$regressions"/*)
    if "$bin" -rss_limit_mb=4096 "${files[@]}" > "$dir/$t.log" 2>&1; then
      echo "fuzz $t: ${#files[@]} inputs, no crash"
    else
      echo "fuzz $t: FAILED (see $dir/$t.log)"; tail -30 "$dir/$t.log"; status=1
    fi
  else
    mkdir -p "$dir/findings/$t" "$dir/corpus/$t"
    extra=()
    [ -d "$regressions" ] && extra=("$regressions")
    rc=0
    "$bin" -max_total_time="$seconds" -max_len=262144 -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
      -artifact_prefix="$dir/findings/$t/" "$dir/corpus/$t" "$dir/seeds/$t" "${extra[@]}" > "$dir/$t.campaign.log" 2>&1 || rc=$?
    grep -E '^(#[0-9]+.*DONE|stat::number_of_executed_units|==[0-9]+==.*ERROR|SUMMARY|artifact_prefix)' "$dir/$t.campaign.log" || true
    echo "fuzz $t: exit $rc"
    [ "$rc" = 0 ] || status=1
  fi
done
exit $status
