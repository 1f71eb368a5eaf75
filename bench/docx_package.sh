#!/usr/bin/env bash
# A Word document of PAGES pages through sorane-ruby with the built-in engine, against the same
# text as a text document: builds both (sorane_docx_package_bench --write), adds ruby to each
# ROUNDS times, and prints the median time and peak memory of each and their ratios (the aim:
# the Word document in at most 1.5 times the text document's time, at most twice its memory);
# then checks the result: the same entries in the same order, every part's text unchanged.
#
# The text is sentences of everyday prose, taken in turn, or with LINES the lines of a text file,
# say the corpus bench/corpus.sh makes from this machine's Japanese text (the built-in engine
# reads a sentence it has read before from what it keeps, so text that repeats costs it less).
#
# Usage: bench/docx_package.sh [BUILD_DIR] [PAGES] [ROUNDS] [LINES]
#        (defaults: build/ 500 3, the built-in sentences)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
pages=${2:-500}
rounds=${3:-3}
lines=${4:-}
ruby=$build/src/cli/sorane-ruby
bench=$build/bench/sorane_docx_package_bench
for tool in "$ruby" "$bench"; do
  if [ ! -x "$tool" ]; then
    echo "docx_package.sh: $tool is not built (cmake --build $build)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" --write "$work/book.docx" "$work/book.txt" "$pages" ${lines:+"$lines"}

# One run: its wall time in seconds and peak memory in KiB, on one line.
measure() {
  /usr/bin/time -f "%e %M" -o "$work/time" "$ruby" --service local "$@" 2>"$work/stderr" ||
    { cat "$work/stderr" >&2; exit 1; }
  cat "$work/time"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: >"$work/docx.runs"
: >"$work/text.runs"
for _ in $(seq "$rounds"); do
  measure "$work/book.txt" -o "$work/book-ruby.txt" >>"$work/text.runs"
  measure "$work/book.docx" -o "$work/book-ruby.docx" >>"$work/docx.runs"
done
text_s=$(cut -d' ' -f1 "$work/text.runs" | median)
text_k=$(cut -d' ' -f2 "$work/text.runs" | median)
docx_s=$(cut -d' ' -f1 "$work/docx.runs" | median)
docx_k=$(cut -d' ' -f2 "$work/docx.runs" | median)
echo "text document: $(tr '\n' ' ' <"$work/text.runs" | sed 's/ $//') (s KiB per run); median $text_s s, $text_k KiB"
echo "Word document: $(tr '\n' ' ' <"$work/docx.runs" | sed 's/ $//') (s KiB per run); median $docx_s s, $docx_k KiB"
awk -v ds="$docx_s" -v ts="$text_s" -v dk="$docx_k" -v tk="$text_k" 'BEGIN {
  printf "Word / text: time %.2f (aim <= 1.5), peak memory %.2f (aim <= 2)\n", ds / ts, dk / tk }'
echo "rubies not set: $(grep -c 'ruby not set' "$work/stderr" || true)"
echo "written: $(stat -c %s "$work/book-ruby.docx") bytes from $(stat -c %s "$work/book.docx")"
"$bench" --compare "$work/book.docx" "$work/book-ruby.docx"
