#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each over its seeds and then a fixed number of
# inputs from a fixed seed, so a run is repeatable. Seeds come from the shared corpus beside the
# checkout when present. ./test.sh runs it with a few hundred inputs.
# Usage: scripts/fuzz.sh [RUNS] [NAME...]   (default 30000 inputs per target after its seeds;
# names such as rich_text limit the run to those targets)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-30000}"
shift || true
bash scripts/deps.sh fuzz
cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQM_SANITIZE=ON -DQM_FUZZ_INSTRUMENT=ON -DQM_BUILD_TESTS=OFF -DQM_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" >/dev/null
targets=$(sed -n 's/^\([a-z_]*\)_fuzz\.cpp$/fuzz_\1/p' < <(ls fuzz))
if (($# > 0)); then targets=$(printf 'fuzz_%s ' "$@"); fi
# shellcheck disable=SC2086
cmake --build build/fuzz -j "$(nproc)" --target $targets

corpus="../shared/corpus"
seeds_for() {
  case "$1" in
    png) echo "$corpus/pngsuite" ;;
    bmp) echo "$corpus/pillow" ;;
    jpeg) echo "$corpus/pillow" ;;
    gif) echo "$corpus/gif-pygif-suite $corpus/gif-peterdn-suite $corpus/pillow/gif" ;;
    pcx) echo "$corpus/generated-images/pcx $corpus/zigimg/pcx $corpus/pillow/pcx" ;;
    targa) echo "$corpus/generated-images/tga $corpus/zigimg/tga $corpus/pillow/tga/common" ;;
    rtf_reader) echo "$corpus/rtfpipe $corpus/libreoffice" ;;
    write_reader) echo "$corpus/libwps-reference/wri $corpus/poi/wri $corpus/tika/wri" ;;
    word_reader) echo "$corpus/wv/doc $corpus/tika/doc $corpus/poi/doc" ;;
    metafile) echo "fuzz/metafile_seeds" ;;  # the corpus has metafiles only inside RTF
    container_file) echo "fuzz/container_seeds" ;;
    *) echo "" ;;
  esac
}
# A failing run keeps its folder: the log, the inputs libFuzzer saved (crash-*, timeout-*, oom-*)
# and the corpus it grew, under build/fuzz/failed/<target>, printed below. Passing runs leave nothing.
# The step's time-out fits a loaded 2-core machine: each target's fixed inputs take well under a
# minute there, and one slow input is caught by -timeout long before the step's limit.
step_limit="${QM_FUZZ_STEP_SECONDS:-1200}"
kept="build/fuzz/failed"
rm -rf "$kept"

# One target's run; its report goes to its own log so that parallel runs do not interleave.
fuzz_one() {
  local t="$1" name="${1#fuzz_}" work seeds="" d count
  work="$(mktemp -d)"
  for d in $(seeds_for "$name"); do [ -d "$d" ] && seeds="$seeds $d"; done
  # libFuzzer counts the seeds (and the empty input it tries first) among its runs; /dev/null
  # keeps find from searching the checkout when there are none.
  # shellcheck disable=SC2086
  count=$(find $seeds /dev/null -type f | wc -l)
  # shellcheck disable=SC2086
  if timeout "$step_limit" "build/fuzz/fuzz/$t" -seed=1 -runs="$((count + 1 + runs))" -timeout=25 -rss_limit_mb=2048 \
      -max_len=65536 -artifact_prefix="$work/" "$work" $seeds >"$work/log" 2>&1; then
    echo "fuzz: $name, $count seeds and $runs inputs, passed"
    rm -rf "$work"
    return 0
  fi
  mkdir -p "$kept"
  rm -rf "${kept:?}/$name"
  mv "$work" "$kept/$name"
  {
    echo "fuzz: $name FAILED; log and inputs kept in $kept/$name"
    tail -40 "$kept/$name/log"
    for a in "$kept/$name"/crash-* "$kept/$name"/timeout-* "$kept/$name"/oom-* "$kept/$name"/leak-* "$kept/$name"/slow-unit-*; do
      [ -f "$a" ] || continue
      size=$(stat -c %s "$a")
      echo "fuzz: input $a ($size bytes)"
      if [ "$size" -le 4096 ]; then od -A x -t x1z -v "$a"; fi
    done
  } >"$kept/$name.report"
  cat "$kept/$name.report"
  return 1
}

# Each run is single-threaded: as many run at once as there are cores. The inputs each run tries
# are fixed by its seed and count, so running them side by side changes no result.
parallel="$(nproc)"
status=0
running=0
for t in $targets; do
  if ((running >= parallel)); then
    wait -n || status=1
    running=$((running - 1))
  fi
  fuzz_one "$t" &
  running=$((running + 1))
done
while ((running > 0)); do
  wait -n || status=1
  running=$((running - 1))
done
exit $status
