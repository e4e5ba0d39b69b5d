#!/usr/bin/env bash
# Times the whole tool against the floor (cat of the same sources, started
# directly and writing a new file, as the tool does), a shell pipeline that
# only finds the unique phrases, and the limit program (bench/limit.cc: the
# same reading, a first-wins set, byte order, the same INDEX.TXT), on
# generated corpora of 10^3 to 10^7 phrases (about 2,000 per source), plain
# and realistic, and on 25,000 and 50,000 small sources. Every command is
# timed warm (right after a run of itself) and cold (right after
# fill_memory has filled and freed memory in small blocks, so that no page
# an earlier run freed is waiting). Then the tool and the checker on
# 200,000 phrases that share the collection's old hash beside 200,000 of
# the same length, and the tool beside the pipeline at 10^6 on a busy
# machine: a memory load (bench/load.cc) on half the cores, 15 rounds.
# Prints Markdown tables of medians, with the least and largest of the
# paired rounds, how the cost per phrase grows with the size, and the
# targets as PASS or MISS. The limit program's INDEX.TXT must be the
# tool's, byte for byte, on every corpus.
#
# Settings: RUNS timed rounds per command (default 5; four times as many up
# to 10^4 phrases), SIZES the phrase counts, CORPORA "plain realistic" or
# either, TOOL another build of the tool, CHECKER_TOOL another build of the
# checker, BEFORE an earlier build timed in
# the same rounds (a table of it beside the tool follows), COLD_MIB how much
# fill_memory fills (default 1536), MANY_SOURCES=0 leaves out the
# small-sources table, CHECKER=0 the checker's table, ITEM_LISTS=0 the
# item-list table, COLLIDING=0 the colliding phrases, BUSY=0 the busy
# machine; BUSY_WORKERS and BUSY_MIB set its load (half the cores, 256 MiB
# each). CHECK_TARGETS=1 makes a missed target fail the script.
# SIZES= CORPORA= MANY_SOURCES=0 CHECKER=0 COLLIDING=0 BUSY=0 times only
# the item lists.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${RUNS:-5}
sizes=${SIZES-"1000 10000 100000 1000000 10000000"}
modes=${CORPORA-"plain realistic"}
coldMiB=${COLD_MIB:-1536}

scripts/deps.sh build test
cmake --preset release >/dev/null
cmake --build --preset release --target bruntel bruntel-check make_corpus measure \
  fill_memory limit load >/dev/null

build=$PWD/build/release
corpora=$PWD/build/bench-corpora
tool=${TOOL:-$build/bruntel}  # TOOL times another build of the tool
before=${BEFORE:-}
checker=${CHECKER_TOOL:-$build/bruntel-check}
measure=$build/measure
cold=(--cold "$build/fill_memory" "$coldMiB" --)
pipeline="LC_ALL=C grep -ih '^;index' *.hlp | LC_ALL=C sort -u --parallel=1"
results=$(mktemp)
# Sorting a few numbers in awk, and their median: every summary's.
medians='
  function sort(v, m,   i, j, t) {
    for (i = 2; i <= m; ++i)
      for (j = i; j > 1 && v[j - 1] > v[j]; --j) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
  }
  function median(v, m) { sort(v, m); return m % 2 ? v[(m + 1) / 2] : (v[m / 2] + v[m / 2 + 1]) / 2 }'
loadPid=
trap 'rm -f "$results"; [[ -z $loadPid ]] || kill "$loadPid" 2>/dev/null || true' EXIT

corpus() {  # mode phrases sources -> directory, generated once
  local dir=$corpora/$1-p$2-s$3
  if [[ ! -f $dir/.done ]]; then
    rm -rf "$dir" && mkdir -p "$dir"
    local mode=()
    [[ $1 != plain ]] && mode=(--"$1")
    "$build/make_corpus" "${mode[@]}" 42 "$2" "$3" "$dir" >"$dir/.stats"
    (cd "$dir" && ls -- *.hlp >"$dir/.rsp")
    touch "$dir/.done"
  fi
  echo "$dir"
}

# The limit program's INDEX.TXT must be the tool's.
sameIndex() {  # directory
  local sources
  mapfile -t sources <"$1/.rsp"
  (cd "$1" && "$build/limit" 100 "${sources[@]}" >/dev/null && mv INDEX.TXT limit.out &&
     "$tool" 100 '*.HLP' >/dev/null && cmp -s INDEX.TXT limit.out) || {
    echo "bench: the limit program's INDEX.TXT is not the tool's in $1" >&2
    exit 1
  }
  rm -f "$1/limit.out"
}

