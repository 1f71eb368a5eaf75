#!/usr/bin/env bash
# Requests per second and latency of sorane-server over kept-alive connections: starts the
# server on a free 127.0.0.1 port and runs sorane_server_keepalive (one thread and one
# connection per client, no HTTP library in the client) at 1, 8 and 64 clients, SECONDS each,
# with the lines of the prose corpus (bench/corpus.sh) as sentences; then stops the server.
#
# Usage: bench/server_keepalive.sh [BUILD_DIR] [SECONDS] [CLIENTS] [SERVER OPTIONS...]
#   defaults: build/ 5 1,8,64; the server options go to sorane-server (--threads 4, ...)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
seconds=${2:-5}
clients=${3:-1,8,64}
shift $(( $# < 3 ? $# : 3 ))
server=$build/src/server/sorane-server
client=$build/bench/sorane_server_keepalive
for tool in "$server" "$client"; do
  if [ ! -x "$tool" ]; then
    echo "server_keepalive.sh: $tool is not built (cmake --build $build)" >&2
    exit 1
  fi
done

tmp=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$tmp"' EXIT
bash "$root/bench/corpus.sh" "$tmp/corpus" >/dev/null
"$server" --listen 127.0.0.1:0 "$@" >"$tmp/server.out" 2>&1 &
pid=$!
port=
for _ in $(seq 100); do
  port=$(sed -n 's|^sorane-server: listening on http://127\.0\.0\.1:\([0-9]*\)/.*|\1|p' "$tmp/server.out")
  [ -n "$port" ] && break
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "server_keepalive.sh: sorane-server did not start: $(head -c 300 "$tmp/server.out")" >&2
  exit 1
fi
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg); sorane-server $*"
status=0
"$client" --port "$port" --clients "$clients" --seconds "$seconds" \
  --sentences "$tmp/corpus/corpus-1x.txt" || status=$?
kill -TERM "$pid"
wait "$pid" || true
pid=
exit "$status"
