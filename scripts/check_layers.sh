#!/usr/bin/env bash
# Fails when an include points the wrong way: index/ includes nothing else
# of the project, the DOS rules include no host, no adapter includes the
# DOS file service, no product folder includes test support, no header
# reaches itself through its includes, and operating-system headers appear
# only in the host adapters and the heap.
# (A call through a hand-written declaration is caught by the link instead,
# by the planted calls of cmake/tests.cmake, whose rows must agree with the
# table here.)
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
complain() {
  echo "layering: $1" >&2
  status=1
}

# Which project folders each product folder may include from.
declare -A allowed=(
  [index]="index"
  [dos]="dos"
  [heap]="heap"
  [host]="host dos"
  [cmdline]="cmdline dos host"
  [builder]="builder cmdline dos host index"
)
os_headers='<(unistd|fcntl|dirent|signal|poll|windows|winbase|io|direct|pthread)\.h>|<sys/'

for folder in "${!allowed[@]}"; do
  for file in $(git ls-files "$folder/*.h" "$folder/*.cc"); do
    case "$file" in *_test.cc) continue ;; esac
    while IFS= read -r include; do
      target=${include%%/*}
      if [[ " ${allowed[$folder]} " != *" $target "* ]]; then
        complain "$file includes \"$include\""
      fi
    done < <(sed -n -E 's/^#include "([^"]+)".*/\1/p' "$file")
    # Only the adapters and the heap reach the operating system.
    case "$file" in
      host/posix_host.cc | host/win32_host.cc | heap/*) ;;
      *)
        if grep -E -q "^#include ($os_headers)" "$file"; then
          complain "$file includes an operating-system header"
        fi
        ;;
    esac
  done
done

# The adapters are what the DOS file service is written over, and know
# nothing of it: none of them, real, fake or faulty, includes it.
for file in $(git ls-files 'host/posix_host.*' 'host/win32_host.*' \
                'host/posix_hidden.h' 'host/process.h' 'testing/fake_host.*' \
                'testing/faulty_host.*'); do
  if grep -q '^#include "host/dos_files.h"' "$file"; then
    complain "$file, an adapter, includes the DOS file service"
  fi
done

# The link guard (cmake/tests.cmake) plants a call for every pair of
# folders this table forbids, and its rows agree with the table.
rows() {
  sed -n -E "s/^bruntel_$1_call\( *([a-z]+) +[^ ]+ +([a-z]+)\)\$/\1 \2/p" \
    cmake/tests.cmake
}
forbiddenRows=$(rows forbidden)
while read -r from into; do
  [[ " ${allowed[$from]:-} " == *" $into "* ]] ||
    complain "cmake/tests.cmake expects $from to link with $into, which it may not use"
done < <(rows allowed)
for from in "${!allowed[@]}"; do
  for into in "${!allowed[@]}"; do
    planted=no
    grep -qx "$from $into" <<<"$forbiddenRows" && planted=yes
    if [[ " ${allowed[$from]} " == *" $into "* ]]; then
      [[ $planted == no ]] ||
        complain "cmake/tests.cmake forbids a call $from may make into $into"
    elif [[ $planted == no ]]; then
      complain "cmake/tests.cmake plants no call from $from into $into"
    fi
  done
done

# A header of index/ that says it is private to index/ is included only
# there and by the tree check of testing/.
for header in $(grep -l '^// Private to index/' index/*.h); do
  for file in $(git ls-files '*.h' '*.cc' |
                grep -v -e '^index/' -e '^testing/tree_check\.cc$'); do
    if grep -q "^#include \"$header\"" "$file"; then
      complain "$file includes $header, which is private to index/"
    fi
  done
done

# No header reaches itself through its includes: "#pragma once" would hide
# such a loop, and which half is complete would then depend on which was
# included first.
declare -A includes=()
for file in $(git ls-files '*.h'); do
  includes[$file]=$(sed -n -E 's/^#include "([^"]+)".*/\1/p' "$file" | tr '\n' ' ')
done
for header in "${!includes[@]}"; do
  declare -A seen=()
  pending=(${includes[$header]})
  while ((${#pending[@]} > 0)); do
    next=${pending[0]}
    pending=("${pending[@]:1}")
    [[ -n ${seen[$next]:-} ]] && continue
    seen[$next]=1
    if [[ $next == "$header" ]]; then
      complain "$header includes itself through its includes"
      break
    fi
    pending+=(${includes[$next]:-})
  done
  unset seen
done
exit $status
