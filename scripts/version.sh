#!/usr/bin/env bash
# Prints the version CMakeLists.txt gives the project, which every other
# statement of the version must match.
set -euo pipefail
cd "$(dirname "$0")/.."

version=$(sed -n 's/^project(bruntel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
if [[ -z $version ]]; then
  echo "version.sh: no project(bruntel VERSION ...) in CMakeLists.txt" >&2
  exit 1
fi
echo "$version"
