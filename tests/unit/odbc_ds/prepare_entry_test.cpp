// The prepare and direct-execution entry points against the simulated
// host's SQLite, called as the driver manager calls them: SQLPrepare and
// SQLExecDirect in their three text forms, SQLNumResultCols,
// SQLDescribeParam, SQLRowCount, SQLFreeStmt, SQLCloseCursor and
// SQLNativeSql, with what the host saw of each.
#include <cstring>
#include <string>

#include "ds_fixture.hpp"
#include "odbcmsgids.hpp"
#include "odbcparse.hpp"
#include "odbcstmt.hpp"
#include "odbctext.hpp"

namespace dstest {
namespace {

using tqztest::HostSim;

// Each test starts with table E holding rows 1, 2 and 3, with C and D left NULL. Calls go through
// the handle stmt, while s_ points to the same statement for checks of its inner state. What was
// sent is then read from the host's event log, which grows over the whole test, so expected counts
// include earlier calls.
class PrepareEntryTest : public DsTest {
 protected:
  void SetUp() override {
    DsTest::SetUp();
    database(R"x("sql": ["CREATE TABLE E (A INTEGER NOT NULL, B VARCHAR(20), C DECIMAL(9,2), D TIMESTAMP)", )x"
             R"x("INSERT INTO E (A, B) VALUES (1, 'one')", "INSERT INTO E (A, B) VALUES (2, 'two')", )x"
             R"x("INSERT INTO E (A, B) VALUES (3, 'three')"])x");
    connect();
    s_ = &statement();
  }
  // The host's decoded statement requests of one name.
  std::vector<std::string> decoded(const std::string& name) {
    // Returns the matching requests of the whole test so far, in order, so callers compare totals
    // or take the last one. Where a request is expected, they first wait for it to appear in the
    // log.
    std::vector<std::string> out;
    for (const std::string& line : host.events("sql_request")) {
      if (HostSim::text(line, "name") == name) out.push_back(line);
    }
    return out;
  }
  // The diagnostic records of the statement, read through the entry point.
  std::vector<Diag> diags(SQLSMALLINT type = SQL_HANDLE_STMT, SQLHANDLE h = SQL_NULL_HANDLE) {
    std::vector<Diag> out;
    // A null handle stands for the test's own statement; connection records need both the type and
    // the handle.
    if (h == SQL_NULL_HANDLE) h = stmt;
    for (SQLSMALLINT i = 1;; ++i) {
      SQLCHAR state[6] = {};
      SQLINTEGER native = 0;
      SQLCHAR text[1024] = {};
      SQLSMALLINT length = 0;
      // Records are numbered from 1 and the loop ends at the first number that yields none.
      // SQL_SUCCEEDED also accepts a message cut to the buffer. Reading does not use the records
      // up, which lets tests call this twice in a row.
      if (!SQL_SUCCEEDED(odbcapi::SQLGetDiagRec(type, h, i, state, &native, text, sizeof text, &length))) break;
      out.push_back({reinterpret_cast<char*>(state), native, reinterpret_cast<char*>(text)});
    }
    return out;
  }
  SQLRETURN execDirect(const char* text) {
    return odbcapi::SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)), SQL_NTS);
  }
  SQLRETURN prepare(const char* text, SQLINTEGER length = SQL_NTS) {
    return odbcapi::SQLPrepare(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)), length);
  }
  SQLLEN rowCount() {
    // A start value that no test expects, so a call that reports success without writing the count
    // is noticed.
    SQLLEN n = 12345;
    EXPECT_EQ(odbcapi::SQLRowCount(stmt, &n), SQL_SUCCESS);
    return n;
  }
  STATEMENT_INFO* s_ = nullptr;
};

TEST_F(PrepareEntryTest, PrepareInEveryFormDescribesTheSelect) {
  const char* sql = "SELECT A, B, C, D FROM E";
  const std::u16string u16 = u"SELECT A, B, C, D FROM E";
  const std::wstring wide = L"SELECT A, B, C, D FROM E";
  // The forms are narrow, UTF-16 and wchar_t text. They run on one statement in turn, so each
  // later prepare also replaces an earlier one without a close in between.
  for (int form = 0; form < 3; ++form) {
    SCOPED_TRACE(form);
    SQLRETURN rc = SQL_ERROR;
    if (form == 0) rc = prepare(sql);
    if (form == 1) {
      rc = odbcapi::SQLPrepareW(stmt, reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(u16.c_str())), SQL_NTS);
    }
    if (form == 2) rc = odbcapi::cow_SQLPrepare(stmt, const_cast<wchar_t*>(wide.c_str()), SQL_NTS);
    ASSERT_EQ(rc, SQL_SUCCESS) << (diags().empty() ? "" : diags()[0].text);
    SQLSMALLINT columns = 0;
    EXPECT_EQ(odbcapi::SQLNumResultCols(stmt, &columns), SQL_SUCCESS);
    EXPECT_EQ(columns, 4);
  }
  const auto prepares = host.waitForEvents("sql_request", 1);
  // The log must show three prepares with the same SQL text, whatever form the application passed.
  host.waitFor([&] { return decoded("prepare_describe").size() == 3; });
  for (const std::string& line : decoded("prepare_describe")) EXPECT_EQ(HostSim::text(line, "sql"), sql);
  EXPECT_TRUE(decoded("open_describe").empty()) << "a prepare opens nothing";
  EXPECT_EQ(rowCount(), -1) << "a forward-only SELECT has no row count";
}

