#!/usr/bin/env bash
# Builds the benchmarks in build-bench (Release) and runs them; extra arguments name the ones to run.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
ensure_packages "${TAVI_PACKAGES[@]}" libbenchmark-dev
configure_and_build build-bench -DTAVI_BUILD_BENCH=ON -DTAVI_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=Release
for program in build-bench/bench/*; do
  name=$(basename "$program")
  if [ $# -gt 0 ] && [[ ! " $* " == *" $name "* ]]; then continue; fi
  echo "== $name"
  QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$program"
done
