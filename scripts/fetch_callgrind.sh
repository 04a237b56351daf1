#!/usr/bin/env bash
# Client instructions per fetched row, counted by callgrind over the fetch
# loop only (fetch_rows, bench/fetch): for each mode, the instructions at
# 100,000 rows less those at 1,000 rows, divided by 99,000; each count the
# median of three runs. The host (a separate Python process) is not counted.
#   bash scripts/fetch_callgrind.sh [path/to/fetch_rows]
# Default: the release build of scripts/bench.sh (build-bench/bench/fetch_rows).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$top/build-bench/bench/fetch_rows}
if ! command -v valgrind >/dev/null; then
  echo "valgrind is not installed (scripts/setup.sh installs it)" >&2
  exit 2
fi
if [ ! -x "$bin" ]; then
  echo "no $bin: build it with: bash scripts/bench.sh fetch (or cmake --build build-bench --target fetch_rows)" >&2
  exit 2
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

count() {  # mode rows -> instructions of fetchLoop
  local out="$work/cg.$1.$2.$RANDOM"
  valgrind --tool=callgrind --callgrind-out-file="$out" --collect-atstart=no --toggle-collect='fetchLoop*' \
    "$bin" "$1" "$2" >/dev/null 2>"$work/valgrind.log" || { cat "$work/valgrind.log" >&2; exit 1; }
  awk '/^(summary|totals):/ {print $2; exit}' "$out"
}

median3() { printf '%s\n' "$@" | sort -n | sed -n 2p; }

printf '%-8s %14s %14s %12s\n' mode "instr@1000" "instr@100000" "instr/row"
for mode in bound arrays getdata; do
  small=$(median3 "$(count "$mode" 1000)" "$(count "$mode" 1000)" "$(count "$mode" 1000)")
  large=$(median3 "$(count "$mode" 100000)" "$(count "$mode" 100000)" "$(count "$mode" 100000)")
  per=$(( (large - small) / 99000 ))
  printf '%-8s %14s %14s %12s\n' "$mode" "$small" "$large" "$per"
done
