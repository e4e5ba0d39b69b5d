#!/usr/bin/env bash
# Runs bruntel.exe under Wine, as a user would, on small fixtures, and
# checks each run's messages, status and INDEX.TXT. Where both builds must
# agree, the Linux build runs on the same fixture and the two INDEX.TXT files
# must be the same bytes.
#   tool_table.sh WINE_SH PREFIX BRUNTEL_EXE LINUX_BRUNTEL WORK_DIR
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
mkdir -p "$work"
failures=0
rows=0

usage=$'Usage:\r\n BRUNTEL value file [file...]\r\n'
alpha=$';CONTEXT alpha\r\n;INDEX apple\r\n;index 42nd\r\n;ENDCONTEXT\r\n'
beta=$'Body text.\r\n;CONTEXT beta = 2\r\n;INDEX Banana\r\n;ENDCONTEXT\r\n'
accented=$';CONTEXT caf\xc3\xa9\r\n;INDEX Caf\xc3\xa9 cr\xc3\xa8me\r\n;INDEX \xff bytes\r\n;ENDCONTEXT\r\n'

# The directory as the file list names it on each host: Wine's drive Z: is
# the Linux root, as is the Linux build's drive C:.
dosDir() { # drive dir
  local upper=${2^^}
  printf '%s:%s' "$1" "${upper//\//\\}"
}

# Runs one build in `dir`: its standard output in dir/../NAME.out (bytes
# compared as they are), its status in the variable `status`.
runIn() { # dir out command...
  local dir=$1 out=$2
  shift 2
  (cd "$dir" && "$@" >"$out" 2>"$out.err" </dev/null)
  status=$?
}

