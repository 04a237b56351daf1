// What the fetch does when a row, a value or the host's reply is not as it
// should be: each bad row fails alone with its own record, a value too big
// for its C type fails its row, an error the open kept is raised by the
// first fetch with the host's code, and a reply that breaks its layout is
// refused whole.
#include <cstring>
#include <string>
#include <vector>

#include "fetch_fixture.hpp"
#include "odbcapi.hpp"

namespace fetchtest {
namespace {

TEST_F(FetchTest, NullBoundWithoutIndicatorFailsOnlyItsRow) {
  fill(20, 4);  // B is NULL in rows 4, 8, 12, 16, 20
  ASSERT_EQ(open(L"SELECT A, B FROM T ORDER BY A"), 0u);
  constexpr std::size_t n = 10;
  std::vector<SQLINTEGER> a(n);
  std::vector<char> b(n * 16, '#');
  std::vector<SQLUSMALLINT> status(n);
  SQLULEN fetched = 0;
  s_->setAttr(SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(n), 0, s_->errList);
  s_->setAttr(SQL_ATTR_ROW_STATUS_PTR, status.data(), 0, s_->errList);
  s_->setAttr(SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0, s_->errList);
  ASSERT_EQ(bind(1, SQL_C_SLONG, a.data(), 0, nullptr), SQL_SUCCESS);
  ASSERT_EQ(bind(2, SQL_C_CHAR, b.data(), 16, nullptr), SQL_SUCCESS);
  ASSERT_EQ(fetch(), SQL_SUCCESS_WITH_INFO);
  ASSERT_EQ(fetched, n);
  std::vector<std::int64_t> failedRows;
  for (std::size_t i = 0; i < n; ++i) {
    const int row = static_cast<int>(i) + 1;
    EXPECT_EQ(a[i], row);
    if (row % 4 == 0) {
      EXPECT_EQ(status[i], SQL_ROW_ERROR) << row;
    } else {
      EXPECT_EQ(status[i], SQL_ROW_SUCCESS) << row;
      EXPECT_EQ(std::string(&b[i * 16]), "name" + std::to_string(row));
    }
  }
  for (int k = 1; k <= s_->errList.count(); ++k) {
    const ERROR_INFO* e = s_->errList.record(k);
    EXPECT_EQ(std::string(e->sqlState), "22002");
    ASSERT_TRUE(e->hasRow);
    failedRows.push_back(e->rowNumber);
    EXPECT_EQ(e->columnNumber, 2u);
  }
  EXPECT_EQ(failedRows, (std::vector<std::int64_t>{4, 8}));
}

TEST_F(FetchTest, NumericOfHighPrecisionConvertsWhatFitsAndRefusesTheRest) {
  database(R"x("sql": ["CREATE TABLE W (X DECIMAL(40,0))", "INSERT INTO W VALUES (12345)", )x"
           R"x("INSERT INTO W VALUES (100000000000000000000000000000000000000)", )x"
           R"x("INSERT INTO W VALUES (1000000000000000000000000000000000000000)", "INSERT INTO W VALUES (-7)"])x");
  ASSERT_EQ(open(L"SELECT X FROM W"), 0u);
  constexpr std::size_t n = 4;
  SQL_NUMERIC_STRUCT v[n] = {};
  SQLLEN ind[n] = {};
  std::vector<SQLUSMALLINT> status(n);
  s_->setAttr(SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(n), 0, s_->errList);
  s_->setAttr(SQL_ATTR_ROW_STATUS_PTR, status.data(), 0, s_->errList);
  ASSERT_EQ(bind(1, SQL_C_NUMERIC, v, sizeof v[0], ind), SQL_SUCCESS);
  DESCRIPTOR_INFO& a = s_->ard();
  ASSERT_EQ(a.setField(1, SQL_DESC_PRECISION, reinterpret_cast<SQLPOINTER>(39), 0, s_->errList), 0u);
  ASSERT_EQ(a.setField(1, SQL_DESC_SCALE, reinterpret_cast<SQLPOINTER>(0), 0, s_->errList), 0u);
  ASSERT_EQ(a.setField(1, SQL_DESC_DATA_PTR, v, 0, s_->errList), 0u);
  ASSERT_EQ(fetch(), SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(status, (std::vector<SQLUSMALLINT>{SQL_ROW_SUCCESS, SQL_ROW_SUCCESS, SQL_ROW_ERROR, SQL_ROW_SUCCESS}));
  EXPECT_EQ(states(), std::vector<std::string>{"22003"}) << "no record for the precision itself";
  auto magnitude = [](const SQL_NUMERIC_STRUCT& number) {
    unsigned __int128 m = 0;
    for (int i = 15; i >= 0; --i) m = (m << 8) | number.val[i];
    return m;
  };
  EXPECT_EQ(magnitude(v[0]), 12345u);
  EXPECT_EQ(v[0].sign, 1);
  unsigned __int128 e38 = 1;
  for (int i = 0; i < 38; ++i) e38 *= 10;
  EXPECT_TRUE(magnitude(v[1]) == e38) << "10^38 fits in the structure's 128 bits";
  EXPECT_EQ(magnitude(v[3]), 7u);
  EXPECT_EQ(v[3].sign, 0);
}

TEST_F(FetchTest, AnErrorKeptAtOpenIsRaisedByTheFirstFetchWithItsCode) {
  fill(5);
  for (std::int32_t code : {-227, -913}) {
    SCOPED_TRACE(code);
    ASSERT_EQ(open(L"SELECT A FROM T"), 0u);
    s_->req.pendingCode = code;
    const std::size_t closes = host.events("cursor_closed").size();
    EXPECT_EQ(fetch(), SQL_ERROR);
    ASSERT_EQ(s_->errList.count(), 1);
    EXPECT_EQ(s_->errList.record(1)->nativeError, code);
    EXPECT_EQ(std::string(s_->errList.record(1)->sqlState), code == -227 ? "24000" : "HY000");
    EXPECT_EQ(s_->state, STATEMENT_INFO::kPrepared) << "the cursor is closed";
    host.waitFor([&] { return host.events("cursor_closed").size() > closes; });
    EXPECT_EQ(host.events("cursor_closed").size(), closes + 1) << "and closed on the host";
  }
}

TEST_F(FetchTest, AFailedCloseIsAWarning) {
  fill(3);
  SQLHSTMT h = stmt;
  // Blocks of 2 rows: the cursor is still open on the host after the first
  // (a cursor the host closed with its last block gets no close request).
  database(R"("blocks": {"max_rows": 2})");
  ASSERT_EQ(open(L"SELECT A FROM T"), 0u);
  database(R"("force": {"request_id": 6154, "class": 1, "rc": -501})");
  EXPECT_EQ(odbcapi::SQLFreeStmt(h, SQL_CLOSE), SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(s_->state, STATEMENT_INFO::kPrepared);
  EXPECT_EQ(fetch(), SQL_ERROR) << "no cursor is left";
  EXPECT_EQ(states(), std::vector<std::string>{"24000"});
}

TEST_F(FetchTest, ABlockThatBreaksItsLayoutIsRefused) {
  fill(30);
  // varchar_length: a VARCHAR value claims one character more than its
  // field holds; it is refused, not read as far as the field goes.
  for (const char* how : {"rows", "indicator_size", "varchar_length"}) {
    SCOPED_TRACE(how);
    database(std::string(R"("blocks": {"max_rows": 10, "corrupt": ")") + how + "\"}");
    ASSERT_EQ(open(L"SELECT A, B FROM T ORDER BY A", false), 0u);
    SQLINTEGER a = 0;
    SQLLEN ia = 0;
    ASSERT_EQ(bind(1, SQL_C_SLONG, &a, 0, &ia), SQL_SUCCESS);
    EXPECT_EQ(fetch(), SQL_ERROR);
    EXPECT_EQ(states(), std::vector<std::string>{"HY000"});
    ASSERT_GE(s_->errList.count(), 1);
    EXPECT_EQ(s_->errList.record(1)->nativeError, 30187);
    s_->closeCursor(0xF1);
  }
}

TEST_F(FetchTest, VariableLengthRowsAreWalkedValueByValue) {
  fill(40, 6);
  database(R"("blocks": {"max_rows": 16, "variable": true})");
  ASSERT_EQ(open(L"SELECT A, B, C FROM T ORDER BY A"), 0u);
  SQLINTEGER a = 0;
  char b[40], c[24];
  SQLLEN ia = 0, ib = 0, ic = 0;
  ASSERT_EQ(bind(1, SQL_C_SLONG, &a, 0, &ia), SQL_SUCCESS);
  ASSERT_EQ(bind(2, SQL_C_CHAR, b, sizeof b, &ib), SQL_SUCCESS);
  ASSERT_EQ(bind(3, SQL_C_CHAR, c, sizeof c, &ic), SQL_SUCCESS);
  for (int i = 1; i <= 40; ++i) {
    ASSERT_EQ(fetch(), SQL_SUCCESS) << i;
    EXPECT_EQ(a, i);
    if (i % 6 == 0) {
      EXPECT_EQ(ib, SQL_NULL_DATA);
    } else {
      EXPECT_EQ(std::string(b), "name" + std::to_string(i));
    }
    char want[24];
    std::snprintf(want, sizeof want, "%d.%02d", i * 125 / 100, i * 125 % 100);
    EXPECT_EQ(std::string(c), want);
  }
  EXPECT_EQ(fetch(), SQL_NO_DATA);
}

}  // namespace
}  // namespace fetchtest
