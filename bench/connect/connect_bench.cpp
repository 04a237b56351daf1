// Connect latency per host password level: the driver's whole connect and
// disconnect (SQLDriverConnect to SQLDisconnect: system object, sign-on,
// start-server exchange, server attributes, end of job) beside the core
// library's connect of the database service alone (tqzCO_Connect and
// tqzCO_Disconnect on a new system object), against the simulated host; the
// host's requests per connect as a counter.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "odbc_load.hpp"
#include "odbcapi.hpp"
#include "platform/build_config.hpp"
#include "platform/hash.hpp"
#include "security/PiSyLVL4.hpp"
#include "shared/startup.hpp"
#include "support/hostsim.hpp"
#include "tqzco.h"
#include "../bench_start.hpp"

namespace {

constexpr const char* kUser = "BENCHUSR";
constexpr const char* kPassword = "Bench1234";

struct Setup {
  Setup() {
    tqzbench::start("C.UTF-8", TQZ_BENCH_MESSAGES);
    host = std::make_unique<tqztest::HostSim>();
    odbcapi::SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    odbcapi::SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    odbcapi::SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  }
  void level(int l) {
    if (l == current) return;
    host->command(R"("cmd": "security", "level": )" + std::to_string(l) + R"(, "users": {")" + kUser + R"(": ")" +
                  kPassword + R"("})");
    current = l;
  }
  std::size_t requests() const { return host->events("request").size(); }
  std::unique_ptr<tqztest::HostSim> host;
  SQLHANDLE env = SQL_NULL_HANDLE;
  SQLHANDLE dbc = SQL_NULL_HANDLE;
  int current = -1;
};

Setup& setup() {
  static Setup s;
  return s;
}

void BM_DriverConnect(benchmark::State& state) {
  Setup& s = setup();
  s.level(static_cast<int>(state.range(0)));
  const std::string text = "SYSTEM=" + s.host->address() + ";UID=" + kUser + ";PWD=" + kPassword +
                           ";TIMEOUT=20;LOGINTIMEOUT=20;";
  std::vector<SQLCHAR> in(text.begin(), text.end());
  in.push_back(0);
  // One connect first: the host's version is known from then on, as in a
  // process that connects more than once.
  odbcapi::SQLDriverConnect(s.dbc, nullptr, in.data(), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
  odbcapi::SQLDisconnect(s.dbc);
  const std::size_t before = s.requests();
  for (auto _ : state) {
    if (odbcapi::SQLDriverConnect(s.dbc, nullptr, in.data(), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT) !=
        SQL_SUCCESS) {
      state.SkipWithError("connect failed");
      break;
    }
    odbcapi::SQLDisconnect(s.dbc);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the host logs the last end of job
  state.counters["requests/connect"] =
      static_cast<double>(s.requests() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DriverConnect)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CoreConnect(benchmark::State& state) {
  Setup& s = setup();
  s.level(static_cast<int>(state.range(0)));
  const std::size_t before = s.requests();
  for (auto _ : state) {
    unsigned long system = 0;
    if (tqzCO_CreateSystem(s.host->address().c_str(), &system) != 0) {
      state.SkipWithError("no system object");
      break;
    }
    tqzCO_SetUserIDEx(system, kUser);
    tqzCO_SetPassword(system, kPassword);
    tqzCO_SetConnectTimeout(system, 20);
    if (tqzCO_Connect(system, 5, 0) != 0) {
      state.SkipWithError("connect failed");
      tqzCO_DeleteSystem(system);
      break;
    }
    tqzCO_Disconnect(system, 5, 0);
    tqzCO_DeleteSystem(system);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  state.counters["requests/connect"] =
      static_cast<double>(s.requests() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CoreConnect)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The one key derivation a level-4 sign-on costs the client, with the
// iterations and token size of that sign-on: the floor of BM_DriverConnect/4.
void BM_Pbkdf2Sha512OfALevel4Signon(benchmark::State& state) {
  const std::string password = kPassword;
  const unsigned char salt[32] = {1, 2, 3};
  unsigned char key[PiSyLVL4::kTokenSize];
  for (auto _ : state) {
    tqz::platform::pbkdf2HmacSha512(password.data(), password.size(), salt, sizeof salt, PiSyLVL4::kIterations, key,
                                    sizeof key);
    benchmark::DoNotOptimize(key);
  }
}
BENCHMARK(BM_Pbkdf2Sha512OfALevel4Signon)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
