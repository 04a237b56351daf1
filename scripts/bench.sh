#!/usr/bin/env bash
# Builds the benchmarks in release form and runs them (all, or those named).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/setup.sh
build=$top/build-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQZ_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  if [ $# -gt 0 ]; then
    case " $* " in *" $(basename "$b")"* ) ;; *) continue ;; esac
  fi
  echo "== $(basename "$b")"
  "$b"
done
