#!/usr/bin/env bash
# Builds one planted call's two programs. Linked with every library of the
# product it must link, which shows that its hand-written declaration names
# a function that exists and that nothing else is missing; linked as the
# folder's test binary links, it must fail for want of exactly that
# function. So the folder's test binary keeps the wrong dependency from
# linking.
#   check_planted_call.sh CMAKE BUILD_DIR PROBE FUNCTION
set -uo pipefail
cmake=$1
build=$2
probe=$3
function=bruntel::$4

if ! output=$("$cmake" --build "$build" --target "${probe}_everything" 2>&1); then
  echo "layering: $probe does not link even with every library:" >&2
  echo "$output" >&2
  exit 1
fi
if output=$("$cmake" --build "$build" --target "$probe" 2>&1); then
  echo "layering: $probe linked: the folder's test binary reaches $function" >&2
  exit 1
fi
if ! grep -Eq "(undefined reference to|undefined symbol:) .?$function[[(]" <<<"$output"; then
  echo "layering: $probe failed, but not for want of $function:" >&2
  echo "$output" >&2
  exit 1
fi
echo "layering: $probe fails to link for want of $function, as it must"
