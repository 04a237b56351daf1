#!/usr/bin/env bash
# Client instructions per inserted row, counted by callgrind over the insert
# loop only (execute_rows, bench/execute): for PARAMSET_SIZE 1 and 1,000, the
# instructions at 10,000 rows less those at 1,000 rows, divided by 9,000;
# each count the median of three runs. The host (a separate Python process)
# is not counted. Also prints, from one run outside valgrind, the statement
# requests of the 10,000-row loop (prepare included), the executes among them
# and its rows per second.
#   bash scripts/execute_callgrind.sh [path/to/execute_rows]
# Default: the release build of scripts/bench.sh (build-bench/bench/execute_rows).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$top/build-bench/bench/execute_rows}
if ! command -v valgrind >/dev/null; then
  echo "valgrind is not installed (scripts/setup.sh installs it)" >&2
  exit 2
fi
if [ ! -x "$bin" ]; then
  echo "no $bin: build it with: bash scripts/bench.sh execute (or cmake --build build-bench --target execute_rows)" >&2
  exit 2
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

count() {  # paramset rows -> instructions of insertLoop
  local out="$work/cg.$1.$2.$RANDOM"
  valgrind --tool=callgrind --callgrind-out-file="$out" --collect-atstart=no --toggle-collect='insertLoop*' \
    "$bin" "$1" "$2" >/dev/null 2>"$work/valgrind.log" || { cat "$work/valgrind.log" >&2; exit 1; }
  awk '/^(summary|totals):/ {print $2; exit}' "$out"
}

median3() { printf '%s\n' "$@" | sort -n | sed -n 2p; }

printf '%-9s %14s %14s %10s %9s %9s %10s\n' paramset "instr@1000" "instr@10000" "instr/row" requests executes "rows/s"
for paramset in 1 1000; do
  small=$(median3 "$(count "$paramset" 1000)" "$(count "$paramset" 1000)" "$(count "$paramset" 1000)")
  large=$(median3 "$(count "$paramset" 10000)" "$(count "$paramset" 10000)" "$(count "$paramset" 10000)")
  per=$(( (large - small) / 9000 ))
  read -r _ _ _ requests _ rate _ _ _ executes < <("$bin" "$paramset" 10000)
  printf '%-9s %14s %14s %10s %9s %9s %10s\n' "$paramset" "$small" "$large" "$per" "$requests" "$executes" "$rate"
done
