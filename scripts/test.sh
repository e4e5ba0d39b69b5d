#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice (the
# optimised build and the sanitizer build), checks the tool preset, its
# install, man page and Debian package, runs each fuzz target for a
# bounded time and clang-tidy over the sources.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh build package test
cmake --workflow --preset release
cmake --workflow --preset asan
scripts/check_tool.sh
scripts/fuzz.sh
scripts/tidy.sh
echo "All tests passed."
