// A row whose bound value cannot be converted (a VARCHAR 'abc' bound as
// SQL_C_LONG), through SQLFetch, SQLFetchScroll and SQLExtendedFetch, on a
// forward-only and a static cursor: a fetch of that row alone is SQL_ERROR
// with 22018 (22005 for an ODBC 2 application); in a rowset of several rows
// it is that row's SQL_ROW_ERROR and the call succeeds with information,
// unless every row failed. Every row reported delivered has all its values
// and indicators written, the failed row's other columns included.
#include <cstring>
#include <string>
#include <vector>

#include "fetch_fixture.hpp"
#include "odbcapi.hpp"
#include "odbcapi_fetch.hpp"

namespace fetchtest {
namespace {

enum class Api { Fetch, FetchScroll, ExtendedFetch };

const char* nameOf(Api api) {
  return api == Api::Fetch ? "SQLFetch" : api == Api::FetchScroll ? "SQLFetchScroll" : "SQLExtendedFetch";
}

constexpr SQLLEN kUnwritten = 0x5A5A5A5A;
constexpr SQLINTEGER kUnwrittenValue = 0x5A5A5A;
constexpr std::size_t kText = 16;
constexpr std::size_t kMaxRowset = 3;

// Rows (ID, V, W): V of row 2 is not a number; W of no row is.
const char* const kNumbers[] = {"11", "abc", "33"};
const char* const kWords[] = {"one", "two", "three"};

struct Bound {
  SQLINTEGER id[kMaxRowset];
  SQLLEN idInd[kMaxRowset];
  SQLINTEGER number[kMaxRowset];
  SQLLEN numberInd[kMaxRowset];
  char word[kMaxRowset][kText];
  SQLLEN wordInd[kMaxRowset];
  SQLUSMALLINT status[kMaxRowset + 1];
  SQLULEN rows;

  void clear() {
    for (std::size_t i = 0; i < kMaxRowset; ++i) {
      id[i] = number[i] = kUnwrittenValue;
      idInd[i] = numberInd[i] = wordInd[i] = kUnwritten;
      std::memset(word[i], '#', kText);
      status[i] = 0xBEEF;
    }
    status[kMaxRowset] = 0xBEEF;
    rows = 0xBEEF;
  }
};

struct Expect {
  SQLRETURN rc;
  std::vector<SQLUSMALLINT> status;  // of the rows of the rowset
  std::vector<std::int64_t> failed;  // rows of the rowset with a conversion record
};

struct Case {
  Api api;
  bool isStatic;
  std::uint32_t rowset;
  bool allBad;   // the column bound as a number is W: no row converts
  bool odbc2;
  std::vector<Expect> fetches;  // in order, then SQL_NO_DATA
};

class RowErrorTest : public FetchTest {
 public:
  void SetUp() override {
    FetchTest::SetUp();
    database(R"x("sql": ["CREATE TABLE E (ID INTEGER, V VARCHAR(10), W VARCHAR(10))", )x"
             R"x("INSERT INTO E VALUES (1, '11', 'one')", "INSERT INTO E VALUES (2, 'abc', 'two')", )x"
             R"x("INSERT INTO E VALUES (3, '33', 'three')"])x");
  }

  SQLRETURN fetchOnce(Api api, Bound& b) {
    if (api == Api::Fetch) return odbcapi::SQLFetch(stmt);
    if (api == Api::FetchScroll) return odbcapi::SQLFetchScroll(stmt, SQL_FETCH_NEXT, 0);
    return odbcapi::SQLExtendedFetch(stmt, SQL_FETCH_NEXT, 0, &b.rows, b.status);
  }

  // The text of the conversion record as it reads with the column's number.
  std::string textNaming(unsigned long column) {
    ERROR_LIST_INFO& list = s_->errList;
    list.yesclear();
    list.vstoreError(odbcmsg::kInvalidCharacterValue, column);
    const std::string text = list.record(1)->text;
    list.yesclear();
    return text;
  }

