#!/usr/bin/env bash
# Builds the benchmarks in release form and runs them: all of them, or those
# named. Arguments that start with "-" go to every benchmark run, e.g.
#   bash scripts/bench.sh bench_hostcp --benchmark_filter='37_to' --benchmark_min_time=0.3
# A name may be given with or without its "bench_" prefix. An unknown name
# stops the script with status 2 before anything runs.
# TQZ_BENCH_JOBS sets the build's parallel jobs (default: all cores);
# TQZ_BENCH_BUILD_DIR the build folder (default: build-bench). With
# TQZ_BENCH_CONFIGURED=1 that folder is used as it is configured (the test of
# this script runs it so over the test build).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
build=${TQZ_BENCH_BUILD_DIR:-$top/build-bench}
jobs=${TQZ_BENCH_JOBS:-$(nproc)}
configured=${TQZ_BENCH_CONFIGURED:-0}

names=()
args=()
for a in "$@"; do
  case "$a" in
    -*) args+=("$a") ;;
    bench_*) names+=("$a") ;;
    *) names+=("bench_$a") ;;
  esac
done

if [ "$configured" != 1 ]; then
  bash scripts/setup.sh
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQZ_BUILD_TESTS=OFF >/dev/null
fi

# Every benchmark target of the build, wherever below bench/ it is defined.
mapfile -t known < <(ninja -C "$build" -t targets all |
                     sed -n 's/^\(bench_[A-Za-z0-9_]*\): phony$/\1/p' | sort -u)
if [ ${#known[@]} -eq 0 ]; then
  echo "bench.sh: the build in $build defines no benchmark" >&2
  exit 2
fi
if [ ${#names[@]} -eq 0 ]; then
  names=("${known[@]}")
else
  for n in "${names[@]}"; do
    found=0
    for k in "${known[@]}"; do [ "$k" = "$n" ] && found=1; done
    if [ $found = 0 ]; then
      echo "bench.sh: no benchmark named '$n'; known: ${known[*]}" >&2
      exit 2
    fi
  done
fi

cmake --build "$build" -j "$jobs" --target "${names[@]}"
status=0
for n in "${names[@]}"; do
  exe=$(find "$build/bench" -type f -perm -u+x -name "$n" | head -n 1)
  if [ -z "$exe" ]; then
    echo "bench.sh: $n was built but its program is not below $build/bench" >&2
    exit 2
  fi
  echo "== $n"
  "$exe" "${args[@]}" || status=1
done
exit $status
