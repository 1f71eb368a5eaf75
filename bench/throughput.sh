#!/usr/bin/env bash
# Throughput of sorane-ruby against bare MeCab, wall time and peak memory, in one run: builds
# the prose corpus (bench/corpus.sh) and, at 1x, 4x and 64x, times
#   - mecab with the same main dictionary and its full output (the cost of the analysis alone),
#   - sorane-ruby --format html with the default jobs (one worker per core) and with --jobs 1,
# each as a ratio to MeCab's wall time, and the peak memory of the default run written to
# standard output and to -o FILE; then sorane-ruby --mono against the same run without it on
# the 4x corpus, the two run by turns. Each figure is the best of ROUNDS runs (the 64x ones: one
# run); the peak memory is the largest resident size of those runs (/usr/bin/time -v). The
# machine is shared with other work: compare the ratios of one run, not figures of different
# runs.
#
# Usage: bench/throughput.sh [BUILD_DIR] [ROUNDS] [CORPUS_DIR]
#   BUILD_DIR defaults to build/, ROUNDS to 3, CORPUS_DIR to a temporary folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
rounds=${2:-3}
corpus=${3:-}
ruby=$build/src/cli/sorane-ruby
if [ ! -x "$ruby" ]; then
  echo "throughput.sh: $ruby is not built (cmake --build $build)" >&2
  exit 1
fi
for tool in mecab /usr/bin/time perl; do
  if ! command -v "$tool" >/dev/null; then
    echo "throughput.sh: $tool is missing (bash scripts/setup)" >&2
    exit 1
  fi
done
dicdir=${SORANE_MECAB_DICDIR:-}
if [ -z "$dicdir" ]; then
  for d in /var/lib/mecab/dic/unidic /var/lib/mecab/dic/ipadic-utf8; do
    if [ -d "$d" ]; then dicdir=$d; break; fi
  done
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
if [ -z "$corpus" ]; then corpus=$tmp/corpus; fi
[ -f "$corpus/corpus-64x.txt" ] || bash "$root/bench/corpus.sh" "$corpus"

# measure RUNS CMD...: "best-wall-seconds peak-MiB" over RUNS runs of CMD (input and output
# redirected by the caller through $in and $out).
measure() {
  local runs=$1 best="" peak=0 wall rss
  shift
  for _ in $(seq "$runs"); do
    if ! /usr/bin/time -f '%e %M' -o "$tmp/time" "$@" <"$in" >"$tmp/out" 2>"$tmp/err"; then
      echo "throughput.sh: $* failed: $(head -c 300 "$tmp/err")" >&2
      exit 1
    fi
    read -r wall rss <"$tmp/time"
    if [ -z "$best" ] || awk -v a="$wall" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$wall; fi
    if [ "$rss" -gt "$peak" ]; then peak=$rss; fi
  done
  echo "$best $(( peak / 1024 ))"
}
jobs_flag=()
if "$ruby" --help | grep -q -- '--jobs'; then jobs_flag=(--jobs 1); fi

echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg); MeCab dictionary $dicdir"
for times in 1 4 64; do
  in=$corpus/corpus-${times}x.txt
  runs=$rounds
  [ "$times" -ge 64 ] && runs=1
  chars=$(perl -CSD -ne '$n += length($_) - 1; END { print $n + 0 }' "$in")
  read -r m_wall m_mem < <(measure "$runs" mecab -d "$dicdir")
  read -r d_wall d_mem < <(measure "$runs" "$ruby" --service local --format html -)
  line="${times}x ($chars characters): mecab $m_wall s, $m_mem MiB;"
  line+=" sorane-ruby $d_wall s ($(awk -v a="$d_wall" -v b="$m_wall" 'BEGIN { printf "%.2f", a / b }')x), $d_mem MiB"
  read -r _ o_mem < <(measure "$runs" "$ruby" --service local --format html -o "$tmp/out.html" -)
  line+=" (-o FILE $o_mem MiB)"
  if [ ${#jobs_flag[@]} -gt 0 ]; then
    read -r s_wall s_mem < <(measure "$runs" "$ruby" --service local --format html "${jobs_flag[@]}" -)
    line+="; --jobs 1 $s_wall s ($(awk -v a="$s_wall" -v b="$m_wall" 'BEGIN { printf "%.2f", a / b }')x), $s_mem MiB"
  fi
  echo "$line"
done

# paired RUNS ARGS...: "best-without best-with" wall seconds of sorane-ruby ARGS without and
# with --mono, the two run by turns, so that the machine's load falls on both alike.
paired() {
  local runs=$1 without="" with="" wall
  shift
  for _ in $(seq "$runs"); do
    read -r wall _ < <(measure 1 "$ruby" --service local --format html "$@" -)
    if [ -z "$without" ] || awk -v a="$wall" -v b="$without" 'BEGIN { exit !(a < b) }'; then without=$wall; fi
    read -r wall _ < <(measure 1 "$ruby" --service local --format html --mono "$@" -)
    if [ -z "$with" ] || awk -v a="$wall" -v b="$with" 'BEGIN { exit !(a < b) }'; then with=$wall; fi
  done
  echo "$without $with"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

in=$corpus/corpus-4x.txt
read -r p_wall q_wall < <(paired "$rounds")
line="--mono against without (4x): $q_wall s / $p_wall s = $(ratio "$q_wall" "$p_wall")x"
if [ ${#jobs_flag[@]} -gt 0 ]; then
  read -r p1_wall q1_wall < <(paired "$rounds" "${jobs_flag[@]}")
  line+="; with --jobs 1: $q1_wall s / $p1_wall s = $(ratio "$q1_wall" "$p1_wall")x"
fi
echo "$line"