TEST_F(PrepareEntryTest, NumResultColsWithANullPointerFailsWithItsRecord) {
  ASSERT_EQ(prepare("SELECT A FROM E"), SQL_SUCCESS);
  EXPECT_EQ(odbcapi::SQLNumResultCols(stmt, nullptr), SQL_ERROR);
  ASSERT_EQ(diags().size(), 1u);
  EXPECT_EQ(diags()[0].state, "HY009");
  // Handle and pointer are both null here, and the handle is checked first: the result is
  // SQL_INVALID_HANDLE, not SQL_ERROR.
  EXPECT_EQ(odbcapi::SQLNumResultCols(SQL_NULL_HSTMT, nullptr), SQL_INVALID_HANDLE);
}

TEST_F(PrepareEntryTest, InputLengthsAreResolvedOrRefused) {
  // An explicit length that counts the terminator sends the text without it.
  const char text[] = "DELETE FROM E WHERE A = 99";
  // The text has 26 characters and sizeof gives 27, because it counts the terminating zero.
  ASSERT_EQ(prepare(text, static_cast<SQLINTEGER>(sizeof text)), SQL_SUCCESS);
  host.waitFor([&] { return decoded("prepare_describe").size() == 1; });
  EXPECT_EQ(HostSim::text(decoded("prepare_describe")[0], "sql"), text);
  // A length shorter than the text takes its head.
  ASSERT_EQ(prepare("SELECT A FROM E WHERE garbage", 15), SQL_SUCCESS);
  // The first 15 characters end right after the table name, so the invalid WHERE clause must not
  // reach the host.
  host.waitFor([&] { return decoded("prepare_describe").size() == 2; });
  EXPECT_EQ(HostSim::text(decoded("prepare_describe")[1], "sql"), "SELECT A FROM E");
  // SQL_NTS is -3, the one negative length that is accepted; -1 is SQL_NULL_DATA and is refused
  // like the others. The empty text shows that SQL_NTS does not help when there is nothing to
  // measure.
  const struct {
    const char* what;
    const char* text;
    SQLINTEGER length;
  } refused[] = {
      {"no text", nullptr, SQL_NTS}, {"length 0", "SELECT A FROM E", 0}, {"SQL_NULL_DATA", "SELECT A FROM E", -1},
      {"length -2", "SELECT A FROM E", -2}, {"length -100", "SELECT A FROM E", -100}, {"empty text", "", SQL_NTS},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(prepare(c.text, c.length), SQL_ERROR);
    // Exactly one record after each call means that a new call drops the records of the one
    // before.
    ASSERT_EQ(diags().size(), 1u);
    EXPECT_EQ(diags()[0].state, "HY090");
    EXPECT_EQ(odbcapi::SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(c.text)), c.length),
              SQL_ERROR);
    ASSERT_EQ(diags().size(), 1u);
    EXPECT_EQ(diags()[0].state, "HY090");
  }
  host.waitForEvents("sql_request", 4);
  EXPECT_EQ(decoded("prepare_describe").size(), 2u) << "nothing sent for the refused ones";
  EXPECT_TRUE(decoded("execute_immediate").empty());
}

