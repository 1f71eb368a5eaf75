#!/usr/bin/env bash
# Hostile IDML packages against the bridge and against sorane-ruby: for each KIND, writes the
# package (see bench/idml_package_attack.cpp), opens it with the bridge alone and reads every
# item, then runs sorane-ruby with the built-in engine over it; prints the package's size, each
# run's time, peak memory and outcome. Every run is bounded: TIME_LIMIT seconds (default 300)
# and MEMORY_LIMIT KiB of address space (default 12 GiB), so a package that still explodes is
# stopped and says so rather than taking the machine.
#
# Usage: bench/idml_package_attack.sh [BUILD_DIR] [KIND[=N] ...]
#   (default: ascii elements paragraphs nesting entries, each at its own default size)
# ATTACK names another program of the same options for another kind of package
# (bench/docx_package_attack.sh sets it), KINDS its default kinds.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
shift || true
kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || read -r -a kinds <<<"${KINDS:-ascii elements paragraphs nesting entries}"
attack=${ATTACK:-$build/bench/sorane_idml_package_attack}
ruby=$build/src/cli/sorane-ruby
for tool in "$attack" "$ruby"; do
  if [ ! -x "$tool" ]; then
    echo "idml_package_attack.sh: $tool is not built (cmake --build $build)" >&2
    exit 1
  fi
done
time_limit=${TIME_LIMIT:-300}
memory_limit=${MEMORY_LIMIT:-$((12 * 1024 * 1024))}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Runs a command within the bounds; prints its time, peak memory and the last line it said.
bounded() {
  local status=0
  ( ulimit -v "$memory_limit"; exec timeout "$time_limit" /usr/bin/time \
      -f "%e s, peak memory %M KiB" "$@" ) >"$work/out" 2>"$work/err" || status=$?
  local said
  said=$(cat "$work/out" "$work/err" | grep -v -e ' s, peak memory ' -e 'ruby not set' \
           -e '^Command exited' | tail -n 1 | cut -c1-200 || true)
  case $status in
    0) ;;
    124) said="stopped after $time_limit s" ;;
    *) ;;
  esac
  echo "  $(grep ' s, peak memory ' "$work/err" | tail -n 1 || echo 'no figures'); exit $status"
  [ -z "$said" ] || echo "  $said"
}
for spec in "${kinds[@]}"; do
  kind=${spec%%=*}
  count=
  [ "$kind" = "$spec" ] || count=${spec#*=}
  echo "== $kind"
  "$attack" --write "$kind" "$work/attack.package" $count | sed 's/^/  /'
  echo " the bridge alone (open, every item read):"
  bounded "$attack" --open "$work/attack.package"
  echo " sorane-ruby --service local:"
  bounded "$ruby" --service local "$work/attack.package" -o "$work/attack-ruby.package"
  rm -f "$work/attack.package" "$work/attack-ruby.package"
done
