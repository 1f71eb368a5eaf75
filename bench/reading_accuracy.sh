#!/usr/bin/env bash
# Reading accuracy of the built-in engine through sorane-ruby: puts ruby on each word of the
# list with the local engine at grade 0 (every kanji) and prints the share read right. Mono ruby
# has its own measure: bench/mono_accuracy.sh.
#
# Usage: bench/reading_accuracy.sh [WORDS.tsv] [BUILD_DIR] [--misses]
#   WORDS.tsv defaults to dev-word-readings.tsv in $SORANE_DEV_DATA, else in ../shared/data
#   from the repository's root (the development sets are kept out of the repository),
#   BUILD_DIR to build/ (needs sorane-ruby and the scorer built).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
data=${SORANE_DEV_DATA:-$root/../shared/data}
tsv=${1:-$data/dev-word-readings.tsv}
build=${2:-$root/build}
misses=${3:-}

ruby=$build/src/cli/sorane-ruby
score=$build/bench/sorane_reading_accuracy_score
for tool in "$ruby" "$score"; do
  if [ ! -x "$tool" ]; then
    echo "reading_accuracy.sh: $tool is not built (cmake --build $build)" >&2
    exit 1
  fi
done
if [ ! -r "$tsv" ]; then
  echo "reading_accuracy.sh: cannot read the word list $tsv (give WORDS.tsv or set SORANE_DEV_DATA)" >&2
  exit 1
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
grep -v '^#' "$tsv" | cut -f1 >"$tmp/words.txt"
"$ruby" --service local --grade 0 --format aozora "$tmp/words.txt" >"$tmp/ruby.txt" 2>"$tmp/status.txt"
"$score" "$tsv" "$tmp/ruby.txt" $misses
