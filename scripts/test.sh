#!/usr/bin/env bash
# The test command: every part below (as .ci/run calls it), or the parts
# named, side by side:
#   release   the optimised build and its tests (the one others compare with)
#   asan      every test again under ASan and UBSan
#   windows   bruntel.exe cross-built with MinGW-w64, its tests under Wine
#   cross     each preset of CMakePresets.json that names a cross triple,
#             built and tested under qemu-user, each a part of its own too:
#             today s390x, i386, armhf, arm64, ppc64el, riscv64, mips64el,
#             mipsel and armel; and armel-clang, the armel tool alone built
#             by clang
#   package   scripts/check_tool.sh (the .deb) and scripts/check_zip.sh (the
#             Windows zip)
#   fuzz      scripts/fuzz.sh: each fuzz target for FUZZ_SECONDS
#   tidy      scripts/tidy.sh: clang-format and clang-tidy
# It installs the package sets of the parts it runs first (scripts/deps.sh).
# The parts share CMAKE_BUILD_PARALLEL_LEVEL jobs, by default one for each
# core: each builds and tests on a share of them, or on all that are free
# when little else is ready. A part that compares with the release build
# waits for that build only before its tests, and the release build is made
# when release itself is not among the parts. A line tells when each part
# starts a step and when it ends, and a table at the end gives each part's
# result, time and test count. Each part's whole log is build/logs/PART.log;
# the first part to fail stops the others, and the run ends with its name
# and the end of its log.
set -euo pipefail
cd "$(dirname "$0")/.."
begun=${EPOCHREALTIME/./}
loadBefore=$(cut -d' ' -f1-3 /proc/loadavg)

jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
if [[ ! $jobs =~ ^[1-9][0-9]*$ ]]; then
  echo "test.sh: CMAKE_BUILD_PARALLEL_LEVEL is '$jobs', not a number of jobs" >&2
  exit 2
fi
testJobs=${CTEST_PARALLEL_LEVEL:-}  # the tests' jobs in each part, if set
share=$((jobs >= 8 ? jobs / 4 : 1))
logs=build/logs

scripts/deps.sh build  # CMake reads the presets
mapfile -t architectures < <(cmake -P cmake/cross_presets.cmake | cut -d' ' -f1)
# POWER systems use 64 KiB pages: ppc64el's tests run a second time with
# qemu reporting pages of that size.
declare -A pageSizes=([ppc64el]=65536)

# The parts in the order of the end table, and the package sets of each.
known=(release asan windows "${architectures[@]}" armel-clang package fuzz tidy)
declare -A sets=([release]="build test" [asan]="build test"
                 [windows]="build test windows" [armel-clang]="build cross clang"
                 [package]="build test package windows" [fuzz]="build clang"
                 [tidy]="build test style windows")
for arch in "${architectures[@]}"; do sets[$arch]="build test cross"; done

