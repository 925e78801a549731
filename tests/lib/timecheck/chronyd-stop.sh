#!/usr/bin/env bash
# Stops the time server that chronyd-start.sh DIR started, by the pids it recorded. Only a
# process whose command line names DIR's config is signalled.
set -uo pipefail
dir=${1:?usage: chronyd-stop.sh DIR}
[ -d "$dir" ] || exit 0
dir=$(cd "$dir" && pwd)

ours() { { tr '\0' ' ' <"/proc/$1/cmdline"; } 2>/dev/null | grep -qF -- "$dir/chronyd.conf"; }

for f in chronyd.pid watchdog.pid; do
  [ -s "$dir/$f" ] || continue
  pid=$(cat "$dir/$f")
  if [[ "$pid" =~ ^[0-9]+$ ]] && ours "$pid"; then
    kill "$pid" 2>/dev/null
    for i in $(seq 1 30); do ours "$pid" || break; sleep 0.1; done
    ours "$pid" && kill -9 "$pid" 2>/dev/null
  fi
  rm -f "$dir/$f"
done
rm -f "$dir/port"
exit 0
