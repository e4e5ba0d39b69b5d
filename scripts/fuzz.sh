#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time
# (FUZZ_SECONDS each, default 30). New inputs go to build/fuzz/corpus and
# findings to build/fuzz/, never into the committed seeds.
set -euo pipefail
cd "$(dirname "$0")/.."
# Builds use CMAKE_BUILD_PARALLEL_LEVEL jobs, by default one for each core.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

seconds=${FUZZ_SECONDS:-30}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

status=0
# The targets CMakeLists.txt builds, as the fuzz build lists them.
mapfile -t targets <build/fuzz/fuzz_targets.txt
for target in "${targets[@]}"; do
  corpus=build/fuzz/corpus/$target
  log=build/fuzz/$target.log
  mkdir -p "$corpus"
  if ./build/fuzz/fuzz_$target -max_total_time="$seconds" -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix=build/fuzz/ \
      "$corpus" "fuzz/corpus/$target" >"$log" 2>&1; then
    runs=$(awk '/stat::number_of_executed_units/ {print $2}' "$log")
    echo "fuzz_$target: $runs runs in ${seconds}s, no finding"
  else
    echo "fuzz_$target: FAILED, see $log"
    tail -40 "$log"
    status=1
  fi
done
exit $status
