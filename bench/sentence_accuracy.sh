#!/usr/bin/env bash
# Reading accuracy of the built-in engine in running text, through sorane-ruby: puts ruby on
# each sentence of the list with the local engine at grade 0 (every kanji) and prints how many
# of the listed spans read as the list says.
#
# Usage: bench/sentence_accuracy.sh [SENTENCES.tsv] [BUILD_DIR] [--misses]
#   SENTENCES.tsv defaults to dev-sentences.tsv in $SORANE_DEV_DATA, else in ../shared/data
#   from the repository's root (the development sets are kept out of the repository),
#   BUILD_DIR to build/ (needs sorane-ruby and the bench tools built).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
data=${SORANE_DEV_DATA:-$root/../shared/data}
tsv=${1:-$data/dev-sentences.tsv}
build=${2:-$root/build}
misses=${3:-}

ruby=$build/src/cli/sorane-ruby
score=$build/bench/sorane_sentence_accuracy_score
for tool in "$ruby" "$score"; do
  if [ ! -x "$tool" ]; then
    echo "sentence_accuracy.sh: $tool is not built (cmake --build $build)" >&2
    exit 1
  fi
done
if [ ! -r "$tsv" ]; then
  echo "sentence_accuracy.sh: cannot read the sentence list $tsv (give SENTENCES.tsv or set SORANE_DEV_DATA)" >&2
  exit 1
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
grep -v '^#' "$tsv" | cut -f1 >"$tmp/sentences.txt"
"$ruby" --service local --grade 0 --format aozora "$tmp/sentences.txt" >"$tmp/ruby.txt" 2>"$tmp/status.txt"
"$score" "$tsv" "$tmp/ruby.txt" $misses
