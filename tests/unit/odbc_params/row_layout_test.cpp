// Row-wise arrays laid out as bulk-insert clients lay them: each length or
// indicator right behind its value, the row size odd, the array itself at an
// odd address, so no SQLLEN, integer, double or timestamp of the array stands
// on its natural boundary. The driver reads and writes every one of them
// byte for byte (UndefinedBehaviorSanitizer stops a plain dereference), for
// parameters and for bound columns, with a length kept apart from its
// indicator through the descriptors.
#include <cmath>

#include "params_fixture.hpp"

namespace paramstest {
namespace {

// The row: K, its indicator, NAME, its indicator, D, its indicator, TS, its
// indicator, and NAME's octet length apart from its indicator; one byte of
// slack makes the row size odd.
constexpr std::size_t kK = 0, kKInd = 4, kName = 12, kNameInd = 20, kD = 28, kDInd = 36, kTs = 44, kTsInd = 60,
                      kNameLen = 68, kRow = 77;
constexpr std::size_t kNameBytes = 8;
constexpr std::size_t kRows = 3;

template <class T>
T load(const unsigned char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <class T>
void store(unsigned char* p, const T& v) {
  std::memcpy(p, &v, sizeof v);
}

struct Value {
  SQLINTEGER k;
  std::optional<std::string> name;
  bool nameNts;
  std::optional<double> d;
  SQL_TIMESTAMP_STRUCT ts;
};

const Value kValues[kRows] = {
    {1, std::string("one"), false, 1.5, {2024, 2, 29, 10, 20, 30, 500000000}},
    {2, std::string("two22"), true, std::nullopt, {2025, 1, 1, 0, 0, 0, 0}},
    {3, std::nullopt, false, -2.25, {1999, 12, 31, 23, 59, 59, 123456000}},
};

class RowLayoutTest : public ParamsTest {
 protected:
  void SetUp() override {
    ParamsTest::SetUp();
    database(R"x("sql": ["CREATE TABLE RW (K INTEGER, NAME VARCHAR(8), D DOUBLE, TS TIMESTAMP)"])x");
    open();
    // An odd address: the vector's storage is aligned, one byte in is not.
    storage_.assign(kRows * kRow + 1, 0xA5);
    base_ = storage_.data() + 1;
  }

  unsigned char* at(std::size_t row, std::size_t offset) { return base_ + row * kRow + offset; }

  // Every SQLLEN of the array is off its boundary, or the test proves nothing.
  void expectMisaligned() {
    for (std::size_t r = 0; r < kRows; ++r) {
      for (std::size_t o : {kKInd, kNameInd, kDInd, kTsInd, kNameLen}) {
        EXPECT_NE(reinterpret_cast<std::uintptr_t>(at(r, o)) % alignof(SQLLEN), 0u) << r << " " << o;
      }
      EXPECT_NE(reinterpret_cast<std::uintptr_t>(at(r, kD)) % alignof(double), 0u) << r;
    }
  }

  // NAME's octet-length pointer apart from its indicator, through the
  // descriptor (SQL_DESC_OCTET_LENGTH_PTR).
  void splitNameLength(SQLINTEGER descriptor) {
    SQLHDESC desc = SQL_NULL_HANDLE;
    ASSERT_EQ(odbcapi::SQLGetStmtAttr(stmt, descriptor, &desc, 0, nullptr), SQL_SUCCESS);
    ASSERT_EQ(odbcapi::SQLSetDescField(desc, 2, SQL_DESC_OCTET_LENGTH_PTR, at(0, kNameLen), 0), SQL_SUCCESS)
        << firstState(SQL_HANDLE_DESC, desc);
    SQLPOINTER indicator = nullptr;
    ASSERT_EQ(odbcapi::SQLGetDescField(desc, 2, SQL_DESC_INDICATOR_PTR, &indicator, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(indicator, at(0, kNameInd));
  }

  std::vector<unsigned char> storage_;
  unsigned char* base_ = nullptr;
};

TEST_F(RowLayoutTest, ParametersAndBoundColumnsAtOddOffsetsGoThroughWhole) {
  expectMisaligned();
  for (std::size_t r = 0; r < kRows; ++r) {
    const Value& v = kValues[r];
    store(at(r, kK), v.k);
    store<SQLLEN>(at(r, kKInd), 0);
    if (v.name) {
      std::memcpy(at(r, kName), v.name->c_str(), v.name->size() + 1);
      store<SQLLEN>(at(r, kNameInd), 0);
      store<SQLLEN>(at(r, kNameLen), v.nameNts ? SQL_NTS : static_cast<SQLLEN>(v.name->size()));
    } else {
      store<SQLLEN>(at(r, kNameInd), SQL_NULL_DATA);
      store<SQLLEN>(at(r, kNameLen), 0);
    }
    store(at(r, kD), v.d.value_or(0));
    store<SQLLEN>(at(r, kDInd), v.d ? 0 : SQL_NULL_DATA);
    store(at(r, kTs), v.ts);
    store<SQLLEN>(at(r, kTsInd), 0);
  }
  ASSERT_EQ(prepare(stmt, "INSERT INTO RW (K, NAME, D, TS) VALUES (?, ?, ?, ?)"), SQL_SUCCESS);
  SQLULEN processed = 0;
  SQLUSMALLINT status[kRows] = {};
  ASSERT_EQ(odbcapi::SQLSetStmtAttr(stmt, SQL_ATTR_PARAM_BIND_TYPE, num(kRow), 0), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLSetStmtAttr(stmt, SQL_ATTR_PARAMSET_SIZE, num(kRows), 0), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLSetStmtAttr(stmt, SQL_ATTR_PARAMS_PROCESSED_PTR, &processed, 0), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLSetStmtAttr(stmt, SQL_ATTR_PARAM_STATUS_PTR, status, 0), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, at(0, kK), 0,
                                      reinterpret_cast<SQLLEN*>(at(0, kKInd))),
            SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLBindParameter(stmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, kNameBytes, 0,
                                      at(0, kName), kNameBytes, reinterpret_cast<SQLLEN*>(at(0, kNameInd))),
            SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLBindParameter(stmt, 3, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, at(0, kD), 0,
                                      reinterpret_cast<SQLLEN*>(at(0, kDInd))),
            SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLBindParameter(stmt, 4, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 26, 6,
                                      at(0, kTs), 0, reinterpret_cast<SQLLEN*>(at(0, kTsInd))),
            SQL_SUCCESS);
  splitNameLength(SQL_ATTR_APP_PARAM_DESC);
  ASSERT_EQ(odbcapi::SQLExecute(stmt), SQL_SUCCESS) << firstState(SQL_HANDLE_STMT, stmt);
  EXPECT_EQ(processed, kRows);
  for (SQLUSMALLINT s : status) EXPECT_EQ(s, SQL_PARAM_SUCCESS);

  // Read back plainly on a second connection: the oracle.
  const std::vector<Row> plain = readBack("SELECT K, NAME FROM RW ORDER BY K");
  ASSERT_EQ(plain.size(), kRows);
  for (std::size_t r = 0; r < kRows; ++r) {
    EXPECT_EQ(plain[r][0], std::to_string(kValues[r].k)) << r;
    EXPECT_EQ(plain[r][1], kValues[r].name) << r;
  }

  // And into the same odd layout as a row-wise rowset of bound columns,
  // every slot first filled with a pattern the driver must overwrite.
  std::fill(storage_.begin(), storage_.end(), 0xA5);
  odbcapi::SQLFreeStmt(stmt, SQL_RESET_PARAMS);
  odbcapi::SQLSetStmtAttr(stmt, SQL_ATTR_PARAMSET_SIZE, num(1), 0);
  SQLULEN fetched = 0;
  SQLUSMALLINT rowStatus[kRows] = {};
  ASSERT_EQ(odbcapi::SQLSetStmtAttr(stmt, SQL_ATTR_ROW_BIND_TYPE, num(kRow), 0), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, num(kRows), 0), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLSetStmtAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, rowStatus, 0), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLBindCol(stmt, 1, SQL_C_SLONG, at(0, kK), 0, reinterpret_cast<SQLLEN*>(at(0, kKInd))),
            SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLBindCol(stmt, 2, SQL_C_CHAR, at(0, kName), kNameBytes,
                                reinterpret_cast<SQLLEN*>(at(0, kNameInd))),
            SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLBindCol(stmt, 3, SQL_C_DOUBLE, at(0, kD), 0, reinterpret_cast<SQLLEN*>(at(0, kDInd))),
            SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLBindCol(stmt, 4, SQL_C_TYPE_TIMESTAMP, at(0, kTs), 0,
                                reinterpret_cast<SQLLEN*>(at(0, kTsInd))),
            SQL_SUCCESS);
  splitNameLength(SQL_ATTR_APP_ROW_DESC);
  ASSERT_EQ(execDirect(stmt, "SELECT K, NAME, D, TS FROM RW ORDER BY K"), SQL_SUCCESS)
      << firstState(SQL_HANDLE_STMT, stmt);
  ASSERT_EQ(odbcapi::SQLFetch(stmt), SQL_SUCCESS) << firstState(SQL_HANDLE_STMT, stmt);
  ASSERT_EQ(fetched, kRows);
  for (std::size_t r = 0; r < kRows; ++r) {
    const Value& v = kValues[r];
    EXPECT_EQ(rowStatus[r], SQL_ROW_SUCCESS) << r;
    EXPECT_EQ(load<SQLINTEGER>(at(r, kK)), v.k) << r;
    EXPECT_EQ(load<SQLLEN>(at(r, kKInd)), static_cast<SQLLEN>(sizeof(SQLINTEGER))) << r;
    if (v.name) {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(at(r, kName))), *v.name) << r;
      EXPECT_EQ(load<SQLLEN>(at(r, kNameLen)), static_cast<SQLLEN>(v.name->size())) << r;
      EXPECT_EQ(load<SQLLEN>(at(r, kNameInd)), 0) << r;
    } else {
      EXPECT_EQ(load<SQLLEN>(at(r, kNameInd)), SQL_NULL_DATA) << r;
    }
    if (v.d) {
      EXPECT_EQ(load<double>(at(r, kD)), *v.d) << r;
      EXPECT_EQ(load<SQLLEN>(at(r, kDInd)), static_cast<SQLLEN>(sizeof(double))) << r;
    } else {
      EXPECT_EQ(load<SQLLEN>(at(r, kDInd)), SQL_NULL_DATA) << r;
    }
    const auto ts = load<SQL_TIMESTAMP_STRUCT>(at(r, kTs));
    EXPECT_EQ(std::vector<long>({ts.year, ts.month, ts.day, ts.hour, ts.minute, ts.second, long(ts.fraction)}),
              std::vector<long>({v.ts.year, v.ts.month, v.ts.day, v.ts.hour, v.ts.minute, v.ts.second,
                                 long(v.ts.fraction)}))
        << r;
  }
}

}  // namespace
}  // namespace paramstest