requested=("$@")
((${#requested[@]} > 0)) || requested=(release asan windows cross package fuzz tidy)
declare -A wanted=()
for name in "${requested[@]}"; do
  if [[ $name == cross ]]; then
    for arch in "${architectures[@]}" armel-clang; do wanted[$arch]=1; done
  elif [[ -n ${sets[$name]+set} ]]; then
    wanted[$name]=1
  else
    echo "test.sh: no part '$name' (parts: ${known[*]}, or cross)" >&2
    exit 2
  fi
done
parts=()
needed=()
for part in "${known[@]}"; do
  [[ -n ${wanted[$part]:-} ]] || continue
  parts+=("$part")
  needed+=(${sets[$part]})
done
scripts/deps.sh $(printf '%s\n' "${needed[@]}" | sort -u)
wants() { [[ -n ${wanted[$1]:-} ]]; }

# The steps, each a command run in its part's log with its part's share of
# the jobs, once the steps it waits for have passed. The order here is the
# order in which ready steps take free jobs: what the others wait for, then
# the tests, whose longest runs are one process each and so had better
# start early, then what takes long.
stages=()
declare -A run=() after=()
stage() {  # part step "steps it waits for" command...
  stages+=("$1:$2")
  after[$1:$2]=$3
  local name=$1:$2
  shift 3
  run[$name]="$*"
}
builtOnly=()  # the builds made for others, whose own tests are not asked for
builtOnlyFor() { [[ " ${builtOnly[*]} " == *" $1 "* ]]; }
usesRelease=0
for part in windows "${architectures[@]}" package; do
  wants "$part" && usesRelease=1
done
if wants release || ((usesRelease)); then
  stage release build "" build release
  wants release || builtOnly+=(release)
fi
wants release && stage release test release:build ctest --preset release
wants asan && stage asan test asan:build ctest --preset asan
wants windows && stage windows test "windows:build release:build" ctest --preset windows
for arch in "${architectures[@]}"; do
  wants "$arch" && stage "$arch" test "$arch:build release:build" emulatedTests "$arch"
done
wants tidy && stage tidy check "release:build windows:build" scripts/tidy.sh
wants fuzz && stage fuzz run "" scripts/fuzz.sh
wants asan && stage asan build "" build asan
if wants windows || wants package; then
  stage windows build "" build windows
  wants windows || builtOnly+=(windows)
fi
for arch in "${architectures[@]}" armel-clang; do
  wants "$arch" && stage "$arch" build "" build "$arch"
done
if wants package; then
  # After the release and Windows tests, which build in those trees too.
  stage package deb "release:test release:build" scripts/check_tool.sh
  stage package zip "package:deb windows:test windows:build" scripts/check_zip.sh
fi
# A step this run does not make is not waited for.
for name in "${stages[@]}"; do
  waits=""
  for wait in ${after[$name]}; do
    [[ -z ${run[$wait]+made} ]] || waits+=" $wait"
  done
  after[$name]=$waits
done

# Configures and builds a preset; a warning printed by either fails it.
build() {  # preset
  local from warnings
  from=$(stat -c %s "$log")
  cmake --preset "$1"
  cmake --build "build/$1"
  warnings=$(tail -c +"$((from + 1))" "$log" | grep -i -A 3 warning || true)
  if [[ -n $warnings ]]; then
    echo "test.sh: building $1 printed warnings:"
    echo "$warnings"
    return 1
  fi
}
# A cross build's tests, under qemu-user.
emulatedTests() {  # preset
  local tests=(ctest --test-dir "build/$1" --output-on-failure --no-tests=error
               --timeout 900)
  "${tests[@]}"
  if [[ -n ${pageSizes[$1]:-} ]]; then
    echo "The tests again, with qemu reporting pages of ${pageSizes[$1]} bytes:"
    QEMU_PAGESIZE=${pageSizes[$1]} "${tests[@]}"
  fi
}

now() { echo "${EPOCHREALTIME/./}"; }
clock() {  # microseconds -> m:ss
  local seconds=$(($1 / 1000000))
  printf '%d:%02d' $((seconds / 60)) $((seconds % 60))
}
say() { echo "[$(clock $(($(now) - begun)))] $*"; }
# The processor time, user and system, of what a part's steps ran: each
# step leaves the shell's `times` in build/logs/PART.times, two lines, the
# second its processes'.
used() {  # part... -> m:ss, all of them together
  local part files=()
  for part in "$@"; do files+=("$logs/$part.times"); done
  awk 'function seconds(t) { split(t, p, "m"); return p[1] * 60 + p[2] }
       FNR % 2 == 0 { sum += seconds($1) + seconds($2) }
       END { printf "%d:%02d", sum / 60, sum % 60 }' "${files[@]}"
}
# What a part's log says it tested.
counted() {  # part
  local log=$logs/$1.log
  case $1 in
    fuzz) echo "$(grep -c ', no finding$' "$log") targets" ;;
    tidy) sed -n 's/^clang-tidy: \([0-9]*\) files.*/\1 files/p' "$log" ;;
    package) echo "deb, zip" ;;
    armel-clang) echo "built" ;;
    *)
      if builtOnlyFor "$1"; then
        echo "built"
      else
        sed -n 's/.* tests failed out of \([0-9]*\)$/\1/p' "$log" | paste -sd+ |
          sed 's/+/ + /g'
      fi
      ;;
  esac
}

declare -A state=() width=() startedAt=() stageOf=() partTime=() partResult=()
for name in "${stages[@]}"; do state[$name]=waiting; done
free=$jobs
mkdir -p "$logs"

stopAll() {
  local pid
  set +m  # no report of each job as it ends
  for pid in "${!stageOf[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || true; done
  local name part
  for pid in "${!stageOf[@]}"; do
    wait "$pid" 2>/dev/null || true
    name=${stageOf[$pid]}
    part=${name%%:*}
    state[$name]=stopped
    partResult[$part]=stopped
    partTime[$part]=$((${partTime[$part]} + $(now) - ${startedAt[$name]}))
    unset "stageOf[$pid]"
  done
}
trap 'stopAll; echo "test.sh: interrupted" >&2; exit 130' INT TERM

