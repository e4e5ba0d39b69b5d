#!/usr/bin/env bash
# Builds the index's test binary with planted index code twice: calling
# only the index it must link, calling into dos/ it must fail to link, for
# want of exactly that function. So the per-folder test binaries do keep a
# wrong dependency from linking.
#   check_probe.sh CMAKE BUILD_DIR
set -uo pipefail
cmake=$1
build=$2

if ! output=$("$cmake" --build "$build" --target layering_probe_allowed 2>&1); then
  echo "layering: the probe calling only the index does not build:" >&2
  echo "$output" >&2
  exit 1
fi
if output=$("$cmake" --build "$build" --target layering_probe_wrong 2>&1); then
  echo "layering: index code calling into dos/ linked into the index's tests" >&2
  exit 1
fi
if ! grep -q 'undefined reference to .*bruntel::upperCased' <<<"$output"; then
  echo "layering: the probe failed, but not for the planted call:" >&2
  echo "$output" >&2
  exit 1
fi
echo "layering: index code calling into dos/ fails to link, as it must"
