#!/usr/bin/env bash
# Requests per second and latency of sorane-server over kept-alive connections: starts the
# server on a free 127.0.0.1 port and runs sorane_server_keepalive (one thread and one
# connection per client, no HTTP library in the client) at 1, 8 and 64 clients, SECONDS each,
# with the lines of the prose corpus (bench/corpus.sh) as sentences; then stops the server.
#
# Usage: bench/server_keepalive.sh [BUILD_DIR] [SECONDS] [CLIENTS] [SERVER OPTIONS...]
#   defaults: build/ 5 1,8,64; the server options go to sorane-server (--threads 4, ...), as
#   SORANE_SERVER_ARGS does for the other server benchmarks; SORANE_SERVER=path runs another
#   server binary (to compare builds)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
seconds=${2:-5}
clients=${3:-1,8,64}
shift $(( $# < 3 ? $# : 3 ))
if [ $# -gt 0 ]; then SORANE_SERVER_ARGS="$*"; fi
name=server_keepalive.sh
server=${SORANE_SERVER:-$build/src/server/sorane-server}
client=$build/bench/sorane_server_keepalive
tools=("$server" "$client")
corpus=$(mktemp -d)
extra_cleanup='rm -rf "$corpus"'
bash "$here/corpus.sh" "$corpus" >/dev/null
# shellcheck source=bench/server_start.sh
. "$here/server_start.sh"

echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg); sorane-server ${SORANE_SERVER_ARGS:-}"
"$client" --port "$port" --clients "$clients" --seconds "$seconds" \
  --sentences "$corpus/corpus-1x.txt"
