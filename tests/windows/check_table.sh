#!/usr/bin/env bash
# Runs bruntel-check.exe under Wine on a project with mistakes and the
# Linux build's bruntel-check on the same files, in both forms and with
# options: the same status, and the same report but for what differs by
# design: CR LF line ends, "\" in the file names that begin a line or
# follow "file=", and Wine's drive Z: for the Linux build's C:.
#   check_table.sh WINE_SH PREFIX CHECK_EXE LINUX_CHECK WORK_DIR
set -uo pipefail

wine=("$1" "$2")
exe=$3
linux=$4
work=$5
if [[ ! -x $linux ]]; then
  echo "no Linux build at $linux (cmake --workflow --preset release makes it)"
  exit 77
fi

rm -rf "$work"
mkdir -p "$work/help"
cd "$work" || exit 1
printf ';CONTEXT alpha\r\n;INDEX apple\r\n;ENDCONTEXT\r\n' >alpha.hlp
printf ';CONTEXT edit\r\n;INDEX apple\r\n;INDEXfig\r\n;INDEX \xc3\xa9t\xc3\xa9\r\n' >help/edit.hlp
printf ';INDEX stray\r\n;CONTEXT %s\r\n;INDEX Editing   \r\n;Indx x\r\n' \
  "$(printf 'n%.0s' {1..40})" >help/long.hlp
printf ';CONTEXT alpha\r\n  ;INDEX pear\r\n;ENDCONTEXT\r\n' >help/twice.hlp
printf 'alpha.hlp , help\\*.hlp\r\n# old\r\ngone.hlp\r\n' >list.rsp

failures=0
check() { # name args...
  local name=$1
  shift
  "$linux" "$@" >linux.out 2>/dev/null </dev/null
  local linuxStatus=$?
  "${wine[@]}" "$exe" "$@" >win.out 2>win.err </dev/null
  local winStatus=$?
  local want
  want=$(sed -e ':a' -e 's#^\([^ :]*\)/#\1\\#' -e 'ta' \
           -e ':b' -e 's#\(file=[^,/]*\)/#\1\\#' -e 'tb' -e 's/C:\\/Z:\\/g' \
           -e 's/$/\r/' linux.out; echo x)
  if ((winStatus != linuxStatus)); then
    echo "check_table: $name: status $winStatus under Wine, $linuxStatus on Linux"
    failures=$((failures + 1))
  elif [[ "$(cat win.out; echo x)" != "$want" ]]; then
    echo "check_table: $name: the reports differ:"
    diff <(printf '%s' "${want%x}") win.out | head -20
    failures=$((failures + 1))
  fi
}

check "a project with mistakes" 100 @list.rsp '*.HPL' gone.hlp
check "the GitHub form" --format=github 100 @list.rsp '*.HPL'
check "warnings turned off and allowed" -Wno-high-byte-initial -Wno-name-cut \
  --max-warnings=20 100 alpha.hlp 'help\e*.hlp'
check "an unknown warning kind" -Wno-typo 100 alpha.hlp
check "a clean project" 100 alpha.hlp
check "a usage error" @lsit.rsp
check "--version" --version

if ((failures > 0)); then exit 1; fi
echo "check_table: bruntel-check.exe reports as the Linux build does"
