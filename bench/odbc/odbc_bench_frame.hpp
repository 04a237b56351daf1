#pragma once
// What the driver's benchmarks share: the libraries' start-up, with a HOME of
// its own (no trace settings: the detail trace stays off) and the built
// message files, and a fresh ODBC 3 environment.
#include <stdlib.h>

#include <clocale>

#include "odbc_load.hpp"
#include "odbcapi.hpp"
#include "platform/build_config.hpp"
#include "shared/startup.hpp"
#include "support/odbc_unopened.hpp"

namespace odbcbench {

inline void start() {
  static const bool started = [] {
    char pattern[] = "/tmp/tqzbench.XXXXXX";
    if (const char* dir = mkdtemp(pattern)) setenv("HOME", dir, 1);
    std::setlocale(LC_ALL, "C.UTF-8");
    tqz::platform::setInstallDirForTesting(TQZ_BENCH_MESSAGES);
    tqz::platform::initializeLibrary();
    odbcload::initializeDriver();
    return true;
  }();
  (void)started;
}

inline SQLHANDLE newEnv() {
  SQLHANDLE env = SQL_NULL_HANDLE;
  odbcapi::SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  odbcapi::SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  return env;
}

}  // namespace odbcbench
