#!/usr/bin/env bash
# Hostile clients against sorane-server on loopback: starts the server on a free 127.0.0.1
# port, runs bench/server_attack.cpp against it with the given attack, and prints what normal
# clients got meanwhile and the server's memory (resident at start, at its peak, at the end).
#
# Usage: bench/server_attack.sh [BUILD_DIR] [ATTACK OPTIONS...]
#   for example: bench/server_attack.sh build --slow 1000 --seconds 30
#                bench/server_attack.sh build --big 12 --big-mib 27 --seconds 30
# SORANE_SERVER=path runs another server binary (to compare builds); SORANE_SERVER_ARGS adds
# options to it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
shift || true
server=${SORANE_SERVER:-$build/src/server/sorane-server}
attack=$build/bench/sorane_server_attack
# Each attack connection takes a descriptor on both sides.
ulimit -n "$(ulimit -Hn)"
name=server_attack.sh
tools=("$server" "$attack")
# shellcheck source=bench/server_start.sh
. "$here/server_start.sh"
mib() { awk -v key="$1:" '$1 == key { printf "%d", $2 / 1024 }' "/proc/$pid/status"; }
start_rss=$(mib VmRSS)
status=0
"$attack" --port "$port" "$@" || status=$?
echo "server memory: resident $start_rss MiB at start, peak $(mib VmHWM) MiB, $(mib VmRSS) MiB at the end"
kill -TERM "$pid"
wait "$pid" || status=$?
exit "$status"
