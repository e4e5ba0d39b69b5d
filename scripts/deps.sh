#!/usr/bin/env bash
# Installs the Debian packages of the named sets, and only those that are
# missing, so a machine that has them all is never touched:
#   scripts/deps.sh build                  what building and running needs
#   scripts/deps.sh build package test windows cross   what the test command uses
set -euo pipefail

# One entry per set; a new set (or a package added to one) is one line here,
# and the scripts that need it name it (scripts/test.sh names its sets).
declare -A sets=(
  # Configure, compile and link the tool.
  [build]="cmake ninja-build g++"
  # The Debian package: CPack asks file and dpkg-shlibdeps for its Depends;
  # lintian checks it.
  [package]="dpkg-dev file lintian"
  # Unit tests, benchmarks, sanitizers, fuzzers, clang-tidy, clang-format,
  # valgrind, the man page's render check, and vim, whose quickfix list
  # reads the checker's report as the user's README sets it up.
  [test]="libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
          clang-tidy clang-format valgrind man-db vim"
  # The Windows build, cross-compiled with MinGW-w64 (the posix threads
  # flavour) and run under Wine; googletest brings the sources it builds
  # GoogleTest from.
  [windows]="g++-mingw-w64-x86-64-posix wine wine64 googletest"
  # The other architectures' builds: Debian's cross compilers (with their
  # binutils, whose objcopy the packaging uses), and qemu-user to run what
  # they build; GoogleTest built from its sources.
  [cross]="g++-s390x-linux-gnu g++-i686-linux-gnu g++-arm-linux-gnueabihf
           g++-aarch64-linux-gnu g++-powerpc64le-linux-gnu
           g++-riscv64-linux-gnu g++-mips64el-linux-gnuabi64
           g++-mipsel-linux-gnu g++-arm-linux-gnueabi qemu-user googletest"
)

if (($# == 0)); then
  echo "usage: $0 set... (sets: ${!sets[*]})" >&2
  exit 2
fi

missing=()
for set in "$@"; do
  if [[ -z "${sets[$set]+defined}" ]]; then
    echo "$0: no package set '$set' (sets: ${!sets[*]})" >&2
    exit 2
  fi
  for package in ${sets[$set]}; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    if [[ "$status" != "install ok installed" ]]; then
      missing+=("$package")
    fi
  done
done

if ((${#missing[@]} > 0)); then
  echo "Installing: ${missing[*]}"
  sudo=()
  if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
  "${sudo[@]}" apt-get update
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y \
    --no-install-recommends "${missing[@]}"
fi
