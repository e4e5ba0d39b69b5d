#!/usr/bin/env bash
# Builds one planted call, linked as the calling folder's test binary links.
# A call the layers allow must link. A call they forbid must fail for want
# of exactly the function it reaches for, and link with every library of
# the product, which shows that its hand-written declaration names a
# function that exists and that nothing else is missing.
#   check_planted_call.sh CMAKE BUILD_DIR PROBE FUNCTION links|fails
set -uo pipefail
cmake=$1
build=$2
probe=$3
function=bruntel::$4
verdict=$5

if [[ $verdict == links ]]; then
  if ! output=$("$cmake" --build "$build" --target "$probe" 2>&1); then
    echo "layering: $probe, an allowed call of $function, does not link:" >&2
    echo "$output" >&2
    exit 1
  fi
  echo "layering: $probe links, as it must"
  exit 0
fi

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
