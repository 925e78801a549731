#!/usr/bin/env bash
# Whole-process figures: codec_bench --compress / --decompress beside gzip -c / gunzip -c on the
# same 10 KB save text, each run RUNS times as a fresh process. Run `make bench` first.
#   bench/codec_compare.sh [path/to/codec_bench] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=${1:-$here/../build-bench/codec_bench}
runs=${2:-200}
[ -x "$bin" ] || { echo "codec_compare: $bin not built (make bench)" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$bin" --sample >"$tmp/save.txt"
"$bin" --compress <"$tmp/save.txt" >"$tmp/save.b64"
gzip -c <"$tmp/save.txt" >"$tmp/save.gz"
"$bin" --decompress <"$tmp/save.b64" | cmp -s - "$tmp/save.txt" || { echo "round trip differs" >&2; exit 1; }
gunzip -c <"$tmp/save.gz" | cmp -s - "$tmp/save.txt" || { echo "gzip round trip differs" >&2; exit 1; }

# Mean wall time of one run, in microseconds.
measure() {
  local input=$1; shift
  local start end
  start=$(date +%s%N)
  for ((i = 0; i < runs; i++)); do "$@" <"$input" >/dev/null; done
  end=$(date +%s%N)
  echo $(((end - start) / runs / 1000))
}

c=$(measure "$tmp/save.txt" "$bin" --compress)
g=$(measure "$tmp/save.txt" gzip -c)
d=$(measure "$tmp/save.b64" "$bin" --decompress)
u=$(measure "$tmp/save.gz" gunzip -c)

printf 'text %d bytes; compressed form %d bytes (gzip %d bytes); %d runs each\n' \
  "$(wc -c <"$tmp/save.txt")" "$(wc -c <"$tmp/save.b64")" "$(wc -c <"$tmp/save.gz")" "$runs"
printf '%-28s %8s us/run\n' "Compression (process)" "$c" "gzip -c" "$g" \
  "DeCompression (process)" "$d" "gunzip -c" "$u"
awk -v c="$c" -v g="$g" -v d="$d" -v u="$u" 'BEGIN {
  printf "ratio compress/gzip %.2f, decompress/gunzip %.2f\n", c / g, d / u }'
