#!/usr/bin/env bash
# What --review costs: the CPU time of sorane-ruby with --review against without it, on this
# machine's prose (bench/corpus.sh), and on long lines of kanji numerals, of dates and of common
# kanji without a stop. The review analyses each sentence again into MeCab's best analyses (up
# to 8; 2 in a piece longer than 1 KiB without a stop) and answers each that reads otherwise,
# and has the second dictionary analyse pieces up to 1 KiB. A line of numerals once cost it many
# times the run without it, because the compound dictionary was looked up from every numeral to
# the end of the run, once for each analysis; a line of dates, because every analysis of it was
# answered in full.
#
# Usage: bench/review_cost_probe.sh [BUILD_DIR] [KIB]
#   KIB: the size of the long lines (default 128). The median of three runs each, with
#   --jobs 1; exit status 1 when any of them takes more than 6 times the CPU time with --review
#   as without.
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
for run in 一二三四五六七八九〇 二〇二四年三月十五日、 東京都庁舎前広場国際会議場; do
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

worst=0
read -r ratio plain reviewed < <(ratio_of "$tmp/prose.txt")
echo "prose ($(wc -c <"$tmp/prose.txt") bytes): ${plain} s, with --review ${reviewed} s: $ratio times"
worst=$ratio
for run in 一二三四五六七八九〇 二〇二四年三月十五日、 東京都庁舎前広場国際会議場; do
  read -r ratio plain reviewed < <(ratio_of "$tmp/$run.txt")
  echo "$kib KiB of $run...: ${plain} s, with --review ${reviewed} s: $ratio times"
  worst=$(awk -v a="$worst" -v b="$ratio" 'BEGIN { print (b > a ? b : a) }')
done
if awk -v t="$worst" 'BEGIN { exit !(t > 6) }'; then
  echo "review_cost_probe.sh: with --review a run takes $worst times as long (bound: 6)" >&2
  exit 1
fi
echo "with --review a run takes at most $worst times as long (bound: 6)"
