#!/usr/bin/env bash
# Checks what a user installs: the tool preset configures and builds with
# GoogleTest and Google Benchmark kept from CMake, `cmake --install --strip`
# delivers a stripped tool and its man page, the man page renders without
# warnings, the Debian package holds both files, and README, man page and
# package all state the version in CMakeLists.txt.
set -euo pipefail
cd "$(dirname "$0")/.."

fail() {
  echo "check_tool: $*" >&2
  exit 1
}

version=$(sed -n 's/^project(bruntel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[[ -n "$version" ]] || fail "no project(bruntel VERSION ...) in CMakeLists.txt"

stated=$(grep -oE 'bruntel [0-9]+\.[0-9]+\.[0-9]+' README.md || true)
[[ "$stated" == "bruntel $version" ]] ||
  fail "README.md must state 'bruntel $version' once, states: ${stated:-nothing}"

# The preset itself disables finding both packages, so any use of them in
# this configuration fails here; --fresh drops an earlier cache.
cmake --workflow --preset tool --fresh >/dev/null

page=build/tool/doc/bruntel.1
grep -q "^\.TH BRUNTEL 1 .*\"bruntel $version\"" "$page" ||
  fail "$page does not state version $version"
warnings=$( (MANWIDTH=80 man --warnings=w -l "$page" >/dev/null) 2>&1
            groff -man -ww -z "$page" 2>&1)
[[ -z "$warnings" ]] || fail "$page renders with warnings:"$'\n'"$warnings"
# A message ending in a stop must not gain a second one from the markup.
if MANWIDTH=80 man -l "$page" 2>/dev/null | grep -nP '(?<!\.)\.\.(?!\.)'; then
  fail "$page shows a doubled stop"
fi

prefix=build/tool/install-check
rm -rf "$prefix"
cmake --install build/tool --prefix "$prefix" --strip >/dev/null
[[ -x "$prefix/bin/bruntel" ]] || fail "install: no bin/bruntel"
[[ -f "$prefix/share/man/man1/bruntel.1.gz" ]] || fail "install: no man page"
if readelf -S "$prefix/bin/bruntel" | grep -q '\.symtab'; then
  fail "install: bin/bruntel is not stripped"
fi
status=0
"$prefix/bin/bruntel" >/dev/null || status=$?
[[ $status -eq 2 ]] || fail "installed bruntel without arguments: status $status, not 2"

package=build/tool/bruntel_${version}_amd64.deb
[[ -f "$package" ]] || fail "no $package"
[[ "$(dpkg-deb -f "$package" Version)" == "$version" ]] ||
  fail "$package: version is not $version"
contents=$(dpkg-deb -c "$package")
for file in ./usr/bin/bruntel ./usr/share/man/man1/bruntel.1.gz; do
  grep -qE " $file\$" <<<"$contents" ||
    fail "$package lacks $file:"$'\n'"$contents"
done

echo "check_tool: bruntel $version builds without test packages, installs stripped with its man page, packages as $package"
