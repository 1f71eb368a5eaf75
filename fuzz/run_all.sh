#!/usr/bin/env bash
# Runs every fuzz target side by side, each on a copy of its seed corpus, and prints one line a
# target: inputs run, inputs a second, peak memory, and whether it found anything.
#
#   bash fuzz/run_all.sh [SECONDS] [TARGET...]     (default: 600 seconds, every target)
#
# Builds the fuzz preset (clang, libFuzzer, ASan and UBSan) in build-fuzz/ first. Each target
# runs in a folder of its own under $SORANE_FUZZ_DIR (default: a new temporary folder), where
# its log (fuzz-0.log) and any finding (crash-*, leak-*, timeout-*, oom-*) stay for a look.
# Exits 1 when a target found something.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
shift || true

cd "$root"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${SORANE_JOBS:-$(nproc)}" >&2

# Each target with its corpus folder, as fuzz/CMakeLists.txt registers them.
mapfile -t registered < <(sed -n 's/^sorane_fuzz_target(\([a-z_0-9]*\) [^ ]* CORPUS \([a-z_0-9]*\).*/\1 \2/p' \
  fuzz/CMakeLists.txt)
if [ $# -gt 0 ]; then
  wanted=" $* "
  chosen=()
  for entry in "${registered[@]}"; do
    case "$wanted" in *" ${entry%% *} "*) chosen+=("$entry") ;; esac
  done
else
  chosen=("${registered[@]}")
fi
[ ${#chosen[@]} -gt 0 ] || { echo "fuzz/run_all.sh: no such target: $*" >&2; exit 2; }

work=${SORANE_FUZZ_DIR:-$(mktemp -d /tmp/sorane-fuzz-XXXXXX)}
mkdir -p "$work"
echo "fuzz/run_all.sh: ${#chosen[@]} targets for ${seconds} s each, side by side, in $work" >&2

pids=()
cleanup() { for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; }
trap cleanup EXIT INT TERM
for entry in "${chosen[@]}"; do
  target=${entry%% *}
  corpus=${entry##* }
  dir="$work/$target"
  rm -rf "$dir"
  mkdir -p "$dir"
  cp -r "fuzz/corpus/$corpus" "$dir/corpus"
  extra=()
  [ -f "fuzz/$corpus.dict" ] && extra+=("-dict=$root/fuzz/$corpus.dict")
  (cd "$dir" && exec "$root/build-fuzz/fuzz/$target" -max_total_time="$seconds" \
      -rss_limit_mb=2048 -max_len=16384 -print_final_stats=1 -jobs=1 -workers=1 \
      "${extra[@]}" corpus >/dev/null 2>&1) &
  pids+=("$!")
done
for pid in "${pids[@]}"; do wait "$pid" || true; done
pids=()

found=0
printf '%-22s %12s %10s %10s  %s\n' target inputs "inputs/s" "peak MiB" finding
for entry in "${chosen[@]}"; do
  target=${entry%% *}
  log="$work/$target/fuzz-0.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" 2>/dev/null | tail -n 1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" 2>/dev/null | tail -n 1)
  rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log" 2>/dev/null | tail -n 1)
  findings=$(find "$work/$target" -maxdepth 1 \( -name 'crash-*' -o -name 'leak-*' \
    -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  verdict=none
  if [ "$findings" -gt 0 ]; then verdict="$findings in $work/$target"; found=1; fi
  printf '%-22s %12s %10s %10s  %s\n' "$target" "${runs:-?}" "${rate:-?}" "${rss:-?}" "$verdict"
done
exit "$found"
