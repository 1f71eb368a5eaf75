#!/usr/bin/env bash
# A 300-chapter EPUB publication through sorane-ruby with the built-in engine, against the same
# text as a text document: builds a vertical publication of CHAPTERS chapters of CHARS
# characters of Japanese prose and the text document of its items (one a line, the ruby it has
# in the notation), adds ruby to each ROUNDS times, and prints the median time and peak memory
# of each and their ratios, against the aim (at most 1.5 times the time and twice the memory
# of the text document). Then checks the publication written: the same items, the same text.
#
# Usage: bench/epub_package.sh [BUILD_DIR] [CHAPTERS] [CHARS] [ROUNDS]
#        (defaults: build/ 300 2000 3)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
chapters=${2:-300}
chars=${3:-2000}
rounds=${4:-3}
ruby=$build/src/cli/sorane-ruby
bench=$build/bench/sorane_epub_package_bench
for tool in "$ruby" "$bench"; do
  if [ ! -x "$tool" ]; then
    echo "epub_package.sh: $tool is not built (cmake --build $build)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SORANE_PREFS_DIR=$work/prefs  # no reading dictionary of the user's in the run
"$bench" --write "$work/book.epub" "$chapters" "$chars"
"$bench" --text "$work/book.epub" "$work/book.txt"

# One run: "SECONDS KIB" of sorane-ruby on IN, written to OUT.
run() {
  /usr/bin/time -f "%e %M" -o "$work/time" "$ruby" --service local "$1" -o "$2" \
    2>"$work/stderr" || { cat "$work/stderr" >&2; exit 1; }
  cat "$work/time"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: >"$work/epub.runs"
: >"$work/text.runs"
for ((k = 1; k <= rounds; ++k)); do
  # Taken in turns, so that what else the machine does weighs on both alike.
  run "$work/book.txt" "$work/book-ruby.txt" >>"$work/text.runs"
  run "$work/book.epub" "$work/book-ruby.epub" >>"$work/epub.runs"
done
text_s=$(cut -d' ' -f1 "$work/text.runs" | median)
text_k=$(cut -d' ' -f2 "$work/text.runs" | median)
epub_s=$(cut -d' ' -f1 "$work/epub.runs" | median)
epub_k=$(cut -d' ' -f2 "$work/epub.runs" | median)
echo "runs (seconds, peak KiB): text $(tr '\n' ';' <"$work/text.runs") epub $(tr '\n' ';' <"$work/epub.runs")"
echo "rubies not set in the publication: $(grep -c 'ruby not set' "$work/stderr" || true)"
awk -v ts="$text_s" -v tk="$text_k" -v es="$epub_s" -v ek="$epub_k" 'BEGIN {
  printf "text document: %.2f s, %.1f MiB; publication: %.2f s, %.1f MiB (medians)\n",
         ts, tk / 1024, es, ek / 1024
  printf "time  x%.2f (aim: at most x1.5) %s\n", es / ts, es / ts <= 1.5 ? "within" : "OVER"
  printf "memory x%.2f (aim: at most x2) %s\n", ek / tk, ek / tk <= 2 ? "within" : "OVER"
}'
"$bench" --compare "$work/book.epub" "$work/book-ruby.epub"
