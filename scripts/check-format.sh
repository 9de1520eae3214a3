#!/usr/bin/env bash
# Fails when a tracked C++ source differs from what clang-format writes with the project's
# .clang-format; clang-format prints each difference. `clang-format -i FILE` mends a file.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z -- '*.h' '*.cpp' | xargs -0 -r clang-format --style=file --dry-run -Werror
