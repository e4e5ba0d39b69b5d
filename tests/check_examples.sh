#!/usr/bin/env bash
# What examples/README.md says of the samples: every line of each ends in
# CR LF, so that a sed edit anchored at `$` misses the line and one
# anchored at `\r$` finds it.
#   check_examples.sh EXAMPLES_DIR
set -euo pipefail
dir=$1

for file in "$dir"/*.hlp; do
  if grep -nv $'\r$' "$file"; then
    echo "$file: the lines above do not end in CR LF" >&2
    exit 1
  fi
done
sample=$dir/editor.hlp
if ! cmp -s "$sample" <(sed 's/Searching$/Finding/' "$sample"); then
  echo "$sample: a sed edit anchored at \$ changed a line" >&2
  exit 1
fi
if cmp -s "$sample" <(sed 's/Searching\r$/Finding\r/' "$sample"); then
  echo "$sample: a sed edit anchored at \\r\$ found no line" >&2
  exit 1
fi
