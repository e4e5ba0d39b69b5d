#!/usr/bin/env bash
# Installs the Debian packages of the named sets, and only those that are
# missing, so a machine that has them all is never touched:
#   scripts/deps.sh build                  what building and running needs
#   scripts/deps.sh build test             the optimised build's tests
# scripts/test.sh installs the sets of the parts it runs.
set -euo pipefail
cd "$(dirname "$0")/.."

# One entry per set; a new set (or a package added to one) is one line here,
# and the scripts that need it name it (scripts/test.sh names each part's).
declare -A sets=(
  # Configure, compile and link the tool.
  [build]="cmake ninja-build g++"
  # Unit tests, the benchmarks, valgrind's runs, and vim, whose quickfix
  # list reads the checker's report as the user's README sets it up.
  # GoogleTest's CMake files name GoogleMock's libraries too.
  [test]="libgtest-dev libgmock-dev libbenchmark-dev valgrind vim"
  # The fuzz targets, and the armel tool built by clang.
  [clang]="clang libclang-rt-14-dev"
  # clang-format and clang-tidy.
  [style]="clang-format clang-tidy"
  # The Debian package: CPack asks file and dpkg-shlibdeps for its Depends;
  # lintian checks it, man renders its pages.
  [package]="dpkg-dev file lintian man-db"
  # The Windows build, cross-compiled with MinGW-w64 (the posix threads
  # flavour) and run under Wine; googletest brings the sources it builds
  # GoogleTest from.
  [windows]="g++-mingw-w64-x86-64-posix wine wine64 googletest"
  # The other architectures' builds: qemu-user to run what they build,
  # GoogleTest's sources, and Debian's cross compiler (with its binutils,
  # whose objcopy the packaging uses) for the triple of each preset that
  # names one.
  [cross]="qemu-user googletest"
)

if (($# == 0)); then
  echo "usage: $0 set... (sets: ${!sets[*]})" >&2
  exit 2
fi

missing=()
add() {  # package...: each one not installed
  local package status
  for package in "$@"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    if [[ "$status" != "install ok installed" ]]; then
      missing+=("$package")
    fi
  done
}
installMissing() {
  ((${#missing[@]} > 0)) || return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
  "${sudo[@]}" apt-get update
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y \
    --no-install-recommends "${missing[@]}"
  missing=()
}

for set in "$@"; do
  if [[ -z "${sets[$set]+defined}" ]]; then
    echo "$0: no package set '$set' (sets: ${!sets[*]})" >&2
    exit 2
  fi
  add ${sets[$set]}
done
if [[ " $* " == *" cross "* ]]; then
  # The presets are read by CMake, installed first where it is missing.
  command -v cmake >/dev/null || add ${sets[build]}
  installMissing
  add $(cmake -P cmake/cross_presets.cmake | awk '{print "g++-" $2}')
fi
installMissing
