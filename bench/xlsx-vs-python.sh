#!/usr/bin/env bash
# The .xlsx reader against python3-openpyxl in read-only mode on the same
# workbook (65,000 rows x 9 columns of Chinese text, numbers and dates,
# written by python3-xlsxwriter): opening it and reading every cell (our
# Cell::text(), openpyxl's values), run alternately; median seconds of each
# over RUNS runs, median CPU time and peak memory (/usr/bin/time), and the
# ratios. Goal: at least 20x faster than openpyxl at no more memory.
#
#   bench/xlsx-vs-python.sh [BUILD_DIR] [RUNS]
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
/usr/bin/python3 bench/xls_bench.py xlsx-write "$tmp/bench.xlsx" >/dev/null

# One run of CMD: "wall_seconds cpu_seconds peak_kb". Wall time is what the
# program reports for its own work; CPU time (user + system, whole process,
# start-up included) is less disturbed when other work shares the machine.
once() {
  /usr/bin/time -f "cpu %U %S\nrss %M" "$@" >"$tmp/out" 2>"$tmp/time"
  echo "$(awk '/^seconds/ {print $2}' "$tmp/out") $(awk '/^cpu/ {print $2 + $3}' "$tmp/time") \
$(awk '/^rss/ {print $2}' "$tmp/time")"
}

# Alternately, so that both see the same load on a shared machine.
: >"$tmp/ours" && : >"$tmp/openpyxl"
for ((i = 0; i < runs; i++)); do
  once "$bench" readtext "$tmp/bench.xlsx" >>"$tmp/ours"
  once /usr/bin/python3 bench/xls_bench.py xlsx-read "$tmp/bench.xlsx" >>"$tmp/openpyxl"
done

summary() {
  sort -g -k1,1 "$1" | awk -v name="$2" '{w[NR] = $1} END {printf "%s %s", name, w[int((NR + 1) / 2)]}'
  sort -g -k2,2 "$1" | awk '{c[NR] = $2} END {printf " %s", c[int((NR + 1) / 2)]}'
  sort -g -k3,3 "$1" | awk '{m = $3} END {printf " %s", m}'
  sort -g -k1,1 "$1" | awk '{w[NR] = $1} END {printf " %s %s\n", w[1], w[NR]}'
}
{ summary "$tmp/ours" ours; summary "$tmp/openpyxl" openpyxl; } | awk -v runs="$runs" -v mb="$(du -k "$tmp/bench.xlsx" | cut -f1)" '
  { t[$1] = $2; c[$1] = $3; m[$1] = $4; lo[$1] = $5; hi[$1] = $6 }
  END {
    printf "xlsx benchmark: 65000 rows x 9 columns (%.1f MB file); medians of %d alternate runs\n", mb / 1024, runs
    printf "%-10s %9s %15s %12s %9s\n", "", "seconds", "(range)", "cpu seconds", "peak MB"
    n = split("ours openpyxl", keys, " ")
    for (i = 1; i <= n; i++)
      printf "%-10s %9.3f %7.3f-%-7.3f %12.3f %9.1f\n", keys[i], t[keys[i]], lo[keys[i]], hi[keys[i]], c[keys[i]], m[keys[i]] / 1024
    printf "read: %.1fx faster than openpyxl read-only (goal 20x; %.1fx in cpu time), peak memory %.2f of openpyxl (goal <= 1)\n",
      t["openpyxl"] / t["ours"], c["openpyxl"] / c["ours"], m["ours"] / m["openpyxl"]
  }'
