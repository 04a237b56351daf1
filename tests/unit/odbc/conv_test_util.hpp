#pragma once
// What the conversion tests share: a statement on an unconnected connection
// (the conversions need no host), its options, host and application column
// records, and the statement's diagnostics read back with SQLGetDiagRec.
#include <string>
#include <vector>

#include "odbc_test_util.hpp"
#include "odbcconn.hpp"
#include "odbcdesc.hpp"
#include "odbcstmt.hpp"

namespace odbctest {

class ConvTest : public OdbcTest {
 protected:
  void SetUp() override {
    OdbcTest::SetUp();
    env_ = allocEnv();
    dbc_ = alloc(SQL_HANDLE_DBC, env_);
    stmtHandle_ = alloc(SQL_HANDLE_STMT, dbc_);
    statement_ = &object<STATEMENT_INFO>(stmtHandle_);
    statement_->currentColumn = 3;
  }
  void TearDown() override {
    odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, stmtHandle_);
    odbcapi::SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    odbcapi::SQLFreeHandle(SQL_HANDLE_ENV, env_);
    OdbcTest::TearDown();
  }

  STATEMENT_INFO& stmt() { return *statement_; }
  // The options the conversions read: a test on one thread writes them here
  // and they count for its next conversion.
  CONNECT_INFO::Options& opt() {
    statement_->conversionOptions = &statement_->connection->opt;
    return statement_->connection->opt;
  }
  // The statement's records as an application reads them, then cleared.
  std::vector<Diag> takeDiags() {
    std::vector<Diag> d = diagnostics(SQL_HANDLE_STMT, stmtHandle_);
    statement_->errList.yesclear();
    return d;
  }
  // The SQLSTATEs of the records, comma-separated, then cleared.
  std::string takeStates() {
    std::string out;
    for (const Diag& d : takeDiags()) out += (out.empty() ? "" : ",") + d.state;
    return out;
  }

  SQLHANDLE env_ = SQL_NULL_HANDLE;
  SQLHANDLE dbc_ = SQL_NULL_HANDLE;
  SQLHANDLE stmtHandle_ = SQL_NULL_HANDLE;
  STATEMENT_INFO* statement_ = nullptr;
};

// Bytes as lower-case hexadecimal.
inline std::string hexOf(const void* data, std::size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < n; ++i) {
    out += digits[p[i] >> 4];
    out += digits[p[i] & 15];
  }
  return out;
}

}  // namespace odbctest
