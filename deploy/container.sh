#!/usr/bin/env bash
# sorane-server in containers, with podman (Debian's podman and runc).
#
# Usage: deploy/container.sh build
#          builds the image (deploy/Containerfile) and prints its size
#        deploy/container.sh run [PORT] [SERVER OPTION...]
#          runs one container in the foreground on 127.0.0.1:PORT (default 50505) until
#          Ctrl-C, which drains it; options after the port go to sorane-server
#        deploy/container.sh check [BUILD_DIR] [CLIENTS] [SECONDS]
#          three containers on three loopback ports behind HAProxy (deploy/haproxy.cfg), a load
#          of CLIENTS clients for SECONDS seconds through it (bench/sorane_server_load from
#          BUILD_DIR, default build/, built when missing; 64 clients, 40 s), each container
#          stopped with the drain and started again in turn meanwhile; prints requests,
#          errors, p50 and p99 and how long each container took to be healthy again, and exits
#          0 only when every request was answered as it should be
#        deploy/container.sh bench [BUILD_DIR] [ROUNDS] [CORPUS_DIR]
#          sorane-ruby --jobs 8 (from BUILD_DIR) on the 4x bench corpus (bench/corpus.sh, made
#          in CORPUS_DIR, default a temporary folder) through HAProxy to three containers,
#          against the built-in engine in process, best of ROUNDS (default 3) each, by turns;
#          checks that both give the same output, and counts the connections the remote run
#          opens. SORANE_RUBY_BEFORE=BINARY times another sorane-ruby beside it
#
# Environment: SORANE_IMAGE (default localhost/sorane-server:latest); SORANE_JOBS, compilers
# in the image's build (default 3); SORANE_DEPLOY_PORT, where check looks for four free ports
# in a row (default 18180); SORANE_DEBIAN_MIRROR, the Debian mirror of a base image made here
# (default http://deb.debian.org/debian); SORANE_BASE, a Debian 12 image to build on instead.
#
# Runs as root. It installs podman, runc and debootstrap (and haproxy for check) when they are
# missing, makes a Debian 12 base image when podman has none, and adapts podman to this
# machine where it must, saying what it changes. Containers use the host's network and listen
# on 127.0.0.1 only. Everything it starts is stopped and removed when it ends, however it ends.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
name=container.sh
# shellcheck source=deploy/lib.sh
. "$here/lib.sh"

