#!/usr/bin/env bash
# The .xls codec against python3-xlwt and python3-xlrd on the same workbook
# (65,000 rows x 9 columns of Chinese text, numbers and dates), in one run:
# median seconds over several runs and peak memory (/usr/bin/time -v) of
# each, and the ratios. Goal: writing at least 20x faster than xlwt with at
# most a third of its peak memory, reading at least 10x faster than xlrd.
#
#   bench/xls-vs-python.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR holds bench/xls_bench (default: build); RUNS defaults to 5.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
runs="${2:-5}"
bench="$build/bench/xls_bench"
if [[ ! -x "$bench" ]]; then
  cmake --build "$build" --target xls_bench -j2 >/dev/null
fi
[[ -x /usr/bin/time ]] || { echo "needs /usr/bin/time (Debian package: time)" >&2; exit 1; }

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# measure NAME CMD...: runs CMD $runs times; prints "NAME median_seconds peak_kb".
measure() {
  local name="$1"; shift
  local times=() peak=0
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -v "$@" >"$tmp/out" 2>"$tmp/time"
    times+=("$(awk '/^seconds/ {print $2}' "$tmp/out")")
    local kb
    kb=$(awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}' "$tmp/time")
    ((kb > peak)) && peak=$kb
  done
  local median
  median=$(printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  echo "$name $median $peak"
}

ours_w=$(measure ours-write "$bench" write "$tmp/ours.xls")
xlwt_w=$(measure xlwt-write /usr/bin/python3 bench/xls_bench.py write "$tmp/xlwt.xls")
ours_r=$(measure ours-read "$bench" read "$tmp/ours.xls")
xlrd_r=$(measure xlrd-read /usr/bin/python3 bench/xls_bench.py read "$tmp/ours.xls")

printf '%s\n%s\n%s\n%s\n' "$ours_w" "$xlwt_w" "$ours_r" "$xlrd_r" | awk -v runs="$runs" '
  { t[$1] = $2; m[$1] = $3 }
  END {
    printf "xls benchmark: 65000 rows x 9 columns, median of %d runs\n", runs
    printf "%-12s %10s %12s\n", "", "seconds", "peak MB"
    for (k in t) order[k] = k
    n = split("ours-write xlwt-write ours-read xlrd-read", keys, " ")
    for (i = 1; i <= n; i++) printf "%-12s %10.3f %12.1f\n", keys[i], t[keys[i]], m[keys[i]] / 1024
    printf "write: %.1fx faster than xlwt (goal 20x), peak memory %.2f of xlwt (goal <= 0.33)\n",
      t["xlwt-write"] / t["ours-write"], m["ours-write"] / m["xlwt-write"]
    printf "read:  %.1fx faster than xlrd (goal 10x)\n", t["xlrd-read"] / t["ours-read"]
  }'