TEST_F(PrepareEntryTest, ExecDirectDeleteRunsOnceAndCountsItsRows) {
  // A searched DELETE that matches no row returns SQL_NO_DATA, which is not an error: there is no
  // diagnostic record and the row count is 0.
  ASSERT_EQ(execDirect("DELETE FROM E WHERE A = 99"), SQL_NO_DATA) << "nothing matched";
  EXPECT_TRUE(diags().empty());
  EXPECT_EQ(rowCount(), 0);
  ASSERT_EQ(execDirect("DELETE FROM E WHERE A >= 2"), SQL_SUCCESS);
  EXPECT_EQ(rowCount(), 2);
  host.waitFor([&] { return decoded("execute_immediate").size() == 2; });
  EXPECT_TRUE(decoded("prepare_describe").empty()) << "execute immediate, no prepare";
  EXPECT_TRUE(decoded("execute").empty());
  EXPECT_EQ(HostSim::text(decoded("execute_immediate")[1], "sql"), "DELETE FROM E WHERE A >= 2");
  // The same text through SQLPrepare is prepared and described.
  ASSERT_EQ(prepare("DELETE FROM E WHERE A >= 2"), SQL_SUCCESS);
  host.waitFor([&] { return decoded("prepare_describe").size() == 1; });
  // Still the two from the direct executions, so preparing the DELETE did not run it.
  EXPECT_EQ(decoded("execute_immediate").size(), 2u);
  EXPECT_EQ(odbcapi::SQLRowCount(stmt, nullptr), SQL_ERROR);
  ASSERT_EQ(diags().size(), 1u);
  EXPECT_EQ(diags()[0].state, "HY009");
}

TEST_F(PrepareEntryTest, ExecDirectInsertAndUpdateReportTheirRows) {
  ASSERT_EQ(execDirect("INSERT INTO E (A, B) VALUES (10, 'ten')"), SQL_SUCCESS);
  EXPECT_EQ(rowCount(), 1);
  ASSERT_EQ(execDirect("UPDATE E SET B = 'x' WHERE A < 3"), SQL_SUCCESS);
  // Rows 1 and 2 have A below 3; row 3 and the new row 10 do not.
  EXPECT_EQ(rowCount(), 2);
  ASSERT_EQ(execDirect("UPDATE E SET B = 'x' WHERE A = 77"), SQL_NO_DATA);
  // A statement prepared and executed that has no parameters: an execute.
  ASSERT_EQ(execDirect("INSERT INTO E (A) SELECT A + 100 FROM E"), SQL_SUCCESS);
  // The table holds rows 1, 2, 3 and 10 by now, so the INSERT copies four: 101, 102, 103 and 110.
  EXPECT_EQ(rowCount(), 4);
  // Unlike the plain INSERT and UPDATE statements above, an INSERT with a SELECT goes out as a
  // prepare followed by an execute, so both counts are one.
  host.waitFor([&] { return decoded("execute").size() == 1; });
  EXPECT_EQ(decoded("prepare_describe").size(), 1u);
}

