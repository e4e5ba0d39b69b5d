#!/usr/bin/env bash
# The style: every C++ file as clang-format lays it out (.clang-format),
# and clang-tidy (the checks in .clang-tidy) over every source file, with
# the compile commands of the optimised build. Fails on any finding. Runs
# CMAKE_BUILD_PARALLEL_LEVEL clang-tidy processes at a time, by default
# one for each core.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

git ls-files '*.cc' '*.h' | xargs clang-format --dry-run -Werror
echo "clang-format: every file formatted"

[[ -f build/release/compile_commands.json ]] || cmake --preset release >/dev/null
# One file to a process, so that the few long ones spread over the jobs.
mapfile -t files < <(git ls-files '*.cc' | grep -v '^bench/' | grep -v win32)
printf '%s\n' "${files[@]}" |
  xargs -P "$jobs" -n 1 clang-tidy -p build/release --quiet \
    --extra-arg=-Wno-unknown-warning-option 2>/dev/null

# The Windows-only sources, with the cross build's commands and the
# MinGW-w64 C++ headers.
if command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  [[ -f build/windows/compile_commands.json ]] || cmake --preset windows >/dev/null
  cxx=$(ls -d /usr/lib/gcc/x86_64-w64-mingw32/*-posix/include/c++ | tail -1)
  mapfile -t windowsFiles < <(git ls-files '*win32*.cc')
  files+=("${windowsFiles[@]}")
  printf '%s\n' "${windowsFiles[@]}" |
    xargs -P "$jobs" -n 1 clang-tidy -p build/windows --quiet \
      --extra-arg=--target=x86_64-w64-mingw32 --extra-arg=-isystem"$cxx" \
      --extra-arg=-isystem"$cxx/x86_64-w64-mingw32" \
      --extra-arg=-Wno-unknown-warning-option 2>/dev/null
fi
echo "clang-tidy: ${#files[@]} files, no findings"
