#!/usr/bin/env bash
# Reading accuracy on older and literary prose: the ruby editors printed in 24 Aozora Bunko works
# (literary/spans.tsv of the development data), against the built-in engine's ruby through
# sorane-ruby at grade 0, beside a bare MeCab analysis of the same lines; then how much the review
# of readings (--review) lists, of all ruby and of the wrong readings: in all, on the 16 works
# its weights and threshold were chosen on and on the 8 held out (every third by id from the
# second), and per reason.
# Much of that gold is the author's own choice, which no reader could guess: the share right
# says more between runs than on its own.
#
# Usage: bench/literary_accuracy.sh [SPANS.tsv] [BUILD_DIR] [--misses] [--review-margin N]
#   SPANS.tsv defaults to literary/spans.tsv in $SORANE_DEV_DATA, else in ../shared/data from
#   the repository's root; BUILD_DIR to build/; --misses lists each span read wrong.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
data=${SORANE_DEV_DATA:-$root/../shared/data}
tsv=$data/literary/spans.tsv
build=$root/build
misses=()
review_args=()
positional=0
while [ $# -gt 0 ]; do
  case "$1" in
    --misses) misses=(--misses) ;;
    --review-margin) review_args=(--review-margin "$2"); shift ;;
    -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *)
      if [ $positional -eq 0 ]; then tsv=$1; else build=$1; fi
      positional=$((positional + 1)) ;;
  esac
  shift
done

ruby=$build/src/cli/sorane-ruby
score=$build/bench/sorane_literary_accuracy_score
for tool in "$ruby" "$score"; do
  if [ ! -x "$tool" ]; then
    echo "literary_accuracy.sh: $tool is not built (cmake --build $build)" >&2
    exit 1
  fi
done
if [ ! -r "$tsv" ]; then
  echo "literary_accuracy.sh: cannot read the span list $tsv (give SPANS.tsv or set SORANE_DEV_DATA)" >&2
  exit 1
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Each line once, in the order it first appears: one item each.
grep -v '^#' "$tsv" | awk -F'\t' '!seen[$7]++ { print $7 }' >"$tmp/lines.txt"
"$ruby" --service local --grade 0 --format lists --review "$tmp/review.tsv" "${review_args[@]}" \
  "$tmp/lines.txt" >"$tmp/lists.txt" 2>"$tmp/status.txt"
"$score" "$tsv" "$tmp/lines.txt" "$tmp/lists.txt" "$tmp/review.tsv" "${misses[@]}"
