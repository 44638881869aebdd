#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
# The fuzz step below needs clang 14 and its runtime too.
bash scripts/deps.sh fuzz
# Every source opens with its includes in the one order; scripts/check_includes.py --fix restores it.
python3 scripts/check_includes.py
# Message numbers go by their generated names (foundation/message_numbers.h), never as numbers.
python3 scripts/check_messages.py
# Every hook of a services record is filled by the program, or its declaration says why not.
python3 scripts/check_hooks.py
jobs="$(nproc)"
# lld links the sanitizer programs in two fifths of the time of the default linker. A warning is
# an error here, so that the build stays free of them.
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_SANITIZE=ON -DQM_WERROR=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld \
  -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=lld >/dev/null
cmake --build build/test -j "$jobs"
# What the libraries below shell/ call, read from their archives: no file, process or clock call
# but through platform/, whatever its spelling in the source.
python3 scripts/check_symbols.py build/test
# The readers' fuzz targets, built by clang 14 as the fuzz pass builds them (build/fuzz, which a
# later scripts/fuzz.sh reuses), each run over its seeds and a few hundred inputs more from a
# fixed seed: a change that breaks their build or that a seed or a near one crashes fails here.
bash scripts/fuzz.sh 500
# The leak check's tracer can crash at exit while it walks the dynamic TLS of modules that a test
# loaded and unloaded (the spell-check drivers); not tracking that TLS keeps the check and drops
# the crash.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd build/test
ctest --output-on-failure -j "$jobs" --timeout 600
