#!/usr/bin/env bash
# Hostile Word documents against the bridge and against sorane-ruby, each run bounded in time
# and memory (see bench/docx_package_attack.cpp for the kinds, bench/idml_package_attack.sh for
# the runs and their bounds).
#
# Usage: bench/docx_package_attack.sh [BUILD_DIR] [KIND[=N] ...]
#   (default: ascii runs paragraphs nesting entries rubies marks, each at its own default size)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
ATTACK=$build/bench/sorane_docx_package_attack KINDS="ascii runs paragraphs nesting entries rubies marks" \
  exec bash "$here/idml_package_attack.sh" "$@"
