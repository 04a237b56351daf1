#!/usr/bin/env bash
# What one driver connect (SQLDriverConnect and SQLDisconnect, the loop of
# BM_DriverConnect in bench/connect) costs the client at a host password
# level, in two exact counts the machine's load does not change:
#  - instructions per connect, by callgrind: two runs of the loop of different
#    lengths, the difference over the difference of their connects, so the
#    first connect of the process (tables, message files) is not counted;
#  - system calls per connect, by strace -c -f attached to a running loop
#    (host up, first connect done) for a few seconds, over the connects in
#    that window (one TCP connect each), each call's count per connect.
# The simulated host (a separate Python process) is not counted.
#   bash scripts/connect_cost.sh [path/to/bench_connect] [level] [seconds]
# Default: the release build of scripts/bench.sh, level 2, 8 seconds.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$top/build-bench/bench/bench_connect}
level=${2:-2}
seconds=${3:-8}
for tool in valgrind strace callgrind_annotate; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 2; }
done
[ -x "$bin" ] || { echo "no $bin: build it with: cmake --build build-bench --target bench_connect" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

loop() {  # min_time -> callgrind output of the BM_DriverConnect loop
  valgrind --tool=callgrind --callgrind-out-file="$work/cg.$1" --toggle-collect='*BM_DriverConnect*' \
    "$bin" --benchmark_filter="BM_DriverConnect/$level/" --benchmark_min_time="$1" >/dev/null 2>"$work/valgrind.log" ||
    { cat "$work/valgrind.log" >&2; exit 1; }
}
total() { awk '/^(summary|totals):/ {print $2; exit}' "$work/cg.$1"; }
connects() {
  # awk reads the listing to its end (an early exit would fail the pipe).
  callgrind_annotate --tree=caller --inclusive=yes "$work/cg.$1" 2>/dev/null |
    awk '/< .*odbcapi::SQLDriverConnect\(/ && !n {n = 1; sub(/.*\(/, ""); sub(/x\).*/, ""); print}'
}
loop 0.01
loop 3
short=$(total 0.01) long=$(total 3) n1=$(connects 0.01) n2=$(connects 3)
echo "level $level: $(( (long - short) / (n2 - n1) )) instructions per connect and disconnect ($n1 and $n2 connects)"

"$bin" --benchmark_filter="BM_DriverConnect/$level/" --benchmark_min_time=600 >/dev/null 2>&1 &
pid=$!
sleep 4
timeout -s INT "$seconds" strace -c -f -p "$pid" -o "$work/strace" 2>/dev/null || true
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
python3 - "$work/strace" "$level" <<'EOF'
import re, sys
calls = {}
for line in open(sys.argv[1]):
    p = line.split()
    if len(p) >= 5 and re.match(r'^[\d.]+$', p[0]) and p[-1] != 'total':
        calls[p[-1]] = int(p[3])
n = calls.get('connect', 0)
if n == 0:
    sys.exit('no connect in the window')
top = ', '.join('%s %.1f' % (k, v / n) for k, v in sorted(calls.items(), key=lambda kv: -kv[1]))
print('level %s: %.0f system calls per connect (%d connects): %s' % (sys.argv[2], sum(calls.values()) / n, n, top))
EOF
