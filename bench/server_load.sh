#!/usr/bin/env bash
# Load run of sorane-server on loopback: starts the server on a free 127.0.0.1 port, runs
# CLIENTS clients for SECONDS seconds with good and malformed requests, prints requests per
# second, what came back, and the server's memory, then stops the server. Memory comes in two
# parts: the server's own (anonymous) memory, sampled after the first quarter of the run and at
# its end, which must not grow with the number of requests; and the pages of the memory-mapped
# dictionary that the requests have touched, which grow with the variety of the text up to the
# dictionary's size and belong to the page cache.
#
# Usage: bench/server_load.sh [BUILD_DIR] [CLIENTS] [SECONDS]   (defaults: build/ 16 10)
# SORANE_SERVER=path runs another server binary (to compare builds).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
clients=${2:-16}
seconds=${3:-10}
server=${SORANE_SERVER:-$build/src/server/sorane-server}
load=$build/bench/sorane_server_load
name=server_load.sh
tools=("$server" "$load")
samples=$(mktemp)
extra_cleanup='rm -f "$samples"'
# shellcheck source=bench/server_start.sh
. "$here/server_start.sh"
rss_kib() { awk -v key="$1:" '$1 == key { print $2 }' "/proc/$pid/status"; }
( while kill -0 "$pid" 2>/dev/null; do rss_kib RssAnon >>"$samples"; sleep 1; done ) &
status=0
"$load" --port "$port" --clients "$clients" --seconds "$seconds" || status=$?
peak=$(rss_kib VmHWM)
mapped=$(rss_kib RssFile)
count=$(wc -l <"$samples")
quarter=$(sed -n "$(( count / 4 > 0 ? count / 4 : 1 ))p" "$samples")
last=$(tail -n 1 "$samples")
echo "memory: own $(( quarter / 1024 )) MiB after a quarter of the run, $(( last / 1024 )) MiB at its end; dictionary pages $(( mapped / 1024 )) MiB; peak resident $(( peak / 1024 )) MiB"
kill -TERM "$pid"
wait "$pid" || status=$?
exit "$status"
