#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice (the
# optimised build and the sanitizer build), and the Windows build's tests
# under Wine, runs each fuzz target for a bounded time and clang-tidy over
# the sources.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake --workflow --preset release
cmake --workflow --preset asan
# bruntel.exe, cross-built and tested under Wine; its black-box table
# compares its INDEX.TXT with the release build's.
cmake --workflow --preset windows

if command -v clang++ >/dev/null && dpkg-query -W libclang-rt-14-dev >/dev/null 2>&1; then
  scripts/fuzz.sh
fi
if command -v clang-tidy >/dev/null; then
  scripts/tidy.sh
fi
echo "All tests passed."