image=${SORANE_IMAGE:-localhost/sorane-server:latest}
jobs=${SORANE_JOBS:-3}
mirror=${SORANE_DEBIAN_MIRROR:-http://deb.debian.org/debian}
# The server's drain bound and the time podman gives it before killing it: the drain fits.
drain_seconds=8
stop_timeout=10
# Threads of each server that check and bench start: three of them share the machine.
threads=4

say() { echo "$name: $*" >&2; }

# What to undo at the end, whatever the end: containers to remove, processes to stop, folders.
containers=()
pids=()
folders=()
cleanup() {
  local status=$?
  trap - EXIT INT TERM
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ ${#containers[@]} -gt 0 ]; then
    pm rm --force --ignore --time 0 "${containers[@]}" >/dev/null 2>&1 || true
  fi
  [ ${#folders[@]} -eq 0 ] || rm -rf "${folders[@]}"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

podman_flags=()
no_systemd=0
# podman, with this machine's flags. Without systemd podman cannot set the timers of the image's
# HEALTHCHECK and says so at every start and stop of a container: those lines are left out.
pm() {
  if [ "$no_systemd" = 1 ]; then
    podman "${podman_flags[@]}" "$@" 2> >(grep -v 'unable to get systemd connection' >&2)
  else
    podman "${podman_flags[@]}" "$@"
  fi
}

# Packages, podman's runtime and cgroup manager, a base image, and its limits: each adjusted
# only where this machine needs it.
prepared=0
prepare() {
  [ "$prepared" = 0 ] || return 0
  prepared=1
  if [ "$(id -u)" -ne 0 ]; then
    say "runs as root (podman builds and runs the containers as root here)"
    exit 1
  fi
  install_missing podman runc debootstrap
  # crun, podman's usual runtime, fails on a machine whose cgroups are not one unified tree
  # managed by systemd; runc with podman managing the cgroups itself works on either.
  if [ "$(stat -fc %T /sys/fs/cgroup)" != cgroup2fs ] || [ ! -d /run/systemd/system ]; then
    podman_flags=(--runtime runc --cgroup-manager=cgroupfs)
    say "cgroups here are not one tree under systemd: podman runs as podman ${podman_flags[*]}"
  fi
  if [ ! -d /run/systemd/system ]; then
    no_systemd=1
    say "no systemd here to run the image's HEALTHCHECK on a timer: podman healthcheck run" \
      "runs it on demand"
  fi
  base=${SORANE_BASE:-}
  if [ -z "$base" ]; then
    for candidate in docker.io/library/debian:12 localhost/debian:12; do
      if pm image exists "$candidate"; then base=$candidate; break; fi
    done
  fi
  [ -n "$base" ] || make_base localhost/debian:12
  # Containers inherit podman's raised limit of open files by default, which this machine may
  # not permit; they then keep the host's limits.
  local err conf=/etc/containers/containers.conf
  if ! err=$(pm run --rm --network host "$base" true 2>&1); then
    case $err in
      *rlimit*) ;;
      *) say "podman cannot run a container of $base: $err"; exit 1 ;;
    esac
    if [ -f "$conf" ] && grep -q '^[[:space:]]*default_ulimits' "$conf"; then
      say "podman may not set the containers' limits here, and $conf sets default_ulimits: $err"
      exit 1
    fi
    say "podman may not raise the containers' limits here: default_ulimits = [] under" \
      "[containers] in $conf"
    mkdir -p "$(dirname "$conf")"
    if [ -f "$conf" ] && grep -q '^\[containers\]' "$conf"; then
      sed -i '/^\[containers\]/a default_ulimits = []' "$conf"
    else
      printf '\n[containers]\ndefault_ulimits = []\n' >>"$conf"
    fi
    pm run --rm --network host "$base" true
  fi
  say "containers use the host's network (--network host) and listen on 127.0.0.1"
}

# Makes a Debian 12 image named $1 from Debian's packages, for a podman that has none and
# cannot pull one.
make_base() {
  base=$1
  say "podman has no Debian 12 image: making $base with debootstrap --variant=minbase" \
    "bookworm ($mirror)"
  local dir
  dir=$(mktemp -d /var/tmp/sorane-debian.XXXXXX)
  folders+=("$dir")
  if ! debootstrap --variant=minbase bookworm "$dir/root" "$mirror" >"$dir/log" 2>&1; then
    tail -n 20 "$dir/log" >&2
    say "debootstrap failed"
    exit 1
  fi
  local security=${mirror%/debian}/debian-security
  printf '%s\n' "deb $mirror bookworm main" "deb $mirror bookworm-updates main" \
    "deb $security bookworm-security main" >"$dir/root/etc/apt/sources.list"
  rm -rf "$dir/root"/var/cache/apt/archives/*.deb "$dir/root"/var/lib/apt/lists/*
  tar -C "$dir/root" -c . | pm import --message "debootstrap --variant=minbase bookworm" - \
    "$base" >/dev/null
  rm -rf "$dir"
}

cmd_build() {
  prepare
  say "building $image from $base ($jobs compilers)"
  pm build --format docker --network host --pull=never --layers \
    --build-arg BASE="$base" --build-arg JOBS="$jobs" \
    -f "$here/Containerfile" -t "$image" "$root"
  local bytes
  bytes=$(pm image inspect --format '{{.Size}}' "$image")
  echo "image $image: $(( bytes / 1024 / 1024 )) MiB"
}

# Builds the image when podman does not have it yet.
need_image() {
  if pm image exists "$image"; then
    say "using $image (deploy/container.sh build makes it again)"
  else
    cmd_build
  fi
}

cmd_run() {
  local port=${1:-50505}
  [ $# -gt 0 ] && shift
  if ! [[ $port =~ ^[0-9]+$ ]] || [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
    say "run needs a port from 1 to 65535, not $port"
    exit 2
  fi
  prepare
  need_image
  local container=sorane-server-$port
  say "sorane-server in container $container on http://127.0.0.1:$port/ (Ctrl-C stops it)"
  containers+=("$container")
  pm run --rm --name "$container" --network host --stop-timeout "$stop_timeout" \
    -e SORANE_LISTEN="127.0.0.1:$port" -e SORANE_DRAIN_SECONDS="$drain_seconds" \
    "$image" "$@"
}

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
# Seconds since the time $1 (from now_ms), with $2 decimals (default 1).
seconds_since() {
  awk -v a="$1" -v b="$(now_ms)" -v d="${2:-1}" 'BEGIN { printf "%.*f", d, (b - a) / 1000 }'
}

# Waits until the container $1 answers on port $2, at most 60 s.
wait_healthy() {
  local _
  for _ in $(seq 600); do
    healthy "$2" && return 0
    if [ "$(pm inspect --format '{{.State.Running}}' "$1" 2>/dev/null)" = false ]; then break; fi
    sleep 0.1
  done
  say "container $1 did not become healthy on 127.0.0.1:$2; its last lines:"
  pm logs --tail 20 "$1" >&2 || true
  return 1
}

# Builds the target $2 in the build folder $1 when it is not there yet.
need_built() {
  local build=$1 target=$2
  if [ ! -f "$build/CMakeCache.txt" ]; then
    say "configuring $build"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  fi
  say "building $target in $build"
  cmake --build "$build" -j "$jobs" --target "$target" >/dev/null
}

# Starts three containers on three free loopback ports and HAProxy in front of them; sets
# names, ports and lb_port, and logs (a folder for the logs, removed at the end).
start_three() {
  prepare
  install_missing haproxy
  cmd_build >/dev/null
  logs=$(mktemp -d)
  folders+=("$logs")
  lb_port=$(free_ports "${SORANE_DEPLOY_PORT:-18180}" 4)
  export SORANE_LB_PORT=$lb_port
  export SORANE_SERVER_PORT_1=$((lb_port + 1)) SORANE_SERVER_PORT_2=$((lb_port + 2))
  export SORANE_SERVER_PORT_3=$((lb_port + 3))
  ports=("$SORANE_SERVER_PORT_1" "$SORANE_SERVER_PORT_2" "$SORANE_SERVER_PORT_3")
  names=()
  local i started _
  for i in 0 1 2; do
    names[i]=sorane-check-$$-$((i + 1))
    containers+=("${names[i]}")
    started=$(now_ms)
    pm run --detach --name "${names[i]}" --network host --stop-timeout "$stop_timeout" \
      -e SORANE_LISTEN="127.0.0.1:${ports[i]}" -e SORANE_DRAIN_SECONDS="$drain_seconds" \
      "$image" --threads "$threads" >/dev/null
    wait_healthy "${names[i]}" "${ports[i]}"
    echo "container $((i + 1)) (${names[i]}, 127.0.0.1:${ports[i]}): healthy" \
      "$(seconds_since "$started") s after its start"
  done
  # The image's own health check, as podman runs it.
  for i in 0 1 2; do
    if ! pm healthcheck run "${names[i]}" >/dev/null; then
      say "the image's HEALTHCHECK fails in ${names[i]}"
      exit 1
    fi
  done
  echo "the image's HEALTHCHECK passes in all three"
  haproxy -db -f "$here/haproxy.cfg" >"$logs/haproxy.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    healthy "$lb_port" && break
    sleep 0.1
  done
  if ! healthy "$lb_port"; then
    say "HAProxy did not answer on 127.0.0.1:$lb_port"
    cat "$logs/haproxy.log" >&2
    exit 1
  fi
  echo "HAProxy on 127.0.0.1:$lb_port in front of the three"
}

cmd_check() {
  local build=${1:-$root/build} clients=${2:-64} seconds=${3:-40}
  if ! [[ $clients =~ ^[0-9]+$ && $seconds =~ ^[0-9]+$ ]] || [ "$clients" -lt 1 ] ||
    [ "$clients" -gt 256 ] || [ "$seconds" -lt 12 ] || [ "$seconds" -gt 600 ]; then
    say "check needs 1 to 256 clients and 12 to 600 seconds"
    exit 2
  fi
  local load=$build/bench/sorane_server_load
  [ -x "$load" ] || need_built "$build" sorane_server_load
  start_three

  timeout $((seconds + 60)) "$load" --port "$lb_port" --clients "$clients" \
    --seconds "$seconds" >"$logs/load.txt" 2>&1 &
  local load_pid=$!
  pids+=("$load_pid")
  local begin failed=0 code stop_begin stopped_in back i
  begin=$(now_ms)
  # The three restarts are spread over the run, a quarter of it apart.
  for i in 0 1 2; do
    while [ $(( $(now_ms) - begin )) -lt $(( (i + 1) * seconds * 250 )) ]; do sleep 0.2; done
    stop_begin=$(now_ms)
    pm stop "${names[i]}" >/dev/null
    code=$(pm inspect --format '{{.State.ExitCode}}' "${names[i]}")
    stopped_in=$(seconds_since "$stop_begin")
    back=$(now_ms)
    pm start "${names[i]}" >/dev/null
    if ! wait_healthy "${names[i]}" "${ports[i]}"; then failed=1; continue; fi
    echo "restart of container $((i + 1)): drained and stopped in $stopped_in s (exit $code)," \
      "healthy again $(seconds_since "$back") s after its start"
    [ "$code" = 0 ] || { say "container $((i + 1)) did not stop by itself (exit $code)"; failed=1; }
  done
  local load_status=0
  wait "$load_pid" || load_status=$?
  cat "$logs/load.txt"
  local requests errors p50 p99
  requests=$(sed -n 's/^load: .*: \([0-9]*\) requests, .*/\1/p' "$logs/load.txt")
  errors=$(sed -n 's/^load: .* \([0-9]*\) failures$/\1/p' "$logs/load.txt")
  p50=$(sed -n 's/^latency: p50 \([0-9.]* ms\).*/\1/p' "$logs/load.txt")
  p99=$(sed -n 's/^latency: .*p99 \([0-9.]* ms\).*/\1/p' "$logs/load.txt")
  echo "check: ${requests:-?} requests, ${errors:-?} errors, p50 ${p50:-?}, p99 ${p99:-?}," \
    "through three restarts"
  grep -E "NOSRV|SC-|sD|SH" "$logs/haproxy.log" | head -5 || true
  if [ "$load_status" -ne 0 ] || [ "$failed" -ne 0 ] || [ -z "$requests" ] ||
    [ "${requests:-0}" -eq 0 ]; then
    echo "check: FAILED"
    exit 1
  fi
  echo "check: passed, no request lost"
}

# Runs the command, its output going to the file $1, and sets `took` to the seconds it took.
timed() {
  local out=$1 begin
  shift
  begin=$(now_ms)
  if ! "$@" >"$out" 2>"$out.err"; then
    say "failed: $* ($(head -c 300 "$out.err"))"
    exit 1
  fi
  took=$(seconds_since "$begin" 2)
}

# The connections a run of the command opens to 127.0.0.1:$1, counted with strace.
connections() {
  local port=$1
  shift
  strace -f -qq -e trace=connect -o "$logs/strace" "$@" >/dev/null 2>&1 || true
  grep -c "sin_port=htons($port)" "$logs/strace" || true
}

# One run of sorane-ruby for the bench: $1 the variant (local, disk, memory or before), $2 the
# round. A remote run counts its requests in a preferences folder of its own, so that none
# starts at the daily limit: on disk (as a user's), or in memory to leave the counting out.
bench_run() {
  local variant=$1 round=$2 binary=$ruby service=$remote prefs
  case $variant in
    local) service=local prefs=$logs/prefs-local ;;
    disk) prefs=$logs/prefs-$round ;;
    memory) prefs=$memory/prefs-$round ;;
    before) binary=$before prefs=$memory/prefs-before-$round ;;
  esac
  SORANE_PREFS_DIR=$prefs timed "$logs/$variant.html" "$binary" --service "$service" --jobs 8 \
    --format html "$in"
}

