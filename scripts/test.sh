#!/usr/bin/env bash
# The test command. Without arguments (as .ci/run calls it) it runs every
# part, one after another; with names, only those parts, in that order:
#   release   the optimised build and its tests (the one others compare with)
#   asan      every test again under ASan and UBSan
#   windows   bruntel.exe cross-built with MinGW-w64, its tests under Wine
#   cross     s390x, i386, armhf, arm64, ppc64el (once more with 64 KiB
#             pages), riscv64, mips64el, mipsel and armel under qemu-user,
#             and the armel tool built by clang; or one of them by name
#   package   the tool preset, its install, man pages and Debian package
#             (lintian, a rebuild to the same bytes), and the Windows zip
#             (its exe under Wine, a rebuild to the same bytes)
#   fuzz      each fuzz target for a bounded time (FUZZ_SECONDS)
#   tidy      clang-format and clang-tidy over the sources
# Builds, test runs and clang-tidy use CMAKE_BUILD_PARALLEL_LEVEL jobs
# (CTEST_PARALLEL_LEVEL for the tests, if set apart), by default one for
# each core. windows, cross and package compare with the release build.
set -euo pipefail
cd "$(dirname "$0")/.."

export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$CMAKE_BUILD_PARALLEL_LEVEL}

architectures=(s390x i386 armhf arm64 ppc64el riscv64 mips64el mipsel armel)
parts=("$@")
if ((${#parts[@]} == 0)); then
  parts=(release asan windows cross package fuzz tidy)
fi

scripts/deps.sh build package test windows cross
for part in "${parts[@]}"; do
  case $part in
    release | asan | windows | armel-clang) cmake --workflow --preset "$part" ;;
    cross)
      # Each compares its tool's output with the release build's.
      for arch in "${architectures[@]}"; do
        cmake --workflow --preset "$arch"
      done
      # The armel tool built by clang, whose atomics need libatomic and
      # beside which CMake would pick an objcopy that rejects static
      # cross-built programs.
      cmake --workflow --preset armel-clang
      ;;
    package)
      scripts/check_tool.sh
      scripts/check_zip.sh
      ;;
    fuzz) scripts/fuzz.sh ;;
    tidy) scripts/tidy.sh ;;
    *)
      if [[ " ${architectures[*]} " == *" $part "* ]]; then
        cmake --workflow --preset "$part"
      else
        echo "test.sh: no part '$part' (parts: release asan windows cross" \
             "${architectures[*]} armel-clang package fuzz tidy)" >&2
        exit 2
      fi
      ;;
  esac
done
if (($# == 0)); then
  echo "All tests passed."
else
  echo "Passed: ${parts[*]}"
fi
