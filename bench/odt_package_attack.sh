#!/usr/bin/env bash
# Hostile OpenDocument texts against the bridge and against sorane-ruby, each run bounded in
# time and memory (see bench/odt_package_attack.cpp for the kinds, bench/idml_package_attack.sh
# for the runs and their bounds).
#
# Usage: bench/odt_package_attack.sh [BUILD_DIR] [KIND[=N] ...]
#   (default: ascii elements paragraphs nesting rubies marks spaces flat, each at its own
#   default size)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
ATTACK=$build/bench/sorane_odt_package_attack \
  KINDS="ascii elements paragraphs nesting rubies marks spaces flat" \
  exec bash "$here/idml_package_attack.sh" "$@"
