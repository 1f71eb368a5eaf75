#!/usr/bin/env bash
# POST /ruby beside V1 on the same text: builds the prose corpus (bench/corpus.sh), starts
# sorane-server on a free 127.0.0.1 port, and runs bench/web_page_bench.cpp against it: the
# whole text to the page's endpoint (as a field and as a file) against every line of it to V1
# in turn, then a short V1 request's latency, idle and beside BUSY clients posting the whole
# text to the page's endpoint over and over.
#
# Usage: bench/web_page.sh [BUILD_DIR] [ROUNDS] [BUSY] [CHARS]   (defaults: build/ 5 4 137000)
# SORANE_SERVER=path runs another server binary; SORANE_SERVER_ARGS adds options to it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
rounds=${2:-5}
busy=${3:-4}
chars=${4:-137000}
server=${SORANE_SERVER:-$build/src/server/sorane-server}
bench=$build/bench/sorane_web_page_bench
name=web_page.sh
tools=("$server" "$bench")
corpus=$(mktemp -d)
extra_cleanup='rm -rf "$corpus"'
bash "$here/corpus.sh" "$corpus" "$chars" >/dev/null
# shellcheck source=bench/server_start.sh
. "$here/server_start.sh"
"$bench" --port "$port" --text "$corpus/corpus-1x.txt" --rounds "$rounds" --busy "$busy"