# Interleaved paired rounds: each round times the tool, the floor, the
# pipeline, the limit program and BEFORE once each warm and once cold, so
# that the load of a shared machine falls on all of them alike. Prints one
# line a round: "tool-warm tool-cold floor-warm floor-cold pipeline-warm
# pipeline-cold limit-warm limit-cold tool-KiB before-warm before-cold
# before-KiB" (seconds; the before fields 0 without BEFORE). The tool,
# cat and the limit are started directly, without a shell, each writing a
# file it creates anew (measure removes it before each run, so none pays
# for truncating the one before's); the pipeline is a shell's.
rounds() {  # rounds directory
  local sources
  mapfile -t sources <"$2/.rsp"
  for ((round = 0; round < $1; ++round)); do
    read -r tw kw tc kc < <("$measure" "${cold[@]}" --creates INDEX.TXT 1 "$2" \
                            "$tool" 100 '*.HLP')
    read -r cw _ cc _ < <("$measure" "${cold[@]}" --to floor.out 1 "$2" \
                          cat -- "${sources[@]}")
    read -r pw _ pc _ < <("$measure" "${cold[@]}" 1 "$2" sh -c "$pipeline")
    read -r lw _ lc _ < <("$measure" "${cold[@]}" --creates INDEX.TXT 1 "$2" \
                          "$build/limit" 100 "${sources[@]}")
    local bw=0 bc=0 bk=0 kb=0
    if [[ -n $before ]]; then
      read -r bw bk bc kb < <("$measure" "${cold[@]}" --creates INDEX.TXT 1 "$2" \
                              "$before" 100 '*.HLP')
      bk=$((bk > kb ? bk : kb))
    fi
    echo "$tw $tc $cw $cc $pw $pc $lw $lc $((kw > kc ? kw : kc)) $bw $bc $bk"
  done
}

# Reads the rounds of one corpus and prints its two table rows, warm and
# cold: medians per phrase, the ratios as the median of the rounds' own
# ratios with their least and largest. Appends "mode phrases run
# tool/floor tool/pipeline bytes/phrase tool-µs/phrase tool/limit" to the
# results for the growth table and the targets, and with BEFORE "before
# mode phrases run before-µs/phrase before/pipeline before-bytes/phrase".
summarise() {  # mode phrases sources
  awk -v mode="$1" -v n="$2" -v s="$3" -v results="$results" "$medians"'
    function spread(v, m,   med) {
      med = median(v, m)
      return sprintf("%.2f (%.2f–%.2f)", med, v[1], v[m])
    }
    { for (col = 1; col <= 12; ++col) t[NR, col] = $col; if ($9 > k) k = $9; if ($12 > kb) kb = $12 }
    END {
      split("warm cold", name)
      for (r = 1; r <= 2; ++r) {
        for (i = 1; i <= NR; ++i) {
          a[i] = t[i, r] * 1e6 / n; c[i] = t[i, r + 2] * 1e6 / n; p[i] = t[i, r + 4] * 1e6 / n
          l[i] = t[i, r + 6] * 1e6 / n; b[i] = t[i, r + 9] * 1e6 / n
          ac[i] = t[i, r] / t[i, r + 2]; ap[i] = t[i, r] / t[i, r + 4]; al[i] = t[i, r] / t[i, r + 6]
          bp[i] = t[i, r + 9] / t[i, r + 4]
        }
        tool = spread(a, NR); toolCat = spread(ac, NR); toolPipe = spread(ap, NR); toolLimit = spread(al, NR)
        printf "| %s | %d | %d | %s | %s | %.3f | %.3f | %.3f | %s | %s | %s | %.0f |\n", mode, n, s,
          name[r], tool, median(c, NR), median(p, NR), median(l, NR), toolCat, toolPipe, toolLimit,
          k * 1024 / n
        printf "%s %d %s %.4f %.4f %.1f %.4f %.4f\n", mode, n, name[r], median(ac, NR),
          median(ap, NR), k * 1024 / n, median(a, NR), median(al, NR) >>results
        if (t[1, 10] > 0)
          printf "before %s %d %s %.4f %.4f %.1f\n", mode, n, name[r], median(b, NR),
            median(bp, NR), kb * 1024 / n >>results
      }
    }'
}

