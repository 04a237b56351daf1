#!/usr/bin/env bash
# Instructions per row of tqzBB_CompressRLE over the parameter arrays of
# BM_CompressParameterArray (bench/rle.cpp: 1,000 rows of INTEGER,
# VARCHAR(30), DECIMAL(15,2), TIMESTAMP with their indicators), counted by
# callgrind: the function's inclusive count over its calls, per row. Exact
# counts, whatever the machine's load.
#   bash scripts/rle_callgrind.sh [path/to/bench_rle]
# Default: the release build of scripts/bench.sh (build-bench/bench/bench_rle).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$top/build-bench/bench/bench_rle}
for tool in valgrind callgrind_annotate; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/setup.sh installs it)" >&2; exit 2; }
done
[ -x "$bin" ] || { echo "no $bin: build it with: bash scripts/bench.sh rle" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rows=1000
for arg in 1 0; do
  out="$work/cg.$arg"
  valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect='*BM_CompressParameterArray*' \
    "$bin" --benchmark_filter="BM_CompressParameterArray/$arg\$" --benchmark_min_time=0.01 >/dev/null 2>"$work/log" ||
    { cat "$work/log" >&2; exit 1; }
  # The caller line of the compressor carries its inclusive count and calls.
  read -r instr calls < <(callgrind_annotate --tree=caller --inclusive=yes "$out" 2>/dev/null |
    awk '/< .*BM_CompressParameterArray.*\([0-9]+x\)/ && /tqzBB_CompressRLE/ {next}
         /< .*BM_CompressParameterArray/ {line = $0}
         /\*  .*tqzBB_CompressRLE/ && line != "" {
           n = line; sub(/.*\(/, "", n); sub(/x\).*/, "", n);
           c = $1; gsub(",", "", c); print c, n; exit }')
  what=$([ "$arg" = 1 ] && echo "full-length text, no runs" || echo "short text, zero-padded")
  echo "$what: $(( instr / calls / rows )) instructions per row ($calls calls)"
done
