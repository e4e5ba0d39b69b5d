#!/usr/bin/env bash
# Fails when the benchmark's limit program does not do the tool's job: on
# generated corpora and on sources with the reading rules' edge cases, it
# must end with the tool's status and message and write its INDEX.TXT, byte
# for byte.
#   check_limit.sh LIMIT BRUNTEL MAKE_CORPUS
set -euo pipefail
limit=$1
tool=$2
makeCorpus=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

# Runs both in `dir` on its sources, the tool by wildcard and the limit by
# the names the wildcard finds, in the same order.
compare() {  # name dir
  local sources
  mapfile -t sources < <(cd "$2" && LC_ALL=C ls -- *.hlp)
  local limitStatus=0 toolStatus=0
  (cd "$2" && rm -f INDEX.TXT && "$limit" 7 "${sources[@]}" >limit.said) || limitStatus=$?
  [[ -f $2/INDEX.TXT ]] && mv "$2/INDEX.TXT" "$2/limit.index"
  (cd "$2" && "$tool" 7 '*.HLP' >tool.said) || toolStatus=$?
  if ((limitStatus != toolStatus)) || ! cmp -s "$2/limit.said" "$2/tool.said"; then
    echo "check_limit: $1: the limit program ended with $limitStatus, the tool with $toolStatus" >&2
    status=1
  elif [[ -f $2/INDEX.TXT ]] && ! cmp -s "$2/limit.index" "$2/INDEX.TXT"; then
    echo "check_limit: $1: the limit program's INDEX.TXT is not the tool's" >&2
    status=1
  fi
}

for corpus in "--realistic 42 10000 5" "42 3000 2"; do
  dir=$work/corpus-${corpus// /-}
  mkdir -p "$dir"
  # shellcheck disable=SC2086
  "$makeCorpus" $corpus "$dir" >/dev/null
  compare "corpus $corpus" "$dir"
done

# The reading rules' edge cases: a line longer than a piece, one of exactly
# a piece, carriage returns inside a line, a NUL, keywords in any case and
# run into their text, a blank before a keyword, a long context name, a
# block left open, bytes above 127, and a Ctrl-Z that ends the file.
edges=$work/edges
mkdir -p "$edges"
long=$(printf 'x%.0s' {1..300})
piece=$(printf 'y%.0s' {1..248})
{
  printf ';CONTEXT first_topic_with_a_name_over_thirty_two_characters\r\n'
  printf ';INDEX %s\r\n' "$long"
  printf ';INDEX %s\n\n' "$piece"
  printf ';index lower\r\n;Index Mixed\r\n;INDEXES glued\r\n ;INDEX not an index line\r\n'
  printf ';INDEX car\rriage\r\r\n;INDEX nul\0after\r\n;INDEX \t  trailing  \r\n'
  printf ';INDEX \x80\xff high\r\n;INDEX Zebra\r\n;INDEX apple\r\n;CONTEXT ignored\r\n'
  printf ';ENDCONTEXT\r\n;INDEX outside\r\n;CONTEXT second\r\n;INDEX\r\n'
  printf ';INDEX last\x1a;INDEX after the end\r\n'
} >"$edges/a.hlp"
printf ';context third = 5\n;INDEX 42nd\n;INDEX Banana\n' >"$edges/b.hlp"
compare "edge cases" "$edges"

# A repeat: the same message and status, and no INDEX.TXT from either.
repeat=$work/repeat
mkdir -p "$repeat"
printf ';CONTEXT a\r\n;INDEX one\r\n;INDEX two\r\n' >"$repeat/a.hlp"
printf ';CONTEXT b\r\n;INDEX three\r\n;INDEX two\r\n' >"$repeat/b.hlp"
compare "a repeat" "$repeat"
exit $status