bench/check_corpus.sh "$build/make_corpus"
echo
echo "Load before: $(uptime)"
echo
echo "| corpus | phrases | sources | run | bruntel µs/phrase | floor µs/phrase | pipeline µs/phrase | limit µs/phrase | bruntel/floor | bruntel/pipeline | bruntel/limit | bytes/phrase |"
echo "|---|---:|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|"
for mode in $modes; do
  for n in $sizes; do
    sources=$(((n + 1999) / 2000))
    dir=$(corpus "$mode" "$n" "$sources")
    sameIndex "$dir"
    count=$runs
    ((n <= 10000)) && count=$((runs * 4))
    rounds "$count" "$dir" | summarise "$mode" "$n" "$sources"
  done
done
echo
echo "Corpus statistics (shares of the phrases; mean length in bytes):"
for mode in $modes; do
  for n in $sizes; do
    echo "- $mode: $(cat "$corpora/$mode-p$n-s$(((n + 1999) / 2000))/.stats")"
  done
done

# How the cost per phrase grows: the medians above, each size beside the
# one before it.
echo
echo "| corpus | phrases | warm µs/phrase | cold µs/phrase | cold × the size before | bytes/phrase |"
echo "|---|---:|---:|---:|---:|---:|"
awk '$3 == "warm" { warm[$1, $2] = $7 }
     $3 == "cold" && $1 != "checker" && $1 != "before" && $1 != "busy" && $1 != "colliding" {
       print $1, $2, warm[$1, $2], $7, $6 }' "$results" |
  awk '{
    step = $1 == mode && previous > 0 ? sprintf("%.2f", $4 / previous) : "–"
    printf "| %s | %d | %.2f | %.2f | %s | %.0f |\n", $1, $2, $3, $4, step, $5
    mode = $1; previous = $4
  }'

if [[ -n $before ]]; then
  # The earlier build beside the tool, from the same rounds.
  echo
  echo "| corpus | phrases | run | before µs/phrase | now µs/phrase | now/before | before/pipeline | now/pipeline | bytes/phrase before | now |"
  echo "|---|---:|---|---:|---:|---:|---:|---:|---:|---:|"
  awk 'FNR == NR { if ($1 == "before") { b[$2, $3, $4] = $5; bp[$2, $3, $4] = $6; bk[$2, $3, $4] = $7 }
                   next }
       (($1, $2, $3) in b) {
         printf "| %s | %d | %s | %.2f | %.2f | %.2f | %.2f | %.2f | %.0f | %.0f |\n", $1, $2, $3,
           b[$1, $2, $3], $7, $7 / b[$1, $2, $3], bp[$1, $2, $3], $5, bk[$1, $2, $3], $6 }' \
    "$results" "$results"
fi

if [[ ${MANY_SOURCES:-1} != 0 ]]; then
  echo
  echo "| sources (2 phrases each) | run | floor s | bruntel 1 *.HLP s | × floor | bruntel 1 @list s | × floor |"
  echo "|---:|---|---:|---:|---:|---:|---:|"
  for count in 25000 50000; do
    dir=$(corpus plain $((count * 2)) "$count")
    mapfile -t sources <"$dir/.rsp"
    read -r cw _ cc _ < <("$measure" "${cold[@]}" --to floor.out "$runs" "$dir" \
                          cat -- "${sources[@]}")
    read -r sw _ sc _ < <("$measure" "${cold[@]}" --creates INDEX.TXT "$runs" \
                          "$dir" "$tool" 1 '*.HLP')
    read -r lw _ lc _ < <("$measure" "${cold[@]}" --creates INDEX.TXT "$runs" \
                          "$dir" "$tool" 1 "@$dir/.rsp")
    awk -v n="$count" -v cw="$cw" -v cc="$cc" -v sw="$sw" -v sc="$sc" -v lw="$lw" -v lc="$lc" 'BEGIN {
      printf "| %d | warm | %.3f | %.3f | %.2f | %.3f | %.2f |\n", n, cw, sw, sw / cw, lw, lw / cw
      printf "| %d | cold | %.3f | %.3f | %.2f | %.3f | %.2f |\n", n, cc, sc, sc / cc, lc, lc / cc }'
  done
fi

