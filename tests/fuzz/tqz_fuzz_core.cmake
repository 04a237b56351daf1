# Builds the core library inside a fuzz project as the fuzz targets need it:
# the real static library (every source of core/source, the same CMake code as
# the main build) compiled by clang with libFuzzer's coverage instrumentation,
# AddressSanitizer and UndefinedBehaviorSanitizer. Defines
#   tqz_add_fuzzer(<name> <source>…)
# for a libFuzzer target that links it. Included by tests/fuzz and by each of
# its sub-projects; the core is added once.
include_guard(GLOBAL)

# Inside the main sanitizer build (its TQZ_BUILD_FUZZ): the targets link that
# build's core and driver libraries as they are, so no object is built twice;
# only the targets' own files carry libFuzzer's instrumentation. Enough to pass
# the seeds in CI; fuzzing by hand wants this project on its own.
if(TARGET tqzcore_static)
  get_filename_component(TQZ_ROOT ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)
  function(tqz_add_fuzzer name)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE tqzcore_static)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  endfunction()
  return()
endif()

if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang" OR NOT CMAKE_C_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "the fuzz targets need clang (libFuzzer); configure with CC=clang CXX=clang++")
endif()
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

get_filename_component(TQZ_ROOT ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)
# The fuzzers never read a real install folder.
set(TQZ_INSTALL_DIR ${CMAKE_BINARY_DIR}/install-root)
set(PROJECT_VERSION 0.1.0)

add_compile_options(-g -O1 -fno-omit-frame-pointer -Wall -Wextra -Wshadow
                    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
find_package(Threads REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
add_subdirectory(${TQZ_ROOT}/core ${CMAKE_BINARY_DIR}/tqzcore EXCLUDE_FROM_ALL)

function(tqz_add_fuzzer name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE tqzcore_static)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
endfunction()
