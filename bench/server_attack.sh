#!/usr/bin/env bash
# Hostile clients against sorane-server on loopback: starts the server on a free 127.0.0.1
# port, runs bench/server_attack.cpp against it with the given attack, and prints what normal
# clients got meanwhile, the server's memory (resident at start, at its peak, at the end) and
# the most memory the system's TCP buffers held during the run (all sockets of the machine).
#
# Usage: bench/server_attack.sh [BUILD_DIR] [ATTACK OPTIONS...]
#   for example: bench/server_attack.sh build --slow 1000 --seconds 30
#                bench/server_attack.sh build --big 12 --big-mib 27 --seconds 30
#                bench/server_attack.sh build --unread 2000 --seconds 30
#                bench/server_attack.sh build --trickle 10100 --interval-ms 4000 \
#                    --attack-from 127.0.1.1 --attack-addresses 64 --normal healthz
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
samples=$(mktemp)
extra_cleanup='rm -f "$samples"'
# shellcheck source=bench/server_start.sh
. "$here/server_start.sh"
mib() { awk -v key="$1:" '$1 == key { printf "%d", $2 / 1024 }' "/proc/$pid/status"; }
# TCP buffer memory of the whole machine, in pages, twice a second.
( while kill -0 "$pid" 2>/dev/null; do
    awk '$1 == "TCP:" { for (i = 2; i < NF; i++) if ($i == "mem") print $(i + 1) }' /proc/net/sockstat >>"$samples"
    sleep 0.5
  done ) &
start_rss=$(mib VmRSS)
status=0
"$attack" --port "$port" "$@" || status=$?
tcp_peak=$(sort -n "$samples" | tail -n 1)
echo "server memory: resident $start_rss MiB at start, peak $(mib VmHWM) MiB, $(mib VmRSS) MiB at the end; TCP buffers of the machine at most $(( ${tcp_peak:-0} * 4 / 1024 )) MiB"
kill -TERM "$pid"
wait "$pid" || status=$?
exit "$status"