TEST_F(PrepareEntryTest, ExecDirectSelectOpensAndTheCursorCloses) {
  ASSERT_EQ(execDirect("SELECT A, B FROM E"), SQL_SUCCESS);
  EXPECT_EQ(s_->state, STATEMENT_INFO::kResultOpen);
  SQLSMALLINT columns = 0;
  EXPECT_EQ(odbcapi::SQLNumResultCols(stmt, &columns), SQL_SUCCESS);
  EXPECT_EQ(columns, 2);
  EXPECT_EQ(rowCount(), -1);
  host.waitFor([&] { return decoded("open_describe").size() == 1; });
  const std::string open = decoded("open_describe")[0];
  // The host must open the cursor under the name that the statement object holds.
  EXPECT_EQ(HostSim::text(open, "statement_name"), std::string(s_->req.statementName));
  // A cursor is open: neither prepare nor direct execution is allowed.
  EXPECT_EQ(execDirect("SELECT A FROM E"), SQL_ERROR);
  // SQLSTATE 24000 is the invalid cursor state. The refusal must leave the open cursor alone,
  // since SQLCloseCursor succeeds on it afterwards.
  EXPECT_EQ(diags()[0].state, "24000");
  EXPECT_EQ(prepare("SELECT A FROM E"), SQL_ERROR);
  EXPECT_EQ(diags()[0].state, "24000");
  ASSERT_EQ(odbcapi::SQLCloseCursor(stmt), SQL_SUCCESS);
  // The state after a close depends on how the SELECT was started. A direct execution leaves
  // nothing to run again, while the prepared SELECT at the end of this test goes back to
  // kPrepared.
  EXPECT_EQ(s_->state, STATEMENT_INFO::kAllocated) << "directly executed: back to allocated";
  host.waitFor([&] { return decoded("close").size() == 1; });
  EXPECT_EQ(HostSim::number(decoded("close")[0], "close_reason"), 0xF1);
  // No cursor now: SQLCloseCursor refuses, SQLFreeStmt(SQL_CLOSE) does not.
  EXPECT_EQ(odbcapi::SQLCloseCursor(stmt), SQL_ERROR);
  ASSERT_EQ(diags().size(), 1u);
  EXPECT_EQ(diags()[0].state, "24000");
  EXPECT_EQ(odbcapi::SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
  EXPECT_TRUE(diags().empty());
  // SQL_DROP leaves the statement to SQLFreeHandle.
  EXPECT_EQ(odbcapi::SQLFreeStmt(stmt, SQL_DROP), SQL_SUCCESS);
  // The handle is used once more to show that the statement survived SQL_DROP.
  EXPECT_EQ(odbcapi::SQLNumResultCols(stmt, &columns), SQL_SUCCESS);
  EXPECT_EQ(odbcapi::SQLCloseCursor(SQL_NULL_HSTMT), SQL_INVALID_HANDLE);
  EXPECT_EQ(odbcapi::SQLFreeStmt(SQL_NULL_HSTMT, SQL_CLOSE), SQL_INVALID_HANDLE);
  // A prepared SELECT closes back to prepared.
  ASSERT_EQ(prepare("SELECT A FROM E"), SQL_SUCCESS);
  ASSERT_EQ(s_->odbcExecute(), 0u);
  EXPECT_EQ(s_->state, STATEMENT_INFO::kResultOpen);
  ASSERT_EQ(odbcapi::SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
  EXPECT_EQ(s_->state, STATEMENT_INFO::kPrepared);
}

TEST_F(PrepareEntryTest, LazyCloseAsksForNoReplyAndTheNextRequestGoesAtOnce) {
  // The same steps run first with a normal close and then with a lazy one, on one connection and
  // one table.
  for (int lazy : {0, 1}) {
    SCOPED_TRACE(lazy);
    conn().req.lazyClose = static_cast<std::uint16_t>(lazy);
    ASSERT_EQ(execDirect("SELECT A FROM E"), SQL_SUCCESS);
    ASSERT_EQ(odbcapi::SQLCloseCursor(stmt), SQL_SUCCESS);
    // The next request is answered at once: the client does not wait for a
    // close reply that will never come, nor read one that belongs to the close.
    ASSERT_EQ(execDirect("DELETE FROM E WHERE A = 3"), lazy == 0 ? SQL_SUCCESS : SQL_NO_DATA);
    // The log keeps the close of the first round, so the totals are 1 and then 2, and back() is
    // the close of the current round.
    host.waitFor([&] { return decoded("close").size() == static_cast<std::size_t>(lazy + 1); });
    const std::string close = decoded("close").back();
    EXPECT_EQ(HostSim::text(close, "reply"), lazy == 0 ? "true" : "false");
  }
  // Every request that asked for a reply got one, and none was sent while
  // another request was waiting.
  const auto replies = host.events("reply");
  for (const std::string& r : replies) EXPECT_NE(HostSim::text(r, "pending"), "true") << r;
}

TEST_F(PrepareEntryTest, DescribeParamOfInsertMarkers) {
  ASSERT_EQ(prepare("INSERT INTO E (A, B, C) VALUES (?, ?, ?)"), SQL_SUCCESS);
  const struct {
    SQLUSMALLINT number;
    SQLSMALLINT type;
    SQLULEN size;
    SQLSMALLINT digits;
  } want[] = {{1, SQL_INTEGER, 10, 0}, {2, SQL_VARCHAR, 20, 0}, {3, SQL_DECIMAL, 9, 2}};
  for (const auto& w : want) {
    // The digits start at -1 so that the 0 expected for INTEGER and VARCHAR must have been written
    // by the call.
    SQLSMALLINT type = 0, digits = -1, nullable = -1;
    SQLULEN size = 0;
    ASSERT_EQ(odbcapi::SQLDescribeParam(stmt, w.number, &type, &size, &digits, &nullable), SQL_SUCCESS) << w.number;
    EXPECT_EQ(type, w.type) << w.number;
    EXPECT_EQ(size, w.size) << w.number;
    EXPECT_EQ(digits, w.digits) << w.number;
  }
  // Null outputs are allowed.
  EXPECT_EQ(odbcapi::SQLDescribeParam(stmt, 2, nullptr, nullptr, nullptr, nullptr), SQL_SUCCESS);
  // Parameter numbers run from 1 to 3 here, so 4 is one past the end and 0 is one before the
  // start.
  for (SQLUSMALLINT past : {SQLUSMALLINT(4), SQLUSMALLINT(0)}) {
    SQLSMALLINT type = 0;
    EXPECT_EQ(odbcapi::SQLDescribeParam(stmt, past, &type, nullptr, nullptr, nullptr), SQL_ERROR);
    ASSERT_EQ(diags().size(), 1u);
    EXPECT_EQ(diags()[0].state, "07009");
  }
  // A statement with markers is not run by SQLExecDirect without parameters.
  EXPECT_EQ(execDirect("DELETE FROM E WHERE A = ?"), SQL_ERROR);
  // SQLSTATE 07002 reports that the marker has no parameter bound to it.
  EXPECT_EQ(diags()[0].state, "07002");
}

TEST_F(PrepareEntryTest, ConnectionTypeOneRefusesUpdatesAndRunsCalls) {
  conn().req.connType = 1;
  EXPECT_EQ(execDirect("UPDATE E SET A = 1"), SQL_ERROR);
  ASSERT_EQ(diags().size(), 1u);
  EXPECT_EQ(diags()[0].state, "42000");
  // The native code is the driver's own message number, not an SQLCODE: the statement is refused
  // before it is sent.
  EXPECT_EQ(diags()[0].native, static_cast<SQLINTEGER>(odbcmsg::kConnTypeRefusesStatement));
  EXPECT_EQ(execDirect("CALL MYPROC"), SQL_SUCCESS);
  host.waitFor([&] { return decoded("execute_immediate").size() == 1; });
  EXPECT_EQ(HostSim::text(decoded("execute_immediate")[0], "sql"), "CALL MYPROC");
  // Looks at requests of every name, since the UPDATE could have gone out as a prepare as well as
  // an immediate execution.
  for (const std::string& line : host.events("sql_request")) {
    EXPECT_EQ(HostSim::text(line, "sql").find("UPDATE"), std::string::npos) << "the UPDATE was never sent";
  }
}

TEST_F(PrepareEntryTest, ProcedureResultSetIsDescribedWhenOpened) {
  host.command(R"("cmd": "procedures", "define": {"LISTE": "SELECT A, B, C FROM E"})");
  ASSERT_EQ(execDirect("CALL LISTE"), SQL_SUCCESS) << (diags().empty() ? "" : diags()[0].text);
  // The CALL itself opens the result set, so the statement is in the same state as after a direct
  // SELECT and its columns can be described at once.
  EXPECT_EQ(s_->state, STATEMENT_INFO::kResultOpen);
  EXPECT_TRUE(s_->callWithResultSets);
  SQLSMALLINT columns = 0;
  ASSERT_EQ(odbcapi::SQLNumResultCols(stmt, &columns), SQL_SUCCESS);
  ASSERT_EQ(columns, 3);
  const SQLSMALLINT want[] = {SQL_INTEGER, SQL_VARCHAR, SQL_DECIMAL};
  // Descriptor records count columns from 1, because record 0 is the bookmark column, so column i
  // of the array is in record i + 1.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(s_->ird().records[i + 1].type, want[i]) << i;
  EXPECT_EQ(rowCount(), -1) << "a procedure with result sets has no row count";
  host.waitFor([&] { return decoded("open_describe").size() == 1; });
  // The open has to ask for the data format, as the columns are those of the procedure's SELECT
  // and not of the CALL text.
  EXPECT_TRUE(HostSim::text(decoded("open_describe")[0], "data_format") == "true");
  ASSERT_EQ(odbcapi::SQLCloseCursor(stmt), SQL_SUCCESS);
  host.waitFor([&] { return decoded("close").size() == 1; });
  // A procedure without result sets opens nothing and describes nothing.
  ASSERT_EQ(execDirect("CALL OTHER"), SQL_SUCCESS);
  EXPECT_EQ(s_->state, STATEMENT_INFO::kExecuted);
  // The count must be 0 and not the 3 columns of the procedure called before on the same
  // statement.
  ASSERT_EQ(odbcapi::SQLNumResultCols(stmt, &columns), SQL_SUCCESS);
  EXPECT_EQ(columns, 0);
  EXPECT_EQ(odbcapi::SQLCloseCursor(stmt), SQL_ERROR);
  // Still the one open from the first CALL.
  EXPECT_EQ(decoded("open_describe").size(), 1u);
}

TEST_F(PrepareEntryTest, OneCharacterOverTheLimitIsRefusedAndNothingSent) {
  conn().req.maxStatementLength = 64;
  std::string text = "SELECT A FROM E --";
  // The text so far has 18 characters, so 46 more make exactly the limit of 64. They extend an SQL
  // comment, which keeps the statement valid at any length.
  text += std::string(64 - text.size(), 'x');
  ASSERT_EQ(prepare(text.c_str()), SQL_SUCCESS);
  text += 'x';
  EXPECT_EQ(prepare(text.c_str()), SQL_ERROR);
  ASSERT_EQ(diags().size(), 1u);
  EXPECT_EQ(diags()[0].state, "HY090");
  // HY090 also stands for a bad length argument, so the native code is what shows that the text
  // was too long, at 65 characters.
  EXPECT_EQ(diags()[0].native, static_cast<SQLINTEGER>(odbcmsg::kStatementTooLong));
  EXPECT_EQ(execDirect(text.c_str()), SQL_ERROR);
  host.waitForEvents("sql_request", 2);
  EXPECT_EQ(decoded("prepare_describe").size(), 1u);
  EXPECT_TRUE(decoded("execute_immediate").empty());
}

TEST_F(PrepareEntryTest, MissingTableIs42S02WithTheHostsCodeAndTexts) {
  for (int second = 0; second < 2; ++second) {
    SCOPED_TRACE(second);
    SQLINTEGER on = second;
    // An integer attribute travels in the pointer argument itself, not as an address to read from,
    // hence the casts through SQLLEN.
    ASSERT_EQ(odbcapi::SQLSetConnectAttr(dbc, 2102, reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(on)), 0),
              SQL_SUCCESS);
    EXPECT_EQ(execDirect("SELECT * FROM NOSUCH"), SQL_ERROR);
    const auto d = diags();
    ASSERT_FALSE(d.empty());
    EXPECT_EQ(d[0].state, "42S02");
    EXPECT_EQ(d[0].native, -204);
    EXPECT_NE(d[0].text.find("SQL0204"), std::string::npos) << d[0].text;
    // The texts of the records are joined, so it does not matter which record carries the
    // second-level text.
    std::string all;
    for (const Diag& x : d) all += x.text;
    // The second-level text comes only when attribute 2102 asks for it.
    EXPECT_EQ(all.find("Recovery") != std::string::npos, second == 1) << all;
  }
}

TEST_F(PrepareEntryTest, BlockIsMadeAnewAfterAStatementIsAllocated) {
  ASSERT_EQ(prepare("SELECT A FROM E"), SQL_SUCCESS);
  ASSERT_EQ(prepare("SELECT B FROM E"), SQL_SUCCESS);
  SQLHANDLE second = SQL_NULL_HANDLE;
  // Allocates a second statement on the same connection without using it. The next prepare is on
  // the first statement, so the allocation alone must cause the block to be made again.
  ASSERT_EQ(tqztest::allocOnUnopened(SQL_HANDLE_STMT, dbc, &second), SQL_SUCCESS);
  ASSERT_EQ(prepare("SELECT C FROM E"), SQL_SUCCESS);
  host.waitFor([&] { return decoded("prepare_describe").size() == 3; });
  // The first prepare after each allocation deletes and creates the block;
  // the one in between only changes it.
  EXPECT_EQ(decoded("delete_rpb").size(), 2u);
  EXPECT_EQ(decoded("delete_ors").size(), 2u);
  EXPECT_EQ(decoded("create_rpb").size(), 2u);
  EXPECT_EQ(decoded("change_rpb").size(), 1u);
  EXPECT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, second), SQL_SUCCESS);
}

