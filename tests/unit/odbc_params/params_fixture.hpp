#pragma once
// A connection of the driver to the simulated host, made through its entry
// points, for the parameter suite; what a statement stored is read back on
// a second connection of its own, so the oracle is the host's table and not
// the first connection's state.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "connect_fixture.hpp"
#include "odbcapi_fetch.hpp"

namespace paramstest {

using connecttest::Diag;
using connecttest::diagnostics;
using connecttest::firstState;

// One row read back: each column as the bytes SQL_C_CHAR delivers, or no
// value for NULL.
using Row = std::vector<std::optional<std::string>>;

class ParamsTest : public connecttest::ConnectTest {
 protected:
  void SetUp() override {
    ConnectTest::SetUp();
    if (HasFatalFailure()) return;
  }

  void TearDown() override {
    if (stmt != SQL_NULL_HANDLE) odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    ConnectTest::TearDown();
  }

  // The first connection and a statement on it.
  void open() {
    ASSERT_EQ(driverConnect(dbc, baseString()), SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, dbc);
    ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), SQL_SUCCESS);
  }

  void database(const std::string& members) { host.command(R"("cmd": "database", )" + members); }

  static SQLRETURN prepare(SQLHSTMT s, const std::string& sql) {
    std::vector<SQLCHAR> text(sql.begin(), sql.end());
    text.push_back(0);
    return odbcapi::SQLPrepare(s, text.data(), SQL_NTS);
  }
  static SQLRETURN execDirect(SQLHSTMT s, const std::string& sql) {
    std::vector<SQLCHAR> text(sql.begin(), sql.end());
    text.push_back(0);
    return odbcapi::SQLExecDirect(s, text.data(), SQL_NTS);
  }

  // The rows of a query as a connection of its own reads them, every column
  // through SQLGetData as SQL_C_CHAR.
  std::vector<Row> readBack(const std::string& sql) {
    SQLHDBC other = newConnection();
    std::vector<Row> rows;
    EXPECT_EQ(driverConnect(other, baseString()), SQL_SUCCESS) << firstState(SQL_HANDLE_DBC, other);
    SQLHSTMT s = SQL_NULL_HANDLE;
    EXPECT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, other, &s), SQL_SUCCESS);
    if (s == SQL_NULL_HANDLE) return rows;
    EXPECT_EQ(execDirect(s, sql), SQL_SUCCESS) << firstState(SQL_HANDLE_STMT, s);
    SQLSMALLINT columns = 0;
    odbcapi::SQLNumResultCols(s, &columns);
    while (SQL_SUCCEEDED(odbcapi::SQLFetch(s))) {
      Row row;
      for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(columns); ++c) {
        char value[256] = {};
        SQLLEN length = 0;
        EXPECT_EQ(odbcapi::SQLGetData(s, c, SQL_C_CHAR, value, sizeof value, &length), SQL_SUCCESS)
            << firstState(SQL_HANDLE_STMT, s);
        if (length == SQL_NULL_DATA) {
          row.push_back(std::nullopt);
        } else {
          EXPECT_GE(length, 0);
          EXPECT_LT(length, static_cast<SQLLEN>(sizeof value));
          row.push_back(std::string(value, static_cast<std::size_t>(length < 0 ? 0 : length)));
        }
      }
      rows.push_back(row);
    }
    odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, s);
    return rows;
  }

  SQLHSTMT stmt = SQL_NULL_HANDLE;
};

inline SQLPOINTER num(SQLULEN v) { return reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(v)); }

// UTF-16 units of an ASCII text, each as the two little-endian bytes an
// application's SQLWCHAR buffer holds.
inline std::vector<SQLWCHAR> utf16(const std::string& ascii) {
  return std::vector<SQLWCHAR>(ascii.begin(), ascii.end());
}

}  // namespace paramstest
