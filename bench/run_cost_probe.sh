#!/usr/bin/env bash
# What a long run of one kind of character costs the built-in engine, against a run of katakana
# of the same size. MeCab scans a run of characters it groups (katakana, kanji numerals, the
# long vowel mark) to its end from every place in it, so such runs are its costliest input: the
# engine bounds that cost by cutting text into chunks of 16 KiB. A run of numerals must cost no
# more than that scan does; the numerals of one number used to be joined anew for every word of
# the run, which made a run of 〇 cost three times a run of katakana.
#
# Usage: bench/run_cost_probe.sh [BUILD_DIR] [KIB]
#   CPU time of sorane-ruby over one line of KIB KiB (default 64) of each run, the median of
#   three, in each dictionary set-up; exit status 1 when a run of numerals costs more than 1.5
#   times the run of katakana.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
kib=${2:-64}
ruby=$build/src/cli/sorane-ruby
[ -x "$ruby" ] || { echo "run_cost_probe.sh: $ruby is not built" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

runs=(カ 〇 一二三四五六七八九〇 二〇二四年 ー)
for run in "${runs[@]}"; do
  perl -CSA -e 'my ($run, $bytes) = @ARGV; my $line = "";
    $line .= $run while length($line) * 3 < $bytes; print "$line\n"' "$run" $((kib * 1024)) \
    >"$tmp/$run.txt"
done

# The median CPU seconds of three runs of sorane-ruby over FILE, in the environment ENV.
cpu() {
  local env=$1 file=$2
  for _ in 1 2 3; do
    env $env SORANE_PREFS_DIR="$tmp" /usr/bin/time -f '%U %S' "$ruby" --readings none \
      --service local --jobs 1 --format lists "$file" 2>&1 >/dev/null | tail -1 |
      awk '{ print $1 + $2 }'
  done | sort -n | sed -n 2p
}

worst=0
for setup in "UniDic with IPADIC for compounds|" "UniDic alone|SORANE_MECAB_COMPOUND_DICDIR=none" \
  "IPADIC|SORANE_MECAB_DICDIR=/var/lib/mecab/dic/ipadic-utf8"; do
  name=${setup%%|*} env=${setup#*|}
  base=$(cpu "$env" "$tmp/カ.txt")
  echo "$name: $kib KiB of カ takes ${base} s"
  for run in "${runs[@]:1}"; do
    t=$(cpu "$env" "$tmp/$run.txt")
    ratio=$(awk -v t="$t" -v b="$base" 'BEGIN { printf "%.2f", (b > 0 ? t / b : 0) }')
    echo "  $run...: ${t} s, $ratio times"
    case $run in
      ー) ;;
      *) worst=$(awk -v r="$ratio" -v w="$worst" 'BEGIN { print (r > w ? r : w) }') ;;
    esac
  done
done
if awk -v w="$worst" 'BEGIN { exit !(w > 1.5) }'; then
  echo "run_cost_probe.sh: a run of numerals costs $worst times a run of katakana (aim: 1.5 at most)" >&2
  exit 1
fi
echo "numerals at most $worst times katakana (aim: 1.5 at most)"
