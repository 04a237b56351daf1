// Execute with bound parameters against the simulated host's SQLite: the
// marker format and value buffer the host reads in its own decoder, the
// rows it stores (read back from SQLite), the validation before anything is
// sent, parameter arrays in one request with the status array and processed
// count, and the reuse of the format and the value buffer.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "ds_fixture.hpp"
#include "odbcexec.hpp"
#include "odbcmsgids.hpp"
#include "odbcparse.hpp"

namespace dstest {
namespace {

using tqztest::HostSim;

// Each test gets its own simulated host, a new table T, a connection and one allocated statement.
// Tests mix two views of that statement: the ODBC handle stmt, used for calls as an application
// makes them, and the object s_, used for internals such as state, req and errList.
class ExecuteTest : public DsTest {
 protected:
  // The base set-up has to come first, since it checks that the host runs and allocates the
  // connection handle that connect() and statement() use.
  void SetUp() override {
    DsTest::SetUp();
    // Later tests lean on these column choices: the primary key on A produces duplicate-key
    // failures, G's default of 42 makes a defaulted value recognizable, and C comes back as text
    // with two decimals.
    database(R"x("sql": ["CREATE TABLE T (A INTEGER PRIMARY KEY, B VARCHAR(20), C DECIMALTEXT(9,2), )x"
             R"x(D TIMESTAMP, E CHAR(4), F DOUBLE, G SMALLINT DEFAULT 42, H BIGINT)"])x");
    connect();
    s_ = &statement();
  }
  // Goes straight to the statement object instead of through SQLPrepare, so it first marks the
  // statement as not directly executed and empties the error list itself. The length passed is in
  // bytes, not characters. Callers take 0 as success.
  unsigned int prepare(const std::wstring& text) {
    s_->req.execDirect = false;
    s_->errList.yesclear();
    return s_->prepare(text.data(), text.size() * sizeof(wchar_t), false);
  }
  // The rows of a query as the host's JSON answer renders them.
  std::string rows(const std::string& query) {
    // The query is pasted into a JSON string without escaping, so it may hold single quotes but no
    // double quotes or backslashes.
    const std::string answer = host.command(R"("cmd": "database", "query": ")" + query + "\"");
    const auto at = answer.find("\"rows\": ");
    // Skips the 8 characters of the "rows" label and drops the closing brace, which requires rows
    // to be the last member. For {"rows": [[1]]} the label is at 1 and the size is 15, so 5
    // characters from position 9 give [[1]]. An answer without rows is returned whole, so a failed
    // comparison shows what the host said.
    return at == std::string::npos ? answer : answer.substr(at + 8, answer.size() - at - 9);
  }
  // The host's log covers the whole test, so counts add up over several executes; compare with an
  // earlier count or expect the running total.
  std::size_t count(const std::string& event, long long requestID = -1) { return events(event, requestID).size(); }
  std::string state() { return stateOf(stmt); }
  // Gives the first diagnostic record as state and message, for failure output where the state
  // alone would say too little.
  static std::string textOf(SQLHANDLE h) {
    SQLCHAR st[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR text[512];
    SQLSMALLINT length = 0;
    odbcapi::SQLGetDiagRec(SQL_HANDLE_STMT, h, 1, st, &native, text, sizeof text, &length);
    return std::string(reinterpret_cast<char*>(st)) + " " + reinterpret_cast<char*>(text);
  }
  // Gives the five-character SQLSTATE of the first record, or an empty string when the call
  // returns anything but SQL_SUCCESS, as it does when there is no record.
  static std::string stateOf(SQLHANDLE h) {
    SQLCHAR st[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR text[512];
    SQLSMALLINT length = 0;
    if (odbcapi::SQLGetDiagRec(SQL_HANDLE_STMT, h, 1, st, &native, text, sizeof text, &length) != SQL_SUCCESS) {
      return "";
    }
    return reinterpret_cast<char*>(st);
  }
  // Binds an input parameter. ODBC keeps the data and indicator addresses and reads them at
  // execute time, so the variables must outlive the execute, and tests can change a value and
  // execute again without rebinding. A null indicator pointer means the value is not NULL and
  // character data ends at its terminator.
  SQLRETURN bind(SQLUSMALLINT n, SQLSMALLINT cType, SQLSMALLINT sqlType, void* data, SQLLEN bufferLength,
                 SQLLEN* ind, SQLULEN size = 0, SQLSMALLINT digits = 0) {
    return odbcapi::SQLBindParameter(stmt, n, SQL_PARAM_INPUT, cType, sqlType, size, digits, data, bufferLength,
                                     ind);
  }
  // For attributes whose value is an integer carried in the pointer argument itself. Attributes
  // that take an address go through setPtr, and the variable behind that address must still exist
  // at each later execute.
  SQLRETURN setAttr(SQLINTEGER attribute, SQLULEN value) {
    return odbcapi::SQLSetStmtAttr(stmt, attribute, reinterpret_cast<SQLPOINTER>(value), 0);
  }
  SQLRETURN setPtr(SQLINTEGER attribute, void* value) { return odbcapi::SQLSetStmtAttr(stmt, attribute, value, 0); }
  // Not owned: it points at the object behind stmt and dangles once that handle is freed, so a
  // test that replaces stmt must set it again.
  STATEMENT_INFO* s_ = nullptr;
};

TEST_F(ExecuteTest, AnInsertSendsFormatAndValuesAndTheHostStoresTheRow) {
  ASSERT_EQ(prepare(L"INSERT INTO T (A, B, C, E) VALUES (?, ?, ?, ?)"), 0u);
  SQLINTEGER a = 7;
  char b[] = "h\xC3\xA9llo";  // UTF-8 client text, é in CCSID 37 on the host
  char c[] = "-1234.5";
  char e[] = "ab";
  SQLLEN nts = SQL_NTS;
  ASSERT_EQ(bind(1, SQL_C_SLONG, SQL_INTEGER, &a, 0, nullptr), SQL_SUCCESS);
  ASSERT_EQ(bind(2, SQL_C_CHAR, SQL_VARCHAR, b, sizeof b, &nts, 20), SQL_SUCCESS);
  ASSERT_EQ(bind(3, SQL_C_CHAR, SQL_DECIMAL, c, sizeof c, &nts, 9, 2), SQL_SUCCESS);
  ASSERT_EQ(bind(4, SQL_C_CHAR, SQL_CHAR, e, sizeof e, &nts, 4), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLExecute(stmt), SQL_SUCCESS) << state();
  // Two values come back changed by their columns: -1234.5 gains a digit to fill scale 2, and "ab"
  // is padded with blanks to the four characters of CHAR(4).
  EXPECT_EQ(rows("SELECT A, B, C, E FROM T"), R"([[7, "h\u00e9llo", "-1234.50", "ab  "]])");
  auto formats = host.events("param_format");
  ASSERT_EQ(formats.size(), 1u);
  // One entry per marker, in marker order, so this also fixes which binding went to which
  // position. All four were bound as input and therefore share one direction code.
  EXPECT_EQ(HostSim::text(formats[0], "types"), "497,449,485,453");
  EXPECT_EQ(HostSim::text(formats[0], "directions"), "F0,F0,F0,F0");
  EXPECT_EQ(count("param_error"), 0u);
  EXPECT_EQ(s_->state, STATEMENT_INFO::kExecuted);
}


// What the host saw of a statement: executes and marker formats.
struct Sent {
  std::size_t executes;
  std::size_t formats;
};

// Runs each refusal on a new statement and checks three things: the SQLSTATE, that the host's log
// gained neither an execute nor a marker format, and that the statement is still prepared.
TEST_F(ExecuteTest, ValidationRefusesBeforeAnythingIsSent) {
  SQLINTEGER a[2] = {1, 2};
  char b[2][21] = {"x", "y"};
  // The indicators probe the edges of the reserved values. SQL_LEN_DATA_AT_EXEC(10) is -10 - 100 =
  // -110, so lengths at execution start at -100 and -98 falls just outside them. It must be
  // refused as a bad length, not taken as data at execution.
  struct Case {
    const char* what;
    const wchar_t* sql;
    SQLLEN indicatorB;   // indicator of parameter 2 (rows 0 and 1)
    SQLULEN paramset;
    bool bindSecond;
    SQLRETURN expected;
    const char* sqlState;
  } cases[] = {
      {"an unbound marker", L"INSERT INTO T (A, B) VALUES (?, ?)", SQL_NTS, 1, false, SQL_ERROR, "07002"},
      {"indicator -4 on text", L"INSERT INTO T (A, B) VALUES (?, ?)", -4, 1, true, SQL_ERROR, "HY090"},
      {"indicator -98 on text", L"INSERT INTO T (A, B) VALUES (?, ?)", -98, 1, true, SQL_ERROR, "HY090"},
      {"data at execution in an array of 2", L"INSERT INTO T (A, B) VALUES (?, ?)", SQL_DATA_AT_EXEC, 2, true,
       SQL_ERROR, "HYC00"},
      {"length at execution in an array of 2", L"INSERT INTO T (A, B) VALUES (?, ?)", SQL_LEN_DATA_AT_EXEC(10), 2,
       true, SQL_ERROR, "HYC00"},
      {"an array on UPDATE", L"UPDATE T SET B = ? WHERE A = ?", SQL_NTS, 2, true, SQL_ERROR, "HYC00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Freeing the handle drops the bindings and the array size of the case before, which could
    // otherwise hide an unbound marker or turn a single row into an array. Clearing stmt makes
    // statement() allocate anew, and s_ must follow because the old object is gone.
    ASSERT_EQ(odbcapi::SQLFreeHandle(SQL_HANDLE_STMT, stmt), SQL_SUCCESS);
    stmt = SQL_NULL_HANDLE;
    s_ = &statement();
    // Taken before the prepare, so the later comparison covers the prepare as well as the execute.
    const std::size_t before = count("sql_request", 0x1805) + count("sql_request", 0x1E00);
    ASSERT_EQ(prepare(c.sql), 0u);
    ASSERT_EQ(setAttr(SQL_ATTR_PARAMSET_SIZE, c.paramset), SQL_SUCCESS);
    SQLLEN ind[2] = {SQL_NTS, SQL_NTS};
    SQLLEN indB[2] = {c.indicatorB, c.indicatorB};
    const bool update = std::wcsncmp(c.sql, L"UPDATE", 6) == 0;
    // The UPDATE names B before A, so the marker numbers swap: A is marker 2 there and marker 1 in
    // the INSERTs.
    ASSERT_EQ(bind(update ? 2 : 1, SQL_C_SLONG, SQL_INTEGER, a, 0, nullptr), SQL_SUCCESS);
    if (c.bindSecond) {
      ASSERT_EQ(bind(update ? 1 : 2, SQL_C_CHAR, SQL_VARCHAR, b, sizeof b[0], indB, 20), SQL_SUCCESS);
    }
    (void)ind;
    EXPECT_EQ(odbcapi::SQLExecute(stmt), c.expected);
    EXPECT_EQ(state(), c.sqlState);
    EXPECT_EQ(count("sql_request", 0x1805) + count("sql_request", 0x1E00), before) << "nothing is sent";
    EXPECT_EQ(s_->state, STATEMENT_INFO::kPrepared);
  }
}

// The same two indicators are tried on INSERT and on UPDATE, because an unassigned column ends
// differently: a new row gets NULL, while an existing row keeps what it had.
TEST_F(ExecuteTest, DefaultAndUnassignedIndicatorsReachTheHost) {
  database(R"x("sql": ["INSERT INTO T (A, B, G) VALUES (5, 'kept', 7)"])x");
  ASSERT_EQ(prepare(L"INSERT INTO T (A, B, G) VALUES (?, ?, ?)"), 0u);
  SQLINTEGER a = 1;
  char b[] = "new";
  SQLSMALLINT g = 9;
  // A fixed-size C type takes its length from the type, so indicator 0 on A still sends the value
  // 1. B and G hold real data that must not arrive.
  SQLLEN indA = 0, indB = SQL_COLUMN_IGNORE, indG = SQL_DEFAULT_PARAM;
  ASSERT_EQ(bind(1, SQL_C_SLONG, SQL_INTEGER, &a, 0, &indA), SQL_SUCCESS);
  ASSERT_EQ(bind(2, SQL_C_CHAR, SQL_VARCHAR, b, sizeof b, &indB, 20), SQL_SUCCESS);
  ASSERT_EQ(bind(3, SQL_C_SSHORT, SQL_SMALLINT, &g, 0, &indG), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLExecute(stmt), SQL_SUCCESS) << textOf(stmt);
  auto values = host.events("param_values");
  ASSERT_EQ(values.size(), 1u);
  // Looks at the values as the host decoded them: "new" and 9 were replaced by the indicators
  // before SQLite was involved.
  EXPECT_NE(values[0].find(R"("first": [[1, "IGNORE", "DEFAULT"]])"), std::string::npos) << values[0];
  EXPECT_EQ(rows("SELECT A, B, G FROM T WHERE A = 1"), "[[1, null, 42]]");

  ASSERT_EQ(prepare(L"UPDATE T SET B = ?, G = ? WHERE A = ?"), 0u);
  a = 5;
  indB = -7;  // the host's own unassigned indicator, taken as SQL_COLUMN_IGNORE
  ASSERT_EQ(bind(1, SQL_C_CHAR, SQL_VARCHAR, b, sizeof b, &indB, 20), SQL_SUCCESS);
  ASSERT_EQ(bind(2, SQL_C_SSHORT, SQL_SMALLINT, &g, 0, &indG), SQL_SUCCESS);
  ASSERT_EQ(bind(3, SQL_C_SLONG, SQL_INTEGER, &a, 0, &indA), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLExecute(stmt), SQL_SUCCESS) << state();
  // B keeps 'kept' from the row inserted at the start, and G goes from 7 to its default of 42.
  EXPECT_EQ(rows("SELECT A, B, G FROM T WHERE A = 5"), R"([[5, "kept", 42]])");
}

// T is empty, so key 999 matches nothing, and the row count is 0 under both versions; just the
// return code differs.
TEST_F(ExecuteTest, UpdateOrDeleteOfNoRowIsNoDataUnderOdbc3AndSuccessUnderOdbc2) {
  SQLINTEGER a = 999;
  for (std::uint8_t version3 : {1, 0}) {
    for (const wchar_t* sql : {L"UPDATE T SET H = 1 WHERE A = ?", L"DELETE FROM T WHERE A = ?"}) {
      SCOPED_TRACE(std::to_string(version3));
      ASSERT_EQ(prepare(sql), 0u);
      ASSERT_EQ(bind(1, SQL_C_SLONG, SQL_INTEGER, &a, 0, nullptr), SQL_SUCCESS);
      // The environment was set to ODBC 3 in the fixture, so the version is switched on the
      // statement's own error list, after the prepare and before the execute that reads it.
      s_->errList.odbcVersion3 = version3;
      EXPECT_EQ(odbcapi::SQLExecute(stmt), version3 ? SQL_NO_DATA : SQL_SUCCESS) << state();
      EXPECT_EQ(s_->req.rowsAffected, 0);
    }
  }
  // The loop ends with the flag at 0, so it is put back. With row 999 present the same UPDATE then
  // returns success under ODBC 3, which ties SQL_NO_DATA to the row count and not to the statement
  // kind.
  s_->errList.odbcVersion3 = 1;
  database(R"x("sql": ["INSERT INTO T (A) VALUES (999)"])x");
  ASSERT_EQ(prepare(L"UPDATE T SET H = 1 WHERE A = ?"), 0u);
  ASSERT_EQ(bind(1, SQL_C_SLONG, SQL_INTEGER, &a, 0, nullptr), SQL_SUCCESS);
  EXPECT_EQ(odbcapi::SQLExecute(stmt), SQL_SUCCESS) << state();
  EXPECT_EQ(s_->req.rowsAffected, 1);
}

// One parameter set for row-wise binding: each value sits beside its own indicator, and
// sizeof(Row), padding included, is the step from one set to the next.
struct Row {
  SQLINTEGER a;
  SQLLEN aInd;
  char b[21];
  SQLLEN bLen;
};

TEST_F(ExecuteTest, ArraysOfAThousandRowsGoInOneExecuteRowAndColumnWise) {
  constexpr int kRows = 1000;
  ASSERT_EQ(prepare(L"INSERT INTO T (A, B) VALUES (?, ?)"), 0u);
  SQLULEN processed = 0;
  // 99 is none of the ODBC parameter status values, so an entry the driver never wrote stands out.
  std::vector<SQLUSMALLINT> status(kRows, 99);
  ASSERT_EQ(setAttr(SQL_ATTR_PARAMSET_SIZE, kRows), SQL_SUCCESS);
  ASSERT_EQ(setPtr(SQL_ATTR_PARAMS_PROCESSED_PTR, &processed), SQL_SUCCESS);
  ASSERT_EQ(setPtr(SQL_ATTR_PARAM_STATUS_PTR, status.data()), SQL_SUCCESS);
  // Column-wise.
  std::vector<SQLINTEGER> a(kRows);
  std::vector<char> b(kRows * 21);
  std::vector<SQLLEN> bLen(kRows);
  for (int r = 0; r < kRows; ++r) {
    a[r] = r + 1;
    std::snprintf(&b[r * 21], 21, "c%d", r);
    // Rows 0, 10, 20 and so on are NULL, 100 in all, which leaves the 900 that COUNT(B) reports.
    // The keys 1 to 1000 sum to 1000 * 1001 / 2 = 500500.
    bLen[r] = r % 10 == 0 ? SQL_NULL_DATA : SQL_NTS;
  }
  ASSERT_EQ(bind(1, SQL_C_SLONG, SQL_INTEGER, a.data(), 0, nullptr), SQL_SUCCESS);
  // In column-wise binding the buffer length of 21 is also the distance between array elements, so
  // it must match the spacing used to fill b.
  ASSERT_EQ(bind(2, SQL_C_CHAR, SQL_VARCHAR, b.data(), 21, bLen.data(), 20), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLExecute(stmt), SQL_SUCCESS) << state();
  EXPECT_EQ(count("sql_request", 0x1805), 1u);
  EXPECT_EQ(processed, static_cast<SQLULEN>(kRows));
  EXPECT_EQ(std::count(status.begin(), status.end(), SQL_PARAM_SUCCESS), kRows);
  EXPECT_EQ(rows("SELECT COUNT(*), COUNT(B), SUM(A), MAX(B) FROM T"), R"([[1000, 900, 500500, "c999"]])");
  EXPECT_EQ(rows("SELECT B FROM T WHERE A = 2"), R"([["c1"]])");

  // Row-wise, with a bind offset that moves every pointer one row on.
  std::vector<Row> rowsBound(kRows + 1);
  for (int r = 0; r <= kRows; ++r) {
    rowsBound[r].a = 5000 + r;
    rowsBound[r].aInd = 0;
    std::snprintf(rowsBound[r].b, sizeof rowsBound[r].b, "r%d", r);
    rowsBound[r].bLen = static_cast<SQLLEN>(std::strlen(rowsBound[r].b));
  }
  // Read at execute time and added to the data and indicator addresses alike, which is why the
  // bindings below can name element 0.
  SQLULEN offset = sizeof(Row);
  ASSERT_EQ(setAttr(SQL_ATTR_PARAM_BIND_TYPE, sizeof(Row)), SQL_SUCCESS);
  ASSERT_EQ(setPtr(SQL_ATTR_PARAM_BIND_OFFSET_PTR, &offset), SQL_SUCCESS);
  ASSERT_EQ(bind(1, SQL_C_SLONG, SQL_INTEGER, &rowsBound[0].a, 0, &rowsBound[0].aInd), SQL_SUCCESS);
  ASSERT_EQ(bind(2, SQL_C_CHAR, SQL_VARCHAR, rowsBound[0].b, sizeof rowsBound[0].b, &rowsBound[0].bLen, 20),
            SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLExecute(stmt), SQL_SUCCESS) << state();
  // The statement was not prepared again, and the array size, status and processed pointers carry
  // over from the first half; the count of 2 includes the column-wise execute.
  EXPECT_EQ(count("sql_request", 0x1805), 2u);
  EXPECT_EQ(processed, static_cast<SQLULEN>(kRows));
  EXPECT_EQ(rows("SELECT COUNT(*), MIN(A), MAX(A), MIN(B) FROM T WHERE A >= 5000"),
            R"([[1000, 5001, 6000, "r1"]])");
  EXPECT_EQ(rows("SELECT B FROM T WHERE A = 6000"), R"([["r1000"]])");
}

// Key 4 is already in the table, so rows 1 to 3 are stored, row 4 hits the duplicate and row 5 is
// not tried. Both rounds leave the same rows and statuses; autocommit changes the return code and
// whether uncommitted work remains.
TEST_F(ExecuteTest, AHostFailingRowFourOfFiveFillsTheStatusArrayAndTheProcessedCount) {
  for (bool autocommit : {true, false}) {
    SCOPED_TRACE(autocommit ? "autocommit" : "no autocommit");
    // The DELETE is needed for the second round, where keys 1 to 3 left by the first would make
    // row 1 fail instead of row 4.
    database(R"x("sql": ["DELETE FROM T", "INSERT INTO T (A) VALUES (4)"])x");
    conn().autocommit = autocommit;
    ASSERT_EQ(prepare(L"INSERT INTO T (A) VALUES (?)"), 0u);
    SQLINTEGER a[5] = {1, 2, 3, 4, 5};
    SQLULEN processed = 0;
    SQLUSMALLINT status[5] = {99, 99, 99, 99, 99};
    ASSERT_EQ(setAttr(SQL_ATTR_PARAMSET_SIZE, 5), SQL_SUCCESS);
    ASSERT_EQ(setPtr(SQL_ATTR_PARAMS_PROCESSED_PTR, &processed), SQL_SUCCESS);
    ASSERT_EQ(setPtr(SQL_ATTR_PARAM_STATUS_PTR, status), SQL_SUCCESS);
    ASSERT_EQ(bind(1, SQL_C_SLONG, SQL_INTEGER, a, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(odbcapi::SQLExecute(stmt), autocommit ? SQL_SUCCESS_WITH_INFO : SQL_ERROR);
    EXPECT_EQ(state().substr(0, 2), "23") << "a duplicate key";
    // The failing row counts as processed: three stored plus the one in error.
    EXPECT_EQ(processed, 4u);
    // The values are SQL_PARAM_SUCCESS (0) three times, SQL_PARAM_ERROR (5) for row 4 and
    // SQL_PARAM_UNUSED (7) for row 5.
    EXPECT_EQ(std::vector<int>(status, status + 5), (std::vector<int>{0, 0, 0, 5, 7}));
    EXPECT_EQ(rows("SELECT A FROM T ORDER BY A"), "[[1], [2], [3], [4]]");
    EXPECT_EQ(conn().hasUncommittedWork(), !autocommit);
    conn().forgetWork();
  }
}

// Four executes of one prepared statement, each changing the bound variables in place. The value
// lengths run 3, 3, 11, 11, so a format is due on the first and the third execute.
TEST_F(ExecuteTest, TheValueBufferIsReusedAndTheFormatResentOnlyAfterALengthChange) {
  ASSERT_EQ(prepare(L"INSERT INTO T (A, B) VALUES (?, ?)"), 0u);
  SQLINTEGER a = 1;
  char b[21] = "abc";
  SQLLEN nts = SQL_NTS;
  ASSERT_EQ(bind(1, SQL_C_SLONG, SQL_INTEGER, &a, 0, nullptr), SQL_SUCCESS);
  ASSERT_EQ(bind(2, SQL_C_CHAR, SQL_VARCHAR, b, sizeof b, &nts, 20), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLExecute(stmt), SQL_SUCCESS) << state();
  // Kept just to compare addresses: an equal pointer after the next execute shows that the value
  // buffer was not allocated again.
  const unsigned char* buffer = s_->paramValues.get();
  a = 2;
  std::strcpy(b, "xyz");  // same length: same format, same buffer
  ASSERT_EQ(odbcapi::SQLExecute(stmt), SQL_SUCCESS) << state();
  EXPECT_EQ(count("sql_request", 0x1E00), 1u);
  EXPECT_EQ(s_->paramValues.get(), buffer);
  a = 3;
  std::strcpy(b, "longer text");  // the length the format carries changes
  ASSERT_EQ(odbcapi::SQLExecute(stmt), SQL_SUCCESS) << state();
  EXPECT_EQ(count("sql_request", 0x1E00), 2u);
  a = 4;
  std::strcpy(b, "other words");
  ASSERT_EQ(odbcapi::SQLExecute(stmt), SQL_SUCCESS) << state();
  EXPECT_EQ(count("sql_request", 0x1E00), 2u);
  EXPECT_EQ(count("sql_request", 0x1805), 4u);
  EXPECT_EQ(rows("SELECT A, B FROM T ORDER BY A"),
            R"([[1, "abc"], [2, "xyz"], [3, "longer text"], [4, "other words"]])");
  auto formats = host.events("param_format");
  ASSERT_EQ(formats.size(), 2u);
  // The format carries the length of the current value plus a two-byte length prefix, not the
  // declared 20: "abc" gives 3 + 2 = 5 and "longer text" gives 11 + 2 = 13. The integer stays at
  // 4.
  EXPECT_EQ(HostSim::text(formats[0], "lengths"), "4,5");
  EXPECT_EQ(HostSim::text(formats[1], "lengths"), "4,13");
}

// Checks the size arithmetic directly first, then through SQLExecute with an array whose values
// are too large together.
TEST_F(ExecuteTest, SizesThatDoNotFitOneRequestAreRefusedWithHY001BeforeSending) {
  std::uint64_t out = 0;
  // A format takes 16 bytes plus 64 for each marker, so two markers need 144.
  EXPECT_TRUE(odbcexec::formatSize(2, out));
  EXPECT_EQ(out, 16u + 128u);
  // The buffer takes 20 bytes plus, for each row, its data and two bytes per marker: 20 + 3 * (10
  // + 2 * 2) = 62.
  EXPECT_TRUE(odbcexec::valueBufferSize(2, 10, 3, out));
  EXPECT_EQ(out, 20u + 3u * 14u);
  // By the same formula this needs 20 + 70000 * 32004 = 2,240,280,020 bytes, above the signed
  // 32-bit maximum of 2,147,483,647 but below 4 GiB, so a check against the unsigned 32-bit range
  // would let it through.
  EXPECT_FALSE(odbcexec::valueBufferSize(1, 32002, 70000, out));
  // These three wrap around in 64 bits. Unchecked arithmetic would give 19, 17 and 16 bytes, small
  // sizes that look valid, so overflow has to be caught during the calculation and not by testing
  // the result.
  EXPECT_FALSE(odbcexec::valueBufferSize(UINT64_MAX / 2, 1, 1, out));
  EXPECT_FALSE(odbcexec::valueBufferSize(1, 1, UINT64_MAX, out));
  EXPECT_FALSE(odbcexec::formatSize(UINT64_MAX / 64 + 1, out));

  // Three values of 32,002 bytes in each of 32,767 rows: over 3 GB.
  database(R"x("sql": ["CREATE TABLE W (WA VARCHAR(32000), WB VARCHAR(32000), WC VARCHAR(32000))"])x");
  ASSERT_EQ(prepare(L"INSERT INTO W (WA, WB, WC) VALUES (?, ?, ?)"), 0u);
  // Holds a single value although the array claims 32,767 rows. The refusal must therefore come
  // from the sizes alone, before later rows are read, or the driver would run past this buffer.
  SQLWCHAR text[4] = {'a', 'b', 0, 0};
  // Starts at 77 so that the expected 0 proves the driver wrote the count even though it refused
  // the execute.
  SQLULEN processed = 77;
  ASSERT_EQ(setAttr(SQL_ATTR_PARAMSET_SIZE, 32767), SQL_SUCCESS);
  ASSERT_EQ(setPtr(SQL_ATTR_PARAMS_PROCESSED_PTR, &processed), SQL_SUCCESS);
  for (SQLUSMALLINT n = 1; n <= 3; ++n) {
    ASSERT_EQ(bind(n, SQL_C_WCHAR, SQL_WVARCHAR, text, sizeof text, nullptr, 32000), SQL_SUCCESS);
  }
  EXPECT_EQ(odbcapi::SQLExecute(stmt), SQL_ERROR);
  EXPECT_EQ(state(), "HY001");
  EXPECT_EQ(processed, 0u);
  EXPECT_EQ(count("sql_request", 0x1E00) + count("sql_request", 0x1805), 0u);
}

// Both calls need a prepared statement. The same handle then reports its two markers, so the
// earlier error does not stick.
TEST_F(ExecuteTest, ExecuteBeforePrepareIsAFunctionSequenceError) {
  statement();
  EXPECT_EQ(odbcapi::SQLExecute(stmt), SQL_ERROR);
  EXPECT_EQ(state(), "HY010");
  SQLSMALLINT n = -1;
  EXPECT_EQ(odbcapi::SQLNumParams(stmt, &n), SQL_ERROR);
  ASSERT_EQ(prepare(L"INSERT INTO T (A, B) VALUES (?, ?)"), 0u);
  EXPECT_EQ(odbcapi::SQLNumParams(stmt, &n), SQL_SUCCESS);
  EXPECT_EQ(n, 2);
}

// Each natural C type into the column that suits it, and NULL of each.
TEST_F(ExecuteTest, EveryCTypeConvertsIntoItsHostColumn) {
  // The digits are an unscaled integer with the low byte first: 0x3039 is 12345, and scale 2 makes
  // it 123.45. Sign 1 means positive.
  SQL_NUMERIC_STRUCT numeric{};
  numeric.precision = 9;
  numeric.scale = 2;
  numeric.sign = 1;
  numeric.val[0] = 0x39;  // 12345 little-endian
  numeric.val[1] = 0x30;
  // The last member counts billionths of a second, so 123456000 is .123456, exactly the six digits
  // the stored text shows.
  SQL_TIMESTAMP_STRUCT ts{2024, 2, 29, 23, 59, 58, 123456000};
  SQL_DATE_STRUCT date{2024, 2, 29};
  const SQLWCHAR wide[] = {'w', 0xEF, 'd', 'e', 0};
  struct Case {
    const char* column;
    SQLSMALLINT cType;
    SQLSMALLINT sqlType;
    std::vector<unsigned char> value;
    const char* stored;  // the SQLite value as JSON
  };
  auto bytesOf = [](const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    return std::vector<unsigned char>(b, b + n);
  };
  const std::int8_t tiny = -5;
  // The unsigned values lie above the signed range of their width, so a wrong sign shows at once:
  // 200 would arrive as -56, 60000 as -5536 and 4000000000 as -294967296.
  const std::uint8_t utiny = 200;
  const std::int16_t shortValue = -300;
  const std::uint16_t ushort = 60000;
  const std::int32_t slong = -2000000000;
  const std::uint32_t ulong = 4000000000u;
  const std::int64_t big = (std::int64_t{1} << 40) + 3;
  const float f = 1.5f;
  const double d = 2.25;
  const unsigned char bit = 1;
  const char text[] = "98.7";
  const char tsText[] = "2024-02-29 23:59:58.5";
  const Case cases[] = {
      {"G", SQL_C_STINYINT, SQL_SMALLINT, bytesOf(&tiny, 1), "-5"},
      {"G", SQL_C_UTINYINT, SQL_SMALLINT, bytesOf(&utiny, 1), "200"},
      {"G", SQL_C_SSHORT, SQL_SMALLINT, bytesOf(&shortValue, 2), "-300"},
      {"H", SQL_C_USHORT, SQL_BIGINT, bytesOf(&ushort, 2), "60000"},
      {"H", SQL_C_SLONG, SQL_BIGINT, bytesOf(&slong, 4), "-2000000000"},
      {"H", SQL_C_ULONG, SQL_BIGINT, bytesOf(&ulong, 4), "4000000000"},
      {"H", SQL_C_SBIGINT, SQL_BIGINT, bytesOf(&big, 8), "1099511627779"},
      {"F", SQL_C_FLOAT, SQL_DOUBLE, bytesOf(&f, 4), "1.5"},
      {"F", SQL_C_DOUBLE, SQL_DOUBLE, bytesOf(&d, 8), "2.25"},
      {"G", SQL_C_BIT, SQL_SMALLINT, bytesOf(&bit, 1), "1"},
      {"C", SQL_C_NUMERIC, SQL_DECIMAL, bytesOf(&numeric, sizeof numeric), "\"123.45\""},
      {"C", SQL_C_CHAR, SQL_DECIMAL, bytesOf(text, sizeof text), "\"98.70\""},
      {"B", SQL_C_WCHAR, SQL_WVARCHAR, bytesOf(wide, sizeof wide), "\"w\\u00efde\""},
      // A number into a varying text marker: its digits go behind the length prefix.
      {"B", SQL_C_SSHORT, SQL_VARCHAR, bytesOf(&shortValue, 2), "\"-300\""},
      {"D", SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, bytesOf(&ts, sizeof ts), "\"2024-02-29-23.59.58.123456\""},
      {"D", SQL_C_TYPE_DATE, SQL_TYPE_TIMESTAMP, bytesOf(&date, sizeof date), "\"2024-02-29-00.00.00.000000\""},
      {"D", SQL_C_CHAR, SQL_TYPE_TIMESTAMP, bytesOf(tsText, sizeof tsText), "\"2024-02-29-23.59.58.500000\""},
  };
  // Counts up for each case and again for its NULL run, giving each INSERT its own primary key, by
  // which the row is read back.
  SQLINTEGER key = 0;
  for (const Case& c : cases) {
    for (bool null : {false, true}) {
      SCOPED_TRACE(std::string(c.column) + " C type " + std::to_string(c.cType) + (null ? " NULL" : ""));
      ++key;
      const std::wstring column(c.column, c.column + std::strlen(c.column));
      ASSERT_EQ(prepare(L"INSERT INTO T (A, " + column + L") VALUES (?, ?)"), 0u);
      std::vector<unsigned char> value = c.value;
      // Text uses its terminator and other types their byte size. For NULL the data buffer still
      // holds the real value, so a driver that ignored the indicator would store it.
      SQLLEN ind = null ? SQL_NULL_DATA
                        : (c.cType == SQL_C_CHAR || c.cType == SQL_C_WCHAR) ? SQL_NTS
                                                                            : static_cast<SQLLEN>(value.size());
      ASSERT_EQ(bind(1, SQL_C_SLONG, SQL_INTEGER, &key, 0, nullptr), SQL_SUCCESS);
      // Just the numeric case passes two decimal digits. The text "98.7" is bound to the decimal
      // column with 0 digits and still stores 98.70, so the fraction must not be cut to the bound
      // digits.
      ASSERT_EQ(bind(2, c.cType, c.sqlType, value.data(), static_cast<SQLLEN>(value.size()), &ind, 26,
                     c.cType == SQL_C_NUMERIC ? 2 : 0),
                SQL_SUCCESS);
      ASSERT_EQ(odbcapi::SQLExecute(stmt), SQL_SUCCESS) << textOf(stmt);
      EXPECT_EQ(rows("SELECT " + std::string(c.column) + " FROM T WHERE A = " + std::to_string(key)),
                "[[" + std::string(null ? "null" : c.stored) + "]]");
    }
  }
  EXPECT_EQ(count("param_error"), 0u);
}

// A value fills its field to the last byte and no further: the field
// behind it keeps its own value, and one byte more is refused.
TEST_F(ExecuteTest, AValueFillsItsFieldAndNeverTheNext) {
  database(R"x("sql": ["CREATE TABLE V (K INTEGER, S VARCHAR(10), U VARGRAPHIC(4), N INTEGER)"])x");
  ASSERT_EQ(prepare(L"INSERT INTO V (K, S, U, N) VALUES (?, ?, ?, ?)"), 0u);
  SQLINTEGER k = 1, n = 77;
  // Room for eleven characters and the terminator, as the second execute needs one character more
  // than VARCHAR(10) holds.
  char text[12] = "0123456789";
  SQLINTEGER number = -123;  // four characters into a VARGRAPHIC(4)
  SQLLEN nts = SQL_NTS;
  ASSERT_EQ(bind(1, SQL_C_SLONG, SQL_INTEGER, &k, 0, nullptr), SQL_SUCCESS);
  ASSERT_EQ(bind(2, SQL_C_CHAR, SQL_VARCHAR, text, sizeof text, &nts, 10), SQL_SUCCESS);
  ASSERT_EQ(bind(3, SQL_C_SLONG, SQL_WVARCHAR, &number, 0, nullptr), SQL_SUCCESS);
  ASSERT_EQ(bind(4, SQL_C_SLONG, SQL_INTEGER, &n, 0, nullptr), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLExecute(stmt), SQL_SUCCESS) << textOf(stmt);
  // (SQLite gives a VARGRAPHIC column numeric affinity: the text "-123" is kept as a number.)
  EXPECT_EQ(rows("SELECT K, S, U, N FROM V"), R"([[1, "0123456789", -123, 77]])");
  k = 2;
  std::strcpy(text, "0123456789A");
  EXPECT_EQ(odbcapi::SQLExecute(stmt), SQL_ERROR);
  EXPECT_EQ(state(), "22001");
  k = 3;
  // Back to a short text so that the number alone can fail: -1234 needs five characters where U
  // holds four.
  std::strcpy(text, "x");
  number = -1234;
  EXPECT_EQ(odbcapi::SQLExecute(stmt), SQL_ERROR);
  EXPECT_EQ(state(), "22001");
  EXPECT_EQ(rows("SELECT COUNT(*) FROM V"), "[[1]]");
}

// The counterpart of the host failing a row: here row 2 fails in the driver while the array is
// being converted.
TEST_F(ExecuteTest, ARowThatCannotBeConvertedStopsTheArrayBeforeAnythingIsSent) {
  ASSERT_EQ(prepare(L"INSERT INTO T (A, C) VALUES (?, ?)"), 0u);
  SQLINTEGER a[3] = {1, 2, 3};
  char c[3][8] = {"1.5", "x!", "2.5"};
  SQLLEN nts[3] = {SQL_NTS, SQL_NTS, SQL_NTS};
  SQLULEN processed = 0;
  SQLUSMALLINT status[3] = {99, 99, 99};
  ASSERT_EQ(setAttr(SQL_ATTR_PARAMSET_SIZE, 3), SQL_SUCCESS);
  ASSERT_EQ(setPtr(SQL_ATTR_PARAMS_PROCESSED_PTR, &processed), SQL_SUCCESS);
  ASSERT_EQ(setPtr(SQL_ATTR_PARAM_STATUS_PTR, status), SQL_SUCCESS);
  ASSERT_EQ(bind(1, SQL_C_SLONG, SQL_INTEGER, a, 0, nullptr), SQL_SUCCESS);
  ASSERT_EQ(bind(2, SQL_C_CHAR, SQL_DECIMAL, c, 8, nts, 9, 2), SQL_SUCCESS);
  EXPECT_EQ(odbcapi::SQLExecute(stmt), SQL_ERROR);
  EXPECT_EQ(state(), "22018");
  EXPECT_EQ(processed, 2u);
  // Row 1 converted well but was never executed, so it is reported unused (7) and not successful;
  // row 2 carries the error (5). The processed count of 2 still includes the failing row.
  EXPECT_EQ(std::vector<int>(status, status + 3), (std::vector<int>{7, 5, 7})) << "no row ran";
  EXPECT_EQ(count("sql_request", 0x1805), 0u);
  EXPECT_EQ(rows("SELECT COUNT(*) FROM T"), "[[0]]");
}

// Binds before any statement text exists, so the bindings must be kept until SQLExecDirect meets
// the markers.
TEST_F(ExecuteTest, ExecDirectRunsAStatementWithMarkersThroughItsEntryPoint) {
  SQLINTEGER a = 11;
  char b[] = "direct";
  SQLLEN nts = SQL_NTS;
  statement();
  ASSERT_EQ(bind(1, SQL_C_SLONG, SQL_INTEGER, &a, 0, nullptr), SQL_SUCCESS);
  ASSERT_EQ(bind(2, SQL_C_CHAR, SQL_VARCHAR, b, sizeof b, &nts, 20), SQL_SUCCESS);
  SQLCHAR sql[] = "INSERT INTO T (A, B) VALUES (?, ?)";
  ASSERT_EQ(odbcapi::SQLExecDirect(stmt, sql, SQL_NTS), SQL_SUCCESS) << textOf(stmt);
  SQLLEN n = 0;
  ASSERT_EQ(odbcapi::SQLRowCount(stmt, &n), SQL_SUCCESS);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(rows("SELECT A, B FROM T"), R"([[11, "direct"]])");
  // Run directly, never prepared for the application: SQLExecute refuses.
  EXPECT_EQ(odbcapi::SQLExecute(stmt), SQL_ERROR);
  EXPECT_EQ(state(), "HY010");
  // SQL_RESET_PARAMS lets the bindings go: the markers are unbound again.
  ASSERT_EQ(odbcapi::SQLFreeStmt(stmt, SQL_RESET_PARAMS), SQL_SUCCESS);
  // The same text succeeded earlier, so 07002 comes from the dropped bindings and not from the
  // statement.
  EXPECT_EQ(odbcapi::SQLExecDirect(stmt, sql, SQL_NTS), SQL_ERROR);
  EXPECT_EQ(state(), "07002");
}

}  // namespace
}  // namespace dstest