// SQLNativeSql: each parser case as the three forms return it.
TEST_F(PrepareEntryTest, NativeSqlReturnsTheRewrittenTextInEveryForm) {
  // A null result means that the text is compared with the parser's output only. In the others an
  // opening brace with its fn or d, and a closing brace, become one blank each, while for a call
  // the word itself stays. Question marks inside quotes and comments are left alone.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"SELECT {fn UCASE(B)} FROM E", "SELECT   UCASE(B)  FROM E"},
      {"SELECT * FROM E WHERE D = {ts '2024-02-29 10:11:12'}", nullptr},
      {"SELECT * FROM E WHERE D > {d '2024-02-29'}", "SELECT * FROM E WHERE D >   '2024-02-29' "},
      {"{call MYPROC(?)}", " call MYPROC(?) "},
      {"SELECT 'a ? in quotes' FROM E -- and ? here", "SELECT 'a ? in quotes' FROM E -- and ? here"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    // The reference: the parser as prepare uses it.
    const std::wstring wideIn = odbctext::toWide(std::string(c.in));
    OdbcParser parser(wideIn.data(), wideIn.size() * sizeof(wchar_t), conn());
    const std::wstring expected = parser.list.joined();
    if (c.out != nullptr) {
      EXPECT_EQ(odbctext::toNarrow(expected), c.out);
    }
    SQLCHAR narrow[256] = {};
    SQLINTEGER length = -1;
    ASSERT_EQ(odbcapi::SQLNativeSql(dbc, reinterpret_cast<SQLCHAR*>(const_cast<char*>(c.in)), SQL_NTS, narrow,
                                    sizeof narrow, &length),
              SQL_SUCCESS);
    EXPECT_EQ(reinterpret_cast<char*>(narrow), odbctext::toNarrow(expected));
    // The length is in bytes for this form. It equals the number of wide characters because these
    // texts are plain ASCII.
    EXPECT_EQ(length, static_cast<SQLINTEGER>(expected.size()));
    const std::u16string u16in = odbctext::toUtf16(wideIn);
    SQLWCHAR w[256] = {};
    // The wide forms take the buffer size in characters, so 256 is passed and not the size of the
    // array in bytes.
    ASSERT_EQ(odbcapi::SQLNativeSqlW(dbc, reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(u16in.c_str())),
                                     SQL_NTS, w, 256, &length),
              SQL_SUCCESS);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(w)), odbctext::toUtf16(expected));
    wchar_t cw[256] = {};
    ASSERT_EQ(odbcapi::cow_SQLNativeSql(dbc, const_cast<wchar_t*>(wideIn.c_str()), SQL_NTS, cw, 256, &length),
              SQL_SUCCESS);
    EXPECT_EQ(std::wstring(cw), expected);
  }
  // Gives the host log something to wait for: once this DELETE is there, a prepare sent earlier by
  // SQLNativeSql would be there too.
  ASSERT_EQ(execDirect("DELETE FROM E WHERE A = 99"), SQL_NO_DATA);
  host.waitFor([&] { return decoded("execute_immediate").size() == 1; });
  EXPECT_TRUE(decoded("prepare_describe").empty()) << "SQLNativeSql sends nothing";
}

