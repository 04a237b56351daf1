#pragma once
// A driver connection attached to the simulated host's database server the
// way the connect attaches it: a system object signed on and connected to
// the database service, its queue borrowed, the converters built for a
// client code page of UTF-8 and the host's CCSID.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "comm/PiCoServer.hpp"
#include "odbc_load.hpp"
#include "odbcapi.hpp"
#include "odbcdefines.hpp"
#include "odbcds_alloc.hpp"
#include "odbcds_reader.hpp"
#include "odbchandle.hpp"
#include "support/hostsim.hpp"
#include "support/odbc_unopened.hpp"
#include "support/message_files.hpp"
#include "system/PiCoSystem.hpp"

namespace dstest {

constexpr unsigned long kDatabase = 4;
constexpr unsigned int kDatabasePort = 8471;
constexpr const char* kUser = "tqzuser";
constexpr const char* kPassword = "Secret12";
// A request the host answers generically (class 0, parameters echoed when asked).
constexpr std::uint16_t kPlainRequest = 0x1803;

template <class T>
T& object(SQLHANDLE h) {
  std::lock_guard<odbcRecursiveLock> table(htoobj::fast_());
  int rc = 0;
  odbcObject* o = htoobj::resolve(handleValue(h), kKindNone, rc);
  if (o == nullptr) throw std::runtime_error("handle does not resolve");
  return static_cast<T&>(*o);
}

struct Diag {
  std::string state;
  SQLINTEGER native = 0;
  std::string text;
};

inline std::vector<Diag> records(ERROR_LIST_INFO& list) {
  std::vector<Diag> out;
  for (int i = 1; i <= list.count(); ++i) {
    const ERROR_INFO* e = list.record(i);
    out.push_back({e->sqlState, e->nativeError, e->text});
  }
  return out;
}

class DsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::setlocale(LC_ALL, "C.UTF-8");
    tqztest::installMessageFiles();
    odbcload::initializeDriver();
    ASSERT_TRUE(host.running());
    host.command(R"("cmd": "security", "level": 2, "users": {")" + std::string(kUser) + R"(": ")" + kPassword +
                 R"("})");
    ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), SQL_SUCCESS);
    odbcapi::SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_SUCCESS);
    conn();
  }

  void TearDown() override {
    odbcds::failAllocationForTesting(-1);
    if (stmt != SQL_NULL_HANDLE) odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    if (dbc != SQL_NULL_HANDLE) {
      conn().attachServer(nullptr, nullptr);
      odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    }
    if (env != SQL_NULL_HANDLE) odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, env);
    if (system != nullptr) PiCoSystem::destroy(system);
    std::setlocale(LC_ALL, "C");
  }

  // The system object, connected to the database server, and the
  // connection attached to its queue.
  void connect(unsigned long hostCcsid = 37) {
    ASSERT_EQ(PiCoSystem::create(&system, host.address().c_str(), nullptr), 0u);
    system->setPortLookupMode(2);
    system->setConnectTimeout(10);
    ASSERT_EQ(system->setUserID(kUser), 0u);
    ASSERT_EQ(system->setPassword(kPassword), 0u);
    // A receive time-out: a host that stops answering ends the wait, yet a
    // thousand-row insert on a loaded two-core machine still gets its answer.
    system->setReceiveTimeout(60000, kDatabase);
    PiCoServerWorkQueue* queue = nullptr;
    ASSERT_EQ(system->connect(kDatabase, &queue), 0u);
    ASSERT_NE(queue, nullptr);
    CONNECT_INFO& c = conn();
    c.clientCodePage = 1208;
    c.hostCCSID = static_cast<std::uint32_t>(hostCcsid);
    c.setConvPtrs();
    c.attachServer(system, queue);
  }

  // Resolved once, at set-up: looking the handle up takes the handle table's
  // lock, which tests must not take while holding the queue or an object.
  CONNECT_INFO& conn() {
    if (conn_ == nullptr) conn_ = &object<CONNECT_INFO>(dbc);
    return *conn_;
  }
  CONNECT_INFO* conn_ = nullptr;
  STATEMENT_INFO& statement() {
    if (stmt == SQL_NULL_HANDLE) {
      EXPECT_EQ(tqztest::allocOnUnopened(SQL_HANDLE_STMT, dbc, &stmt), SQL_SUCCESS);
    }
    return object<STATEMENT_INFO>(stmt);
  }

  // One command to the host's database server (members of the JSON object).
  void database(const std::string& members) { host.command(R"("cmd": "database", )" + members); }

  // The host's log lines of one event, optionally only those whose member
  // request_id is the given one.
  std::vector<std::string> events(const std::string& event, long long requestID = -1) const {
    std::vector<std::string> out;
    for (const std::string& line : host.events(event)) {
      if (requestID < 0 || tqztest::HostSim::number(line, "request_id") == requestID) out.push_back(line);
    }
    return out;
  }

  // A plain request with the given parameters, exchanged on the object.
  unsigned int plainExchange(odbcComm& comm, ParameterPointers& pp, const std::vector<unsigned char>& data,
                             std::uint32_t bitmap = 0x80000000u) {
    comm.beginRequest(0xE004, kPlainRequest, bitmap, 40 + data.size() + 6);
    if (!data.empty()) comm.addGenParam(0x380E, data.data(), data.size());
    return comm.sendRcvDataStream(pp);
  }

  tqztest::HostSim host;
  PiCoSystem* system = nullptr;
  SQLHANDLE env = SQL_NULL_HANDLE;
  SQLHANDLE dbc = SQL_NULL_HANDLE;
  SQLHANDLE stmt = SQL_NULL_HANDLE;
};

}  // namespace dstest
