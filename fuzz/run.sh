#!/usr/bin/env bash
# Builds the fuzz targets in build-fuzz (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a while, several at once, from its seeds and the
# corpus earlier runs grew (build-fuzz/fuzz/corpus/NAME). Fails when any target reports a finding;
# the input that caused it is kept as build-fuzz/fuzz/findings/NAME-crash-... (run the target on
# that file alone to see it again). Prints runs and findings per target.
#
# fuzz/run.sh [-t SECONDS_EACH] [-j AT_ONCE] [NAME...]   (defaults: 50 s each, all at once;
# TAVI_FUZZ_BUILD_DIR names another build folder)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=50
at_once=0
while getopts "t:j:" option; do
  case $option in
    t) seconds=$OPTARG ;;
    j) at_once=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))

source scripts/common.sh
ensure_packages "${TAVI_PACKAGES[@]}" clang libclang-rt-14-dev
dir=${TAVI_FUZZ_BUILD_DIR:-build-fuzz} # another folder keeps a run of its own
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DTAVI_FUZZ=ON -DTAVI_SANITIZE=address,undefined -DTAVI_BUILD_TESTS=OFF
fi
cmake --build "$dir" -j "$TAVI_JOBS" --target tavi_fuzz_targets

targets=()
for program in "$dir"/fuzz/fuzz_*; do
  [ -f "$program" ] && [ -x "$program" ] || continue
  name=${program##*/fuzz_}
  if [ $# -gt 0 ] && [[ ! " $* " == *" $name "* ]]; then continue; fi
  targets+=("$name")
done
[ ${#targets[@]} -gt 0 ] || { echo "fuzz/run.sh: no fuzz target named $*" >&2; exit 1; }
[ "$at_once" -gt 0 ] || at_once=${#targets[@]}

export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1
mkdir -p "$dir/fuzz/findings" "$dir/fuzz/logs"

run_one() {
  local name=$1
  local corpus=$dir/fuzz/corpus/$name
  mkdir -p "$corpus"
  local seeds=()
  mapfile -t seeds < "$dir/fuzz/fuzz_$name.seeds"
  "$dir/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$dir/fuzz/findings/$name-" "$corpus" "${seeds[@]}" > "$dir/fuzz/logs/$name.log" 2>&1
}

declare -A pids=()
for name in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$at_once" ]; do wait -n || true; done
  rm -f "$dir/fuzz/findings/$name-"*
  run_one "$name" &
  pids[$name]=$!
done

failed=0
for name in "${targets[@]}"; do
  status=0
  wait "${pids[$name]}" || status=$?
  log=$dir/fuzz/logs/$name.log
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  findings=$(find "$dir/fuzz/findings" -name "$name-*" | wc -l)
  echo "fuzz_$name: ${runs:-?} runs, $findings findings, corpus $(find "$dir/fuzz/corpus/$name" -type f | wc -l) inputs"
  if [ "$status" -ne 0 ] || [ "$findings" -ne 0 ]; then
    failed=1
    echo "---- fuzz_$name failed (exit $status); the end of its log:"
    tail -n 60 "$log"
  fi
done
exit $failed