if [[ ${CHECKER:-1} != 0 ]]; then
  # The checker beside the tool on the realistic corpus of 10^6 phrases,
  # paired rounds, cold. Its corpus has context names over 32 characters,
  # so it ends with status 1 (warnings).
  dir=$(corpus realistic 1000000 500)
  echo
  echo "| bruntel-check, realistic, 10^6 phrases | bruntel s | bruntel-check s | × time | bruntel MiB | bruntel-check MiB | × memory |"
  echo "|---|---:|---:|---:|---:|---:|---:|"
  for ((round = 0; round < runs; ++round)); do
    read -r _ _ tc kc < <("$measure" "${cold[@]}" --creates INDEX.TXT 1 "$dir" \
                          "$tool" 100 '*.HLP')
    read -r _ _ cc ck < <(MEASURE_STATUS=1 "$measure" "${cold[@]}" 1 "$dir" \
                          "$checker" 100 '*.HLP')
    echo "$tc $kc $cc $ck"
  done | awk -v results="$results" "$medians"'
    { t[NR] = $1; c[NR] = $3; r[NR] = $3 / $1; m[NR] = $4 / $2; kt[NR] = $2; kc[NR] = $4 }
    END {
      rt = median(r, NR); rm = median(m, NR)
      printf "| cold, %d rounds | %.3f | %.3f | %.2f | %.1f | %.1f | %.2f |\n", NR,
        median(t, NR), median(c, NR), rt, median(kt, NR) / 1024, median(kc, NR) / 1024, rm
      printf "checker 1000000 cold %.4f %.4f 0\n", rt, rm >>results
    }'
fi

if [[ ${COLLIDING:-1} != 0 ]]; then
  # 200,000 phrases of 24 bytes that all share the value of the hash the
  # collection once had without a key, beside 200,000 of the same length
  # and shape, in one source each: paired cold rounds, each command on the
  # colliding corpus then on the other. The checker ends with status 1 on
  # both (context names over 32 characters).
  colliding=$(corpus colliding 200000 1)
  alike=$(corpus same-length 200000 1)
  sameIndex "$colliding"
  echo
  echo "| 200,000 phrases of 24 bytes, cold | colliding s | same length s | × time |"
  echo "|---|---:|---:|---:|"
  for command in bruntel bruntel-check; do
    binary=$tool status=0 creates=(--creates INDEX.TXT)
    [[ $command == bruntel-check ]] && binary=$checker status=1 creates=()
    for ((round = 0; round < runs; ++round)); do
      read -r _ _ xc _ < <(MEASURE_STATUS=$status "$measure" "${cold[@]}" "${creates[@]}" 1 \
                           "$colliding" "$binary" 100 '*.HLP')
      read -r _ _ oc _ < <(MEASURE_STATUS=$status "$measure" "${cold[@]}" "${creates[@]}" 1 \
                           "$alike" "$binary" 100 '*.HLP')
      echo "$xc $oc"
    done | awk -v command="$command" -v results="$results" "$medians"'
      { x[NR] = $1; o[NR] = $2; r[NR] = $1 / $2 }
      END {
        printf "| %s, %d rounds | %.3f | %.3f | %.2f |\n", command, NR, median(x, NR), median(o, NR),
          median(r, NR)
        printf "colliding %s cold %.4f\n", command, median(r, NR) >>results
      }'
  done
fi

if [[ ${BUSY:-1} != 0 ]]; then
  # A busy machine: a memory load on half the cores, then 15 paired cold
  # rounds of the tool and the pipeline on the realistic corpus of 10^6
  # phrases. The spread is the tool's slowest round over its fastest.
  dir=$(corpus realistic 1000000 500)
  workers=${BUSY_WORKERS:-$((($(nproc) + 1) / 2))}
  "$build/load" "$workers" "${BUSY_MIB:-256}" &
  loadPid=$!
  sleep 2
  echo
  echo "Busy machine: $workers load workers; $(uptime)"
  echo
  echo "| busy, realistic, 10^6 phrases, cold | bruntel s | pipeline s | bruntel/pipeline | bruntel spread (max/min) |"
  echo "|---|---:|---:|---:|---:|"
  for ((round = 0; round < 15; ++round)); do
    read -r _ _ tc _ < <("$measure" "${cold[@]}" --creates INDEX.TXT 1 "$dir" \
                         "$tool" 100 '*.HLP')
    read -r _ _ pc _ < <("$measure" "${cold[@]}" 1 "$dir" sh -c "$pipeline")
    echo "$tc $pc"
  done | awk -v results="$results" "$medians"'
    { t[NR] = $1; p[NR] = $2; r[NR] = $1 / $2 }
    END {
      rt = median(r, NR); mt = median(t, NR); sp = t[NR] / t[1]
      printf "| %d rounds | %.3f | %.3f | %.2f | %.2f (%.3f–%.3f) |\n", NR, mt, median(p, NR), rt,
        sp, t[1], t[NR]
      printf "busy 1000000 cold %.4f %.4f\n", rt, sp >>results
    }'
  kill "$loadPid"
  wait "$loadPid" 2>/dev/null || true
  loadPid=
