/*
 * Gives a test a fresh environment and connection handle, allocated through the driver's own entry
 * points once the message files, the driver and the simulated host are ready. A test hands a
 * connection string to the connect helper, then reads diagnostics, the connection object behind
 * the handle, or the host's log lines. The host object, the two main handles and a list of further
 * connections are the shared state; teardown disconnects and frees the connections before the
 * environment. The host learns its user and password during setup, so the default connection
 * string matches them unless a test changes the host afterwards.
 */
#pragma once
// A driver environment and connection in front of the simulated host, with
// helpers to connect by connection string through the driver's own entry
// points and to read what the host logged.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "odbc_load.hpp"
#include "odbcapi.hpp"
#include "odbcconn.hpp"
#include "odbcdefines.hpp"
#include "odbchandle.hpp"
#include "odbckwd.hpp"
#include "odbctext.hpp"
#include "support/hostsim.hpp"
#include "support/message_files.hpp"

namespace connecttest {

constexpr const char* kUser = "TQZUSER";
constexpr const char* kPassword = "Secret12";

struct Diag {
  std::string state;
  SQLINTEGER native = 0;
  std::string text;
};

// Record numbers start at 1, and the loop ends at the first result other than SQL_SUCCESS,
// normally SQL_NO_DATA after the last record.
inline std::vector<Diag> diagnostics(SQLSMALLINT type, SQLHANDLE handle) {
  std::vector<Diag> out;
  for (SQLSMALLINT i = 1;; ++i) {
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR text[1024] = {};
    SQLSMALLINT length = 0;
    if (odbcapi::SQLGetDiagRec(type, handle, i, state, &native, text, sizeof text, &length) != SQL_SUCCESS) break;
    out.push_back({reinterpret_cast<char*>(state), native, reinterpret_cast<char*>(text)});
  }
  return out;
}

// Empty when the handle has no records, so a comparison with a SQLSTATE fails instead of reading
// past an empty vector.
inline std::string firstState(SQLSMALLINT type, SQLHANDLE handle) {
  auto d = diagnostics(type, handle);
  return d.empty() ? std::string() : d[0].state;
}

class ConnectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::setlocale(LC_ALL, "C.UTF-8");
    tqztest::installMessageFiles();
    odbcload::initializeDriver();
    // A failed assertion leaves SetUp here with both handles null. TearDown still runs and skips
    // null handles.
    ASSERT_TRUE(host.running());
    security(2);
    ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_SUCCESS);
    // ODBC wants the version set before a connection is allocated from the environment.
    odbcapi::SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_SUCCESS);
  }

  void TearDown() override {
    // Connections go first because ODBC does not free an environment that still has some. The
    // result of the disconnect is ignored, since a test may leave a handle unconnected.
    for (SQLHDBC& h : extra) {
      odbcapi::SQLDisconnect(h);
      odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, h);
    }
    if (dbc != SQL_NULL_HANDLE) {
      odbcapi::SQLDisconnect(dbc);
      odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    }
    if (env != SQL_NULL_HANDLE) odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, env);
    std::setlocale(LC_ALL, "C");
  }

  // Sends the host a level and a user table with just the test user. Quotes and backslashes are
  // escaped for JSON: the password a"b travels as a\"b.
  void security(int level, const std::string& password = kPassword) {
    std::string escaped;
    for (char c : password) {
      if (c == '"' || c == '\\') escaped.push_back('\\');
      escaped.push_back(c);
    }
    host.command(R"("cmd": "security", "level": )" + std::to_string(level) + R"(, "users": {")" + kUser +
                 R"(": ")" + escaped + R"("})");
  }

  // A member of a log line that is JSON true.
  static bool isTrue(const std::string& line, const std::string& name) {
    return line.find("\"" + name + "\": true") != std::string::npos;
  }

  std::string baseString() const {
    return "SYSTEM=" + host.address() + ";UID=" + kUser + ";PWD=" + kPassword + ";";
  }

  // The copy gets a terminating zero because the length is passed as SQL_NTS. The out string is
  // filled whatever the return code; the buffer starts zeroed, so it is empty if the driver writes
  // nothing.
  SQLRETURN driverConnect(SQLHDBC h, const std::string& text, std::string* out = nullptr,
                          SQLUSMALLINT completion = SQL_DRIVER_NOPROMPT) {
    std::vector<SQLCHAR> in(text.begin(), text.end());
    in.push_back(0);
    SQLCHAR buffer[1024] = {};
    SQLSMALLINT length = 0;
    const SQLRETURN rc = odbcapi::SQLDriverConnect(h, nullptr, in.data(), SQL_NTS, buffer, sizeof buffer, &length,
                                                   completion);
    if (out != nullptr) *out = reinterpret_cast<char*>(buffer);
    return rc;
  }

  // TearDown disconnects and frees this handle through the list, so the test must not free it.
  SQLHDBC newConnection() {
    SQLHDBC h = SQL_NULL_HANDLE;
    EXPECT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_DBC, env, &h), SQL_SUCCESS);
    extra.push_back(h);
    return h;
  }

  // The table lock covers just the lookup, while the reference outlives it. Pass a live connection
  // handle, and drop the reference before that handle is freed.
  CONNECT_INFO& conn(SQLHDBC h) {
    std::lock_guard<odbcRecursiveLock> table(htoobj::fast_());
    int rc = 0;
    return *static_cast<CONNECT_INFO*>(htoobj::resolve(handleValue(h), kKindDbc, rc));
  }
  CONNECT_INFO& conn() { return conn(dbc); }

  // Whether the keyword set hands its numbers to the connection yet (the
  // cases that need TRACE, NAM, DBQ and the like on the string wait for it).
  static bool keywordNumbersReachTheConnection() {
    stKeyword k;
    const std::string text = "SYSTEM=x;NAM=1;TRACE=4";
    if (k.parseConnectionString(text.data(), text.size()) != 0) return false;
    k.buildKeywordStructures();
    SQLHENV e = SQL_NULL_HANDLE;
    SQLHDBC d = SQL_NULL_HANDLE;
    odbcapi::SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &e);
    odbcapi::SQLAllocHandle(SQL_HANDLE_DBC, e, &d);
    bool applied = false;
    {
      // The scope releases the table lock before the scratch handles are freed.
      std::lock_guard<odbcRecursiveLock> table(htoobj::fast_());
      int rc = 0;
      auto* c = static_cast<CONNECT_INFO*>(htoobj::resolve(handleValue(d), kKindDbc, rc));
      k.setDBCValuesFromKwds(*c);
      applied = c->opt.NAM == 1 && c->opt.TRACE == 4;
    }
    odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, d);
    odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, e);
    return applied;
  }

  // A negative request ID keeps all lines of the event; otherwise the line's request_id must be
  // equal.
  std::vector<std::string> events(const std::string& event, long long requestID = -1) const {
    std::vector<std::string> out;
    for (const std::string& line : host.events(event)) {
      if (requestID < 0 || tqztest::HostSim::number(line, "request_id") == requestID) out.push_back(line);
    }
    return out;
  }

  tqztest::HostSim host;
  SQLHENV env = SQL_NULL_HANDLE;
  SQLHDBC dbc = SQL_NULL_HANDLE;
  std::vector<SQLHDBC> extra;
};

}  // namespace connecttest
