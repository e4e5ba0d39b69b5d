#!/usr/bin/env bash
# Runs clang-tidy (the checks in .clang-tidy) over every source file, with
# the compile commands of the optimised build. Fails on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."

[[ -f build/release/compile_commands.json ]] || cmake --preset release >/dev/null
git ls-files '*.cc' | grep -v '^bench/' |
  xargs -P "$(nproc)" -n 4 clang-tidy -p build/release --quiet \
    --extra-arg=-Wno-unknown-warning-option 2>/dev/null
echo "clang-tidy: no findings"
