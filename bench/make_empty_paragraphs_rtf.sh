#!/usr/bin/env bash
# Writes an RTF file of nothing but empty paragraphs (2,500,000 \par by default: 10 MB), for the
# fresh-process reading benchmarks: QM_BENCH_RTF=FILE bench_rtf_read_bench.
# usage: bench/make_empty_paragraphs_rtf.sh FILE [PARAGRAPHS]
set -euo pipefail
out="${1:?usage: $0 FILE [PARAGRAPHS]}"
count="${2:-2500000}"
python3 - "$out" "$count" <<'PY'
import sys
path, count = sys.argv[1], int(sys.argv[2])
with open(path, "wb") as f:
    f.write(b"{\\rtf1\\ansi " + b"\\par" * count + b"}")
PY
