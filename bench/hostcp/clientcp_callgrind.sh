#!/usr/bin/env bash
# Instructions per converted value of bench_clientcp, counted by callgrind:
# the inclusive cost of the converter's entry (convert, or convertTwoStep for
# the "twostep" rows; iconv and its flush call for "glibc") divided by its
# calls. Counts are exact, so one run of each row is enough.
#   bash bench/hostcp/clientcp_callgrind.sh [path/to/bench_clientcp] [filter]
# Default: build-rel/bench/hostcp/bench_clientcp, every row.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
bin=${1:-$top/build-rel/bench/hostcp/bench_clientcp}
filter=${2:-.}
command -v valgrind >/dev/null || { echo "valgrind is not installed (scripts/setup.sh installs it)" >&2; exit 2; }
[ -x "$bin" ] || { echo "no $bin: cmake --build build-rel --target bench_clientcp" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

count() {  # row toggle-pattern entry-text calls-per-value -> instructions per value
  local out="$work/cg.out"
  rm -f "$out"
  valgrind --tool=callgrind --callgrind-out-file="$out" --collect-atstart=no --toggle-collect="$2" \
    "$bin" --benchmark_filter="^$1\$" --benchmark_min_time=0.02 >/dev/null 2>"$work/valgrind.log" ||
    { cat "$work/valgrind.log" >&2; exit 1; }
  local total calls
  total=$(awk '/^(summary|totals):/ {print $2; exit}' "$out")
  # The benchmark loop's calls of the entry: in the caller tree, the "<" line
  # of the loop's function in the entry's block.
  calls=$(callgrind_annotate --inclusive=yes --tree=caller "$out" 2>/dev/null |
          awk -v e="$3" '/^ *[0-9,]+ .* < / { if (index($0, "(anonymous namespace)::convert(")) held = $0; next }
                         /^ *[0-9,]+ .* \* / { if (index($0, e) && held != "" && match(held, /\(([0-9,]+)x\)/)) {
                                                c = substr(held, RSTART + 1, RLENGTH - 3); gsub(",", "", c); print c; exit }
                                              held = ""; next }
                         /^$/ { held = "" }')
  echo $(( total * $4 / calls ))
}

printf '%-28s %12s\n' row "instr/value"
"$bin" --benchmark_list_tests --benchmark_filter="$filter" | while read -r row; do
  case "$row" in
    */twostep/*) n=$(count "$row" 'PiNlConverter::convertTwoStep(*' 'PiNlConverter::convertTwoStep(' 1) ;;
    */glibc/*) n=$(count "$row" 'iconv' ':iconv [' 2) ;;  # the conversion and the flush call
    *) n=$(count "$row" 'PiNlConverter::convert(*' 'PiNlConverter::convert(' 1) ;;
  esac
  printf '%-28s %12s\n' "$row" "$n"
done
