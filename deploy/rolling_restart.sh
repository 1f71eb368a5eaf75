#!/usr/bin/env bash
# Three sorane-server processes behind HAProxy on loopback, a load through the balancer, and
# the servers restarted one by one while it runs (SIGTERM, wait for the drain, start again,
# wait until /healthz answers). Prints the load's requests, failures and latency (p99), and
# exits non-zero when any request failed.
#
# Usage: deploy/rolling_restart.sh [BUILD_DIR] [CLIENTS] [SECONDS] [RESTARTS]
#        (defaults: build/ 64 45 3)
# SORANE_DEPLOY_PORT (default 18080) is the balancer's port on 127.0.0.1; the servers take
# the next three. HAProxy (Debian package haproxy) is installed when missing and the script
# runs as root. Everything listens on 127.0.0.1 only and is stopped at the end.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
clients=${2:-64}
seconds=${3:-45}
restarts=${4:-3}
base=${SORANE_DEPLOY_PORT:-18080}
server=$build/src/server/sorane-server
load=$build/bench/sorane_server_load
for tool in "$server" "$load"; do
  if [ ! -x "$tool" ]; then
    echo "rolling_restart.sh: $tool is not built (cmake --build $build)" >&2
    exit 1
  fi
done
name=rolling_restart.sh
# shellcheck source=deploy/lib.sh
. "$here/lib.sh"
install_missing haproxy

export SORANE_LB_PORT=$base
export SORANE_SERVER_PORT_1=$((base + 1)) SORANE_SERVER_PORT_2=$((base + 2))
export SORANE_SERVER_PORT_3=$((base + 3))
ports=("$SORANE_SERVER_PORT_1" "$SORANE_SERVER_PORT_2" "$SORANE_SERVER_PORT_3")
logs=$(mktemp -d)
pids=()
haproxy_pid=
cleanup() {
  for pid in "${pids[@]}" $haproxy_pid; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$logs"
}
trap cleanup EXIT

# Starts server $1 (0..2) and waits until it is healthy.
start_server() {
  "$server" --listen "127.0.0.1:${ports[$1]}" --drain-seconds 20 \
    >>"$logs/server$1.log" 2>&1 &
  pids[$1]=$!
  for _ in $(seq 300); do
    healthy "${ports[$1]}" && return 0
    sleep 0.1
  done
  echo "rolling_restart.sh: server $((1 + $1)) did not become healthy" >&2
  cat "$logs/server$1.log" >&2
  exit 1
}

for i in 0 1 2; do start_server "$i"; done
haproxy -db -f "$here/haproxy.cfg" >"$logs/haproxy.log" 2>&1 &
haproxy_pid=$!
for _ in $(seq 100); do
  healthy "$base" && break
  sleep 0.1
done

"$load" --port "$base" --clients "$clients" --seconds "$seconds" >"$logs/load.txt" 2>&1 &
load_pid=$!

# The restarts are spread over the middle of the run.
gap=$(( seconds / (restarts + 1) ))
for r in $(seq "$restarts"); do
  sleep "$gap"
  i=$(( (r - 1) % 3 ))
  started=$(date +%s%N)
  kill -TERM "${pids[$i]}"
  wait "${pids[$i]}" || { echo "rolling_restart.sh: server $((i + 1)) exited with $?" >&2; }
  start_server "$i"
  took=$(( ($(date +%s%N) - started) / 1000000 ))
  echo "restart $r: server $((i + 1)) drained, started and healthy again in $took ms"
  # HAProxy takes it back after one good check.
  sleep 1
done

status=0
wait "$load_pid" || status=$?
cat "$logs/load.txt"
grep -E "NOSRV|SC-|sD|SH" "$logs/haproxy.log" | head -5 || true
exit "$status"
