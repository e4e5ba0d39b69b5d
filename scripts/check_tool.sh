#!/usr/bin/env bash
# Checks what a user installs: the tool preset configures and builds with
# GoogleTest and Google Benchmark kept from CMake and warnings not made
# errors, `cmake --install --strip`
# delivers a stripped tool with its man page and documents (the user's
# README among them, which links nothing the package does not ship), the
# man page renders without warnings, the binary has the hardening of a
# Debian build, the Debian package holds every file and passes lintian, the
# release build in its own folder gives the same package bytes with no
# SOURCE_DATE_EPOCH set, and man pages and package state the changelog's
# version.
set -euo pipefail
cd "$(dirname "$0")/.."
# Builds use CMAKE_BUILD_PARALLEL_LEVEL jobs, by default one for each core.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

fail() {
  echo "check_tool: $*" >&2
  exit 1
}

version=$(scripts/version.sh)

# The package's times come from the changelog, unasked.
unset SOURCE_DATE_EPOCH

# The user's README is read beside the package's files alone: no link, no
# build or test script.
if grep -nE '\]\(|scripts/|CMake|\.md\b' doc/README.user.md; then
  fail "doc/README.user.md names files the package does not ship"
fi

# The preset itself disables finding both packages, so any use of them in
# this configuration fails here; --fresh drops an earlier cache.
cmake --workflow --preset tool --fresh >/dev/null
# A packager's newer compiler may warn where this one does not: the
# package build keeps warnings as warnings.
if grep -q -- -Werror build/tool/build.ninja; then
  fail "the tool preset turns warnings into errors"
fi

commands=(bruntel bruntel-check)
for command in "${commands[@]}"; do
  page=build/tool/doc/$command.1
  grep -q "^\.TH ${command^^} 1 .*\"bruntel $version\"" "$page" ||
    fail "$page does not state version $version"
  warnings=$( (MANWIDTH=80 man --warnings=w -l "$page" >/dev/null) 2>&1
              groff -man -ww -z "$page" 2>&1)
  [[ -z "$warnings" ]] || fail "$page renders with warnings:"$'\n'"$warnings"
  # A message ending in a stop must not gain a second one from the markup.
  if MANWIDTH=80 man -l "$page" 2>/dev/null | grep -nP '(?<!\.)\.\.(?!\.)'; then
    fail "$page shows a doubled stop"
  fi
done

prefix=build/tool/install-check
rm -rf "$prefix"
cmake --install build/tool --prefix "$prefix" --strip >/dev/null
cmp -s doc/README.user.md "$prefix/share/doc/bruntel/README" ||
  fail "install: share/doc/bruntel/README is not doc/README.user.md"
for file in share/doc/bruntel/changelog.gz \
            share/doc/bruntel/copyright; do
  [[ -f "$prefix/$file" ]] || fail "install: no $file"
done
for command in "${commands[@]}"; do
  [[ -x "$prefix/bin/$command" ]] || fail "install: no bin/$command"
  [[ -f "$prefix/share/man/man1/$command.1.gz" ]] ||
    fail "install: no share/man/man1/$command.1.gz"
  if readelf -S "$prefix/bin/$command" | grep -q '\.symtab'; then
    fail "install: bin/$command is not stripped"
  fi
  # The hardening of a Debian build, with the C++ run-time linked in and the
  # C library shared (a static C library would not pass lintian).
  tool=$prefix/bin/$command
  readelf -h "$tool" | grep -q 'Type: *DYN' || fail "$tool is not PIE"
  readelf -lW "$tool" | grep -q GNU_RELRO || fail "$tool has no RELRO"
  dynamic=$(readelf -dW "$tool")
  grep -q 'FLAGS_1.*NOW' <<<"$dynamic" || fail "$tool is not bound at once"
  grep -q 'NEEDED.*libc\.so' <<<"$dynamic" || fail "$tool does not share the C library"
  if grep -q 'NEEDED.*lib\(stdc++\|gcc_s\)' <<<"$dynamic"; then
    fail "$tool loads the C++ run-time"
  fi
  imports=$(nm -D --undefined-only "$tool")
  for symbol in __stack_chk_fail __memcpy_chk; do  # stack protector, fortify
    grep -q " $symbol@" <<<"$imports" || fail "$tool does not call $symbol"
  done
  if readelf -SW "$tool" | grep -q '\.comment'; then
    fail "$tool keeps its .comment section"
  fi

  # Without arguments, both end with their usage error.
  status=0
  "$tool" >/dev/null || status=$?
  [[ $status -eq 2 ]] || fail "installed $command without arguments: status $status, not 2"
done

package=build/tool/bruntel_${version}_amd64.deb
[[ -f "$package" ]] || fail "no $package"
[[ "$(dpkg-deb -f "$package" Version)" == "$version" ]] ||
  fail "$package: version is not $version"
contents=$(dpkg-deb -c "$package")
for file in ./usr/bin/bruntel{,-check} ./usr/share/man/man1/bruntel{,-check}.1.gz \
            ./usr/share/doc/bruntel/{README,changelog.gz,copyright}; do
  grep -qE " $file\$" <<<"$contents" ||
    fail "$package lacks $file:"$'\n'"$contents"
done

# No tag at all, down to the pedantic and information ones, as README.md
# says.
report=$(lintian -EvIL +pedantic "$package" 2>/dev/null) ||
  fail "lintian failed on $package:"$'\n'"$report"
[[ -z $report ]] || fail "lintian reports on $package:"$'\n'"$report"

# Its times are the changelog's newest entry's.
changelogTime=$(date -u -d "$(dpkg-parsechangelog -l changelog -S Date)" +%s)
times=$(dpkg-deb --fsys-tarfile "$package" | TZ=UTC tar -tv --full-time | awk '{print $4 " " $5}' | sort -u)
[[ $times == "$(date -u -d @"$changelogTime" '+%F %T')" ]] ||
  fail "$package's files are not dated as the changelog's newest entry: $times"
# The same commit built in another folder gives the same bytes. That build
# is the release build, which the test command has made already: it differs
# only in making warnings errors and in building the tests and benchmarks
# beside the commands.
[[ -f build/release/build.ninja ]] || cmake --preset release >/dev/null
cmake --build build/release --target bruntel bruntel-check bruntel_docs >/dev/null
again=build/tool-again
rm -rf "$again"
cpack --config build/release/CPackConfig.cmake -G DEB -B "$again" >/dev/null
cmp "$package" "$again/${package##*/}" ||
  fail "$package and the release build's package in $again differ"

echo "check_tool: bruntel $version builds without test packages, hardened, installs stripped with its man page and documents, packages as $package, lintian-clean and reproducible"