# row NAME STATUS OUTPUT INDEX SETUP ARGS...
#   OUTPUT  the expected messages; {DIR} stands for the fixture's directory
#           in DOS form on the host that ran
#   INDEX   same: INDEX.TXT exists and equals the Linux build's
#           kept: INDEX.TXT is the fixture's earlier one, unchanged
#           none: there is no INDEX.TXT
#           windows: INDEX.TXT exists (the builds differ by design)
#   SETUP   a function that fills the current directory
row() {
  local name=$1 expected=$2 output=$3 index=$4 setup=$5
  shift 5
  rows=$((rows + 1))
  local base=$work/$rows
  mkdir -p "$base/win" "$base/linux"
  (cd "$base/win" && $setup)
  (cd "$base/linux" && $setup)
  local earlier=""
  [[ -f $base/win/INDEX.TXT ]] && earlier=$(cat "$base/win/INDEX.TXT"; echo x)

  runIn "$base/win" "$base/win.out" "${wine[@]}" "$exe" "$@"
  local winStatus=$status
  local problems=()
  ((winStatus == expected)) || problems+=("status $winStatus, not $expected")
  local want=${output//\{DIR\}/$(dosDir Z "$base/win")}
  cmp -s "$base/win.out" <(printf '%s' "$want") ||
    problems+=("output $(od -c "$base/win.out" | head -5)")

  case $index in
    same)
      runIn "$base/linux" "$base/linux.out" "$linux" "$@"
      ((status == expected)) || problems+=("Linux status $status")
      if ! cmp -s "$base/win/INDEX.TXT" "$base/linux/INDEX.TXT"; then
        problems+=("INDEX.TXT differs from the Linux build's")
      fi
      ;;
    kept)
      [[ $(cat "$base/win/INDEX.TXT"; echo x) == "$earlier" ]] ||
        problems+=("the earlier INDEX.TXT was not kept")
      ;;
    none)
      [[ ! -e $base/win/INDEX.TXT ]] || problems+=("an INDEX.TXT was left")
      ;;
    windows)
      [[ -s $base/win/INDEX.TXT ]] || problems+=("no INDEX.TXT")
      ;;
  esac
  if ((${#problems[@]} > 0)); then
    failures=$((failures + 1))
    echo "FAIL $name:"
    printf '  %s\n' "${problems[@]}"
  else
    echo "ok   $name"
  fi
}

mixedCase() {
  printf '%s' "$alpha" >alpha.hlp
  printf '%s' "$beta" >Beta.HLP
  printf ';CONTEXT g\r\n;INDEX gamma\r\n' >GAMMA.hlp
  printf ';CONTEXT n\r\n;INDEX never\r\n' >notes.txt
  printf ';CONTEXT h\r\n;INDEX hidden\r\n' >.hidden.hlp
}
lowerCase() { printf '%s' "$alpha" >topics.hlp; }
longName() { printf '%s' "$beta" >averyverylongname.hlp; }
responseFile() {
  mixedCase
  printf ' alpha.hlp ,\r\nBeta.HLP,GAMMA.hlp\r\n' >list.rsp
}
caseTwins() {  # both can exist on the Linux side of Wine's drive Z:
  printf '%s' "$alpha" >Abc.hlp
  printf '%s' "$beta" >abc.HLP
}
nothing() { :; }
duplicate() {
  printf '%s' "$alpha" >alpha.hlp
  printf ';CONTEXT z\r\n;INDEX apple\r\n' >again.hlp
  printf 'earlier index\r\n' >INDEX.TXT
}
devices() {
  printf '%s' "$alpha" >alpha.hlp
  printf '%s' "$beta" >nul.hlp  # a file to Linux, the null device to Windows
}
deviceInDirectory() {
  printf '%s' "$alpha" >alpha.hlp
  mkdir sub
  printf '%s' "$beta" >sub/com1.hlp
}
backslashName() {  # a name legal on Linux, beside where a re-split leads
  printf '%s' "$alpha" >'a\b.hlp'
  mkdir a
  printf '%s' "$beta" >a/b.hlp
}
readOnly() {
  printf '%s' "$alpha" >alpha.hlp
  printf 'earlier index\r\n' >INDEX.TXT
  chmod 444 INDEX.TXT
}
highBytes() {
  printf '%s' "$accented" >$'caf\xc3\xa9.hlp'
  printf '%s' "$alpha" >alpha.hlp
  printf 'caf\xc3\xa9.hlp , alpha.hlp\r\n' >$'list\xc3\xa9.rsp'
}
byteOrderMarks() {  # as a Windows editor saves UTF-8
  printf '\xef\xbb\xbf%s' "$alpha" >alpha.hlp
  printf '\xef\xbb\xbf%s' "$beta" >beta.hlp
  printf '\xef\xbb\xbfalpha.hlp\r\nbeta.hlp\r\n' >list.rsp
}

row "wildcard over mixed-case names" 0 "" same mixedCase 100 '*.HLP'
row "lower-case file named in upper case" 0 "" same lowerCase 100 TOPICS.HLP
row "long name by its 8.3 cut" 0 "" same longName 5 AVERYVER.HLP
row "response file with CR LF and commas" 0 "" same responseFile 7 @list.rsp
row "case twins named in any case are ambiguous" 10 \
  $'Error: unable to open {DIR}\\ABC.HLP.\r\n' none caseTwins 1 ABC.HLP
row "case twins by wildcard, in byte order" 0 "" same caseTwins 1 'A*.HLP'
row "usage without arguments" 2 "$usage" none nothing
row "usage with a name as value" 2 "$usage" none lowerCase topics.hlp x.hlp
row "duplicate keeps an earlier INDEX.TXT" 4 \
  $'Error: index "apple" is duplicate\r\n' kept duplicate 1 alpha.hlp again.hlp
row "missing source" 10 $'Error: unable to open {DIR}\\MISSING.HLP.\r\n' none \
  lowerCase 1 topics.hlp missing.hlp
row "drive that does not exist" 10 $'Error: unable to open Q:\\X.HLP.\r\n' none \
  lowerCase 1 topics.hlp Q:x.hlp
row "device name as source" 10 $'Error: unable to open {DIR}\\NUL.HLP.\r\n' none \
  devices 1 alpha.hlp nul.hlp
row "device name in a directory" 10 $'Error: unable to open Z:SUB\\COM1.HLP.\r\n' \
  none deviceInDirectory 1 alpha.hlp sub\\com1.hlp
row "found name holding a backslash" 10 \
  $'Error: unable to open {DIR}\\a\\b.hlp.\r\n' none backslashName 1 '*.hlp'
row "read-only INDEX.TXT" 11 $'Error: unable to create INDEX.TXT\r\n' kept \
  readOnly 1 alpha.hlp
row "names with bytes 128-255" 0 "" same highBytes 100 $'caf\xc3\xa9.hlp' \
  alpha.hlp
row "bytes 128-255 by wildcard and response file" 0 "" same highBytes 100 \
  $'@list\xc3\xa9.rsp'
row "bytes 128-255 upper-cased only in ASCII" 0 "" same highBytes 100 \
  'CAF*.HLP' ALPHA.HLP
row "byte-order marks starting sources and a response file" 0 "" same \
  byteOrderMarks 100 @list.rsp

# In the command shell itself: *.HLP reaches the tool unexpanded, and a
# drive's current directory is the one the shell keeps for it.
inShell() {
  mixedCase
  mkdir -p "$prefixC/bruntel-away"
  printf '%s' "$away" >"$prefixC/bruntel-away/away.hlp"
}
away=$';CONTEXT away\r\n;INDEX elsewhere\r\n;ENDCONTEXT\r\n'
prefixC=$2/drive_c
winPath() { local path=$1; printf 'Z:%s' "${path//\//\\}"; }
rows=$((rows + 1))
base=$work/$rows
mkdir -p "$base/win" "$base/linux"
(cd "$base/win" && inShell)
mkdir -p "$base/linux/away"
printf '%s' "$away" >"$base/linux/away/away.hlp"
(cd "$base/win" && "${wine[@]}" cmd /c \
  "cd /d C:\\bruntel-away && cd /d $(winPath "$base/win") && $(winPath "$exe") 100 *.HLP C:AWAY.HLP" \
  >"$base/win.out" 2>"$base/win.err" </dev/null)
status=$?
(cd "$base/linux" && mixedCase && "$linux" 100 '*.HLP' away/AWAY.HLP >/dev/null)
if ((status == 0)) && [[ ! -s $base/win.out ]] &&
   cmp -s "$base/win/INDEX.TXT" "$base/linux/INDEX.TXT"; then
  echo "ok   command shell: *.HLP and another drive's current directory"
else
  failures=$((failures + 1))
  echo "FAIL command shell: another drive's current directory (status $status)"
  od -c "$base/win.out" | head -5
fi
rm -rf "$prefixC/bruntel-away"

# Ctrl-C while INDEX.TXT is being written (Wine turns SIGINT into it): the
# run ends with the interrupted status, 0xC000013A, of which a Linux caller
# sees the low byte, and leaves the earlier INDEX.TXT and no scratch file.
# The signal is sent once the scratch file appears beside INDEX.TXT; a run
# that finished first is tried again.
rows=$((rows + 1))
base=$work/$rows
mkdir -p "$base"
"$(dirname "$linux")/make_corpus" 42 300000 150 "$base" >/dev/null
scratch() { compgen -G "$base/.bruntel-*" >/dev/null; }
outcome="never interrupted while writing"
for attempt in 1 2 3 4 5; do
  printf 'earlier index\r\n' >"$base/INDEX.TXT"
  (cd "$base" && exec "${wine[@]}" "$exe" 100 '*.HLP' >/dev/null 2>&1 </dev/null) &
  pid=$!
  while ! scratch && kill -0 "$pid" 2>/dev/null; do
    sleep 0.002
  done
  kill -INT "$pid" 2>/dev/null
  wait "$pid"
  status=$?
  ((status == 0)) && continue
  # The wine server closes the dead process's handles, and so deletes the
  # scratch file, a moment after the process has ended.
  for _ in $(seq 200); do
    scratch || break
    sleep 0.01
  done
  if ((status == 0x3A)) && ! scratch &&
     [[ $(cat "$base/INDEX.TXT") == $'earlier index\r' ]]; then
    outcome=""
  else
    outcome="status $status, scratch file $(scratch && echo left || echo gone), INDEX.TXT $(head -c 20 "$base/INDEX.TXT" | od -An -c | head -1)"
  fi
  break
done
if [[ -z $outcome ]]; then
  echo "ok   Ctrl-C while writing leaves the earlier INDEX.TXT"
else
  failures=$((failures + 1))
  echo "FAIL Ctrl-C while writing leaves the earlier INDEX.TXT: $outcome"
fi

# Two runs side by side in one directory, as two builds started together:
# both end with 0, and INDEX.TXT is one of theirs, whole.
rows=$((rows + 1))
base=$work/$rows
mkdir -p "$base/linux"
"$(dirname "$linux")/make_corpus" 42 100000 50 "$base" >/dev/null
(cd "$base" && "$linux" 100 '*.HLP' && mv INDEX.TXT linux/100 &&
  "$linux" 200 '*.HLP' && mv INDEX.TXT linux/200)
outcome=""
for pair in 1 2 3 4 5; do
  (cd "$base" && exec "${wine[@]}" "$exe" 100 '*.HLP' >/dev/null 2>&1 </dev/null) &
  first=$!
  (cd "$base" && exec "${wine[@]}" "$exe" 200 '*.HLP' >/dev/null 2>&1 </dev/null) &
  second=$!
  wait "$first"
  firstStatus=$?
  wait "$second"
  secondStatus=$?
  if ((firstStatus != 0 || secondStatus != 0)); then
    outcome="statuses $firstStatus and $secondStatus"
  elif ! cmp -s "$base/INDEX.TXT" "$base/linux/100" &&
       ! cmp -s "$base/INDEX.TXT" "$base/linux/200"; then
    outcome="INDEX.TXT is neither run's"
  elif compgen -G "$base/.bruntel-*" >/dev/null; then
    outcome="a scratch file was left"
  fi
  [[ -z $outcome ]] || break
done
if [[ -z $outcome ]]; then
  echo "ok   two runs side by side leave one of their INDEX.TXT files whole"
else
  failures=$((failures + 1))
  echo "FAIL two runs side by side: $outcome (pair $pair)"
fi

echo "$rows rows, $failures failed"
((failures == 0))