  void run(const Case& c) {
    const std::string named = textNaming(2);
    const SQLULEN cursor = c.isStatic ? SQL_CURSOR_STATIC : SQL_CURSOR_FORWARD_ONLY;
    ASSERT_EQ(odbcapi::SQLSetStmtAttr(stmt, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(cursor), 0),
              SQL_SUCCESS);
    Bound b;
    b.clear();
    const auto rowset = reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(c.rowset));
    if (c.api == Api::ExtendedFetch) {
      ASSERT_EQ(odbcapi::SQLSetStmtAttr(stmt, SQL_ROWSET_SIZE, rowset, 0), SQL_SUCCESS);
    } else {
      ASSERT_EQ(odbcapi::SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, rowset, 0), SQL_SUCCESS);
      ASSERT_EQ(odbcapi::SQLSetStmtAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, b.status, 0), SQL_SUCCESS);
      ASSERT_EQ(odbcapi::SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &b.rows, 0), SQL_SUCCESS);
    }
    SQLCHAR sql[] = "SELECT ID, V, W FROM E ORDER BY ID";
    SQLCHAR swapped[] = "SELECT ID, W, V FROM E ORDER BY ID";
    ASSERT_EQ(odbcapi::SQLExecDirect(stmt, c.allBad ? swapped : sql, SQL_NTS), SQL_SUCCESS);
    ASSERT_EQ(s_->req.scrollable, c.isStatic) << "the cursor the host opened";
    ASSERT_EQ(odbcapi::SQLBindCol(stmt, 1, SQL_C_SLONG, b.id, 0, b.idInd), SQL_SUCCESS);
    ASSERT_EQ(odbcapi::SQLBindCol(stmt, 2, SQL_C_SLONG, b.number, 0, b.numberInd), SQL_SUCCESS);
    ASSERT_EQ(odbcapi::SQLBindCol(stmt, 3, SQL_C_CHAR, b.word, kText, b.wordInd), SQL_SUCCESS);
    if (c.odbc2) s_->errList.odbcVersion3 = 0;
    std::size_t first = 0;  // index in the table of the rowset's first row
    for (std::size_t f = 0; f < c.fetches.size(); ++f) {
      const Expect& e = c.fetches[f];
      SCOPED_TRACE("fetch " + std::to_string(f + 1));
      b.clear();
      ASSERT_EQ(fetchOnce(c.api, b), e.rc);
      EXPECT_EQ(b.rows, e.status.size());
      for (std::size_t r = 0; r < kMaxRowset + 1; ++r) {
        if (r < e.status.size()) {
          EXPECT_EQ(b.status[r], e.status[r]) << "row " << r + 1;
        } else if (r >= c.rowset) {
          EXPECT_EQ(b.status[r], 0xBEEF) << "nothing past the rowset";
        }
      }
      for (std::size_t r = 0; r < e.status.size(); ++r) {
        SCOPED_TRACE("row " + std::to_string(first + r + 1));
        const std::size_t k = first + r;
        // Columns that convert are delivered whether or not another column
        // of their row failed.
        EXPECT_EQ(b.id[r], static_cast<SQLINTEGER>(k + 1));
        EXPECT_EQ(b.idInd[r], static_cast<SQLLEN>(sizeof(SQLINTEGER)));
        const bool numberBad = c.allBad || k == 1;
        if (!numberBad) {
          EXPECT_EQ(b.number[r], std::stoi(kNumbers[k]));
          EXPECT_EQ(b.numberInd[r], static_cast<SQLLEN>(sizeof(SQLINTEGER)));
        }
        const std::string word = c.allBad ? kNumbers[k] : kWords[k];
        EXPECT_EQ(std::string(b.word[r]), word);
        EXPECT_EQ(b.wordInd[r], static_cast<SQLLEN>(word.size()));
      }
      std::vector<std::int64_t> failed;
      for (int n = 1; n <= s_->errList.count(); ++n) {
        const ERROR_INFO* d = s_->errList.record(n);
        if (d->columnNumber == ERROR_INFO::kNoColumn) {
          // The call's own record when every row of a rowset of many failed.
          EXPECT_TRUE(c.rowset > 1 && e.rc == SQL_ERROR) << d->sqlState << " " << d->text;
          continue;
        }
        EXPECT_EQ(std::string(d->sqlState), c.odbc2 ? "22005" : "22018");
        EXPECT_EQ(d->nativeError, static_cast<SQLINTEGER>(odbcmsg::kInvalidCharacterValue));
        EXPECT_EQ(d->columnNumber, 2u);
        EXPECT_EQ(std::string(d->text), named) << "the text names the column";
        EXPECT_TRUE(d->hasRow);
        failed.push_back(d->rowNumber);
      }
      EXPECT_EQ(failed, e.failed);
      first += e.status.size();
    }
    Bound end;
    end.clear();
    EXPECT_EQ(fetchOnce(c.api, end), SQL_NO_DATA);
    EXPECT_EQ(odbcapi::SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
    EXPECT_EQ(odbcapi::SQLFreeStmt(stmt, SQL_UNBIND), SQL_SUCCESS);
    s_->errList.odbcVersion3 = 1;
  }
};

constexpr SQLUSMALLINT kOk = SQL_ROW_SUCCESS;
constexpr SQLUSMALLINT kErr = SQL_ROW_ERROR;

TEST_F(RowErrorTest, ReturnCodesStatusesAndBuffersOfARowThatDoesNotConvert) {
  std::vector<Case> cases;
  for (Api api : {Api::Fetch, Api::FetchScroll, Api::ExtendedFetch}) {
    for (bool isStatic : {false, true}) {
      // One row at a time: the row that fails is the call's error, and the
      // fetch after it goes on with the next row.
      cases.push_back({api, isStatic, 1, false, false,
                       {{SQL_SUCCESS, {kOk}, {}}, {SQL_ERROR, {kErr}, {1}}, {SQL_SUCCESS, {kOk}, {}}}});
      // The three rows in one rowset: only the middle one fails.
      cases.push_back({api, isStatic, 3, false, false, {{SQL_SUCCESS_WITH_INFO, {kOk, kErr, kOk}, {2}}}});
      // No row converts: the call fails.
      cases.push_back({api, isStatic, 3, true, false, {{SQL_ERROR, {kErr, kErr, kErr}, {1, 2, 3}}}});
      cases.push_back({api, isStatic, 1, true, false,
                       {{SQL_ERROR, {kErr}, {1}}, {SQL_ERROR, {kErr}, {1}}, {SQL_ERROR, {kErr}, {1}}}});
    }
    // An ODBC 2 application reads the same with its own SQLSTATE.
    cases.push_back({api, false, 1, false, true,
                     {{SQL_SUCCESS, {kOk}, {}}, {SQL_ERROR, {kErr}, {1}}, {SQL_SUCCESS, {kOk}, {}}}});
    cases.push_back({api, true, 2, false, true,
                     {{SQL_SUCCESS_WITH_INFO, {kOk, kErr}, {2}}, {SQL_SUCCESS, {kOk}, {}}}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(nameOf(c.api)) + (c.isStatic ? " static" : " forward-only") + ", rowset " +
                 std::to_string(c.rowset) + (c.allBad ? ", no row converts" : "") + (c.odbc2 ? ", ODBC 2" : ""));
    run(c);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace fetchtest
