#!/usr/bin/env bash
# Fails when the realistic corpus no longer stands for a real index: its
# figures at 10^6 phrases must stay near those of one (about 37% distinct
# 8-byte prefixes, the largest group of one prefix about 1% of the phrases,
# 20 bytes on average) and it must hold bytes above 127 and phrases equal
# but for case.
#   check_corpus.sh MAKE_CORPUS
set -euo pipefail
stats=$("$1" --realistic 42 1000000 500 -)
echo "Realistic corpus at 10^6 phrases: $stats"
awk '{
  for (i = 1; i < NF; i += 2) v[$i] = $(i + 1)
  ok = v["distinct-prefixes"] >= 0.32 && v["distinct-prefixes"] <= 0.42 &&
       v["largest-group"] >= 0.006 && v["largest-group"] <= 0.02 &&
       v["mean-length"] >= 18 && v["mean-length"] <= 22 &&
       v["high-bytes"] >= 0.01 && v["case-variants"] > 0
  exit !ok }' <<<"$stats" || {
  echo "check_corpus: the realistic corpus drifted from its figures" >&2
  exit 1
}
