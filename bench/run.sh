#!/usr/bin/env bash
# Builds the benchmarks in build-bench (Release) and runs them; extra arguments name the ones to run
# (all of them when none is named).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
ensure_packages "${TAVI_PACKAGES[@]}" libbenchmark-dev nlohmann-json3-dev python3-pymongo handbrake-cli
configure_and_build build-bench -DTAVI_BUILD_BENCH=ON -DTAVI_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=Release
ran=0
for program in build-bench/bench/*; do
  [ -f "$program" ] && [ -x "$program" ] || continue # CMake's own folders and files live here too
  name=$(basename "$program")
  if [ $# -gt 0 ] && [[ ! " $* " == *" $name "* ]]; then continue; fi
  echo "== $name"
  QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$program"
  ran=$((ran + 1))
done
if [ "$ran" -eq 0 ]; then
  echo "bench/run.sh: no benchmark named $* was built" >&2
  exit 1
fi
