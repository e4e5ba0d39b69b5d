#!/usr/bin/env bash
# Times the whole tool against the floor (cat of the same sources) and a
# shell pipeline that only finds the unique phrases, on generated corpora of
# 10^3 to 10^6 phrases (about 2,000 per source) and on 25,000 and 50,000 small
# sources. Prints a Markdown table of medians. RUNS sets the timed runs per
# command (interleaved rounds for the phrase counts), SIZES the phrase
# counts.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${RUNS:-5}
sizes=${SIZES:-"1000 10000 100000 1000000"}

scripts/deps.sh build test
cmake --preset release >/dev/null
cmake --build --preset release --target bruntel make_corpus measure >/dev/null

build=$PWD/build/release
corpora=$PWD/build/bench-corpora
tool=${TOOL:-$build/bruntel}  # TOOL times another build of the tool
measure=$build/measure
pipeline="LC_ALL=C grep -ih '^;index' *.hlp | LC_ALL=C sort -u --parallel=1"

corpus() {  # phrases sources -> directory, generated once
  local dir=$corpora/p$1-s$2
  if [[ ! -f $dir/.done ]]; then
    rm -rf "$dir" && mkdir -p "$dir"
    "$build/make_corpus" 42 "$1" "$2" "$dir"
    (cd "$dir" && ls -- *.hlp >"$corpora/p$1-s$2.rsp")
    touch "$dir/.done"
  fi
  echo "$dir"
}

# Prints "seconds peak-KiB" for a command run in a directory: the median of
# `runs` runs after a warm-up.
timed() { "$measure" "$runs" "$@"; }

# Medians of interleaved rounds: each round times the tool, cat and the
# pipeline once (after a warm-up), so that the load of a shared machine falls
# on all three alike. Short runs are the noisiest, so they get more rounds.
# Prints "tool-seconds tool-KiB cat-seconds pipeline-seconds".
interleaved() {  # rounds directory
  for ((round = 0; round < $1; ++round)); do
    read -r tTool kTool < <("$measure" 1 "$2" "$tool" 100 '*.HLP')
    read -r tCat _ < <("$measure" 1 "$2" sh -c 'cat -- *.hlp')
    read -r tPipe _ < <("$measure" 1 "$2" sh -c "$pipeline")
    echo "$tTool $kTool $tCat $tPipe"
  done | awk '
    function median(column,   n, i, j, v, t) {
      n = 0
      for (i = 1; i <= NR; ++i) v[++n] = row[i, column]
      for (i = 2; i <= n; ++i)
        for (j = i; j > 1 && v[j - 1] > v[j]; --j) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
      return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    { for (c = 1; c <= 4; ++c) row[NR, c] = $c; if ($2 > k) k = $2 }
    END { print median(1), k, median(3), median(4) }'
}

echo "| phrases | sources | bruntel µs/phrase | cat µs/phrase | pipeline µs/phrase | bruntel/cat | bruntel/pipeline | bytes/phrase |"
echo "|---:|---:|---:|---:|---:|---:|---:|---:|"
for n in $sizes; do
  sources=$(((n + 1999) / 2000))
  dir=$(corpus "$n" "$sources")
  rounds=$runs
  ((n <= 10000)) && rounds=$((runs * 4))
  read -r tTool kTool tCat tPipe < <(interleaved "$rounds" "$dir")
  awk -v n="$n" -v s="$sources" -v a="$tTool" -v c="$tCat" -v p="$tPipe" -v k="$kTool" 'BEGIN {
    printf "| %d | %d | %.3f | %.3f | %.3f | %.2f | %.2f | %.0f |\n",
      n, s, a * 1e6 / n, c * 1e6 / n, p * 1e6 / n, a / c, a / p, k * 1024 / n }'
done

echo
echo "| sources (2 phrases each) | cat s | bruntel 1 *.HLP s | × cat | bruntel 1 @list s | × cat |"
echo "|---:|---:|---:|---:|---:|---:|"
for count in 25000 50000; do
  dir=$(corpus $((count * 2)) "$count")
  read -r tCat _ < <(timed "$dir" sh -c 'cat -- *.hlp')
  read -r tStar _ < <(timed "$dir" "$tool" 1 '*.HLP')
  read -r tList _ < <(timed "$dir" "$tool" 1 "@$corpora/p$((count * 2))-s$count.rsp")
  awk -v n="$count" -v c="$tCat" -v a="$tStar" -v b="$tList" 'BEGIN {
    printf "| %d | %.3f | %.3f | %.2f | %.3f | %.2f |\n", n, c, a, a / c, b, b / c }'
done
