#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: the
# optimised build and the sanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake --workflow --preset release
cmake --workflow --preset asan
