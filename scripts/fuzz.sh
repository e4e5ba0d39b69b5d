#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time
# (FUZZ_SECONDS each, default 30), CMAKE_BUILD_PARALLEL_LEVEL of them side
# by side (by default one for each core). New inputs go to
# build/fuzz/corpus and findings to build/fuzz/, never into the committed
# seeds.
#   scripts/fuzz.sh            every target the fuzz build lists
#   scripts/fuzz.sh tree args  those targets alone
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs

seconds=${FUZZ_SECONDS:-30}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

# The targets CMakeLists.txt builds, as the fuzz build lists them.
mapfile -t known <build/fuzz/fuzz_targets.txt
targets=("$@")
((${#targets[@]} > 0)) || targets=("${known[@]}")
for target in "${targets[@]}"; do
  if [[ " ${known[*]} " != *" $target "* ]]; then
    echo "fuzz.sh: no target '$target' (targets: ${known[*]})" >&2
    exit 2
  fi
done

# Runs one target; its log is build/fuzz/TARGET.log.
campaign() {
  local target=$1 corpus=build/fuzz/corpus/$1 log=build/fuzz/$1.log
  mkdir -p "$corpus"
  if ./build/fuzz/fuzz_$target -max_total_time="$seconds" -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix=build/fuzz/ \
      "$corpus" "fuzz/corpus/$target" >"$log" 2>&1; then
    runs=$(awk '/stat::number_of_executed_units/ {print $2}' "$log")
    echo "fuzz_$target: $runs runs in ${seconds}s, no finding"
  else
    echo "fuzz_$target: FAILED, see $log"
    tail -40 "$log"
    return 1
  fi
}

status=0
running=0
for target in "${targets[@]}"; do
  if ((running == jobs)); then
    wait -n || status=1
    running=$((running - 1))
  fi
  campaign "$target" &
  running=$((running + 1))
done
while ((running > 0)); do
  wait -n || status=1
  running=$((running - 1))
done
exit $status
