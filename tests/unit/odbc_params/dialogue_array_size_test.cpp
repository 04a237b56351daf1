// A data-at-execution dialogue whose parameter descriptor another statement
// shares: the other, idle statement sets the shared descriptor's array size
// to 3 (SQL_ATTR_PARAMSET_SIZE on it, or SQL_DESC_ARRAY_SIZE through
// SQLSetDescField) after the execute validated one row and asked for data.
// The dialogue ends with the one row it was validated with: the host stores
// one row, the row count, processed count and status array say one, and
// nothing past the application's buffers is read or written (single-value
// buffers and a one-entry status array, on the heap for AddressSanitizer).
#include "params_fixture.hpp"

namespace paramstest {
namespace {

enum class Widen { StatementAttribute, DescriptorField };

struct Case {
  bool direct;      // SQLExecDirect, else SQLPrepare and SQLExecute
  Widen widen;
  bool arrays;      // buffers of 3 values (rows 2 and 3 plain), else of one
};

class DialogueArraySizeTest : public ParamsTest {};

TEST_F(DialogueArraySizeTest, ADialogueEndsWithTheArraySizeItsExecuteValidatedWhateverTheSharedDescriptorSaysLater) {
  database(R"x("sql": ["CREATE TABLE W (T VARCHAR(8))"])x");
  open();
  SQLHDESC shared = SQL_NULL_HANDLE;
  ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_DESC, dbc, &shared), SQL_SUCCESS);
  SQLHSTMT other = SQL_NULL_HANDLE;
  ASSERT_EQ(odbcapi::SQLAllocHandle(SQL_HANDLE_STMT, dbc, &other), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLSetStmtAttr(stmt, SQL_ATTR_APP_PARAM_DESC, shared, 0), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLSetStmtAttr(other, SQL_ATTR_APP_PARAM_DESC, shared, 0), SQL_SUCCESS);
  const Case cases[] = {
      {false, Widen::StatementAttribute, true}, {false, Widen::DescriptorField, true},
      {false, Widen::StatementAttribute, false}, {false, Widen::DescriptorField, false},
      {true, Widen::StatementAttribute, true},  {true, Widen::DescriptorField, false},
  };
  const char* insert = "INSERT INTO W (T) VALUES (?)";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.direct ? "SQLExecDirect" : "SQLExecute") +
                 (c.widen == Widen::StatementAttribute ? ", SQL_ATTR_PARAMSET_SIZE on the other statement"
                                                       : ", SQLSetDescField") +
                 (c.arrays ? ", arrays of 3" : ", single values"));
    database(R"x("sql": ["DELETE FROM W"])x");
    const std::size_t rows = c.arrays ? 3 : 1;
    std::vector<char> values(rows * 8, '\0');
    std::vector<SQLLEN> indicators(rows, SQL_NTS);
    indicators[0] = SQL_DATA_AT_EXEC;
    for (std::size_t r = 1; r < rows; ++r) {
      values[r * 8] = 'B';
      values[r * 8 + 1] = static_cast<char>('1' + r);
    }
    std::vector<SQLUSMALLINT> status(1, 99);
    SQLULEN processed = 99;
    ASSERT_EQ(odbcapi::SQLSetStmtAttr(stmt, SQL_ATTR_PARAMSET_SIZE, num(1), 0), SQL_SUCCESS);
    ASSERT_EQ(odbcapi::SQLSetStmtAttr(stmt, SQL_ATTR_PARAM_STATUS_PTR, status.data(), 0), SQL_SUCCESS);
    ASSERT_EQ(odbcapi::SQLSetStmtAttr(stmt, SQL_ATTR_PARAMS_PROCESSED_PTR, &processed, 0), SQL_SUCCESS);
    ASSERT_EQ(odbcapi::SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 8, 0, values.data(), 8,
                                        indicators.data()),
              SQL_SUCCESS);
    if (c.direct) {
      ASSERT_EQ(execDirect(stmt, insert), SQL_NEED_DATA) << firstState(SQL_HANDLE_STMT, stmt);
    } else {
      ASSERT_EQ(prepare(stmt, insert), SQL_SUCCESS);
      ASSERT_EQ(odbcapi::SQLExecute(stmt), SQL_NEED_DATA) << firstState(SQL_HANDLE_STMT, stmt);
    }
    if (c.widen == Widen::StatementAttribute) {
      ASSERT_EQ(odbcapi::SQLSetStmtAttr(other, SQL_ATTR_PARAMSET_SIZE, num(3), 0), SQL_SUCCESS);
    } else {
      ASSERT_EQ(odbcapi::SQLSetDescField(shared, 0, SQL_DESC_ARRAY_SIZE, num(3), 0), SQL_SUCCESS);
    }
    SQLPOINTER token = nullptr;
    ASSERT_EQ(odbcapi::SQLParamData(stmt, &token), SQL_NEED_DATA) << firstState(SQL_HANDLE_STMT, stmt);
    EXPECT_EQ(token, values.data());
    ASSERT_EQ(odbcapi::SQLPutData(stmt, const_cast<char*>("A1"), 2), SQL_SUCCESS);
    EXPECT_EQ(odbcapi::SQLParamData(stmt, &token), SQL_SUCCESS) << firstState(SQL_HANDLE_STMT, stmt);
    SQLLEN count = -2;
    EXPECT_EQ(odbcapi::SQLRowCount(stmt, &count), SQL_SUCCESS);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(processed, 1u);
    EXPECT_EQ(status[0], SQL_PARAM_SUCCESS);
    const std::vector<Row> stored = readBack("SELECT T FROM W");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0][0], "A1");
    // The descriptor keeps what the other statement set.
    SQLULEN size = 0;
    EXPECT_EQ(odbcapi::SQLGetStmtAttr(stmt, SQL_ATTR_PARAMSET_SIZE, &size, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(size, 3u);
    odbcapi::SQLFreeStmt(stmt, SQL_CLOSE);
    odbcapi::SQLFreeStmt(stmt, SQL_RESET_PARAMS);
    odbcapi::SQLSetStmtAttr(stmt, SQL_ATTR_PARAM_STATUS_PTR, nullptr, 0);
    odbcapi::SQLSetStmtAttr(stmt, SQL_ATTR_PARAMS_PROCESSED_PTR, nullptr, 0);
  }
  odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, other);
  odbcapi::SQLFreeHandle(SQL_HANDLE_DESC, shared);
}

}  // namespace
}  // namespace paramstest