TEST_F(PrepareEntryTest, NativeSqlCutsOnAWholeCharacterWithATruncationWarning) {
  // "é" is two bytes of UTF-8 and one UTF-16 unit; the emoji two units.
  const char* in = "SELECT 'éé' FROM E";
  SQLCHAR out[12];
  // Filled with a letter so that the string comparison only holds if the call wrote a terminator
  // right after the cut.
  std::memset(out, 'Z', sizeof out);
  SQLINTEGER length = 0;
  // Room for 11 bytes and a terminator would split the second é: 10 bytes go.
  ASSERT_EQ(odbcapi::SQLNativeSql(dbc, reinterpret_cast<SQLCHAR*>(const_cast<char*>(in)), SQL_NTS, out, 12, &length),
            SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(length, static_cast<SQLINTEGER>(std::strlen(in))) << "the whole text's bytes";
  // The text before the first é takes 8 bytes and that é ends at 10. The second would end at 12,
  // past the 11 bytes available.
  EXPECT_STREQ(reinterpret_cast<char*>(out), "SELECT 'é");
  auto d = diags(SQL_HANDLE_DBC, dbc);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].state, "01004");
  const std::u16string w16 = u"SELECT '\U0001F600' FROM E";
  // Nine units and a terminator fit. The quote ends at unit 8 and the emoji needs units 9 and 10,
  // so only 8 units are returned, while the length still reports all 18.
  SQLWCHAR wout[10];
  ASSERT_EQ(odbcapi::SQLNativeSqlW(dbc, reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(w16.c_str())), SQL_NTS,
                                   wout, 10, &length),
            SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(length, static_cast<SQLINTEGER>(w16.size()));
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(wout)), u"SELECT '") << "the pair is not split";
  // Only the length asked for; and a buffer of 0 with a text.
  ASSERT_EQ(odbcapi::SQLNativeSql(dbc, reinterpret_cast<SQLCHAR*>(const_cast<char*>(in)), SQL_NTS, nullptr, 0,
                                  &length),
            SQL_SUCCESS);
  EXPECT_EQ(length, static_cast<SQLINTEGER>(std::strlen(in)));
  // A null buffer only asks for the length and is a plain success. A real buffer with no room
  // counts as truncation and brings the warning.
  EXPECT_EQ(odbcapi::SQLNativeSql(dbc, reinterpret_cast<SQLCHAR*>(const_cast<char*>(in)), SQL_NTS, out, 0, &length),
            SQL_SUCCESS_WITH_INFO);
  // Negative lengths other than SQL_NTS are refused.
  EXPECT_EQ(odbcapi::SQLNativeSql(dbc, reinterpret_cast<SQLCHAR*>(const_cast<char*>(in)), -5, out, 10, &length),
            SQL_ERROR);
  EXPECT_EQ(diags(SQL_HANDLE_DBC, dbc)[0].state, "HY090");
  // Here the input length is good and the output buffer length is the negative one; both mistakes
  // give HY090 on the connection.
  EXPECT_EQ(odbcapi::SQLNativeSql(dbc, reinterpret_cast<SQLCHAR*>(const_cast<char*>(in)), SQL_NTS, out, -1, &length),
            SQL_ERROR);
  EXPECT_EQ(diags(SQL_HANDLE_DBC, dbc)[0].state, "HY090");
}

