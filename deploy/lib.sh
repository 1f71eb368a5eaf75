# Sourced by the deploy scripts: what they share. Expects `name` (the script's name, for
# messages).

# Installs those of the Debian packages named that are missing; needs root for that. Installs
# from several checkouts on one machine take turns (the lock scripts/setup takes too).
install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "$name: ${missing[*]} missing (apt-get install them, as root)" >&2
    return 1
  fi
  echo "$name: installing ${missing[*]}" >&2
  (
    flock 9
    export DEBIAN_FRONTEND=noninteractive
    apt-get install -y -q --no-install-recommends "${missing[@]}" >&2 ||
      { apt-get update -q >&2 && apt-get install -y -q --no-install-recommends "${missing[@]}" >&2; }
  ) 9>/tmp/sorane-setup.lock
}

# True once GET /healthz on 127.0.0.1:$1 answers 200 within 5 s.
healthy() {
  local status
  { exec 3<>"/dev/tcp/127.0.0.1/$1"; } 2>/dev/null || return 1
  printf 'GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n' >&3
  read -r -t 5 _ status _ <&3 || status=
  exec 3<&- 3>&-
  [ "$status" = 200 ]
}

# True when something accepts connections on 127.0.0.1:$1.
port_taken() {
  { exec 3<>"/dev/tcp/127.0.0.1/$1"; } 2>/dev/null || return 1
  exec 3<&- 3>&-
}

# Prints the first of COUNT free ports in a row on 127.0.0.1, from $1 upward in steps of
# COUNT ($2), trying 50 such steps.
free_ports() {
  local first=$1 count=$2 try p
  for try in $(seq 0 49); do
    p=$((first + try * count))
    local free=1 k
    for k in $(seq 0 $((count - 1))); do
      if port_taken $((p + k)); then free=0; break; fi
    done
    if [ "$free" = 1 ]; then echo "$p"; return 0; fi
  done
  echo "$name: no $count free ports in a row on 127.0.0.1 from $first" >&2
  return 1
}
