// A 1 MiB CLOB of CCSID 37 text read with SQLGetData in 64 KiB parts
// through the driver's entry points, from the simulated host, by a client
// whose narrow code set is ASCII (a process in the C locale): text of which
// every third character ASCII lacks ('éab' over and over, 349,525
// substitutes) beside text of the same length that needs none ('eab'); and
// the text with 'é' read by a UTF-8 client (CCSID=1208), which needs none
// either. Each read is the query, the fetch, the parts up to SQL_NO_DATA and
// the cursor's close: the value is read from the host once and kept for
// its parts. The same for a CLOB of UTF-8 text (CCSID 1208) read by the
// ASCII client. Counters: parts per read, and whether the bytes handed out
// are the value's (their count, and the substitutes among them).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <clocale>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "odbc_load.hpp"
#include "odbcapi.hpp"
#include "odbcapi_fetch.hpp"
#include "platform/build_config.hpp"
#include "shared/startup.hpp"
#include "support/hostsim.hpp"
#include "../bench_start.hpp"

namespace {

constexpr const char* kUser = "BENCHUSR";
constexpr const char* kPassword = "Bench1234";
constexpr std::uint64_t kTriples = 349525;  // 'éab' three bytes of CCSID 37 each, and one 'x': 1 MiB
constexpr std::uint64_t kValueBytes = 3 * kTriples + 1;
constexpr std::uint64_t kTriples8 = 262144;  // 'éab' four bytes of UTF-8 each: 1 MiB
constexpr long kPart = 64 * 1024;

void check(SQLRETURN rc, const char* what) {
  if (!SQL_SUCCEEDED(rc)) throw std::runtime_error(std::string(what) + " failed");
}

struct Read {
  std::uint64_t bytes = 0;
  std::uint64_t substitutes = 0;
  std::uint64_t parts = 0;
};

class Session {
 public:
  Session() {
    // Narrow text in ASCII, as a program that never set its locale has it.
    tqzbench::start("C", TQZ_BENCH_MESSAGES);
    host_ = std::make_unique<tqztest::HostSim>();
    host_->command(std::string(R"("cmd": "security", "level": 2, "users": {")") + kUser + R"(": ")" + kPassword +
                   R"("})");
    // hex(zeroblob(n)) is 2n zeros: each pair becomes one triple.
    const std::string n = std::to_string(kTriples);
    const std::string n8 = std::to_string(kTriples8);
    host_->command("\"cmd\": \"database\", \"sql\": [\"CREATE TABLE T (K INTEGER, V CLOB(1M))\", "
                   "\"INSERT INTO T VALUES (1, replace(hex(zeroblob(" + n + ")), '00', '\xC3\xA9" "ab') || 'x')\", "
                   "\"INSERT INTO T VALUES (2, replace(hex(zeroblob(" + n + ")), '00', 'eab') || 'x')\", "
                   "\"CREATE TABLE T8 (K INTEGER, V CLOB(1M) CCSID 1208)\", "
                   "\"INSERT INTO T8 VALUES (1, replace(hex(zeroblob(" + n8 + ")), '00', '\xC3\xA9" "ab'))\", "
                   "\"INSERT INTO T8 VALUES (2, replace(hex(zeroblob(" + n8 + ")), '00', 'eab'))\"]");
    odbcapi::SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
    odbcapi::SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    ascii_ = connect("");
    utf8_ = connect("CCSID=1208;");
  }
  SQLHANDLE ascii() const { return ascii_; }
  SQLHANDLE utf8() const { return utf8_; }

  // The value of row `key` in parts of kPart bytes, up to SQL_NO_DATA.
  static Read read(SQLHANDLE dbc, const char* table, int key) {
    SQLHANDLE stmt = SQL_NULL_HANDLE;
    check(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), "statement");
    std::string sql = std::string("SELECT V FROM ") + table + " WHERE K = " + std::to_string(key);
    check(odbcapi::SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS), "execute");
    check(odbcapi::SQLFetch(stmt), "fetch");
    static std::vector<char> buffer(kPart);
    Read r;
    for (;;) {
      SQLLEN indicator = 0;
      const SQLRETURN rc = odbcapi::SQLGetData(stmt, 1, SQL_C_CHAR, buffer.data(), kPart, &indicator);
      if (rc == SQL_NO_DATA) break;
      check(rc, "SQLGetData");
      const std::size_t held = std::strlen(buffer.data());
      for (std::size_t i = 0; i < held; ++i) r.substitutes += buffer[i] == '\x7F';
      r.bytes += held;
      ++r.parts;
    }
    odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    return r;
  }

 private:
  SQLHANDLE connect(const std::string& extra) {
    SQLHANDLE dbc = SQL_NULL_HANDLE;
    odbcapi::SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc);
    std::string in = "SYSTEM=" + host_->address() + ";UID=" + kUser + ";PWD=" + kPassword +
                     ";TIMEOUT=60;LOGINTIMEOUT=20;" + extra;
    check(odbcapi::SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(in.data()), SQL_NTS, nullptr, 0,
                                    nullptr, SQL_DRIVER_NOPROMPT),
          "connect");
    return dbc;
  }

  std::unique_ptr<tqztest::HostSim> host_;
  SQLHANDLE env_ = SQL_NULL_HANDLE;
  SQLHANDLE ascii_ = SQL_NULL_HANDLE;
  SQLHANDLE utf8_ = SQL_NULL_HANDLE;
};

// Kept to the process's end, never destroyed: at exit the libraries' own
// objects may be gone before a disconnect could run. The simulated host
// ends when its input closes with the process.
Session& session() {
  static Session* s = new Session;
  return *s;
}

// The bytes a read must hand out, and the substitutes among them.
void run(benchmark::State& state, SQLHANDLE dbc, const char* table, int key, std::uint64_t bytes,
         std::uint64_t substitutes) {
  Read last;
  for (auto _ : state) last = Session::read(dbc, table, key);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * last.bytes));
  state.counters["parts"] = static_cast<double>(last.parts);
  state.counters["value ok"] = last.bytes == bytes && last.substitutes == substitutes ? 1 : 0;
}

void BM_GetDataClob37_AsciiClient_Substitutes(benchmark::State& state) {
  run(state, session().ascii(), "T", 1, kValueBytes, kTriples);
}
void BM_GetDataClob37_AsciiClient_NoSubstitutes(benchmark::State& state) {
  run(state, session().ascii(), "T", 2, kValueBytes, 0);
}
void BM_GetDataClob37_Utf8Client_NoSubstitutes(benchmark::State& state) {
  // 'é' is two bytes of UTF-8.
  run(state, session().utf8(), "T", 1, kValueBytes + kTriples, 0);
}
// The same reads of UTF-8 text (CCSID 1208), 262,144 times 'éab' beside as
// many 'eab': what the ASCII client gets is the same length.
void BM_GetDataClob1208_AsciiClient_Substitutes(benchmark::State& state) {
  run(state, session().ascii(), "T8", 1, 3 * kTriples8, kTriples8);
}
void BM_GetDataClob1208_AsciiClient_NoSubstitutes(benchmark::State& state) {
  run(state, session().ascii(), "T8", 2, 3 * kTriples8, 0);
}

BENCHMARK(BM_GetDataClob37_AsciiClient_Substitutes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GetDataClob37_AsciiClient_NoSubstitutes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GetDataClob37_Utf8Client_NoSubstitutes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GetDataClob1208_AsciiClient_Substitutes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GetDataClob1208_AsciiClient_NoSubstitutes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
