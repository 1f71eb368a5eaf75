# Sourced by the server benchmarks: checks that the tools are built and starts sorane-server
# on a free 127.0.0.1 port, stopped when the script exits.
#   needs:  name (for messages), server (its binary), tools (every binary the run needs)
#   gives:  pid, port, and the EXIT trap that stops the server; extra_cleanup (a command) runs
#           there too. SORANE_SERVER_ARGS adds options to the server.
for tool in "${tools[@]}"; do
  if [ ! -x "$tool" ]; then
    echo "$name: $tool is not built (cmake --build of the build folder)" >&2
    exit 1
  fi
done
out=$(mktemp)
extra_cleanup=${extra_cleanup:-true}
# shellcheck disable=SC2086
"$server" --listen 127.0.0.1:0 ${SORANE_SERVER_ARGS:-} >"$out" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; rm -f "$out"; eval "$extra_cleanup"' EXIT
port=
for _ in $(seq 200); do
  port=$(sed -n 's|^.*sorane-server: listening on http://127\.0\.0\.1:\([0-9]*\)/.*|\1|p' "$out")
  [ -n "$port" ] && break
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "$name: sorane-server did not start" >&2
  exit 1
fi
