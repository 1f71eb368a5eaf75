#!/usr/bin/env bash
# Hostile EPUB publications against the bridge and against sorane-ruby: for each KIND, writes
# the publication (see the kinds in bench/epub_package_bench.cpp), opens it with the bridge
# alone, reads every item, sets ruby over every run of kanji and writes it back, then runs
# sorane-ruby with the built-in engine over it; prints the publication's size, each run's time,
# peak memory and outcome. Every run is bounded: TIME_LIMIT seconds (default 300) and
# MEMORY_LIMIT KiB of address space (default 12 GiB), so a publication that still explodes is
# stopped and says so rather than taking the machine.
#
# Usage: bench/epub_package_attack.sh [BUILD_DIR] [KIND[=N] ...]
#   (default: text elements paragraphs nesting lists rubies chapters, each at its default size)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
shift || true
kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(text elements paragraphs nesting lists rubies chapters)
bench=$build/bench/sorane_epub_package_bench
ruby=$build/src/cli/sorane-ruby
for tool in "$bench" "$ruby"; do
  if [ ! -x "$tool" ]; then
    echo "epub_package_attack.sh: $tool is not built (cmake --build $build)" >&2
    exit 1
  fi
done
time_limit=${TIME_LIMIT:-300}
memory_limit=${MEMORY_LIMIT:-$((12 * 1024 * 1024))}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SORANE_PREFS_DIR=$work/prefs
# Runs a command within the bounds; prints its time, peak memory, exit status and the last
# line it said.
bounded() {
  local status=0
  ( ulimit -v "$memory_limit"; exec timeout "$time_limit" /usr/bin/time \
      -f "%e s, peak memory %M KiB" "$@" ) >"$work/out" 2>"$work/err" || status=$?
  local said
  said=$(cat "$work/out" "$work/err" | grep -v -e ' s, peak memory ' -e 'ruby not set' \
           -e '^Command exited' | tail -n 1 | cut -c1-200 || true)
  [ "$status" -ne 124 ] || said="stopped after $time_limit s"
  echo "  $(grep ' s, peak memory ' "$work/err" | tail -n 1 || echo 'no figures'); exit $status"
  [ -z "$said" ] || echo "  $said"
}
for spec in "${kinds[@]}"; do
  kind=${spec%%=*}
  count=()
  [ "$kind" = "$spec" ] || count=("${spec#*=}")
  echo "== $kind"
  "$bench" --attack "$kind" "$work/book.epub" "${count[@]}"
  echo " the bridge alone:"
  bounded "$bench" --open "$work/book.epub"
  echo " sorane-ruby --service local:"
  bounded "$ruby" --service local "$work/book.epub" -o "$work/out.epub"
  rm -f "$work/book.epub" "$work/out.epub"
done
