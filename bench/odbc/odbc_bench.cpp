// ns per call of the driver's cheapest entry points, 1 and 8 threads each on
// its own environment, with the detail trace off.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "odbc_bench_frame.hpp"

namespace {

using odbcbench::newEnv;
using odbcbench::start;

void BM_SQLGetEnvAttr(benchmark::State& state) {
  // Each benchmark thread runs this whole function. The set-up sits in a function-local static
  // inside start(), so with 8 threads one runs it and the others wait until it is done.
  start();
  SQLHANDLE env = newEnv();
  SQLINTEGER version = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(odbcapi::SQLGetEnvAttr(env, SQL_ATTR_ODBC_VERSION, &version, 0, nullptr));
  }
  odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, env);
}
BENCHMARK(BM_SQLGetEnvAttr)->Threads(1)->Threads(8)->UseRealTime();

// A record to read: a refused attribute (HY011, 56 bytes of text).
SQLHANDLE envWithRecord() {
  SQLHANDLE env = newEnv();
  SQLINTEGER out = 0;
  // The return code is dropped because the failure is the point: it leaves a diagnostic record on
  // env for the caller to read.
  odbcapi::SQLGetEnvAttr(env, SQL_ATTR_CONNECTION_POOLING, &out, 0, nullptr);
  return env;
}

void BM_SQLGetDiagRec(benchmark::State& state) {
  start();
  SQLHANDLE env = envWithRecord();
  SQLCHAR sqlState[6];
  SQLCHAR text[512];
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  for (auto _ : state) {
    // Reading a record does not remove it, so record 1 is there again for the next iteration. The
    // 56 bytes of text fit the 512-byte buffer, so no iteration is truncated.
    benchmark::DoNotOptimize(
        odbcapi::SQLGetDiagRec(SQL_HANDLE_ENV, env, 1, sqlState, &native, text, sizeof text, &length));
  }
  odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, env);
}
BENCHMARK(BM_SQLGetDiagRec)->Threads(1)->Threads(8)->UseRealTime();

void BM_SQLGetDiagRecW(benchmark::State& state) {
  start();
  SQLHANDLE env = envWithRecord();
  SQLWCHAR sqlState[6];
  SQLWCHAR text[512];
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  for (auto _ : state) {
    // The wide call takes the buffer size in characters, hence 512 and not sizeof text, which
    // counts bytes.
    benchmark::DoNotOptimize(odbcapi::SQLGetDiagRecW(SQL_HANDLE_ENV, env, 1, sqlState, &native, text, 512, &length));
  }
  odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, env);
}
BENCHMARK(BM_SQLGetDiagRecW)->Threads(1)->Threads(8)->UseRealTime();

void BM_cow_SQLGetDiagRec(benchmark::State& state) {
  start();
  SQLHANDLE env = envWithRecord();
  wchar_t sqlState[6];
  wchar_t text[512];
  SQLINTEGER native = 0;
  SQLSMALLINT length = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        odbcapi::cow_SQLGetDiagRec(SQL_HANDLE_ENV, env, 1, sqlState, &native, text, 512, &length));
  }
  odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, env);
}
BENCHMARK(BM_cow_SQLGetDiagRec)->Threads(1)->Threads(8)->UseRealTime();

// SQLAllocHandle + SQLFreeHandle of a statement (five handle slots each).
void BM_StatementAllocateAndFree(benchmark::State& state) {
  start();
  SQLHANDLE env = newEnv();
  SQLHANDLE dbc = SQL_NULL_HANDLE;
  // Environment and connection are made outside the loop, so the time is that of the statement
  // alone.
  odbcapi::SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  for (auto _ : state) {
    SQLHANDLE stmt = SQL_NULL_HANDLE;
    tqztest::allocOnUnopened(SQL_HANDLE_STMT, dbc, &stmt);
    benchmark::DoNotOptimize(odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, stmt));
  }
  // Children go before parents: ODBC refuses to free an environment that still has a connection.
  odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, env);
}
BENCHMARK(BM_StatementAllocateAndFree)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace
