#!/bin/bash
# A fresh process until the first page of the generated 8 MB RTF file is painted: the wall time of
# bench_document_window_bench --benchmark_filter=BM_FreshProcessFirstPaint over several runs
# (median), with the process's peak memory and the pages it laid out before the paint.
# Usage: bench/first_paint_whole_process.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build/release}
runs=${2:-7}
bin="$build/bench/bench_document_window_bench"
[ -x "$bin" ] || { echo "no $bin: build the target bench_document_window_bench" >&2; exit 1; }
export QT_QPA_PLATFORM=offscreen
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export QM_BENCH_RTF="$tmp/large.rtf"
"$bin" --benchmark_filter=BM_FreshProcessFirstPaint >/dev/null 2>&1 || true  # makes the file
echo "file: $(stat -c %s "$QM_BENCH_RTF") bytes"
echo "load: $(uptime)"
for i in $(seq "$runs"); do
  /usr/bin/time -f "%e %M" -o "$tmp/time" "$bin" --benchmark_filter=BM_FreshProcessFirstPaint \
    --benchmark_format=json >"$tmp/out" 2>/dev/null
  read -r secs kb <"$tmp/time"
  echo "$secs $kb" >>"$tmp/all"
  made=$(grep -o '"pages_made": [0-9.e+]*' "$tmp/out" | awk '{printf "%d", $2}')
  echo "run $i: ${secs} s, $((kb / 1024)) MB, pages laid out: $made"
done
sort -n "$tmp/all" | awk '{t[NR]=$1} END {print "median time: " t[int((NR+1)/2)] " s"}'
