// An octet length kept apart from its indicator (SQL_DESC_OCTET_LENGTH_PTR
// set to another word than SQL_DESC_INDICATOR_PTR): a length of 0 with an
// indicator of 0 is an empty value, stored as such (not NULL, not the
// buffer's contents), alone, in a column-wise array beside longer values,
// and after the same parameter was sent in parts.
#include "params_fixture.hpp"

namespace paramstest {
namespace {

class SplitLengthTest : public ParamsTest {
 protected:
  void SetUp() override {
    ParamsTest::SetUp();
    database(R"x("sql": ["CREATE TABLE E (K INTEGER, V VARCHAR(20))"])x");
    open();
    ASSERT_EQ(odbcapi::SQLGetStmtAttr(stmt, SQL_ATTR_APP_PARAM_DESC, &apd_, 0, nullptr), SQL_SUCCESS);
  }

  // K and V bound (V as cType from buffer, its indicator at indicator and
  // its octet length at length), rows column-wise.
  void bind(SQLINTEGER* k, SQLSMALLINT cType, void* buffer, SQLLEN bufferLength, SQLLEN* indicator, SQLLEN* length) {
    ASSERT_EQ(odbcapi::SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, k, 0, nullptr),
              SQL_SUCCESS);
    ASSERT_EQ(odbcapi::SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, cType, SQL_VARCHAR, 20, 0, buffer, bufferLength,
                                        indicator),
              SQL_SUCCESS);
    ASSERT_EQ(odbcapi::SQLSetDescField(apd_, 2, SQL_DESC_OCTET_LENGTH_PTR, length, 0), SQL_SUCCESS)
        << firstState(SQL_HANDLE_DESC, apd_);
  }

  std::vector<Row> stored() { return readBack("SELECT K, V, LENGTH(V) FROM E ORDER BY K"); }

  SQLHDESC apd_ = SQL_NULL_HANDLE;
};

TEST_F(SplitLengthTest, ALengthOfZeroApartFromItsIndicatorStoresAnEmptyValue) {
  ASSERT_EQ(prepare(stmt, "INSERT INTO E (K, V) VALUES (?, ?)"), SQL_SUCCESS);
  SQLINTEGER k = 0;
  // The buffers hold text that must not be sent.
  char narrow[20] = "not this";
  SQLWCHAR wide[20] = {'n', 'o', 't', 0};
  for (SQLSMALLINT cType : {SQL_C_CHAR, SQL_C_WCHAR}) {
    ++k;
    SQLLEN indicator = 0;
    SQLLEN length = 0;
    void* buffer = cType == SQL_C_CHAR ? static_cast<void*>(narrow) : static_cast<void*>(wide);
    bind(&k, cType, buffer, 20, &indicator, &length);
    ASSERT_EQ(odbcapi::SQLExecute(stmt), SQL_SUCCESS) << firstState(SQL_HANDLE_STMT, stmt);
  }
  const std::vector<Row> rows = stored();
  ASSERT_EQ(rows.size(), 2u);
  for (const Row& row : rows) {
    EXPECT_EQ(row[1], std::string()) << *row[0];
    EXPECT_EQ(row[2], "0") << *row[0];
  }
}

TEST_F(SplitLengthTest, AnEmptyValueInAColumnWiseArrayLeavesTheOtherRowsInPlace) {
  ASSERT_EQ(prepare(stmt, "INSERT INTO E (K, V) VALUES (?, ?)"), SQL_SUCCESS);
  SQLINTEGER k[3] = {1, 2, 3};
  char values[3][20] = {"first", "second", "third"};
  SQLLEN indicators[3] = {0, 0, 0};
  SQLLEN lengths[3] = {5, 0, 5};
  ASSERT_EQ(odbcapi::SQLSetStmtAttr(stmt, SQL_ATTR_PARAMSET_SIZE, num(3), 0), SQL_SUCCESS);
  bind(k, SQL_C_CHAR, values, 20, indicators, lengths);
  ASSERT_EQ(odbcapi::SQLExecute(stmt), SQL_SUCCESS) << firstState(SQL_HANDLE_STMT, stmt);
  const std::vector<Row> rows = stored();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][1], "first");
  EXPECT_EQ(rows[1][1], std::string());
  EXPECT_EQ(rows[1][2], "0");
  EXPECT_EQ(rows[2][1], "third");
}

TEST_F(SplitLengthTest, AnEmptyValueAfterTheParameterWasSentInPartsIsEmpty) {
  ASSERT_EQ(prepare(stmt, "INSERT INTO E (K, V) VALUES (?, ?)"), SQL_SUCCESS);
  SQLINTEGER k = 1;
  char buffer[20] = "buffer";
  SQLLEN indicator = 0;
  SQLLEN length = SQL_DATA_AT_EXEC;
  bind(&k, SQL_C_CHAR, buffer, 20, &indicator, &length);
  ASSERT_EQ(odbcapi::SQLExecute(stmt), SQL_NEED_DATA) << firstState(SQL_HANDLE_STMT, stmt);
  SQLPOINTER token = nullptr;
  ASSERT_EQ(odbcapi::SQLParamData(stmt, &token), SQL_NEED_DATA);
  char part[] = "in parts";
  ASSERT_EQ(odbcapi::SQLPutData(stmt, part, 8), SQL_SUCCESS) << firstState(SQL_HANDLE_STMT, stmt);
  ASSERT_EQ(odbcapi::SQLParamData(stmt, &token), SQL_SUCCESS) << firstState(SQL_HANDLE_STMT, stmt);
  // The same binding, now with a length of 0.
  k = 2;
  length = 0;
  ASSERT_EQ(odbcapi::SQLExecute(stmt), SQL_SUCCESS) << firstState(SQL_HANDLE_STMT, stmt);
  const std::vector<Row> rows = stored();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][1], "in parts");
  EXPECT_EQ(rows[1][1], std::string());
  EXPECT_EQ(rows[1][2], "0");
}

}  // namespace
}  // namespace paramstest
