#!/bin/bash
# Printing the generated 8 MB document on a CUPS queue against printing it to a PDF file, whole
# process, side by side in one run: bench_print_bench alternately to a file and into the queue of
# a private cupsd (its own folder, socket and loopback port; a raw queue whose device is a file),
# until the file is written or the job is spooled. Medians of the wall times and peak memory,
# with the machine's load; the spooled job checked with pdfinfo. Needs cupsd, run as root.
# Usage: bench/print_cups_whole_process.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build/bench}
runs=${2:-5}
bin="$build/bench/bench_print_bench"
[ -x "$bin" ] || { echo "no $bin: build the target bench_print_bench" >&2; exit 1; }
cupsd=$(command -v cupsd || echo /usr/sbin/cupsd)
[ -x "$cupsd" ] || { echo "cupsd is not installed" >&2; exit 1; }
export QT_QPA_PLATFORM=offscreen
tmp=$(mktemp -d)
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
mkdir -p "$tmp"/{conf,spool,tmp,cache,state,log,out}
chmod 777 "$tmp/out"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >"$tmp/conf/cupsd.conf" <<CONF
Listen $tmp/cups.sock
Listen 127.0.0.1:$port
LogLevel warn
Browsing No
WebInterface No
PreserveJobFiles Yes
MaxJobs 0
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
CONF
cat >"$tmp/conf/cups-files.conf" <<CONF
FileDevice Yes
ServerRoot $tmp/conf
RequestRoot $tmp/spool
TempDir $tmp/tmp
CacheDir $tmp/cache
StateDir $tmp/state
ErrorLog $tmp/log/error_log
AccessLog $tmp/log/access_log
PageLog $tmp/log/page_log
CONF
"$cupsd" -f -c "$tmp/conf/cupsd.conf" -s "$tmp/conf/cups-files.conf" &
pid=$!
export CUPS_SERVER="$tmp/cups.sock"
for _ in $(seq 200); do lpstat -r >/dev/null 2>&1 && break; sleep 0.1; done
lpadmin -p bench -v "file://$tmp/out/bench" -E
echo "load before: $(uptime)"
for i in $(seq "$runs"); do
  for kind in file cups; do
    if [ "$kind" = cups ]; then
      QM_BENCH_PRINTER=bench /usr/bin/time -f "%e %M" -o "$tmp/time" "$bin" --benchmark_format=json >"$tmp/out.json" 2>/dev/null
    else
      QM_BENCH_PDF="$tmp/out.pdf" /usr/bin/time -f "%e %M" -o "$tmp/time" "$bin" --benchmark_format=json >"$tmp/out.json" 2>/dev/null
    fi
    grep -q '"error_occurred": true' "$tmp/out.json" && { echo "run $i ($kind) failed" >&2; exit 1; }
    read -r secs kb <"$tmp/time"
    echo "$secs $kb" >>"$tmp/$kind"
    echo "run $i, $kind: ${secs} s, $((kb / 1024)) MB"
  done
done
echo "load after: $(uptime)"
for kind in file cups; do
  t=$(sort -n "$tmp/$kind" | awk '{t[NR]=$1} END {print t[int((NR+1)/2)]}')
  m=$(sort -n -k2 "$tmp/$kind" | awk '{m[NR]=$2} END {print int(m[int((NR+1)/2)]/1024)}')
  echo "median, $kind: $t s, peak $m MB"
done
last=$(ls "$tmp/spool"/d*-001 | sort | tail -1)
echo "spooled job: $(pdfinfo "$last" | awk '/^Pages:/ {print $2}') pages, $(stat -c %s "$last") bytes"
echo "PDF file: $(pdfinfo "$tmp/out.pdf" | awk '/^Pages:/ {print $2}') pages, $(stat -c %s "$tmp/out.pdf") bytes"
