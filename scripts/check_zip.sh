#!/usr/bin/env bash
# Checks what a Windows user unpacks: the windows-tool workflow builds
# bruntel.exe without the tests and zips it; the zip holds a stripped
# bruntel.exe and bruntel-check.exe, the user's README as README.txt and
# LICENSE.txt with CR LF line ends; that exe, run under Wine on examples/,
# writes the INDEX.TXT the Linux build writes; and the Windows test build,
# in its own folder, with no SOURCE_DATE_EPOCH set, gives the same zip.
#   check_zip.sh [LINUX_BRUNTEL]    (build/tool/bruntel unless given)
set -euo pipefail
cd "$(dirname "$0")/.."
# Builds use CMAKE_BUILD_PARALLEL_LEVEL jobs, by default one for each core.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

fail() {
  echo "check_zip: $*" >&2
  exit 1
}

linux=${1:-build/tool/bruntel}
[[ -x $linux ]] || fail "no Linux build at $linux (scripts/check_tool.sh makes it)"
linux=$(realpath "$linux")
wine=$PWD/tests/windows/wine.sh
version=$(scripts/version.sh)
name=bruntel-$version-win64
build=build/windows-tool

# The zip's times come from the changelog, unasked.
unset SOURCE_DATE_EPOCH
cmake --workflow --preset windows-tool --fresh >/dev/null
# Warnings stay warnings in a packager's build.
if grep -q -- -Werror $build/build.ninja; then
  fail "the windows-tool preset turns warnings into errors"
fi
[[ -f $build/$name.zip ]] || fail "no $build/$name.zip"
unpacked=$build/unpacked
rm -rf "$unpacked"
mkdir -p "$unpacked"
(cd "$unpacked" && cmake -E tar xf "../$name.zip")

listing=$(cd "$unpacked" && find . -type f | sort)
[[ $listing == "$(printf "./$name/%s\n" LICENSE.txt README.txt bruntel-check.exe bruntel.exe)" ]] ||
  fail "$name.zip holds:"$'\n'"$listing"
dir=$(cd "$unpacked/$name" && pwd)
for exe in bruntel.exe bruntel-check.exe; do
  x86_64-w64-mingw32-nm "$dir/$exe" 2>&1 | grep -q 'no symbols' ||
    fail "$exe in $name.zip is not stripped"
done
for pair in doc/README.user.md:README.txt LICENSE:LICENSE.txt; do
  cmp -s <(sed 's/$/\r/' "${pair%:*}") "$dir/${pair#*:}" ||
    fail "${pair#*:} in $name.zip is not ${pair%:*} with CR LF line ends"
done

# The Windows tests' Wine prefix, made here if they have not run.
prefix=$PWD/build/windows/wine-prefix
run=$build/examples
rm -rf "$run"
mkdir -p "$run/win" "$run/linux"
cp examples/*.hlp "$run/win/"
cp examples/*.hlp "$run/linux/"
status=0
output=$(cd "$run/win" &&
         "$wine" "$prefix" "$dir/bruntel.exe" 100 '*.HLP' </dev/null) || status=$?
"$wine" "$prefix" --stop
[[ $status -eq 0 && -z $output ]] ||
  fail "bruntel.exe from $name.zip under Wine: status $status, output: $output"
(cd "$run/linux" && "$linux" 100 '*.HLP' >/dev/null)
cmp "$run/win/INDEX.TXT" "$run/linux/INDEX.TXT" ||
  fail "the zip's bruntel.exe and $linux write different INDEX.TXT files"
# The examples are clean: the checker says so, in CR LF.
status=0
output=$(cd "$run/win" &&
         "$wine" "$prefix" "$dir/bruntel-check.exe" 100 '*.HLP' </dev/null) || status=$?
"$wine" "$prefix" --stop
[[ $status -eq 0 && $output == "bruntel-check: "*", 0 errors, 0 warnings"$'\r' ]] ||
  fail "bruntel-check.exe from $name.zip under Wine: status $status, output: $output"

# The same commit built in another folder gives the same bytes. That build
# is the Windows test build, which the test command has made already: it
# differs only in making warnings errors and in building the tests beside
# the commands.
[[ -f build/windows/build.ninja ]] || cmake --preset windows >/dev/null
cmake --build build/windows --target bruntel bruntel-check >/dev/null
again=build/windows-tool-again
rm -rf "$again"
cpack --config build/windows/CPackConfig.cmake -G ZIP -B "$again" >/dev/null
cmp "$build/$name.zip" "$again/$name.zip" ||
  fail "$build/$name.zip and the Windows test build's zip in $again differ"

echo "check_zip: $name.zip builds without tests and holds a stripped bruntel.exe and bruntel-check.exe, README.txt and LICENSE.txt in CR LF; under Wine it writes the Linux build's INDEX.TXT; the Windows test build's zip is the same bytes"
