// A hundred calls of one connection waiting behind another statement's long
// query, against the simulated host: each of a hundred threads runs a query
// on a statement of its own, which waits for the connection's work queue
// that the long query holds. A call that a cancel may end waits asleep in
// the queue's lock until the lock is let go or a cancel wakes it: the
// process's processor time while the hundred wait is the counter to watch
// ("cpu ms/s waiting", per second of waiting, all threads together). Then
// each waiting call is cancelled: every one answers HY008 at once, while
// the long query runs on ("all cancelled" 1, "cancel ms" the time from the
// first SQLCancel to the last call's answer).
#include <benchmark/benchmark.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "odbc_load.hpp"
#include "odbcapi.hpp"
#include "odbchandle.hpp"
#include "odbcstmt.hpp"
#include "platform/build_config.hpp"
#include "shared/startup.hpp"
#include "support/hostsim.hpp"
#include "../bench_start.hpp"

namespace {

constexpr const char* kUser = "BENCHUSR";
constexpr const char* kPassword = "Bench1234";
constexpr int kWaiting = 100;
// About three seconds on the host: long enough for the hundred to queue up
// and to be watched waiting for a second.
constexpr const char* kLongQuery =
    "DELETE FROM SLOW WHERE V IN (WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C LIMIT 3000) "
    "SELECT MAX(X) FROM C WHERE TQZ_SLEEP(1) = 0)";

void check(SQLRETURN rc, const char* what) {
  if (!SQL_SUCCEEDED(rc)) throw std::runtime_error(std::string(what) + " failed");
}

double processSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

RequestWatch& watchOf(SQLHANDLE stmt) {
  std::lock_guard<odbcRecursiveLock> table(htoobj::fast_());
  int rc = 0;
  return static_cast<STATEMENT_INFO*>(htoobj::resolve(handleValue(stmt), kKindStmt, rc))->requestWatch;
}

class Session {
 public:
  Session() {
    tqzbench::start("C.UTF-8", TQZ_BENCH_MESSAGES);
    host_ = std::make_unique<tqztest::HostSim>();
    host_->command(std::string(R"("cmd": "security", "level": 2, "users": {")") + kUser + R"(": ")" + kPassword +
                   R"("})");
    host_->command(R"x("cmd": "database", "sql": ["CREATE TABLE SLOW (V INTEGER)", "INSERT INTO SLOW VALUES (1)", )x"
                   R"x("CREATE TABLE T (K INTEGER)", "INSERT INTO T VALUES (1)"])x");
    odbcapi::SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
    odbcapi::SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    odbcapi::SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
    std::string in = "SYSTEM=" + host_->address() + ";UID=" + kUser + ";PWD=" + kPassword +
                     ";TIMEOUT=60;LOGINTIMEOUT=20;";
    check(odbcapi::SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(in.data()), SQL_NTS, nullptr, 0,
                                    nullptr, SQL_DRIVER_NOPROMPT),
          "connect");
  }
  SQLHANDLE dbc() const { return dbc_; }
  tqztest::HostSim& host() { return *host_; }

 private:
  std::unique_ptr<tqztest::HostSim> host_;
  SQLHANDLE env_ = SQL_NULL_HANDLE;
  SQLHANDLE dbc_ = SQL_NULL_HANDLE;
};

// Kept to the process's end, never destroyed: at exit the libraries' own
// objects may be gone before a disconnect could run.
Session& session() {
  static Session* s = new Session;
  return *s;
}

SQLRETURN execDirect(SQLHANDLE s, const char* text) {
  return odbcapi::SQLExecDirect(s, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)), SQL_NTS);
}

template <class Ready>
bool awaitUntil(Ready&& ready) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!ready() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return ready();
}

void BM_HundredCallsWaitingBehindALongQuery(benchmark::State& state) {
  Session& s = session();
  double waitingCpu = 0, waitingWall = 0, cancelMs = 0;
  bool allCancelled = true;
  for (auto _ : state) {
    SQLHANDLE lead = SQL_NULL_HANDLE;
    check(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, s.dbc(), &lead), "statement");
    std::vector<SQLHANDLE> statements(kWaiting);
    for (SQLHANDLE& h : statements) check(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, s.dbc(), &h), "statement");
    const std::size_t before = s.host().events("sql_request").size();
    std::thread long_([&] { execDirect(lead, kLongQuery); });
    awaitUntil([&] {
      const std::vector<std::string> requests = s.host().events("sql_request");
      for (std::size_t n = before; n < requests.size(); ++n) {
        if (requests[n].find("TQZ_SLEEP") != std::string::npos) return true;
      }
      return false;
    });
    std::vector<SQLRETURN> answers(kWaiting, SQL_SUCCESS);
    std::vector<std::thread> callers;
    for (int n = 0; n < kWaiting; ++n) {
      callers.emplace_back([&, n] { answers[n] = execDirect(statements[n], "SELECT K FROM T"); });
    }
    const bool queued = awaitUntil([&] {
      for (SQLHANDLE h : statements) {
        if (!watchOf(h).callWaits()) return false;
      }
      return true;
    });
    if (!queued) state.SkipWithError("the calls never all waited for the queue");
    // A second of the hundred waiting.
    const double cpu0 = processSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    waitingCpu += processSeconds() - cpu0;
    waitingWall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    const auto cancel0 = std::chrono::steady_clock::now();
    for (SQLHANDLE h : statements) odbcapi::SQLCancel(h);
    for (std::thread& t : callers) t.join();
    cancelMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - cancel0).count();
    for (SQLRETURN rc : answers) allCancelled = allCancelled && rc == SQL_ERROR;
    long_.join();
    for (SQLHANDLE h : statements) odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, h);
    odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, lead);
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["cpu ms/s waiting"] = waitingWall > 0 ? 1000.0 * waitingCpu / waitingWall : 0;
  state.counters["cancel ms"] = cancelMs / runs;
  state.counters["all cancelled"] = allCancelled ? 1 : 0;
}

BENCHMARK(BM_HundredCallsWaitingBehindALongQuery)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
