#!/usr/bin/env bash
# A book-sized OpenDocument text through sorane-ruby with the built-in engine, against the same
# text as a text document: builds a document of PAGES pages of Japanese (headings, a styled word
# in every third paragraph, footnotes, a page header) and a text document of the same
# paragraphs, one a line, adds ruby to both RUNS times, and prints the time and the peak memory
# of each run and the ratios of the medians (the aim: at most 1.5 times the time and twice the
# memory). Then it checks the result: the same entries in the same order, every one but
# content.xml and styles.xml byte for byte, every item's text unchanged, and how many rubies it
# holds.
#
# TEXT is "prose" (the prose corpus of bench/corpus.sh, its lines the paragraphs, cycled) or
# "sentences" (twelve everyday sentences cycled: the engine answers a repeated sentence from
# what it has already read, so the text document costs almost nothing and the ratio is the
# bridge's cost alone).
#
# Usage: bench/odt_package.sh [BUILD_DIR] [PAGES] [RUNS] [TEXT]
#        (defaults: build/ 500 5 prose)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
pages=${2:-500}
runs=${3:-5}
text=${4:-prose}
ruby=$build/src/cli/sorane-ruby
bench=$build/bench/sorane_odt_package_bench
for tool in "$ruby" "$bench"; do
  if [ ! -x "$tool" ]; then
    echo "odt_package.sh: $tool is not built (cmake --build $build)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# No dictionary or settings of the user's reach the runs.
export SORANE_PREFS_DIR=$work/prefs
prose=()
if [ "$text" = prose ]; then
  bash "$here/corpus.sh" "$work/corpus" >/dev/null
  prose=("$work/corpus/corpus-1x.txt")
fi
"$bench" --write "$work/book.odt" "$work/book.txt" "$pages" "${prose[@]}"

# One run: "seconds KiB" of sorane-ruby over $1 into $2.
measure() {
  /usr/bin/time -f "%e %M" -o "$work/time" \
    "$ruby" --service local "$1" -o "$2" 2>"$work/stderr" ||
    { cat "$work/stderr" >&2; exit 1; }
  cat "$work/time"
}

: >"$work/odt.runs"
: >"$work/txt.runs"
for ((run = 1; run <= runs; ++run)); do
  # Side by side, one after the other, so that both meet the same load on the machine.
  measure "$work/book.txt" "$work/book-ruby.txt" >>"$work/txt.runs"
  measure "$work/book.odt" "$work/book-ruby.odt" >>"$work/odt.runs"
done
echo "rubies not set in the document: $(grep -c 'ruby not set' "$work/stderr" || true)"
grep -v 'ruby not set' "$work/stderr" || true

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
odt_s=$(cut -d' ' -f1 "$work/odt.runs" | median)
txt_s=$(cut -d' ' -f1 "$work/txt.runs" | median)
odt_k=$(cut -d' ' -f2 "$work/odt.runs" | median)
txt_k=$(cut -d' ' -f2 "$work/txt.runs" | median)
runs_of() { awk '{ printf "%s s %.0f MiB; ", $1, $2 / 1024 }' "$1"; }
echo "document runs: $(runs_of "$work/odt.runs")"
echo "text runs:     $(runs_of "$work/txt.runs")"
awk -v os="$odt_s" -v ts="$txt_s" -v ok="$odt_k" -v tk="$txt_k" 'BEGIN {
  printf "medians: document %.2f s, %.0f MiB; text %.2f s, %.0f MiB\n", os, ok / 1024, ts, tk / 1024
  printf "ratios: time %.2f (aim at most 1.5), peak memory %.2f (aim at most 2)\n", os / ts, ok / tk
}'
echo "written: $(stat -c %s "$work/book-ruby.odt") bytes from $(stat -c %s "$work/book.odt")"
"$bench" --compare "$work/book.odt" "$work/book-ruby.odt"