launch() {  # stage jobs
  local name=$1 part=${1%%:*}
  if [[ -z ${partResult[$part]:-} ]]; then
    : >"$logs/$part.log"
    : >"$logs/$part.times"
    partResult[$part]=running
    partTime[$part]=0
  fi
  say "$part: ${name#*:}, $2 job$( (($2 == 1)) || echo s)"
  (
    set +m
    export CMAKE_BUILD_PARALLEL_LEVEL=$2 CTEST_PARALLEL_LEVEL=${testJobs:-$2}
    log=$logs/$part.log
    trap 'times >>"$logs/$part.times"' EXIT
    ${run[$name]}
  ) >>"$logs/$part.log" 2>&1 </dev/null &
  stageOf[$!]=$name
  state[$name]=running
  width[$name]=$2
  startedAt[$name]=$(now)
  free=$((free - $2))
}

# Each step runs in a process group of its own, which a failure elsewhere
# stops whole.
set -m
failed=""
counts='^[0-9][0-9+ ]*$'
while :; do
  ready=()
  for name in "${stages[@]}"; do
    [[ ${state[$name]} == waiting ]] || continue
    waits=0
    for wait in ${after[$name]}; do
      [[ ${state[$wait]} == passed ]] || waits=1
    done
    ((waits)) || ready+=("$name")
  done
  for ((i = 0; i < ${#ready[@]} && free > 0; i++)); do
    # A share, or more when the free jobs outnumber the steps ready.
    given=$((free / (${#ready[@]} - i)))
    ((given >= share)) || given=$((share < free ? share : free))
    launch "${ready[i]}" "$given"
  done
  ((${#stageOf[@]} > 0)) || break

  status=0
  wait -n -p finished || status=$?
  name=${stageOf[$finished]}
  unset "stageOf[$finished]"
  part=${name%%:*}
  free=$((free + ${width[$name]}))
  partTime[$part]=$((${partTime[$part]} + $(now) - ${startedAt[$name]}))
  if ((status != 0)); then
    state[$name]=failed
    partResult[$part]=FAILED
    failed=$part
    say "$part: FAILED in ${name#*:} (status $status)"
    stopAll
    break
  fi
  state[$name]=passed
  last=1
  for other in "${stages[@]}"; do
    [[ ${other%%:*} != "$part" || ${state[$other]} == passed ]] || last=0
  done
  if ((last)); then
    partResult[$part]=passed
    tested=$(counted "$part")
    [[ ! $tested =~ $counts ]] || tested+=" tests"
    say "$part: passed in $(clock "${partTime[$part]}")${tested:+, $tested}"
  fi
done
set +m

echo
echo "| part | result | time | processor time | tests |"
echo "| --- | --- | ---: | ---: | ---: |"
shown=()
for part in "${known[@]}"; do
  wants "$part" || builtOnlyFor "$part" || continue
  [[ -z ${partTime[$part]:-} ]] || shown+=("$part")
  result=${partResult[$part]:-not run}
  time=""
  cpu=""
  if [[ -n ${partTime[$part]:-} ]]; then
    time=$(clock "${partTime[$part]}")
    cpu=$(used "$part")
  fi
  tested=""
  [[ $result != passed ]] || tested=$(counted "$part")
  ! builtOnlyFor "$part" || part="$part (build)"
  echo "| $part | $result | $time | $cpu | $tested |"
done
total=$(clock $(($(now) - begun)))
echo "| all | $([[ -n $failed ]] && echo FAILED || echo passed) | $total | $( ((${#shown[@]} == 0)) || used "${shown[@]}") | |"
echo
echo "$(nproc) of $(nproc --all) cores, $jobs jobs, a part's share $share; load average" \
     "$loadBefore before, $(cut -d' ' -f1-3 /proc/loadavg) after." \
     "A part's time is that of its own steps, waits excluded; its processor" \
     "time, user and system, that of everything they ran; its log is" \
     "build/logs/PART.log."
if [[ -n $failed ]]; then
  echo
  echo "The end of build/logs/$failed.log:"
  tail -n 40 "$logs/$failed.log"
  echo "test.sh: $failed failed; its whole log is build/logs/$failed.log" >&2
  exit 1
fi
if (($# == 0)); then
  echo "All tests passed in $total."
else
  echo "Passed in $total: ${parts[*]}"
fi
