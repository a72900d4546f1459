#!/usr/bin/env bash
# The .xls codec against python3-xlwt and python3-xlrd on the same workbook
# (65,000 rows x 9 columns of Chinese text, numbers and dates), in one run:
# median seconds over several runs, CPU time and peak memory (/usr/bin/time)
# of each, and the ratios. Goal: writing at least 50x faster than xlwt with at
# most a fifth of its peak memory, reading at least 20x faster than xlrd.
# Then our own figures: what Cell::text() adds to reading every cell, and a
# workbook of 10 sheets of 65,536 rows opened alone, and opened, changed in
# one sheet and saved (seconds and peak memory).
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

# measure NAME RUNS CMD...: runs CMD RUNS times; prints
# "NAME median_wall_seconds median_cpu_seconds peak_kb". Wall time is what
# the program reports for its own work; CPU time (user + system, whole
# process) is less disturbed when other work shares the machine.
measure() {
  local name="$1" n="$2"; shift 2
  local walls=() cpus=() peak=0
  for ((i = 0; i < n; i++)); do
    /usr/bin/time -f "cpu %U %S\nrss %M" "$@" >"$tmp/out" 2>"$tmp/time"
    walls+=("$(awk '/^seconds/ {print $2}' "$tmp/out")")
    cpus+=("$(awk '/^cpu/ {print $2 + $3}' "$tmp/time")")
    local kb
    kb=$(awk '/^rss/ {print $2}' "$tmp/time")
    ((kb > peak)) && peak=$kb
  done
  median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
  echo "$name $(median "${walls[@]}") $(median "${cpus[@]}") $peak"
}

# Our runs take a tenth of a second, so they run three times as often: a
# short run is the one a busy machine disturbs most.
ours_w=$(measure ours-write $((runs * 3)) "$bench" write "$tmp/ours.xls")
xlwt_w=$(measure xlwt-write "$runs" /usr/bin/python3 bench/xls_bench.py write "$tmp/xlwt.xls")
ours_r=$(measure ours-read $((runs * 3)) "$bench" read "$tmp/ours.xls")
xlrd_r=$(measure xlrd-read "$runs" /usr/bin/python3 bench/xls_bench.py read "$tmp/ours.xls")

printf '%s\n%s\n%s\n%s\n' "$ours_w" "$xlwt_w" "$ours_r" "$xlrd_r" | awk -v runs="$runs" '
  { t[$1] = $2; c[$1] = $3; m[$1] = $4 }
  END {
    printf "xls benchmark: 65000 rows x 9 columns; medians of %d runs (ours: %d)\n", runs, runs * 3
    printf "%-12s %10s %12s %10s\n", "", "seconds", "cpu seconds", "peak MB"
    n = split("ours-write xlwt-write ours-read xlrd-read", keys, " ")
    for (i = 1; i <= n; i++) printf "%-12s %10.3f %12.3f %10.1f\n", keys[i], t[keys[i]], c[keys[i]], m[keys[i]] / 1024
    printf "write: %.1fx faster than xlwt (goal 50x; %.1fx in cpu time), peak memory %.2f of xlwt (goal <= 0.20)\n",
      t["xlwt-write"] / t["ours-write"], c["xlwt-write"] / c["ours-write"], m["ours-write"] / m["xlwt-write"]
    printf "read:  %.1fx faster than xlrd (goal 20x; %.1fx in cpu time)\n",
      t["xlrd-read"] / t["ours-read"], c["xlrd-read"] / c["ours-read"]
  }'

# Cell::text() on every cell of the same workbook, in one run.
echo
"$bench" text "$tmp/ours.xls" | grep seconds

# Ten sheets of 65,536 rows (about 100 MB): opening alone, and opening,
# changing one cell of one sheet and saving.
"$bench" make10 "$tmp/ten.xls"
open_r=$(measure open-10 "$runs" "$bench" open "$tmp/ten.xls")
save_r=$(measure save-10 "$runs" "$bench" save1 "$tmp/ten.xls" "$tmp/ten-saved.xls")
printf '%s\n%s\n' "$open_r" "$save_r" | awk -v mb="$(du -m "$tmp/ten.xls" | cut -f1)" '
  BEGIN { printf "\n10 sheets x 65536 rows (%d MB)  seconds  cpu seconds  peak MB\n", mb }
  { printf "%-12s %19.3f %12.3f %10.1f\n", $1, $2, $3, $4 / 1024 }
  END { print "(save-10: the seconds of the save alone; cpu and memory of the whole run, opening included)" }'
