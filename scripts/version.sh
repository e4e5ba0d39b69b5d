#!/usr/bin/env bash
# Prints the version: that of the changelog's newest entry, which the build
# takes too (CMakeLists.txt).
set -euo pipefail
cd "$(dirname "$0")/.."

version=$(sed -n '1s/^bruntel (\([0-9]*\.[0-9]*\.[0-9]*\)).*/\1/p' changelog)
if [[ -z $version ]]; then
  echo "version.sh: no 'bruntel (X.Y.Z)' on the changelog's first line" >&2
  exit 1
fi
echo "$version"
