#pragma once
// What the descriptor tests share: a statement on an unconnected connection
// with converters for host CCSID 37 and a UTF-8 client, the handles of its
// implicit descriptors, and the simulated host's encoders of the host's
// descriptions (tests/hostsim/hostsim/formats.py) as fixtures.
#include <string>
#include <vector>

#include "odbc_test_util.hpp"
#include "odbcconn.hpp"
#include "odbcdesc.hpp"
#include "odbcstmt.hpp"

namespace odbctest {

// The bytes the simulated host encodes for a JSON request (see formats.py).
inline std::vector<unsigned char> hostBytes(const std::string& request) {
  const std::string hex = tqztest::runPython("tests/hostsim/hostsim/formats.py", {request});
  std::vector<unsigned char> out;
  for (std::size_t i = 0; i + 1 < hex.size() && hex[i] != '\n'; i += 2) {
    out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

class DescTest : public OdbcTest {
 protected:
  void SetUp() override {
    OdbcTest::SetUp();
    env_ = allocEnv();
    dbc_ = alloc(SQL_HANDLE_DBC, env_);
    stmtHandle_ = alloc(SQL_HANDLE_STMT, dbc_);
    statement_ = &object<STATEMENT_INFO>(stmtHandle_);
    statement_->hostCCSID = 37;
    statement_->clientCodePage = 1208;
    statement_->setConvPtrs();
    statement_->serverLevel = 74;
  }
  void TearDown() override {
    odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, stmtHandle_);
    odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, env_);
    OdbcTest::TearDown();
  }

  STATEMENT_INFO& stmt() { return *statement_; }
  CONNECT_INFO::Options& opt() { return statement_->connection->opt; }
  SQLHDESC handleOf(DESCRIPTOR_INFO& d) { return toHandle(d.handle); }
  std::string states(SQLSMALLINT type, SQLHANDLE h) {
    std::string out;
    for (const Diag& d : diagnostics(type, h)) out += (out.empty() ? "" : ",") + d.state;
    return out;
  }
  // Builds the implementation row descriptor from an encoded format.
  unsigned int buildRows(const std::vector<unsigned char>& format, const unsigned char* data = nullptr) {
    return stmt().odbcDescBldDescrFromDtaFmtStrm(stmt().impRowDesc, format.data(), data);
  }

  SQLHANDLE env_ = SQL_NULL_HANDLE;
  SQLHANDLE dbc_ = SQL_NULL_HANDLE;
  SQLHANDLE stmtHandle_ = SQL_NULL_HANDLE;
  STATEMENT_INFO* statement_ = nullptr;
};

}  // namespace odbctest
