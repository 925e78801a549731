#!/usr/bin/env bash
# Starts a local time server for the network-time tests: chronyd on 127.0.0.1 at a free high
# port, kept off the system clock (-x), with its config, pid file and log in DIR. Writes the
# port to DIR/port. chronyd-stop.sh DIR stops it; a watchdog ends it after 15 minutes in any
# case, so an interrupted run never leaves a server behind for long.
set -euo pipefail
dir=${1:?usage: chronyd-start.sh DIR}
here=$(cd "$(dirname "$0")" && pwd)
chronyd=${CHRONYD:-/usr/sbin/chronyd}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

"$here/chronyd-stop.sh" "$dir"  # a server left over from an interrupted run

if [ ! -x "$chronyd" ]; then
  echo "chronyd-start: $chronyd not found (install the chrony package)" >&2
  exit 1
fi

# True when some socket is bound to UDP port $1 (on any address); with $2, on that address
# (hex, as /proc/net/udp writes it).
port_bound() {
  local hex
  hex=$(printf '%04X' "$1")
  awk -v p=":$hex" -v a="${2:-}" 'NR > 1 && substr($2, length($2) - 4) == p &&
        (a == "" || substr($2, 1, length($2) - 5) == a) { found = 1 } END { exit !found }' \
    /proc/net/udp /proc/net/udp6 2>/dev/null
}

for attempt in $(seq 1 20); do
  port=$((20000 + RANDOM % 40000))
  port_bound "$port" && continue
  cat >"$dir/chronyd.conf" <<CONF
port $port
bindaddress 127.0.0.1
allow 127.0.0.1
local stratum 10
cmdport 0
bindcmdaddress /
pidfile $dir/chronyd.pid
CONF
  rm -f "$dir/chronyd.pid" "$dir/port"
  setsid timeout --signal=TERM 900 "$chronyd" -x -d -u "$(id -un)" -f "$dir/chronyd.conf" \
    >"$dir/chronyd.log" 2>&1 </dev/null &
  echo $! >"$dir/watchdog.pid"
  for i in $(seq 1 50); do
    if [ -s "$dir/chronyd.pid" ] && port_bound "$port" 0100007F; then
      echo "$port" >"$dir/port"
      echo "chronyd-start: chronyd $(cat "$dir/chronyd.pid") serving on 127.0.0.1:$port"
      exit 0
    fi
    kill -0 "$(cat "$dir/watchdog.pid")" 2>/dev/null || break
    sleep 0.1
  done
  "$here/chronyd-stop.sh" "$dir"
done
echo "chronyd-start: could not start chronyd; last log:" >&2
cat "$dir/chronyd.log" >&2 || true
exit 1
