#!/usr/bin/env bash
# Hostile EPUB publications against the bridge and against sorane-ruby, each run bounded in time
# and memory (see bench/epub_package_attack.cpp for the kinds, bench/idml_package_attack.sh for
# the runs and their bounds).
#
# Usage: bench/epub_package_attack.sh [BUILD_DIR] [KIND[=N] ...]
#   (default: text elements paragraphs nesting lists rubies chapters, each at its own default)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
ATTACK=$build/bench/sorane_epub_package_attack \
  KINDS="text elements paragraphs nesting lists rubies chapters" \
  exec bash "$here/idml_package_attack.sh" "$@"
