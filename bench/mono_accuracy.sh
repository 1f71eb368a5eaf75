#!/usr/bin/env bash
# Mono ruby of the built-in engine through sorane-ruby: puts ruby on each word of the list with
# --mono at grade 0 and prints split right / group right / missed / wrong (see
# sorane_mono_split_check); then the time of --mono against the same run without it on a longer
# text, best of three runs each: CORPUS, else the Japanese message catalogues of this machine
# (/usr/share/locale/ja, read with msgunfmt; about 1.5 MB of varied text here), else
# examples/sample.txt repeated to about 1 MB.
#
# Usage: bench/mono_accuracy.sh [WORDS.tsv] [BUILD_DIR] [--list] [CORPUS]
#   WORDS.tsv defaults to dev-mono-words.tsv in $SORANE_DEV_DATA, else in ../shared/data
#   from the repository's root (the development sets are kept out of the repository),
#   BUILD_DIR to build/ (needs sorane-ruby and sorane_mono_split_check built);
#   --list (or "") prints each word that is not right.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
data=${SORANE_DEV_DATA:-$root/../shared/data}
tsv=${1:-$data/dev-mono-words.tsv}
build=${2:-$root/build}
list=${3:-}
corpus=${4:-}

ruby=$build/src/cli/sorane-ruby
check=$build/bench/sorane_mono_split_check
for tool in "$ruby" "$check"; do
  if [ ! -x "$tool" ]; then
    echo "mono_accuracy.sh: $tool is not built (cmake --build $build)" >&2
    exit 1
  fi
done
if [ ! -r "$tsv" ]; then
  echo "mono_accuracy.sh: cannot read the word list $tsv (give WORDS.tsv or set SORANE_DEV_DATA)" >&2
  exit 1
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
grep -v '^#' "$tsv" | cut -f1 >"$tmp/words.txt"
"$ruby" --service local --grade 0 --mono --format lists "$tmp/words.txt" >"$tmp/lists.txt" \
  2>"$tmp/status.txt"
"$check" "$tsv" "$tmp/lists.txt" $list

if [ -z "$corpus" ]; then
  corpus=$tmp/corpus.txt
  : >"$corpus"
  if command -v msgunfmt >/dev/null; then
    for mo in /usr/share/locale/ja/LC_MESSAGES/*.mo; do
      msgunfmt "$mo" >"$tmp/po" 2>/dev/null || continue
      grep -q 'charset=UTF-8' "$tmp/po" || continue
      grep -a '^msgstr' "$tmp/po" | sed 's/^msgstr "//; s/"$//; s/\\n/\n/g' >>"$corpus" || true
    done
  fi
  if [ "$(wc -c <"$corpus")" -lt 100000 ]; then
    : >"$corpus"
    while [ "$(wc -c <"$corpus")" -lt 1000000 ]; do
      cat "$root/examples/sample.txt" >>"$corpus"
    done
  fi
fi
# Best of three: the CPU seconds (user + system) of one run.
best_cpu() {
  local best="" t
  for _ in 1 2 3; do
    if ! t=$( { TIMEFORMAT='%U %S'; time "$ruby" --service local "$@" "$corpus" >/dev/null \
      2>"$tmp/err"; } 2>&1); then
      echo "mono_accuracy.sh: sorane-ruby $* failed on $corpus: $(head -c 300 "$tmp/err")" >&2
      exit 1
    fi
    t=$(awk '{ print $1 + $2 }' <<<"$t")
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
  done
  echo "$best"
}
plain=$(best_cpu)
mono=$(best_cpu --mono)
awk -v p="$plain" -v m="$mono" -v bytes="$(wc -c <"$corpus")" 'BEGIN {
  printf "time on %d bytes: %.2f s without --mono, %.2f s with it (%.2f times)\n", bytes, p, m, m / p
}'
