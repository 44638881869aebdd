#!/bin/bash
# Printing the generated 8 MB document to PDF, whole process: the wall time and peak memory of
# bench_print_bench over several runs (median), then the PDF checked with pdfinfo and pdftotext
# (page count, embedded fonts, readable text).
# Usage: bench/print_whole_process.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build/release}
runs=${2:-5}
bin="$build/bench/bench_print_bench"
[ -x "$bin" ] || { echo "no $bin: build the target bench_print_bench" >&2; exit 1; }
export QT_QPA_PLATFORM=offscreen
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
echo "load: $(uptime)"
pages=""
for i in $(seq "$runs"); do
  QM_BENCH_PDF="$tmp/out.pdf" /usr/bin/time -f "%e %M" -o "$tmp/time" "$bin" --benchmark_format=json >"$tmp/out" 2>/dev/null
  read -r secs kb <"$tmp/time"
  echo "$secs $kb" >>"$tmp/all"
  pages=$(grep -o '"pages": [0-9.e+]*' "$tmp/out" | awk '{printf "%d", $2}')
  echo "run $i: ${secs} s, $((kb / 1024)) MB"
done
sort -n "$tmp/all" | awk '{t[NR]=$1} END {print "median time: " t[int((NR+1)/2)] " s"}'
sort -n -k2 "$tmp/all" | awk '{m[NR]=$2} END {print "median peak: " int(m[int((NR+1)/2)]/1024) " MB"}'
pdfinfo "$tmp/out.pdf" | grep -E '^(Producer|File size)'
printed=$(pdfinfo "$tmp/out.pdf" | awk '/^Pages:/ {print $2}')
echo "pages laid out: $pages, pages in the PDF: $printed"
# pdffonts: the column "emb" is the fifth from the right (names and types may hold spaces).
fonts=$(pdffonts "$tmp/out.pdf" | tail -n +3 | awk '{print $(NF-4)}')
echo "fonts: $(echo "$fonts" | wc -l), not embedded: $(echo "$fonts" | grep -vc yes || true)"
echo "text characters: $(pdftotext "$tmp/out.pdf" - | wc -c)"
[ "$pages" = "$printed" ] || { echo "the page counts differ" >&2; exit 1; }
