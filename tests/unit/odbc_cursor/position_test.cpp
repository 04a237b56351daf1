// SQLSetPos, SQLMoreResults, the fetch kinds that cannot be mixed, and what
// the end of a transaction does to the statements of the connection.
#include <sqlext.h>

#include "fetch_fixture.hpp"
#include "odbcconn.hpp"

namespace fetchtest {
namespace {

class Position : public FetchTest {
 protected:
  // Counts the host's scroll events of kind "fetch" since the log began; callers compare two
  // counts to see what one call caused.
  std::size_t fetchesWithRows() {
    std::size_t n = 0;
    for (const std::string& line : host.events("scroll")) n += HostSim::text(line, "kind") == "fetch";
    return n;
  }
  // The cursor's attributes are set before the open, which is what makes the new cursor a
  // scrollable static one.
  void openStatic() {
    s_->attrs.cursorScrollable = 1;
    s_->cursorType = SQL_CURSOR_STATIC;
    ASSERT_EQ(open(L"SELECT A FROM T ORDER BY A", false), 0u) << (states().empty() ? "" : states()[0]);
  }
  // Clears the earlier diagnostics first, so that states() afterwards holds only what this call
  // left.
  SQLRETURN setPos(unsigned long row, unsigned int operation) {
    s_->errList.yesclear();
    return ret(s_->setPos(row, operation));
  }
};

// Positioning works only on row 1 of the rowset. Row 2 is inside the three rows fetched and row 0
// means the whole rowset in ODBC, yet both get HYC00, as do update and delete.
TEST_F(Position, SetPosTable) {
  fill(10);
  EXPECT_EQ(setPos(1, SQL_POSITION), SQL_ERROR);  // no cursor yet
  EXPECT_EQ(states(), std::vector<std::string>{"24000"});
  ASSERT_EQ(open(L"SELECT A FROM T ORDER BY A"), 0u);
  SQLINTEGER a[3] = {};
  SQLLEN ind[3] = {};
  s_->ard().arraySize = 3;
  ASSERT_EQ(bind(1, SQL_C_SLONG, a, 4, ind), SQL_SUCCESS);
  ASSERT_EQ(fetch(), SQL_SUCCESS);
  // Taken after the open and the fetch, so that any request sent by the calls in the table would
  // show as a difference.
  const auto requests = host.events("sql_request").size();
  struct Case {
    unsigned long row;
    unsigned int operation;
    SQLRETURN rc;
    const char* state;
  };
  const Case cases[] = {
      {1, SQL_POSITION, SQL_SUCCESS, ""},
      {2, SQL_POSITION, SQL_ERROR, "HYC00"},
      {0, SQL_POSITION, SQL_ERROR, "HYC00"},
      {1, SQL_REFRESH, SQL_ERROR, "HYC00"},  // forward-only: no way back to the row
      {1, SQL_UPDATE, SQL_ERROR, "HYC00"},
      {1, SQL_DELETE, SQL_ERROR, "HYC00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + " " + std::to_string(c.operation));
    EXPECT_EQ(setPos(c.row, c.operation), c.rc);
    EXPECT_EQ(states(), c.rc == SQL_SUCCESS ? std::vector<std::string>{} : std::vector<std::string>{c.state});
  }
  EXPECT_EQ(host.events("sql_request").size(), requests);  // none of them asked the host
  // The same call that succeeded in the table is now refused, by the kind of the statement alone.
  s_->req.subKind = 3;  // a catalog result
  EXPECT_EQ(setPos(1, SQL_POSITION), SQL_ERROR);
  EXPECT_EQ(states(), std::vector<std::string>{"HY004"});
}

// Rowsets are three rows long: absolute 5 gives 5, 6, 7, the next one 8, 9, 10, and prior returns
// to 5, 6, 7. The refresh in between must not disturb that sequence, although it sends the host a
// fetch of its own.
TEST_F(Position, RefreshFetchesTheFirstRowOfAScrollableRowsetAgainAndTheNextRowsetFollows) {
  fill(20);
  openStatic();
  SQLINTEGER a[3] = {};
  SQLLEN ind[3] = {};
  s_->ard().arraySize = 3;
  ASSERT_EQ(bind(1, SQL_C_SLONG, a, 4, ind), SQL_SUCCESS);
  ASSERT_EQ(fetch(SQL_FETCH_ABSOLUTE, 5), SQL_SUCCESS);
  EXPECT_EQ(a[0], 5);
  // Overwritten so that a refresh that delivers nothing cannot pass for one that does.
  a[0] = -1;
  const std::size_t before = fetchesWithRows();
  // Someone changes the row on the host; the refresh shows it.
  database(R"x("sql": ["UPDATE T SET A = 500 WHERE A = 5"])x");
  EXPECT_EQ(setPos(1, SQL_REFRESH), SQL_SUCCESS) << (states().empty() ? "" : states()[0]);
  EXPECT_EQ(fetchesWithRows(), before + 1);
  // A static cursor keeps the rows of its open.
  EXPECT_EQ(a[0], 5);
  EXPECT_EQ(a[1], 6);
  // Had the refresh left the position just behind row 5, this rowset would start at 6 instead of
  // 8.
  ASSERT_EQ(fetch(SQL_FETCH_NEXT), SQL_SUCCESS);
  EXPECT_EQ(a[0], 8);
  EXPECT_EQ(a[2], 10);
  ASSERT_EQ(fetch(SQL_FETCH_PRIOR), SQL_SUCCESS);
  EXPECT_EQ(a[0], 5);
}

// The first fetch after an open settles which of the two functions the cursor takes; the other
// gets 24000 until the cursor is closed. The close and new open in the middle let fetch() succeed
// where it had just failed.
TEST_F(Position, FetchAfterExtendedFetchIs24000AndTheOtherWayRound) {
  fill(10);
  ASSERT_EQ(open(L"SELECT A FROM T ORDER BY A"), 0u);
  SQLINTEGER a = 0;
  SQLLEN ind = 0;
  ASSERT_EQ(bind(1, SQL_C_SLONG, &a, 4, &ind), SQL_SUCCESS);
  SQLULEN rows = 0;
  SQLUSMALLINT status[1] = {};
  s_->errList.yesclear();
  ASSERT_EQ(ret(s_->extendedFetch(SQL_FETCH_NEXT, 0, &rows, status)), SQL_SUCCESS);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(fetch(), SQL_ERROR);
  EXPECT_EQ(states(), std::vector<std::string>{"24000"});
  ASSERT_EQ(s_->closeCursor(0xF1), 0u);
  ASSERT_EQ(open(L"SELECT A FROM T ORDER BY A"), 0u);
  ASSERT_EQ(fetch(), SQL_SUCCESS);
  // The list is emptied by hand because extendedFetch is called on the statement directly.
  s_->errList.yesclear();
  EXPECT_EQ(ret(s_->extendedFetch(SQL_FETCH_NEXT, 0, &rows, status)), SQL_ERROR);
  EXPECT_EQ(states(), std::vector<std::string>{"24000"});
}

// A SELECT has no further result, but moreResults still has to end the open one: the state falls
// below kResultOpen and the host receives exactly one close.
TEST_F(Position, MoreResultsAfterASelectClosesTheCursorAndHasNoData) {
  fill(5);
  ASSERT_EQ(open(L"SELECT A FROM T ORDER BY A", false), 0u);
  s_->errList.yesclear();
  EXPECT_EQ(ret(s_->moreResults()), SQL_NO_DATA);
  EXPECT_LT(s_->state, STATEMENT_INFO::kResultOpen);
  std::size_t closes = 0;
  for (const auto& line : host.events("sql_request")) closes += HostSim::text(line, "name") == "close";
  EXPECT_EQ(closes, 1u);
}

TEST_F(Position, ACursorTheHostClosedAtItsEndSendsNoClose) {
  fill(3);
  ASSERT_EQ(open(L"SELECT A FROM T ORDER BY A"), 0u);
  SQLINTEGER a = 0;
  SQLLEN ind = 0;
  ASSERT_EQ(bind(1, SQL_C_SLONG, &a, 4, &ind), SQL_SUCCESS);
  // Reads past the last row; the end of data, or an error, ends the loop.
  while (fetch() == SQL_SUCCESS) {
  }
  ASSERT_EQ(s_->closeCursor(0xF1), 0u);
  // The host ended the cursor together with its last row, so closeCursor returns 0 after local
  // work only. A close request here would name a cursor the host no longer has.
  for (const auto& line : host.events("sql_request")) EXPECT_NE(HostSim::text(line, "name"), "close") << line;
}

// The commit takes the statement back beyond its prepared state to kAllocated and resets the
// cursor position, so the next fetch reports 24000 as if nothing had been opened.
TEST_F(Position, WithoutCursorHoldACommitReturnsEveryStatementToAllocated) {
  fill(10);
  ASSERT_EQ(open(L"SELECT A FROM T ORDER BY A"), 0u);
  SQLINTEGER a = 0;
  SQLLEN ind = 0;
  ASSERT_EQ(bind(1, SQL_C_SLONG, &a, 4, &ind), SQL_SUCCESS);
  ASSERT_EQ(fetch(), SQL_SUCCESS);
  conn().cursorHold = 0;
  conn().connState = CONNECT_INFO::kConnected;
  ASSERT_EQ(conn().endTransaction(0), 0u);
  EXPECT_EQ(s_->state, STATEMENT_INFO::kAllocated);
  EXPECT_EQ(s_->req.cursorPosition, 0);
  EXPECT_EQ(fetch(), SQL_ERROR);
  EXPECT_EQ(states(), std::vector<std::string>{"24000"});
}

TEST_F(Position, WithCursorHoldAnOpenCursorFetchesOnAfterCommit) {
  fill(10);
  ASSERT_EQ(open(L"SELECT A FROM T ORDER BY A", false), 0u);
  SQLINTEGER a = 0;
  SQLLEN ind = 0;
  ASSERT_EQ(bind(1, SQL_C_SLONG, &a, 4, &ind), SQL_SUCCESS);
  ASSERT_EQ(fetch(), SQL_SUCCESS);
  EXPECT_EQ(a, 1);
  // The test relies on hold being on without setting it, so that is asserted before the commit.
  ASSERT_EQ(conn().cursorHold, 1);
  conn().connState = CONNECT_INFO::kConnected;
  ASSERT_EQ(conn().endTransaction(0), 0u);
  // Row 1 was fetched before the commit, so counting starts at 1 and the next row must be 2: the
  // commit neither repeats nor skips a row.
  int seen = 1;
  while (fetch() == SQL_SUCCESS) EXPECT_EQ(a, ++seen);
  EXPECT_EQ(seen, 10);
}

}  // namespace
}  // namespace fetchtest

namespace fetchtest {
namespace {

// CLOB values by SQLGetData: a buffer of one byte tells the length, parts
// join to the value (checked against what the host was given).
class ClobGetData : public FetchTest {};

// The values are built inside SQLite: hex(zeroblob(n)) is n times "00", and each pair is replaced
// by 30 letters. 34953 times 30 is 1048590, cut to 1048576; 699051 times 30 is 20971530, cut to
// 20971520.
TEST_F(ClobGetData, OneAndTwentyMegabyteClobsArriveInParts) {
  database(R"x("sql": ["CREATE TABLE L (K INTEGER, C CLOB(30000000))", "INSERT INTO L VALUES (1, substr(replace(hex(zeroblob(34953)), '00', 'abcdefghijklmnopqrstuvwxyz0123'), 1, 1048576))", "INSERT INTO L VALUES (2, substr(replace(hex(zeroblob(699051)), '00', 'ZYXWVUTSRQPONMLKJIHGFEDCBA9876'), 1, 20971520))"])x");
  ASSERT_EQ(open(L"SELECT C FROM L ORDER BY K"), 0u) << (states().empty() ? "" : states()[0]);
  const std::string first = "abcdefghijklmnopqrstuvwxyz0123", second = "ZYXWVUTSRQPONMLKJIHGFEDCBA9876";
  for (std::size_t size : {std::size_t{1} << 20, std::size_t{20} << 20}) {
    SCOPED_TRACE(size);
    ASSERT_EQ(fetch(), SQL_SUCCESS) << (states().empty() ? "" : states()[0]);
    // The value kept whole tells its length in the client's UTF-8; one read
    // from the host in parts could only tell it by converting all of it
    // first: SQL_NO_TOTAL until the last part.
    const bool kept = size == (1u << 20);
    // One byte has room for the terminator only, so this call reports truncation and consumes
    // nothing; the loop below still has to get the value from its first character.
    char one[1] = {'x'};
    SQLLEN ind = 0;
    EXPECT_EQ(getData(1, SQL_C_CHAR, one, 1, &ind), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(ind, kept ? static_cast<SQLLEN>(size) : SQL_NO_TOTAL);
    EXPECT_EQ(states(), std::vector<std::string>{"01004"});
    std::string joined;
    // One byte of each buffer goes to the terminator: 65537 gives 16 parts of 65536 characters,
    // and 3 MB gives six parts of 3145727 and a last one of 2097158.
    std::vector<char> part(kept ? 65537 : 3 << 20);
    for (;;) {
      const SQLRETURN rc = getData(1, SQL_C_CHAR, part.data(), static_cast<long>(part.size()), &ind);
      if (rc == SQL_NO_DATA) break;
      ASSERT_TRUE(rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) << (states().empty() ? "" : states()[0]);
      // The indicator tells what was left before this part, not what the part holds. For the value
      // read in pieces it is known only once the rest fits in the buffer with its terminator.
      const std::size_t left = size - joined.size();
      if (kept || left < part.size()) {
        ASSERT_EQ(static_cast<std::size_t>(ind), left);
      } else {
        ASSERT_EQ(ind, SQL_NO_TOTAL);
      }
      // Appends up to the terminator, which works because the letters of the value contain no zero
      // byte.
      joined += part.data();
    }
    // Asserted ahead of the comparison, which indexes joined up to size.
    ASSERT_EQ(joined.size(), size);
    const std::string& pattern = size == (1u << 20) ? first : second;
    bool same = true;
    for (std::size_t i = 0; i < size && same; ++i) same = joined[i] == pattern[i % pattern.size()];
    EXPECT_TRUE(same);
  }
}

}  // namespace
}  // namespace fetchtest
