#!/usr/bin/env bash
# Runs a Windows program under Wine in the build tree's own prefix:
#   wine.sh PREFIX PROGRAM [ARG...]   runs PROGRAM (an absolute path)
#   wine.sh PREFIX --stop             stops the prefix's wine server
# The prefix is made on first use, and one wine server is kept running for
# it, so that a run costs milliseconds instead of the seconds Wine's helper
# processes otherwise hold the caller's output open.
set -euo pipefail

prefix=$1
shift
export WINEPREFIX=$prefix
# No debug chatter; arguments and names in UTF-8 (under LANG=C Wine mangles
# bytes 128-255); no debugger dump on standard output after a crash.
export WINEDEBUG=-all LANG=C.UTF-8 LC_ALL=C.UTF-8 WINEDLLOVERRIDES=winedbg.exe=d

if [[ ${1-} == --stop ]]; then
  [[ -d $prefix ]] && wineserver -k 2>/dev/null || true
  exit 0
fi

# Detached from every descriptor the caller holds (output pipes, lock
# files), so that nothing waits for the server to end.
detached() {
  local fd
  for fd in $(ls /proc/$BASHPID/fd); do
    ((fd > 2)) && eval "exec $fd>&-" 2>/dev/null || true
  done
  "$@" </dev/null >/dev/null 2>&1
}

mkdir -p "$prefix"
(
  # One caller at a time sets the prefix up; parallel tests wait for it.
  flock 9
  # Status 0: a new server, so its helper processes are started here,
  # apart from the caller's output, before any program runs.
  if (detached wineserver -p30); then
    if [[ -f $prefix/.ready ]]; then
      (detached wine wineboot)
    else
      (detached wine wineboot --init)
      # A crash ends the program at once, with no debugger to wait for.
      (detached wine reg delete \
        'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /f)
      touch "$prefix/.ready"
    fi
  fi
) 9>"$prefix.lock"

exec wine "$@"
