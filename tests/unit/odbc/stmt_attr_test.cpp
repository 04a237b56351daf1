// Statement attributes: the cursor rules against their own Python
// transcription, the limits with their changed-value warnings, the values
// kept in the descriptors, and the options a connection hands its statements.
#include <sstream>

#include "desc_test_util.hpp"
#include "odbcerr.hpp"
#include "odbcmsgids.hpp"
#include "odbcstmtattr.hpp"
#include "support/odbc_settings.hpp"

namespace odbctest {
namespace {

// Integer attributes travel in the pointer argument. Going through uintptr_t makes the cast a
// same-size one, and on a 64-bit build a value such as 0x100000000 arrives uncut, which the
// SQL_ATTR_MAX_ROWS limit case depends on.
SQLPOINTER num(std::uint64_t v) { return reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(v)); }

// set, get and state go through the entry points, while stmt() and opt() reach the driver's own
// objects. A test can therefore put the statement into a state by hand and then watch the effect
// as an application would see it.
class StmtAttr : public DescTest {
 protected:
  SQLRETURN set(SQLINTEGER attribute, std::uint64_t value) {
    return odbcapi::SQLSetStmtAttr(stmtHandle_, attribute, num(value), 0);
  }
  // Reads an attribute whose width the caller need not know. The value starts as a 0xAA pattern,
  // so a 4-byte write leaves 0xAAAAAAAA in the upper half, and the mask drops it once the driver
  // reports length 4. A failed read is recorded but not fatal, and the pattern is then returned if
  // nothing was written.
  std::uint64_t get(SQLINTEGER attribute, SQLINTEGER* length = nullptr) {
    SQLINTEGER scratch = 0;
    if (length == nullptr) length = &scratch;
    std::uint64_t v = 0xAAAAAAAAAAAAAAAAull;
    EXPECT_TRUE(SQL_SUCCEEDED(odbcapi::SQLGetStmtAttr(stmtHandle_, attribute, &v, sizeof v, length)))
        << attribute;
    if (*length == 4) v &= 0xFFFFFFFFu;
    return v;
  }
  // Gives the SQLSTATE left by the last call on the statement, so it has to be asked before a get,
  // whose own call would replace the diagnostics.
  std::string state() { return firstState(SQL_HANDLE_STMT, stmtHandle_); }
};

// Every sequence of up to three cursor sets, with and without static
// cursors, and single sets in every statement state, against the oracle.
TEST_F(StmtAttr, CursorRulesFollowTheirTranscriptionOverEverySequence) {
  std::istringstream lines(tqztest::runPython("tests/unit/odbc/oracles/cursor_rules_oracle.py", {}));
  std::string line;
  std::size_t cases = 0;
  while (std::getline(lines, line)) {
    // One line holds one case: whether static cursors are allowed, the statement state, the steps
    // as attribute:value pairs joined by commas, one result letter per step, and the four cursor
    // values expected after the last step.
    std::istringstream in(line);
    int allow = 0;
    unsigned int st = 0;
    std::string seq, codes;
    std::uint32_t type = 0, conc = 0, sens = 0, scroll = 0;
    in >> allow >> st >> seq >> codes >> type >> conc >> sens >> scroll;
    // A fresh record per line makes every sequence start from the defaults, while the steps within
    // one line build on each other.
    STATEMENT_ATTRIBUTES rec;
    std::string got;
    std::istringstream steps(seq);
    std::string step;
    while (std::getline(steps, step, ',')) {
      const auto colon = step.find(':');
      const int attr = std::stoi(step.substr(0, colon));
      const std::uint64_t value = std::stoull(step.substr(colon + 1));
      // The rules are called on the record itself, with the state passed as an argument, so the
      // fixture's statement lends just its error list and keeps its own attributes.
      const unsigned int rc = rec.setCursorAttr(allow != 0, st, attr, value, stmt().errList);
      // Each return code becomes one letter, so two steps of which the second is cut give "0W". A
      // code outside the known ones becomes "?" and fails the comparison instead of passing
      // unnoticed.
      got += rc == 0                                                         ? "0"
             : rc == odbcmsg::warning(odbcmsg::kOptionValueChanged)          ? "W"
             : rc == odbcmsg::kInvalidCursorState                            ? "C"
             : rc == odbcmsg::kAttributeCannotBeSetNow                       ? "S"
                                                                             : "?";
    }
    ASSERT_EQ(got, codes) << line;
    ASSERT_EQ(rec.cursorType, type) << line;
    ASSERT_EQ(rec.concurrency, conc) << line;
    ASSERT_EQ(rec.cursorSensitivity, sens) << line;
    ASSERT_EQ(rec.cursorScrollable, scroll) << line;
    // All cases share one error list, and emptying it after every 64 lines keeps records from
    // piling up over the whole run.
    if (++cases % 64 == 0) stmt().errList.yesclear();
  }
  // If the oracle printed nothing, the loop would check nothing and the test would pass. The lower
  // bound on the count rules that out.
  EXPECT_GT(cases, 20000u);
}

// Through the entry point: keyset-driven is static, or dynamic when DEBUG
// has bit 0x20, with 01S02; prepared and open states refuse.
TEST_F(StmtAttr, CursorTypeThroughTheEntryPointHonoursDebugAndState) {
  EXPECT_EQ(set(SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_KEYSET_DRIVEN), SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(state(), "01S02");
  EXPECT_EQ(get(SQL_ATTR_CURSOR_TYPE), SQL_CURSOR_STATIC);
  // The option is written straight into the connection's settings, so settingsChanged has to
  // follow before the next set can be expected to honour it.
  opt().DEBUG = 0x20;
  tqztest::settingsChanged(*stmt().connection);
  EXPECT_EQ(set(SQL_ATTR_CURSOR_TYPE, SQL_CURSOR_KEYSET_DRIVEN), SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(get(SQL_ATTR_CURSOR_TYPE), SQL_CURSOR_DYNAMIC);
  const struct {
    std::uint16_t state;
    const char* sqlState;
  } cases[] = {{3, "HY011"}, {4, "HY011"}, {5, "24000"}, {6, "24000"}, {7, "24000"}};
  for (const auto& c : cases) {
    // The state is assigned directly, so no query has to be prepared or run. The read at the end
    // of the round shows that the refused set left the concurrency at its earlier value.
    stmt().state = c.state;
    EXPECT_EQ(set(SQL_ATTR_CONCURRENCY, SQL_CONCUR_LOCK), SQL_ERROR) << c.state;
    EXPECT_EQ(state(), c.sqlState) << c.state;
    EXPECT_EQ(get(SQL_ATTR_CONCURRENCY), SQL_CONCUR_READ_ONLY) << c.state;
  }
}

TEST_F(StmtAttr, LimitsAreCutWithAChangedValueWarning) {
  const struct {
    SQLINTEGER attribute;
    std::uint64_t value;
    std::uint64_t reads;
    SQLRETURN rc;
  } cases[] = {
      {SQL_ROWSET_SIZE, 50000, 32767, SQL_SUCCESS_WITH_INFO},
      {SQL_ROWSET_SIZE, 32767, 32767, SQL_SUCCESS},
      {SQL_ATTR_MAX_LENGTH, 3000000000u, 2147483647, SQL_SUCCESS_WITH_INFO},
      {SQL_ATTR_MAX_LENGTH, 2147483647, 2147483647, SQL_SUCCESS},
      {SQL_ATTR_MAX_ROWS, 0x100000000ull, 0xFFFFFFFFu, SQL_SUCCESS_WITH_INFO},
      {SQL_ATTR_MAX_ROWS, 10, 10, SQL_SUCCESS},
      {SQL_ATTR_QUERY_TIMEOUT, 30, 30, SQL_SUCCESS},
      {SQL_ATTR_NOSCAN, 1, 1, SQL_SUCCESS},
      {SQL_ATTR_ROW_ARRAY_SIZE, 40000, 32767, SQL_SUCCESS_WITH_INFO},
      {SQL_ATTR_ROW_ARRAY_SIZE, 20, 20, SQL_SUCCESS},
      {SQL_ATTR_PARAMSET_SIZE, 7, 7, SQL_SUCCESS},
  };
  // The rows run in order on one statement and their values stay behind: the last row for
  // SQL_ATTR_ROW_ARRAY_SIZE leaves 20, which the final check of this test relies on. For a cut
  // value the warning is read before get makes another call.
  for (const auto& c : cases) {
    EXPECT_EQ(set(c.attribute, c.value), c.rc) << c.attribute << " " << c.value;
    if (c.rc == SQL_SUCCESS_WITH_INFO) {
      EXPECT_EQ(state(), "01S02") << c.attribute;
    }
    EXPECT_EQ(get(c.attribute), c.reads) << c.attribute << " " << c.value;
  }
  // The keyset size always takes the rowset size.
  EXPECT_EQ(set(SQL_ROWSET_SIZE, 12), SQL_SUCCESS);
  // The rowset size was just set to 12, so asking for 99 stores 12 and reports the difference as a
  // changed value.
  EXPECT_EQ(set(SQL_ATTR_KEYSET_SIZE, 99), SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(get(SQL_ATTR_KEYSET_SIZE), 12u);
  // A row array size of 0 is refused and the old one stays.
  EXPECT_EQ(set(SQL_ATTR_ROW_ARRAY_SIZE, 0), SQL_ERROR);
  EXPECT_EQ(state(), "HY024");
  EXPECT_EQ(get(SQL_ATTR_ROW_ARRAY_SIZE), 20u);
}

TEST_F(StmtAttr, LockConcurrencyKeepsTheRowsetAtOne) {
  ASSERT_EQ(set(SQL_ATTR_CONCURRENCY, SQL_CONCUR_LOCK), SQL_SUCCESS);
  // Under lock concurrency the upper limit drops from 32767 to 1, for the rowset and the row array
  // alike: 2 and 5 both become 1 with a warning, while asking for 1 outright is a plain success.
  EXPECT_EQ(set(SQL_ROWSET_SIZE, 2), SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(get(SQL_ROWSET_SIZE), 1u);
  EXPECT_EQ(set(SQL_ATTR_ROW_ARRAY_SIZE, 5), SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(get(SQL_ATTR_ROW_ARRAY_SIZE), 1u);
  EXPECT_EQ(set(SQL_ROWSET_SIZE, 1), SQL_SUCCESS);
}

TEST_F(StmtAttr, PointersRoundTripThroughTheDescriptors) {
  SQLULEN offset = 0, processed = 0, fetched = 0;
  SQLUSMALLINT status[4] = {};
  const struct {
    SQLINTEGER attribute;
    void* pointer;
  } cases[] = {
      {SQL_ATTR_PARAM_BIND_OFFSET_PTR, &offset}, {SQL_ATTR_PARAM_OPERATION_PTR, status},
      {SQL_ATTR_PARAM_STATUS_PTR, status + 1},   {SQL_ATTR_PARAMS_PROCESSED_PTR, &processed},
      {SQL_ATTR_ROW_BIND_OFFSET_PTR, &offset},   {SQL_ATTR_ROW_OPERATION_PTR, status + 2},
      {SQL_ATTR_ROW_STATUS_PTR, status + 3},     {SQL_ATTR_ROWS_FETCHED_PTR, &fetched},
  };
  // The four status addresses differ by one element each, so a pointer stored under the wrong one
  // of those attributes would read back as a neighbour's address. A reported length of 8 also
  // means get applied no mask, so the whole pointer is compared.
  for (const auto& c : cases) {
    ASSERT_EQ(odbcapi::SQLSetStmtAttr(stmtHandle_, c.attribute, c.pointer, 0), SQL_SUCCESS) << c.attribute;
    SQLINTEGER length = 0;
    EXPECT_EQ(get(c.attribute, &length), reinterpret_cast<std::uintptr_t>(c.pointer)) << c.attribute;
    EXPECT_EQ(length, 8);
  }
  EXPECT_EQ(stmt().apd().bindOffsetPtr, &offset);
  EXPECT_EQ(stmt().ipd().rowsProcessedPtr, &processed);
  // In the application row descriptor the array status pointer is the row operation array, hence
  // status + 2 and not the row status array at status + 3.
  EXPECT_EQ(stmt().ard().arrayStatusPtr, status + 2);
  // Bind types land in the application descriptors and read back whole.
  ASSERT_EQ(set(SQL_ATTR_ROW_BIND_TYPE, 24), SQL_SUCCESS);
  // The row and parameter bind types get different numbers, 24 and 16, so that a mix-up between
  // the two descriptors would show.
  ASSERT_EQ(set(SQL_ATTR_PARAM_BIND_TYPE, 16), SQL_SUCCESS);
  EXPECT_EQ(stmt().ard().bindType, 24u);
  EXPECT_EQ(get(SQL_ATTR_ROW_BIND_TYPE), 24u);
  EXPECT_EQ(get(SQL_ATTR_PARAM_BIND_TYPE), 16u);
  // The descriptor handles read back as the implicit ones.
  EXPECT_EQ(get(SQL_ATTR_APP_ROW_DESC), stmt().appRowDesc.handle);
  EXPECT_EQ(get(SQL_ATTR_IMP_PARAM_DESC), stmt().impParamDesc.handle);
}

TEST_F(StmtAttr, UnsupportedAndInvalidValuesAreRefused) {
  const struct {
    SQLINTEGER attribute;
    std::uint64_t value;
    const char* sqlState;
  } cases[] = {
      {SQL_ATTR_ASYNC_ENABLE, 1, "HYC00"},   {SQL_ATTR_USE_BOOKMARKS, 1, "HYC00"},
      {SQL_ATTR_ENABLE_AUTO_IPD, 0, "HYC00"}, {SQL_ATTR_FETCH_BOOKMARK_PTR, 8, "HYC00"},
      {2118, 3, "HY009"},                     {12345, 1, "HYC00"},
      {SQL_ATTR_IMP_ROW_DESC, 0, "HYC00"},
  };
  // Attribute 2118 is known but does not take 3, which gives HY009, whereas the unknown attribute
  // 12345 is reported as HYC00, like the features that are not offered.
  for (const auto& c : cases) {
    EXPECT_EQ(set(c.attribute, c.value), SQL_ERROR) << c.attribute;
    EXPECT_EQ(state(), c.sqlState) << c.attribute;
  }
  EXPECT_EQ(set(2118, 2), SQL_SUCCESS);
  EXPECT_EQ(get(2118), 2u);
  // The row number needs fetched rows.
  std::uint64_t row = 0;
  EXPECT_EQ(odbcapi::SQLGetStmtAttr(stmtHandle_, SQL_ATTR_ROW_NUMBER, &row, 8, nullptr), SQL_ERROR);
  EXPECT_EQ(state(), "24000");
  // State and row number are set by hand in place of a real fetch. The bookmark is still refused
  // in this state, so its HYC00 is not a matter of lacking a row.
  stmt().state = STATEMENT_INFO::kFetched;
  stmt().currentRowNumber = 5;
  EXPECT_EQ(get(SQL_ATTR_ROW_NUMBER), 5u);
  EXPECT_EQ(odbcapi::SQLGetStmtAttr(stmtHandle_, SQL_GET_BOOKMARK, &row, 8, nullptr), SQL_ERROR);
  EXPECT_EQ(state(), "HYC00");
}

// A query time-out is refused while the connection's QUERYTIMEOUT is 0.
TEST_F(StmtAttr, QueryTimeoutFollowsTheConnectionKeyword) {
  opt().QUERYTIMEOUT = 0;
  tqztest::settingsChanged(*stmt().connection);
  EXPECT_EQ(set(SQL_ATTR_QUERY_TIMEOUT, 5), SQL_ERROR);
  EXPECT_EQ(state(), "HYC00");
  // The refused 5 must not be stored, so the time-out still reads 0.
  EXPECT_EQ(get(SQL_ATTR_QUERY_TIMEOUT), 0u);
}

// A code page without converters is refused; the statement keeps converting.
TEST_F(StmtAttr, ClientCodePageWithoutConvertersKeepsTheOldOnes) {
  EXPECT_EQ(set(2147, 987654), SQL_ERROR);
  EXPECT_EQ(state(), "HY024");
  // The old code page 1208 and its converter must both survive the refusal. Setting 819 afterwards
  // shows that the attribute can still be changed.
  EXPECT_EQ(get(2147), 1208u);
  EXPECT_NE(stmt().convClientToWide, nullptr);
  EXPECT_EQ(set(2147, 819), SQL_SUCCESS);
  EXPECT_EQ(get(2147), 819u);
}

// New statements start from the connection's defaults.
TEST_F(StmtAttr, NewStatementsStartFromTheConnectionDefaults) {
  // The defaults have to be changed before the second statement is allocated, because they are
  // expected to reach it at that moment. The values are then read through the UTF-16 and cow_
  // entry points.
  statement_->connection->stmtDefaults.rowsetSize = 9;
  statement_->connection->stmtDefaults.cursorType = SQL_CURSOR_DYNAMIC;
  SQLHANDLE second = alloc(SQL_HANDLE_STMT, dbc_);
  std::uint64_t v = 0;
  ASSERT_EQ(odbcapi::SQLGetStmtAttrW(second, SQL_ROWSET_SIZE, &v, 8, nullptr), SQL_SUCCESS);
  EXPECT_EQ(v, 9u);
  v = 0;
  ASSERT_EQ(odbcapi::cow_SQLGetStmtAttr(second, SQL_ATTR_CURSOR_TYPE, &v, 8, nullptr), SQL_SUCCESS);
  EXPECT_EQ(v, static_cast<std::uint64_t>(SQL_CURSOR_DYNAMIC));
  // The second statement belongs to this test alone, so it is freed here before the fixture tears
  // down its connection.
  odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, second);
}

}  // namespace
}  // namespace odbctest
