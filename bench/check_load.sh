#!/usr/bin/env bash
# Fails when the benchmark's load outlives the process that started it: a
# benchmark stopped short must not leave the machine busy.
#   check_load.sh LOAD
set -euo pipefail
# The starter lives a moment, as the benchmark does, so that the load has
# met it, and then ends.
pid=$(bash -c '"$1" 1 1 >/dev/null 2>&1 & echo $!; sleep 0.5' sh "$1")
for _ in $(seq 50); do
  kill -0 "$pid" 2>/dev/null || exit 0
  sleep 0.1
done
kill "$pid" 2>/dev/null || true
echo "check_load: the load went on after the process that started it ended" >&2
exit 1
