#!/usr/bin/env bash
# How well the review of readings (sorane-ruby --review) picks the readings to check: runs the
# built-in engine over the development sentences at grade 0 with the review on and prints how
# many ruby it lists (share of all ruby) and how many of the wrong readings it lists; then the
# same shares over a speed corpus: $SORANE_SPEED_CORPUS, a UTF-8 text file, else the sample
# document and the sentences repeated.
#
# Usage: bench/review_coverage.sh [SENTENCES.tsv] [BUILD_DIR] [MARGIN...]
#   SENTENCES.tsv defaults to dev-sentences.tsv in $SORANE_DEV_DATA, else in ../shared/data
#   from the repository's root; BUILD_DIR to build/; each MARGIN is one run with
#   --review-margin MARGIN (default: the engine's own margin).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
data=${SORANE_DEV_DATA:-$root/../shared/data}
tsv=${1:-$data/dev-sentences.tsv}
build=${2:-$root/build}
shift $(($# > 2 ? 2 : $#))
margins=("$@")
[ ${#margins[@]} -gt 0 ] || margins=(default)

ruby=$build/src/cli/sorane-ruby
score=$build/bench/sorane_review_coverage_score
for tool in "$ruby" "$score"; do
  if [ ! -x "$tool" ]; then
    echo "review_coverage.sh: $tool is not built (cmake --build $build)" >&2
    exit 1
  fi
done
if [ ! -r "$tsv" ]; then
  echo "review_coverage.sh: cannot read the sentence list $tsv (give SENTENCES.tsv or set SORANE_DEV_DATA)" >&2
  exit 1
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
grep -v '^#' "$tsv" | cut -f1 >"$tmp/sentences.txt"
corpus=${SORANE_SPEED_CORPUS:-$tmp/corpus.txt}
if [ -z "${SORANE_SPEED_CORPUS:-}" ]; then
  for i in $(seq 20); do cat "$root/examples/sample.txt" "$tmp/sentences.txt"; done >"$corpus"
fi
for margin in "${margins[@]}"; do
  args=(--service local --grade 0 --format lists)
  [ "$margin" = default ] || args+=(--review-margin "$margin")
  echo "== margin $margin: development sentences"
  "$ruby" "${args[@]}" --review "$tmp/review.tsv" "$tmp/sentences.txt" >"$tmp/lists.txt" 2>/dev/null
  "$score" "$tmp/lists.txt" "$tmp/review.tsv" "$tsv"
  echo "== margin $margin: speed corpus ($(wc -c <"$corpus") bytes)"
  "$ruby" "${args[@]}" --review "$tmp/review.tsv" "$corpus" >"$tmp/lists.txt" 2>/dev/null
  "$score" "$tmp/lists.txt" "$tmp/review.tsv"
done
