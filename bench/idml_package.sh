#!/usr/bin/env bash
# A 300-page-like IDML package through sorane-ruby with the built-in engine: builds a package
# of STORIES stories of CHARS characters of Japanese prose, adds ruby to it, prints the time
# and the peak memory of sorane-ruby, then checks the result: the same entries in the same
# order, every story's text unchanged, and how many ruby ranges it holds.
#
# Usage: bench/idml_package.sh [BUILD_DIR] [STORIES] [CHARS]   (defaults: build/ 300 2000)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
stories=${2:-300}
chars=${3:-2000}
ruby=$build/src/cli/sorane-ruby
bench=$build/bench/sorane_idml_package_bench
for tool in "$ruby" "$bench"; do
  if [ ! -x "$tool" ]; then
    echo "idml_package.sh: $tool is not built (cmake --build $build)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" --write "$work/book.idml" "$stories" "$chars"
/usr/bin/time -f "sorane-ruby: %e s, %U s user, peak memory %M KiB" \
  "$ruby" --service local "$work/book.idml" -o "$work/book-ruby.idml" 2>"$work/stderr" ||
  { cat "$work/stderr" >&2; exit 1; }
grep -v 'ruby not set' "$work/stderr" || true
echo "rubies not set: $(grep -c 'ruby not set' "$work/stderr" || true)"
echo "written: $(stat -c %s "$work/book-ruby.idml") bytes"
"$bench" --compare "$work/book.idml" "$work/book-ruby.idml"