cmd_bench() {
  local build=${1:-$root/build} rounds=${2:-3} corpus=${3:-}
  if ! [[ $rounds =~ ^[0-9]+$ ]] || [ "$rounds" -lt 1 ] || [ "$rounds" -gt 20 ]; then
    say "bench needs 1 to 20 rounds"
    exit 2
  fi
  ruby=$build/src/cli/sorane-ruby
  before=${SORANE_RUBY_BEFORE:-}
  [ -x "$ruby" ] || need_built "$build" sorane-ruby
  install_missing strace
  start_three
  [ -n "$corpus" ] || corpus=$logs/corpus
  [ -f "$corpus/corpus-4x.txt" ] || bash "$root/bench/corpus.sh" "$corpus"
  in=$corpus/corpus-4x.txt
  remote=http://127.0.0.1:$lb_port
  memory=$logs
  if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    memory=$(mktemp -d /dev/shm/sorane-bench.XXXXXX)
    folders+=("$memory")
  fi
  echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg);" \
    "$(wc -l <"$in") lines of $in; sorane-ruby --jobs 8 --format html"
  local variants=(local disk memory) variant r took
  [ -z "$before" ] || variants+=(before)
  declare -A times=()
  # By turns, so that a change in the machine's load falls on every variant alike.
  for r in $(seq "$rounds"); do
    for variant in "${variants[@]}"; do
      bench_run "$variant" "$r"
      times[$variant]+="$took "
    done
  done
  for variant in "${variants[@]:1}"; do
    if ! cmp -s "$logs/local.html" "$logs/$variant.html"; then
      say "the ruby through the containers ($variant) differs from the built-in engine's"
      exit 1
    fi
  done
  local best_local best
  best_local=$(printf '%s\n' ${times[local]} | sort -n | head -n 1)
  declare -A what=(
    [local]="in process (--service local)"
    [disk]="through HAProxy to three containers, the day's count saved on disk"
    [memory]="the same, the count saved in memory (/dev/shm)"
    [before]="the same with $before"
  )
  for variant in "${variants[@]}"; do
    best=$(printf '%s\n' ${times[$variant]} | sort -n | head -n 1)
    local line="${what[$variant]}: ${times[$variant]% }s"
    if [ "$variant" != local ]; then
      line+=", best $(awk -v a="$best" -v b="$best_local" 'BEGIN { printf "%.1f", a / b }')x in process"
    fi
    [ "$variant" = disk ] || [ "$variant" = local ] || line+="; $(SORANE_PREFS_DIR=$memory/prefs-strace-$variant \
      connections "$lb_port" "$([ "$variant" = before ] && echo "$before" || echo "$ruby")" \
      --service "$remote" --jobs 8 --format html "$in") connections"
    echo "$line"
  done
  echo "every remote run gave the in-process output, byte for byte"
}

case "${1:-}" in
  build) shift; cmd_build "$@" ;;
  run) shift; cmd_run "$@" ;;
  check) shift; cmd_check "$@" ;;
  bench) shift; cmd_bench "$@" ;;
  -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' ;;
  *)
    echo "usage: deploy/container.sh build | run [PORT] [OPTION...] |" \
      "check [BUILD] [CLIENTS] [SECONDS] | bench [BUILD] [ROUNDS] [CORPUS] (--help)" >&2
    exit 2
    ;;
esac
