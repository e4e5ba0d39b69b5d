#!/usr/bin/env bash
# Installs the Debian packages the build and the tests use, and only those
# that are missing, so a machine that has them all is never touched.
set -euo pipefail

packages=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev
          clang libclang-rt-14-dev clang-tidy valgrind)
# Tests only: the Windows build, cross-compiled with MinGW-w64 (the posix
# threads flavour) and run under Wine; googletest brings the sources it
# builds GoogleTest from.
packages+=(g++-mingw-w64-x86-64-posix wine wine64 googletest)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  if [[ "$status" != "install ok installed" ]]; then
    missing+=("$package")
  fi
done

if ((${#missing[@]} > 0)); then
  echo "Installing: ${missing[*]}"
  sudo=()
  if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y \
    --no-install-recommends "${missing[@]}"
fi
