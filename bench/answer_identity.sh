#!/usr/bin/env bash
# Byte-identity check of the built-in engine: whether two builds answer varied text alike, at
# every grade and in the three dictionary set-ups (UniDic with IPADIC for compounds, the
# default; UniDic without a compound dictionary; IPADIC as the main dictionary). For changes
# that must not change a single answer (a refactoring, a speed-up): record the answers of the
# build before, then of the build after, and compare.
#
# Usage:
#   bench/answer_identity.sh corpus DIR
#       writes the varied lines into DIR: prose of this machine (bench/corpus.sh), the
#       development sets beside the repository ($SORANE_DEV_DATA, else ../shared/data), and
#       made-up lines for numerals, variants, combining marks, half-width kana, long lines,
#       per-kanji sentences (/漢/字), invalid UTF-8 and NUL; and a reading dictionary for them
#   bench/answer_identity.sh answers BUILD CORPUS_DIR OUT_DIR
#       writes everything BUILD answers for the corpus into OUT_DIR, per set-up: the engine's
#       own answers (bench/engine_answers.cpp: the answer document at grades 0..8, with and
#       without the dictionary's readings fixed, the words and per-kanji keys, the review), and
#       sorane-ruby's ruby lists at grades 0..8, with --mono, the dictionary and --review
#   bench/answer_identity.sh compare OUT_A OUT_B
#       names every answer file that differs and shows where; exit status 1 when any does
#
# SORANE_JOBS bounds how many processes run at once (default 3).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${SORANE_JOBS:-3}

usage() {
  sed -n '8,21p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

# ---- The corpus ----

make_corpus() {
  local dir=$1 data=${SORANE_DEV_DATA:-$root/../shared/data}
  mkdir -p "$dir"
  bash "$root/bench/corpus.sh" "$dir/prose" 60000 >/dev/null
  {
    cat "$dir/prose/corpus-1x.txt"
    for tsv in dev-sentences.tsv dev-word-readings.tsv dev-mono-words.tsv; do
      [ -r "$data/$tsv" ] && grep -v '^#' "$data/$tsv" | cut -f1
    done
    # Every third line of the literary set, each once: old forms, variants, rare kanji.
    if [ -r "$data/literary/spans.tsv" ]; then
      tail -n +2 "$data/literary/spans.tsv" | cut -f7 | awk '!seen[$0]++' | awk 'NR % 3 == 1'
    fi
  } >"$dir/found.txt"
  perl "$root/bench/answer_identity_lines.pl" "$dir/found.txt" "$dir"
  rm -rf "$dir/prose"
  echo "corpus: $(wc -l <"$dir/lines.txt") lines, $(wc -c <"$dir/lines.txt") bytes;" \
    "$(wc -l <"$dir/bytes.txt") lines of raw bytes; $(wc -l <"$dir/readings.tsv") dictionary lines ($dir)"
}

# ---- The answers ----

# The set-ups: name, then the environment that makes it.
setups=(
  "unidic-ipadic|"
  "unidic-alone|SORANE_MECAB_COMPOUND_DICDIR=none"
  "ipadic|SORANE_MECAB_DICDIR=/var/lib/mecab/dic/ipadic-utf8"
)

# Runs "$@" at most $jobs at a time.
throttle() {
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  "$@" &
}

answers() {
  local build=$1 corpus=$2 out=$3
  local engine=$build/bench/sorane_engine_answers ruby=$build/src/cli/sorane-ruby
  for tool in "$engine" "$ruby"; do
    [ -x "$tool" ] || { echo "answer_identity.sh: $tool is not built" >&2; exit 1; }
  done
  for file in lines.txt bytes.txt readings.tsv; do
    [ -r "$corpus/$file" ] || { echo "answer_identity.sh: no $corpus/$file (run: corpus DIR)" >&2; exit 1; }
  done
  mkdir -p "$out"
  prefs=$(mktemp -d)
  trap 'rm -rf "$prefs"' EXIT
  local empty=$prefs/empty.tsv
  : >"$empty"
  for setup in "${setups[@]}"; do
    local name=${setup%%|*} env=${setup#*|}
    local dir=$out/$name
    mkdir -p "$dir"
    # The engine's own answers, the lines shared among the processes.
    for part in 0 1 2; do
      throttle env $env "$engine" "$corpus/lines.txt" "$corpus/readings.tsv" "$part" 3 \
        >"$dir/engine-lines-$part.txt"
    done
    throttle env $env "$engine" "$corpus/bytes.txt" "$corpus/readings.tsv" >"$dir/engine-bytes.txt"
    # The ruby lists through the command line, as a user gets them.
    run_ruby() {
      local file=$1 lines=$corpus/lines.txt
      shift
      env $env SORANE_PREFS_DIR="$prefs" "$ruby" --service local --jobs 1 --format lists "$@" \
        "$lines" >"$dir/$file.txt" 2>"$dir/$file.err" || echo "exit $?" >>"$dir/$file.err"
    }
    for grade in 0 1 2 3 4 5 6 7 8; do
      throttle run_ruby "lists-$grade" --readings none --grade "$grade"
    done
    throttle run_ruby lists-mono-0 --readings none --mono
    throttle run_ruby lists-mono-5 --readings none --mono --grade 5
    throttle run_ruby lists-readings-0 --readings "$corpus/readings.tsv"
    throttle run_ruby lists-readings-mono-3 --readings "$corpus/readings.tsv" --mono --grade 3
    throttle run_ruby lists-review --readings "$corpus/readings.tsv" --review "$dir/review.tsv"
    throttle run_ruby lists-review-3000 --readings none --review "$dir/review-3000.tsv" \
      --review-margin 3000
  done
  wait
  rm -rf "$prefs"
  trap - EXIT
  echo "answers of $build written to $out ($(du -sh "$out" | cut -f1))"
}

compare() {
  local a=$1 b=$2 differ=0
  while IFS= read -r file; do
    if [ ! -e "$b/$file" ]; then
      echo "only in $a: $file"
      differ=1
    elif ! cmp -s "$a/$file" "$b/$file"; then
      echo "differs: $file"
      diff "$a/$file" "$b/$file" | head -20 || true
      differ=1
    fi
  done < <(cd "$a" && find . -type f | sort)
  while IFS= read -r file; do
    [ -e "$a/$file" ] || { echo "only in $b: $file"; differ=1; }
  done < <(cd "$b" && find . -type f | sort)
  if [ "$differ" = 0 ]; then
    echo "identical: $(cd "$a" && find . -type f | wc -l) answer files, $(du -sh "$a" | cut -f1)"
  fi
  return "$differ"
}

case "${1:-}" in
  corpus) [ $# = 2 ] || usage; make_corpus "$2" ;;
  answers) [ $# = 4 ] || usage; answers "$2" "$3" "$4" ;;
  compare) [ $# = 3 ] || usage; compare "$2" "$3" ;;
  *) usage ;;
esac
