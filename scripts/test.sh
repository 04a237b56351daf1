#!/usr/bin/env bash
# Sets the machine up and builds one clang tree with AddressSanitizer and
# UndefinedBehaviorSanitizer: the libraries, tools, every test and the
# libFuzzer targets. Runs every test through CTest and passes the fuzz
# targets' seeds through them; then builds the suites that start threads with
# ThreadSanitizer and runs them. Prints the time of each phase at the end.
# Arguments go to both CTest runs (e.g. -R Converter).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/setup.sh

build=${TQZ_TEST_BUILD_DIR:-$top/build-test}
tsan_build=${TQZ_TSAN_BUILD_DIR:-$top/build-tsan}
fuzz_build=$build/tests/fuzz
jobs=$(nproc)
# Tests wait much of their time (the simulated host's start-up, time-outs), so
# CTest runs twice as many at once as there are processors.
test_jobs=${TQZ_TEST_JOBS:-$((jobs * 2))}
status=0
ctest_args=("$@")

# Phase times: wall clock, and the processor time of everything the phase ran.
phases=()
cpu_ticks() {
  local s
  s=$(</proc/$$/stat)
  s=${s##*) }
  set -- $s
  echo $(( ${14} + ${15} ))
}
phase_begin() {
  phase_name=$1
  phase_wall=$(date +%s.%N)
  phase_cpu=$(cpu_ticks)
  echo "== $1"
}
phase_line() {  # name, start time, start ticks
  awk -v n="$1" -v w="$(date +%s.%N)" -v w0="$2" -v c="$(cpu_ticks)" -v c0="$3" -v hz="$(getconf CLK_TCK)" \
      'BEGIN { printf "%-46s %7.1f s wall %8.1f s cpu\n", n, w - w0, (c - c0) / hz }'
}
phase_end() {
  phases+=("$(phase_line "$phase_name" "$phase_wall" "$phase_cpu")")
}
run_start=$(date +%s.%N)
run_cpu=$(cpu_ticks)

# clang for every tree: one sanitizer tree then serves the tests and the fuzz
# targets. Line tables are all the sanitizers' reports need; the standard and
# GoogleTest headers are precompiled (a fresh tree, no ccache).
clang_tree=(-G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
            -DCMAKE_CXX_FLAGS_DEBUG="-gline-tables-only -O1" -DCMAKE_C_FLAGS_DEBUG="-gline-tables-only -O1"
            -DTQZ_PRECOMPILED_HEADERS=ON)

phase_begin "ASan+UBSan: configure ($build)"
cmake -S . -B "$build" "${clang_tree[@]}" -DTQZ_SANITIZE=ON -DTQZ_BUILD_FUZZ=ON \
      -DTQZ_INSTALL_DIR="$build/install-root" >/dev/null
phase_end
phase_begin "ASan+UBSan: build (with the fuzz targets)"
cmake --build "$build" -j "$jobs"
phase_end
phase_begin "ASan+UBSan: tests"
(
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  cd "$build"
  ctest -j "$test_jobs" --output-on-failure --timeout 900 "${ctest_args[@]}"
) || status=1
phase_end

# The fuzz targets build against the real libraries and get through their seed
# inputs (fuzzing itself is run by hand, see docs/developers.md).
phase_begin "libFuzzer targets: one pass over their seeds"
for run in "fuzz_rle tests/fuzz/corpus/rle" "fuzz_header tests/fuzz/corpus/header" \
           "ini/fuzz_ini tests/fuzz/ini/corpus" "mri/fuzz_mri $build/messages/mri2924" \
           "nls/fuzz_table tests/fuzz/corpus/table" "bidi/fuzz_modifier tests/fuzz/corpus/modifier" \
           "comm/fuzz_mapper_reply tests/fuzz/comm/corpus" "hostconv/fuzz_hostconv tests/fuzz/hostconv/corpus" \
           "signon/fuzz_start_server_reply tests/fuzz/signon/corpus" \
           "signon/fuzz_signon_replies tests/fuzz/signon/corpus_signon" \
           "system/fuzz_system_record tests/fuzz/system/corpus" \
           "odbcconv/fuzz_odbcconv tests/fuzz/odbcconv/corpus" \
           "odbcds/fuzz_parse_data_stream tests/fuzz/odbcds/corpus/data_stream" \
           "odbcds/fuzz_server_attributes tests/fuzz/odbcds/corpus/server_attributes" \
           "odbcds/fuzz_host_message tests/fuzz/odbcds/corpus/host_message" \
           "odbcds/fuzz_sql_parser tests/fuzz/odbcds/corpus/sql_parser" \
           "odbcds/fuzz_sql_replies tests/fuzz/odbcds/corpus/sql_replies" \
           "download/fuzz_table_reply tests/fuzz/download/corpus" \
           "xa/fuzz_xa_reply tests/fuzz/xa/corpus" \
           "xa/fuzz_xa_open_string tests/fuzz/xa/corpus_open" \
           "odbcds/fuzz_desc_basic tests/fuzz/odbcds/corpus/desc_basic" \
           "odbcds/fuzz_desc_sx tests/fuzz/odbcds/corpus/desc_sx" \
           "odbcds/fuzz_desc_markers tests/fuzz/odbcds/corpus/desc_markers" \
           "odbcds/fuzz_desc_extended tests/fuzz/odbcds/corpus/desc_extended" \
           "odbcds/fuzz_desc_sqlda tests/fuzz/odbcds/corpus/desc_sqlda" \
           "odbcds/fuzz_desc_rows tests/fuzz/odbcds/corpus/desc_rows" \
           "capi/fuzz_insert_format tests/fuzz/capi/corpus" \
           "odbckwd/fuzz_connection_string tests/fuzz/odbckwd/corpus/conn_string" \
           "odbckwd/fuzz_library_list tests/fuzz/odbckwd/corpus/library_list" \
           "odbcattr/fuzz_attr_sequence tests/fuzz/odbcattr/corpus" \
           "odbcds/fuzz_prm_output tests/fuzz/odbcds/corpus/prm_output" \
           "odbcds/fuzz_param_values tests/fuzz/odbcds/corpus/param_values" \
           "odbcds/fuzz_lob_reply tests/fuzz/odbcds/corpus/lob_reply" \
           "odbcds/fuzz_fetch_block tests/fuzz/odbcds/corpus/fetch_block" \
           "odbcds/fuzz_catalog_reply tests/fuzz/odbcds/corpus/catalog_reply" \
           "odbcds/fuzz_key_reply tests/fuzz/odbcds/corpus/key_reply" \
           "odbcds/fuzz_scroll_reply tests/fuzz/odbcds/corpus/scroll_reply" \
           "odbcds/fuzz_tables_reply tests/fuzz/odbcds/corpus/tables_reply" \
           "odbcapi/fuzz_arg_adapters tests/fuzz/odbcapi/corpus"; do
  read -r target seeds <<<"$run"
  if ! "$fuzz_build/$target" -runs=0 "$seeds" >"$fuzz_build/seeds.log" 2>&1; then
    cat "$fuzz_build/seeds.log"
    echo "$target failed on a seed input in $seeds"
    status=1
  fi
done

phase_end

# The suites run here are listed in tests/CMakeLists.txt (TQZ_THREAD_SUITES).
phase_begin "TSan: configure ($tsan_build)"
cmake -S . -B "$tsan_build" "${clang_tree[@]}" -DTQZ_SANITIZE_THREAD=ON -DTQZ_BUILD_BENCH=OFF \
      -DTQZ_INSTALL_DIR="$tsan_build/install-root" >/dev/null
phase_end
phase_begin "TSan: build of the suites that start threads"
cmake --build "$tsan_build" -j "$jobs"
phase_end
phase_begin "TSan: tests"
(
  export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
  cd "$tsan_build"
  ctest -j "$test_jobs" --output-on-failure --timeout 900 "${ctest_args[@]}"
) || status=1
phase_end

echo "== Phase times ($jobs processors)"
printf '%s\n' "${phases[@]}"
phase_line "whole run" "$run_start" "$run_cpu"
exit $status
