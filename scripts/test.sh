#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice (the
# optimised build and the sanitizer build), the Windows build's tests
# under Wine and the s390x, i386, armhf, arm64, ppc64el (once more with
# 64 KiB pages), riscv64, mips64el, mipsel and armel builds' tests under
# qemu-user, checks the tool preset, its install, man page and Debian
# package (lintian, a rebuild to the same bytes), the Windows zip (its exe
# under Wine), runs each fuzz target for a bounded time and clang-tidy over
# the sources.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh build package test windows cross
cmake --workflow --preset release
cmake --workflow --preset asan
# bruntel.exe, cross-built and tested under Wine; its black-box table
# compares its INDEX.TXT with the release build's.
cmake --workflow --preset windows
# Every other Debian release architecture, cross-built and run under
# qemu-user; each compares its tool's output with the release build's.
for arch in s390x i386 armhf arm64 ppc64el riscv64 mips64el mipsel armel; do
  cmake --workflow --preset "$arch"
done
# The armel tool built by clang, whose atomics need libatomic and beside
# which CMake would pick an objcopy that rejects static cross-built programs.
cmake --workflow --preset armel-clang
scripts/check_tool.sh
scripts/check_zip.sh
scripts/fuzz.sh
scripts/tidy.sh
echo "All tests passed."