fi

if [[ ${ITEM_LISTS:-1} != 0 ]]; then
  # A response file of comma items, each comma an item of the list: what
  # the list costs as it grows, beside the same file read by cat. Linear
  # growth takes ten times as long for ten times the items.
  echo
  echo "| comma items | run | floor s | bruntel 1 @items s | µs/item |"
  echo "|---:|---|---:|---:|---:|"
  for count in 100000 1000000; do
    dir=$corpora/items-$count
    if [[ ! -f $dir/.done ]]; then
      rm -rf "$dir" && mkdir -p "$dir"
      awk -v n="$count" 'BEGIN {
        line = sprintf("%79s", ""); gsub(/ /, ",", line)
        for (i = 0; i + 79 <= n; i += 79) print line
        rest = ""; for (; i < n; ++i) rest = rest ","; if (rest != "") print rest }' \
        >"$dir/items.rsp"
      touch "$dir/.done"
    fi
    read -r cw _ cc _ < <("$measure" "${cold[@]}" --to floor.out "$runs" "$dir" \
                          cat items.rsp)
    read -r iw _ ic _ < <("$measure" "${cold[@]}" --creates INDEX.TXT "$runs" \
                          "$dir" "$tool" 1 @items.rsp)
    awk -v n="$count" -v cw="$cw" -v cc="$cc" -v iw="$iw" -v ic="$ic" 'BEGIN {
      printf "| %d | warm | %.3f | %.3f | %.3f |\n", n, cw, iw, iw * 1e6 / n
      printf "| %d | cold | %.3f | %.3f | %.3f |\n", n, cc, ic, ic * 1e6 / n }'
  done
fi

echo
echo "Load after: $(uptime)"
echo
# The targets, cold on the realistic corpus: the medians of the paired
# rounds' ratios, and the peak memory of the large runs.
echo "Targets (cold, realistic corpus):"
awk -v check="${CHECK_TARGETS:-0}" '
  $1 == "realistic" && $3 == "cold" {
    floor[$2] = $4; pipe[$2] = $5; bytes[$2] = $6; limit[$2] = $8
    # The steepest rise of the cost per phrase from one size to the next.
    if (previous > 0 && $7 / previous > steepest) steepest = $7 / previous
    previous = $7
  }
  $1 == "checker" { checkTime = $4; checkMemory = $5 }
  $1 == "busy" { busyPipe = $4; busySpread = $5 }
  $1 == "colliding" { colliding[$2] = $4 }
  function verdict(what, value, limit) {
    if (value == "") { printf "- %s at most %s: not measured\n", what, limit; return }
    ok = value <= limit
    printf "- %s at most %s: %.2f %s\n", what, limit, value, ok ? "PASS" : "MISS"
    if (!ok) ++missed
  }
  END {
    verdict("10^3 phrases, bruntel/floor", floor[1000], 1.3)
    verdict("10^4 phrases, bruntel/pipeline", pipe[10000], 0.7)
    verdict("10^6 phrases, bruntel/pipeline", pipe[1000000], 0.7)
    verdict("10^6 phrases, bruntel/limit", limit[1000000], 1.4)
    verdict("10^7 phrases, bruntel/pipeline", pipe[10000000], 0.8)
    verdict("10^7 phrases, bruntel/limit", limit[10000000], 1.4)
    verdict("10^6 phrases, bytes/phrase", bytes[1000000], 100)
    verdict("10^7 phrases, bytes/phrase", bytes[10000000], 100)
    verdict("each size, cost per phrase × that of the size before", steepest, 1.5)
    verdict("10^6 phrases, bruntel-check/bruntel time", checkTime, 1.0)
    verdict("10^6 phrases, bruntel-check/bruntel peak memory", checkMemory, 1.0)
    verdict("busy machine, 10^6 phrases, bruntel/pipeline", busyPipe, 0.85)
    verdict("busy machine, 10^6 phrases, spread of 15 rounds (max/min)", busySpread, 1.25)
    verdict("200,000 colliding phrases, bruntel × the same length", colliding["bruntel"], 3)
    verdict("200,000 colliding phrases, bruntel-check × the same length",
            colliding["bruntel-check"], 3)
    exit check == 1 && missed > 0
  }' "$results" || {
  echo "bench: a target was missed (CHECK_TARGETS=1)" >&2
  exit 1
}
