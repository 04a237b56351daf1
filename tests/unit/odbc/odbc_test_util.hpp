#pragma once
// What the driver's unit tests share: the driver started as the shared
// library starts it, its message file installed, a UTF-8 process code set,
// and small helpers over the entry points.
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/trace/PiSvRuntimeConfig.hpp"
#include "odbc_load.hpp"
#include "odbcapi.hpp"
#include "odbcdefines.hpp"
#include "odbchandle.hpp"
#include "odbctrcd.hpp"
#include "support/message_files.hpp"
#include "support/odbc_unopened.hpp"
#include "support/test_support.hpp"

namespace odbctest {

class OdbcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::setlocale(LC_ALL, "C.UTF-8");
    tqztest::installMessageFiles();
    odbcload::initializeDriver();
  }
  void TearDown() override {
    if (!tracePath_.empty()) {
      // The cases after this one run untraced, as they would in a process of their own.
      tqz::trace::QueueSettings off;
      off.active = 0;
      tqz::trace::activateQueue(PiSvRuntimeConfig::DetailTrace, tracePath_, off);
      dTraceODBC.startup();
    }
    std::setlocale(LC_ALL, "C");
  }

  // Skips a test that needs the handle table as a fresh process has it
  // (CTest runs every test case in a process of its own).
  bool freshTable() const { return htoobj::size() == 0; }

  // Turns the detail trace on, into a file that holds this case's records
  // only. The queue keeps the first file it opened for the life of the
  // process, so every case of the process traces into that one, emptied.
  void traceOn() {
    static const std::string path = tqztest::makeTempDir("trace") + "/detail.csv";
    tracePath_ = path;
    std::error_code ignored;
    if (std::filesystem::exists(path, ignored)) std::filesystem::resize_file(path, 0, ignored);
    ASSERT_TRUE(tqz::trace::activateQueue(PiSvRuntimeConfig::DetailTrace, tracePath_, tqz::trace::QueueSettings()));
    ASSERT_TRUE(dTraceODBC.startup());
  }
  std::string trace() const { return tqztest::readFile(tracePath_); }

  std::string tracePath_;
};

inline SQLHANDLE allocEnv(SQLINTEGER version = SQL_OV_ODBC3) {
  SQLHANDLE env = SQL_NULL_HANDLE;
  EXPECT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_SUCCESS);
  EXPECT_EQ(odbcapi::SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION,
                                   reinterpret_cast<SQLPOINTER>(static_cast<std::intptr_t>(version)), 0),
            SQL_SUCCESS);
  return env;
}

// A handle on its parent; a statement or descriptor also on a connection
// the test never opened.
inline SQLHANDLE alloc(SQLSMALLINT type, SQLHANDLE parent) {
  SQLHANDLE h = SQL_NULL_HANDLE;
  if (type == SQL_HANDLE_STMT || type == SQL_HANDLE_DESC) {
    EXPECT_EQ(tqztest::allocOnUnopened(type, parent, &h), SQL_SUCCESS);
  } else {
    EXPECT_EQ(odbcapi::SQLAllocHandle(type, parent, &h), SQL_SUCCESS);
  }
  return h;
}

// The object behind a handle (the test holds the table lock only briefly).
template <class T>
T& object(SQLHANDLE h) {
  std::lock_guard<odbcRecursiveLock> table(htoobj::fast_());
  int rc = 0;
  odbcObject* o = htoobj::resolve(handleValue(h), kKindNone, rc);
  if (o == nullptr) throw std::runtime_error("handle does not resolve");
  return static_cast<T&>(*o);
}

// One diagnostic record as the narrow form returns it.
struct Diag {
  std::string state;
  SQLINTEGER native = 0;
  std::string text;
};

inline std::vector<Diag> diagnostics(SQLSMALLINT type, SQLHANDLE h) {
  std::vector<Diag> out;
  for (SQLSMALLINT i = 1;; ++i) {
    SQLCHAR state[6] = {};
    SQLCHAR text[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLRETURN rc = odbcapi::SQLGetDiagRec(type, h, i, state, &native, text, sizeof text, &length);
    if (rc == SQL_NO_DATA) break;
    EXPECT_EQ(rc, SQL_SUCCESS);
    if (rc != SQL_SUCCESS) break;
    out.push_back({reinterpret_cast<char*>(state), native, reinterpret_cast<char*>(text)});
  }
  return out;
}

inline std::string firstState(SQLSMALLINT type, SQLHANDLE h) {
  auto d = diagnostics(type, h);
  return d.empty() ? std::string() : d[0].state;
}

}  // namespace odbctest
