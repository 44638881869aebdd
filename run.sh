#!/usr/bin/env bash
# Installs what is missing, builds the Release program and starts it with the given arguments.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_TESTS=OFF -DQM_BUILD_BENCH=OFF >/dev/null
cmake --build build/release --target quillmar
exec ./build/release/shell/quillmar "$@"