TEST_F(PrepareEntryTest, NativeSqlWithoutTextNeedsNoValidHandle) {
  // The buffer and the length start with other values, so the empty result and the 0 must have
  // been written by the call.
  SQLCHAR out[8] = "xxxxxxx";
  SQLINTEGER length = 5;
  EXPECT_EQ(odbcapi::SQLNativeSql(SQL_NULL_HDBC, nullptr, SQL_NTS, out, sizeof out, &length), SQL_SUCCESS);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(length, 0);
  SQLCHAR text[] = "SELECT 1";
  // A length of 0 counts as no text even though the pointer is valid, so the null handle is not
  // noticed here either.
  EXPECT_EQ(odbcapi::SQLNativeSql(SQL_NULL_HDBC, text, 0, out, sizeof out, &length), SQL_SUCCESS);
  // SQL_NULL_DATA with a text is refused on the handle (HY090), so it needs one.
  EXPECT_EQ(odbcapi::SQLNativeSql(SQL_NULL_HDBC, text, SQL_NULL_DATA, out, sizeof out, &length),
            SQL_INVALID_HANDLE);
  EXPECT_EQ(odbcapi::SQLNativeSql(SQL_NULL_HDBC, text, SQL_NTS, out, sizeof out, &length), SQL_INVALID_HANDLE);
}

