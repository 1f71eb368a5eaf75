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
for tool in "$server" "$attack"; do
  if [ ! -x "$tool" ]; then
    echo "server_attack.sh: $tool is not built (cmake --build $build)" >&2
    exit 1
  fi
done
# Each attack connection takes a descriptor on both sides.
ulimit -n "$(ulimit -Hn)"

out=$(mktemp)
# shellcheck disable=SC2086
"$server" --listen 127.0.0.1:0 ${SORANE_SERVER_ARGS:-} >"$out" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; rm -f "$out"' EXIT
port=
for _ in $(seq 200); do
  port=$(sed -n 's|^sorane-server: listening on http://127\.0\.0\.1:\([0-9]*\)/.*|\1|p' "$out")
  [ -n "$port" ] && break
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "server_attack.sh: sorane-server did not start" >&2
  exit 1
fi
mib() { awk -v key="$1:" '$1 == key { printf "%d", $2 / 1024 }' "/proc/$pid/status"; }
start_rss=$(mib VmRSS)
status=0
"$attack" --port "$port" "$@" || status=$?
echo "server memory: resident $start_rss MiB at start, peak $(mib VmHWM) MiB, $(mib VmRSS) MiB at the end"
kill -TERM "$pid"
wait "$pid" || status=$?
exit "$status"
