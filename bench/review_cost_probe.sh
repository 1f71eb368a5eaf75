#!/usr/bin/env bash
# What --review costs: the CPU time of sorane-ruby with --review against without it, on this
# machine's prose (bench/corpus.sh), on a long line of kanji numerals and on one of dates. The
# review analyses each sentence again into MeCab's best analyses (up to 8) and answers each. A
# line of numerals used to cost it many times what a line of dates does, because the compound
# dictionary was looked up from every numeral to the end of the run, once for each analysis.
#
# Usage: bench/review_cost_probe.sh [BUILD_DIR] [KIB]
#   KIB: the size of the numerals and dates lines (default 128). The median of three runs each,
#   with --jobs 1; exit status 1 when the line of numerals takes more than twice the CPU time of
#   the line of dates with --review.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
kib=${2:-128}
ruby=$build/src/cli/sorane-ruby
[ -x "$ruby" ] || { echo "review_cost_probe.sh: $ruby is not built" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

bash "$root/bench/corpus.sh" "$tmp/corpus" >/dev/null
cp "$tmp/corpus/corpus-1x.txt" "$tmp/prose.txt"
rm -rf "$tmp/corpus"
for run in 一二三四五六七八九〇 二〇二四年三月十五日、; do
  perl -CSA -e 'my ($run, $bytes) = @ARGV; my $line = "";
    $line .= $run while length($line) * 3 < $bytes; print "$line\n"' "$run" $((kib * 1024)) \
    >"$tmp/$run.txt"
done

# The median CPU seconds of three runs of sorane-ruby with ARGS.
cpu() {
  for _ in 1 2 3; do
    SORANE_PREFS_DIR="$tmp" /usr/bin/time -f '%U %S' "$ruby" --readings none --service local \
      --jobs 1 --format lists "$@" 2>&1 >/dev/null | tail -1 | awk '{ print $1 + $2 }'
  done | sort -n | sed -n 2p
}

ratio_of() {
  local file=$1 plain reviewed
  plain=$(cpu "$file")
  reviewed=$(cpu --review "$tmp/review.tsv" "$file")
  awk -v p="$plain" -v r="$reviewed" 'BEGIN { printf "%.2f %s %s\n", (p > 0 ? r / p : 0), p, r }'
}

read -r ratio plain reviewed < <(ratio_of "$tmp/prose.txt")
echo "prose ($(wc -c <"$tmp/prose.txt") bytes): ${plain} s, with --review ${reviewed} s: $ratio times"
declare -A with_review
for run in 一二三四五六七八九〇 二〇二四年三月十五日、; do
  read -r ratio plain reviewed < <(ratio_of "$tmp/$run.txt")
  echo "$kib KiB of $run...: ${plain} s, with --review ${reviewed} s: $ratio times"
  with_review[$run]=$reviewed
done
times=$(awk -v n="${with_review[一二三四五六七八九〇]}" -v d="${with_review[二〇二四年三月十五日、]}" \
  'BEGIN { printf "%.2f", (d > 0 ? n / d : 0) }')
if awk -v t="$times" 'BEGIN { exit !(t > 2) }'; then
  echo "review_cost_probe.sh: with --review the numerals take $times times the dates (aim: 2 at most)" >&2
  exit 1
fi
echo "with --review the numerals take $times times the dates (aim: 2 at most)"