// The three forms under one table of input lengths, with characters of two,
// three and four UTF-8 bytes (and a UTF-16 pair) in the text: every form and
// length that takes the text sends the host the same statement (in its CCSID
// 37, where only the é survives), never a piece of a character or a
// terminator.
TEST_F(PrepareEntryTest, PrepareInputLengthsInEveryForm) {
  const char* utf8 = "SELECT A FROM E WHERE B = 'é中😀'";
  const std::u16string u16 = u"SELECT A FROM E WHERE B = 'é中😀'";
  const std::wstring wide = L"SELECT A FROM E WHERE B = 'é中😀'";
  // Characters CCSID 37 lacks travel only in a Unicode statement.
  conn().unicodeSql = true;
  // The same text has a different length in each form: 37 bytes of UTF-8, 32 units of UTF-16, and
  // as many wide characters as the size of wchar_t makes it.
  const SQLINTEGER units[] = {static_cast<SQLINTEGER>(std::strlen(utf8)), static_cast<SQLINTEGER>(u16.size()),
                              static_cast<SQLINTEGER>(wide.size())};
  struct Case {
    const char* what;
    SQLINTEGER length;  // kExact: the text's units; kWithNul: one more
    bool taken;
  };
  // Placeholders far above any real length in the table; they are replaced by the current form's
  // own count before the call.
  constexpr SQLINTEGER kExact = 1000000, kWithNul = 1000001;
  const Case cases[] = {{"SQL_NTS", SQL_NTS, true},       {"exact", kExact, true},
                        {"counting the NUL", kWithNul, true}, {"0", 0, false},
                        {"SQL_NULL_DATA", -1, false},     {"-2", -2, false},
                        {"INT32_MIN", INT32_MIN, false}};
  std::string first;
  for (int form = 0; form < 3; ++form) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(form) + " " + c.what);
      SQLINTEGER length = c.length == kExact ? units[form] : c.length == kWithNul ? units[form] + 1 : c.length;
      // Requests add up over the rounds, so each round compares with the count taken just before
      // its call: one more for a length that is taken, no change for one that is refused.
      const std::size_t before = decoded("prepare_describe").size();
      SQLRETURN rc = SQL_ERROR;
      if (form == 0) rc = prepare(utf8, length);
      if (form == 1) {
        rc = odbcapi::SQLPrepareW(stmt, reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(u16.c_str())), length);
      }
      if (form == 2) rc = odbcapi::cow_SQLPrepare(stmt, const_cast<wchar_t*>(wide.c_str()), length);
      if (!c.taken) {
        EXPECT_EQ(rc, SQL_ERROR);
        ASSERT_EQ(diags().size(), 1u);
        EXPECT_EQ(diags()[0].state, "HY090");
        EXPECT_EQ(decoded("prepare_describe").size(), before) << "nothing sent";
        continue;
      }
      ASSERT_EQ(rc, SQL_SUCCESS) << (diags().empty() ? "" : diags()[0].text);
      host.waitFor([&] { return decoded("prepare_describe").size() == before + 1; });
      const auto sent = decoded("prepare_describe");
      ASSERT_EQ(sent.size(), before + 1);
      const std::string got = HostSim::text(sent.back(), "sql");
      // The first accepted text, the narrow form with SQL_NTS, becomes the reference for the eight
      // accepted calls that follow.
      if (first.empty()) first = got;
      EXPECT_EQ(got, first);
      // The log shows the é as a six-character escape and the test compares it in that form. rfind
      // from position 0 makes this a check of the beginning only.
      EXPECT_EQ(got.rfind("SELECT A FROM E WHERE B = '\\u00e9", 0), 0u) << got;
      // The closing quote must be the last character; a terminator counted into the length would
      // come after it.
      EXPECT_EQ(got.back(), '\'') << got;
    }
  }
}

}  // namespace
}  // namespace dstest
