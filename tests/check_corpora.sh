#!/usr/bin/env bash
# Runs bruntel-check on the benchmarks' corpora, plain and realistic, and
# fails when it reports anything but the two kinds those corpora hold on
# purpose (context names over 32 characters, initials above 127): none of
# the warnings for what only looks like a mistake may fire on them.
#   check_corpora.sh MAKE_CORPUS BRUNTEL_CHECK WORK_DIR [PHRASES]
set -euo pipefail
make_corpus=$1
check=$2
work=$3
phrases=${4:-100000}
expected='name-cut|high-byte-initial'

status=0
for mode in plain realistic; do
  dir=$work/$mode
  rm -rf "$dir" && mkdir -p "$dir"
  flag=()
  [[ $mode == realistic ]] && flag=(--realistic)
  "$make_corpus" "${flag[@]}" 42 "$phrases" $(((phrases + 1999) / 2000)) "$dir" >/dev/null
  (cd "$dir" && "$check" 100 '*.HLP' >"$work/$mode.out") && code=0 || code=$?
  summary=$(tail -n 1 "$work/$mode.out")
  echo "$mode: $summary (status $code)"
  if [[ $summary != *" $phrases phrases, 0 errors,"* ]] || ((code > 1)); then
    echo "check_corpora: $mode: not every phrase read without error" >&2
    status=1
  fi
  if unexpected=$(head -n -1 "$work/$mode.out" | grep -Ev "\[-W($expected)\]\$"); then
    echo "check_corpora: $mode: findings of other kinds:" >&2
    head -n 5 <<<"$unexpected" >&2
    status=1
  fi
done
exit $status
