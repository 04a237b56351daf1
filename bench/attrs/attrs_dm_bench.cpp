// The same two calls through unixODBC's driver manager, as applications
// make them: ns per SQLGetConnectAttr(SQL_ATTR_AUTOCOMMIT) and per
// SQLGetStmtAttr(SQL_ATTR_ROW_ARRAY_SIZE), 1 and 8 threads each on its own
// connection, for this driver (connected to the simulated host) beside
// Debian's SQLite ODBC driver (an in-memory database). A driver that cannot
// be loaded or connected skips its benchmarks.
#include <benchmark/benchmark.h>
#include <sql.h>
#include <sqlext.h>
#include <stdlib.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/hostsim.hpp"

namespace {

struct Hosts {
  Hosts() {
    char pattern[] = "/tmp/tqzbench.XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (dir != nullptr) {
      setenv("HOME", dir, 1);
      // The driver by name, as applications name it (a section of a
      // throwaway odbcinst.ini); Threading = 0 as the driver's template has.
      const std::string ini = std::string(dir) + "/odbcinst.ini";
      if (FILE* f = std::fopen(ini.c_str(), "w")) {
        std::fprintf(f, "[TQZ Bench]\nDriver = %s\nThreading = 0\n", TQZ_BENCH_DRIVER);
        std::fclose(f);
      }
      setenv("ODBCSYSINI", dir, 1);
      setenv("ODBCINI", (std::string(dir) + "/odbc.ini").c_str(), 1);
    }
    std::setlocale(LC_ALL, "C.UTF-8");
    host = std::make_unique<tqztest::HostSim>();
    host->command(R"("cmd": "security", "level": 2, "users": {"BENCHUSR": "Bench1234"})");
  }
  std::unique_ptr<tqztest::HostSim> host;
};

Hosts& hosts() {
  static Hosts h;
  return h;
}

std::string connectionString(int driver) {
  if (driver == 0)
    return "DRIVER={TQZ Bench};SYSTEM=" + hosts().host->address() +
           ";UID=BENCHUSR;PWD=Bench1234;TIMEOUT=20;";
  return std::string("DRIVER=") + TQZ_BENCH_SQLITE_DRIVER + ";Database=:memory:;";
}

struct Connection {
  explicit Connection(int driver) {
    if (access(driver == 0 ? TQZ_BENCH_DRIVER : TQZ_BENCH_SQLITE_DRIVER, R_OK) != 0) return;
    const std::string text = connectionString(driver);
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    std::vector<SQLCHAR> in(text.begin(), text.end());
    in.push_back(0);
    ok = SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, in.data(), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT));
    if (ok) ok = SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt));
  }
  ~Connection() {
    if (stmt != SQL_NULL_HANDLE) SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    if (ok) SQLDisconnect(dbc);
    if (dbc != SQL_NULL_HANDLE) SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    if (env != SQL_NULL_HANDLE) SQLFreeHandle(SQL_HANDLE_ENV, env);
  }
  SQLHENV env = SQL_NULL_HANDLE;
  SQLHDBC dbc = SQL_NULL_HANDLE;
  SQLHSTMT stmt = SQL_NULL_HANDLE;
  bool ok = false;
};

std::mutex connectLock;  // connects one at a time; the measured calls run free

void BM_DM_GetConnectAttrAutocommit(benchmark::State& state) {
  std::unique_ptr<Connection> c;
  {
    std::lock_guard<std::mutex> hold(connectLock);
    hosts();
    c = std::make_unique<Connection>(static_cast<int>(state.range(0)));
  }
  if (!c->ok) {
    state.SkipWithError("driver not loaded or not connected");
    return;
  }
  SQLUINTEGER on = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(SQLGetConnectAttr(c->dbc, SQL_ATTR_AUTOCOMMIT, &on, 4, nullptr));
  }
  std::lock_guard<std::mutex> hold(connectLock);
  c.reset();
}
// Argument 0: this driver; 1: the SQLite ODBC driver.
BENCHMARK(BM_DM_GetConnectAttrAutocommit)->Arg(0)->Arg(1)->Threads(1)->Threads(8)->UseRealTime();

void BM_DM_GetStmtAttrRowArraySize(benchmark::State& state) {
  std::unique_ptr<Connection> c;
  {
    std::lock_guard<std::mutex> hold(connectLock);
    hosts();
    c = std::make_unique<Connection>(static_cast<int>(state.range(0)));
  }
  if (!c->ok) {
    state.SkipWithError("driver not loaded or not connected");
    return;
  }
  SQLULEN size = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(SQLGetStmtAttr(c->stmt, SQL_ATTR_ROW_ARRAY_SIZE, &size, 8, nullptr));
  }
  std::lock_guard<std::mutex> hold(connectLock);
  c.reset();
}
BENCHMARK(BM_DM_GetStmtAttrRowArraySize)->Arg(0)->Arg(1)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace
