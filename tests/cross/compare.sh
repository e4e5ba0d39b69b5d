#!/usr/bin/env bash
# Runs a cross-built bruntel under its emulator and the x86-64 build on the
# same inputs, one after the other in the same directory, and requires the
# same exit status, the same messages and the same INDEX.TXT (or the same
# earlier one kept) byte for byte. With "checker" last, the two builds'
# bruntel-check on the same cases: the same status and report.
#   compare.sh EMULATOR CROSS_BRUNTEL REFERENCE_BRUNTEL EXAMPLES WORK_DIR [checker]
set -uo pipefail

emulator=$1
cross=$(realpath "$2")
reference=$(realpath -m "$3")
examples=$(realpath "$4")
work=$(realpath -m "$5")
mode=${6:-tool}
here=$(dirname "$(realpath "$0")")
if [[ ! -x $reference ]]; then
  echo "no x86-64 build at $reference (cmake --workflow --preset release makes it)"
  exit 77
fi

rm -rf "$work"
mkdir -p "$work"
failures=0

# corpus DIR PLANT [SOURCES PHRASES]: eight sources of 6000 phrases unless
# told (see corpus.awk).
corpus() {
  LC_ALL=C awk -v dir="$1" -v sources="${3:-8}" -v phrases="${4:-6000}" \
    -v plant="$2" -f "$here/corpus.awk"
}
examples() { cp "$examples"/*.hlp "$1"; }
earlier() { printf 'earlier index\r\n' >"$1/INDEX.TXT"; }
nothing() { :; }

# compare NAME STATUS CHECK_STATUS SETUP ARGS...: SETUP fills the run's
# directory afresh for each build; STATUS is what both tools must end with,
# CHECK_STATUS what both checkers must.
compare() {
  local name=$1 expected=$2 setup=$4
  [[ $mode == checker ]] && expected=$3
  shift 4
  local base=$work/$name run=$work/$name/run
  mkdir -p "$base"
  local build
  for build in cross reference; do
    rm -rf "$run"
    mkdir "$run"
    $setup "$run"
    if [[ $build == cross ]]; then
      (cd "$run" && "$emulator" "$cross" "$@" >"$base/$build.out" \
        2>"$base/$build.err" </dev/null)
    else
      (cd "$run" && "$reference" "$@" >"$base/$build.out" \
        2>"$base/$build.err" </dev/null)
    fi
    echo $? >"$base/$build.status"
    if [[ -e $run/INDEX.TXT ]]; then
      mv "$run/INDEX.TXT" "$base/$build.index"
    else
      echo "no INDEX.TXT" >"$base/$build.index"
    fi
  done
  local problems=()
  [[ $(<"$base/reference.status") == "$expected" ]] ||
    problems+=("the x86-64 build ended with $(<"$base/reference.status"), not $expected")
  local part
  for part in status out err index; do
    cmp -s "$base/cross.$part" "$base/reference.$part" ||
      problems+=("$part differs: $(cmp "$base/cross.$part" "$base/reference.$part" 2>&1)")
  done
  if ((${#problems[@]} > 0)); then
    failures=$((failures + 1))
    echo "FAIL $name:"
    printf '  %s\n' "${problems[@]}"
  else
    echo "ok   $name"
  fi
}

corpusClean() { corpus "$1" none; }
corpusRepeatInBatch() { corpus "$1" batch && earlier "$1"; }
corpusRepeatAcrossSources() { corpus "$1" sources && earlier "$1"; }
missing() { examples "$1" && earlier "$1"; }
# 10^5 phrases, the last source repeating one of the first near its end.
corpusRepeatLate() { corpus "$1" late 10 10000 && earlier "$1"; }
# 20,000 sources in nested folders named by one response file (see
# response.awk), made once and copied for each run.
responseFile() {
  if [[ ! -d $work/response-project ]]; then
    mkdir "$work/response-project"
    LC_ALL=C awk -v dir="$work/response-project" -f "$here/response.awk"
  fi
  cp -R "$work/response-project/." "$1"
}
# Bytes 128-255 in file, folder and context names and in phrases, one
# source for each byte. A context name ends at its first byte that is no
# ASCII letter, digit or "_"; names are matched and upper-cased as bytes.
highBytes() {
  LC_ALL=C awk -v dir="$1" 'BEGIN {
    for (b = 128; b < 256; b++) {
      c = sprintf("%c", b)
      file = dir "/h" c ".hlp"
      printf ";CONTEXT t%d%s_x\r\n;INDEX %s\r\n;INDEX a%sb\r\n", b, c, c, c >file
      printf ";INDEX word%s\r\n;ENDCONTEXT\r\n", c >file
      close(file)
    }
  }'
  mkdir "$1/$(printf 'Men\374')"
  printf ';CONTEXT caf\351_menu\r\n;INDEX Caf\351\r\n;ENDCONTEXT\r\n' \
    >"$1/$(printf 'Men\374/CAF\351.hlp')"
}
# What only looks right: a mistyped, an indented and a continued keyword,
# a context name of two topics, a source saved as UTF-16, a response-file
# line that looks like a comment, a NUL byte and a tab in a file name.
lookalikes() {
  printf ';CONTEXT one\r\n;INDX a\r\n  ;INDEX b\r\n%s;INDEX c\r\n;ENDCONTEXT\r\n' \
    "$(printf 'x%.0s' {1..255})" >"$1/one.hlp"
  printf ';CONTEXT one\r\n;INDEX d\0e\r\n;ENDCONTEXT\r\n' >"$1/$(printf 'two\t.hlp')"
  printf '\xff\xfe;\0C\0' >"$1/wide.hlp"
  printf '# the sources\r\n*.hlp\r\n' >"$1/list.rsp"
}
# Two sources holding the same two phrases in opposite orders: the phrase
# refused shows which was read first. A wildcard's matches come in byte
# order, "az.hlp" before "a\351.hlp", also where char is signed.
highByteOrder() {
  printf ';CONTEXT first\r\n;INDEX one\r\n;INDEX two\r\n;ENDCONTEXT\r\n' \
    >"$1/$(printf 'a\351.hlp')"
  printf ';CONTEXT second\r\n;INDEX two\r\n;INDEX one\r\n;ENDCONTEXT\r\n' \
    >"$1/az.hlp"
}

compare examples 0 0 examples 100 '*.HLP'
compare corpus 0 1 corpusClean 100 '*.HLP'
compare repeat-in-one-batch 4 4 corpusRepeatInBatch 100 '*.HLP'
compare repeat-across-sources 4 4 corpusRepeatAcrossSources 100 '*.HLP'
compare repeat-late-in-100000 4 4 corpusRepeatLate 100 '*.HLP'
compare response-file-40000-items 0 0 responseFile 100 @list.rsp
compare high-bytes 0 1 highBytes 100 '*.HLP' "$(printf 'men\374/caf\351.hlp')"
compare high-byte-order 4 4 highByteOrder 100 'A*.HLP'
compare missing-source 10 10 missing 1 intro.hlp missing.hlp
compare usage 2 2 nothing
compare lookalikes 10 10 lookalikes 100 @list.rsp
compare github-form 2 10 lookalikes --format=github 100 @list.rsp

((failures == 0))
