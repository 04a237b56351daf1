#!/usr/bin/env bash
# Sets the machine up, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test through CTest; then builds
# the suites that start threads with ThreadSanitizer (clang, which also shows
# that clang builds the whole core library) and runs them. Arguments go to
# both CTest runs (e.g. -R Converter).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/setup.sh

build=${TQZ_TEST_BUILD_DIR:-$top/build-test}
tsan_build=${TQZ_TSAN_BUILD_DIR:-$top/build-tsan}
jobs=$(nproc)
status=0

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build ($build)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTQZ_SANITIZE=ON \
      -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DCMAKE_C_FLAGS_DEBUG="-g -O1" \
      -DTQZ_INSTALL_DIR="$build/install-root" >/dev/null
cmake --build "$build" -j "$jobs"
(
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  cd "$build"
  ctest -j "$jobs" --output-on-failure --timeout 900 "$@"
) || status=1

# The suites run here are listed in tests/CMakeLists.txt (TQZ_THREAD_SUITES).
echo "== ThreadSanitizer build of the suites that start threads ($tsan_build)"
cmake -S . -B "$tsan_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTQZ_SANITIZE_THREAD=ON \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTQZ_BUILD_BENCH=OFF \
      -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DCMAKE_C_FLAGS_DEBUG="-g -O1" \
      -DTQZ_INSTALL_DIR="$tsan_build/install-root" >/dev/null
cmake --build "$tsan_build" -j "$jobs"
(
  export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
  cd "$tsan_build"
  ctest -j "$jobs" --output-on-failure --timeout 900 "$@"
) || status=1

exit $status
