// Result columns as the application sees them through the entry points:
// SQLDescribeCol and SQLColAttribute in their three forms against the
// table's declared schema, the pointer fields of the implementation row
// descriptor refused without writing anything, and every entry point of
// the fetch made to throw inside its call boundary.
#include <cstring>
#include <string>
#include <utility>

#include "fetch_fixture.hpp"
#include "odbc_boundary.hpp"
#include "odbcapi.hpp"
#include "odbcapi_fetch.hpp"

namespace fetchtest {
namespace {

// Checks what a statement tells about its result columns, and how its entry points behave when
// they fail. SetUp creates a table of eight columns with a single row and leaves a SELECT on it
// open before that row. The metadata tests compare each column with kSchema and never fetch. The
// boundary test does move the cursor, and it relies on there being exactly one row.
class DescribeTest : public FetchTest {
 public:
  void SetUp() override {
    FetchTest::SetUp();
    database(R"x("sql": ["CREATE TABLE S (ID INTEGER, NAME VARCHAR(30), AMOUNT DECIMAL(15,2), )x"
             R"x(WHEN_ TIMESTAMP, CODE CHAR(4), SMALL SMALLINT, RATIO DOUBLE, DAY DATE)", )x"
             R"x("INSERT INTO S VALUES (1, 'x', 2.5, '2024-01-02-03.04.05.000000', 'ab', 3, 0.5, '2024-01-02')"])x");
    SQLCHAR sql[] = "SELECT ID, NAME, AMOUNT, WHEN_, CODE, SMALL, RATIO, DAY FROM S";
    ASSERT_EQ(odbcapi::SQLExecDirect(stmt, sql, SQL_NTS), SQL_SUCCESS);
  }
};

// What one result column is expected to report: size is the column size and digits the decimal
// digits that SQLDescribeCol returns.
struct Column {
  const char* name;
  SQLSMALLINT type;
  SQLULEN size;
  SQLSMALLINT digits;
};
// Indexed by column number minus one, so the order must stay that of the SELECT list in SetUp:
// column 3 is kSchema[2], AMOUNT. Sizes count digits for the numeric types and characters for the
// others, as in 10 for a date written 2024-01-02.
const Column kSchema[] = {{"ID", SQL_INTEGER, 10, 0},        {"NAME", SQL_VARCHAR, 30, 0},
                          {"AMOUNT", SQL_DECIMAL, 15, 2},    {"WHEN_", SQL_TYPE_TIMESTAMP, 26, 6},
                          {"CODE", SQL_CHAR, 4, 0},          {"SMALL", SQL_SMALLINT, 5, 0},
                          {"RATIO", SQL_DOUBLE, 15, 0},      {"DAY", SQL_TYPE_DATE, 10, 0}};

// Describes each column as char, as two-byte SQLWCHAR and as wchar_t, then tries a buffer that is
// too short and column numbers outside the result.
TEST_F(DescribeTest, DescribeColInEveryFormMatchesTheSchema) {
  SQLSMALLINT count = 0;
  ASSERT_EQ(odbcapi::SQLNumResultCols(stmt, &count), SQL_SUCCESS);
  ASSERT_EQ(count, 8);
  for (SQLUSMALLINT c = 1; c <= 8; ++c) {
    const Column& want = kSchema[c - 1];
    SCOPED_TRACE(want.name);
    SQLCHAR narrow[32] = {};
    SQLWCHAR utf16[32] = {};
    wchar_t wide[32] = {};
    SQLSMALLINT length = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    ASSERT_EQ(odbcapi::SQLDescribeCol(stmt, c, narrow, 32, &length, &type, &size, &digits, &nullable), SQL_SUCCESS);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(narrow)), want.name);
    EXPECT_EQ(length, static_cast<SQLSMALLINT>(std::strlen(want.name)));
    EXPECT_EQ(type, want.type);
    // The size of the timestamp column is not compared; its type and its six fractional digits
    // still are.
    if (want.type != SQL_TYPE_TIMESTAMP) {
      EXPECT_EQ(size, want.size);
    }
    EXPECT_EQ(digits, want.digits);
    EXPECT_EQ(nullable, SQL_NULLABLE);
    ASSERT_EQ(odbcapi::SQLDescribeColW(stmt, c, utf16, 32, &length, &type, &size, &digits, &nullable), SQL_SUCCESS);
    // Widening the expected name char by char is enough because the names in kSchema are plain
    // ASCII.
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(utf16)),
              std::u16string(want.name, want.name + std::strlen(want.name)));
    EXPECT_EQ(length, static_cast<SQLSMALLINT>(std::strlen(want.name)));
    // Type, size, digits and nullable are passed as null here: an application may leave out the
    // outputs it does not want.
    ASSERT_EQ(odbcapi::cow_SQLDescribeCol(stmt, c, wide, 32, &length, nullptr, nullptr, nullptr, nullptr),
              SQL_SUCCESS);
    EXPECT_EQ(std::wstring(wide), std::wstring(want.name, want.name + std::strlen(want.name)));
  }
  // A name cut to the buffer: 01004 and the whole length.
  SQLCHAR small[3] = {'#', '#', '#'};
  SQLSMALLINT length = 0;
  EXPECT_EQ(odbcapi::SQLDescribeCol(stmt, 3, small, 3, &length, nullptr, nullptr, nullptr, nullptr),
            SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(small)), "AM");
  EXPECT_EQ(length, 6);
  // Column 9 is one past the last of the eight. For column 0, the bookmark column in ODBC, only
  // the refusal itself is checked further down, not its SQLSTATE.
  EXPECT_EQ(odbcapi::SQLDescribeCol(stmt, 9, small, 3, &length, nullptr, nullptr, nullptr, nullptr), SQL_ERROR);
  EXPECT_EQ(states(), std::vector<std::string>{"07009"});
  EXPECT_EQ(odbcapi::SQLDescribeCol(stmt, 0, small, 3, &length, nullptr, nullptr, nullptr, nullptr), SQL_ERROR);
}

// Reads the attributes one at a time. Numbers come back through the last argument and strings
// through the buffer, so each call passes null for the one it does not use.
TEST_F(DescribeTest, ColAttributeFieldsMatchTheSchema) {
  for (SQLUSMALLINT c = 1; c <= 8; ++c) {
    const Column& want = kSchema[c - 1];
    SCOPED_TRACE(want.name);
    SQLLEN number = -1;
    ASSERT_EQ(odbcapi::SQLColAttribute(stmt, c, SQL_DESC_CONCISE_TYPE, nullptr, 0, nullptr, &number), SQL_SUCCESS);
    EXPECT_EQ(number, want.type);
    ASSERT_EQ(odbcapi::SQLColAttribute(stmt, c, SQL_DESC_NULLABLE, nullptr, 0, nullptr, &number), SQL_SUCCESS);
    EXPECT_EQ(number, SQL_NULLABLE);
    // Precision and scale are compared for AMOUNT alone, declared DECIMAL(15,2); the declared
    // length is compared for the two character columns, NAME and CODE.
    if (want.type == SQL_DECIMAL) {
      ASSERT_EQ(odbcapi::SQLColAttribute(stmt, c, SQL_DESC_PRECISION, nullptr, 0, nullptr, &number), SQL_SUCCESS);
      EXPECT_EQ(number, 15);
      ASSERT_EQ(odbcapi::SQLColAttribute(stmt, c, SQL_DESC_SCALE, nullptr, 0, nullptr, &number), SQL_SUCCESS);
      EXPECT_EQ(number, 2);
    }
    if (want.type == SQL_VARCHAR || want.type == SQL_CHAR) {
      ASSERT_EQ(odbcapi::SQLColAttribute(stmt, c, SQL_DESC_LENGTH, nullptr, 0, nullptr, &number), SQL_SUCCESS);
      EXPECT_EQ(number, static_cast<SQLLEN>(want.size));
    }
    char name[32] = {};
    SQLSMALLINT length = 0;
    ASSERT_EQ(odbcapi::SQLColAttribute(stmt, c, SQL_DESC_NAME, name, sizeof name, &length, nullptr), SQL_SUCCESS);
    EXPECT_EQ(std::string(name), want.name);
    EXPECT_EQ(length, static_cast<SQLSMALLINT>(std::strlen(want.name)));
    SQLWCHAR wname[32] = {};
    ASSERT_EQ(odbcapi::SQLColAttributeW(stmt, c, SQL_DESC_NAME, wname, sizeof wname, &length, nullptr), SQL_SUCCESS);
    // SQLColAttribute reports string lengths in bytes, unlike SQLDescribeCol, which counts
    // characters. For AMOUNT that is 6 in the narrow form, 12 here and 24 in the wchar_t form,
    // whose units take four bytes.
    EXPECT_EQ(length, static_cast<SQLSMALLINT>(2 * std::strlen(want.name))) << "bytes of UTF-16";
    wchar_t cname[32] = {};
    ASSERT_EQ(odbcapi::cow_SQLColAttribute(stmt, c, SQL_DESC_NAME, cname, sizeof cname, &length, nullptr),
              SQL_SUCCESS);
    EXPECT_EQ(length, static_cast<SQLSMALLINT>(4 * std::strlen(want.name)));
    EXPECT_EQ(std::wstring(cname), std::wstring(want.name, want.name + std::strlen(want.name)));
  }
  SQLLEN count = 0;
  // The count belongs to the whole result and not to a column, so it is asked for with column
  // number 0.
  ASSERT_EQ(odbcapi::SQLColAttribute(stmt, 0, SQL_DESC_COUNT, nullptr, 0, nullptr, &count), SQL_SUCCESS);
  EXPECT_EQ(count, 8);
  char cut[4] = {};
  SQLSMALLINT length = 0;
  // Four bytes hold three characters and the terminator, so AMOUNT becomes AMO, while the length
  // still tells the six bytes of the whole name.
  EXPECT_EQ(odbcapi::SQLColAttribute(stmt, 3, SQL_DESC_NAME, cut, sizeof cut, &length, nullptr),
            SQL_SUCCESS_WITH_INFO);
  EXPECT_EQ(std::string(cut), "AMO");
  EXPECT_EQ(length, 6);
  SQLLEN number = 0;
  EXPECT_EQ(odbcapi::SQLColAttribute(stmt, 9, SQL_DESC_TYPE, nullptr, 0, nullptr, &number), SQL_ERROR);
  EXPECT_EQ(states(), std::vector<std::string>{"07009"});
}

// A connection attribute that changes how columns are described reaches
// the statement's own row descriptor at once, as it reaches SQLDescribeCol
// and SQLColAttribute: a call on the descriptor between two calls of the
// statement reads the settings in force, not those of the statement's last
// call. 2149 (DATETIMETOCHAR) describes DATE as CHAR.
TEST_F(DescribeTest, OwnRowDescriptorReadsTheSettingsInForceAsColAttributeDoes) {
  // The handle is taken once and used for every case, so each change of the settings has to show
  // through a descriptor the application already holds.
  SQLHDESC ird = SQL_NULL_HANDLE;
  ASSERT_EQ(odbcapi::SQLGetStmtAttr(stmt, SQL_ATTR_IMP_ROW_DESC, &ird, 0, nullptr), SQL_SUCCESS);
  constexpr SQLUSMALLINT kDay = 8;
  // The three fields are SQLSMALLINT.
  auto descField = [&](SQLSMALLINT field) {
    // The variable must have the field's own width, since the descriptor call writes through an
    // untyped pointer. The result is widened to SQLLEN so that it compares directly with what
    // colAttribute returns.
    SQLSMALLINT value = -99;
    EXPECT_EQ(odbcapi::SQLGetDescField(ird, kDay, field, &value, sizeof value, nullptr), SQL_SUCCESS) << field;
    return static_cast<SQLLEN>(value);
  };
  auto colAttribute = [&](SQLUSMALLINT field) {
    SQLLEN value = -99;
    EXPECT_EQ(odbcapi::SQLColAttribute(stmt, kDay, field, nullptr, 0, nullptr, &value), SQL_SUCCESS) << field;
    return value;
  };
  // Returns the type and the subtype of the DAY record. The subtype is the same datum as the
  // interval code field, which gives a second route to the same answer.
  auto descRecType = [&] {
    SQLSMALLINT type = -99, subType = -99;
    EXPECT_EQ(odbcapi::SQLGetDescRec(ird, kDay, nullptr, 0, nullptr, &type, &subType, nullptr, nullptr, nullptr,
                                     nullptr),
              SQL_SUCCESS);
    return std::make_pair(static_cast<SQLLEN>(type), static_cast<SQLLEN>(subType));
  };
  struct Case {
    const char* what;
    bool odbc3;
    SQLULEN value;  // of DATETIMETOCHAR
    SQLLEN intervalCode;
    SQLLEN odbc2Concise;  // the concise type an ODBC 2 application is told (0: an ODBC 3 row)
  };
  // With the attribute on, DAY is described as CHAR and has no interval code, hence 0; with it
  // off, it is a date and has SQL_CODE_DATE. The ODBC 3 rows put 0 in the last member, and for
  // them the concise type is only compared between the two entry points.
  const Case cases[] = {
      {"DATETIMETOCHAR on", true, 1, 0, 0},
      {"DATETIMETOCHAR off", true, 0, SQL_CODE_DATE, 0},
      {"ODBC 2, DATETIMETOCHAR on", false, 1, 0, SQL_CHAR},
      {"ODBC 2, DATETIMETOCHAR off", false, 0, SQL_CODE_DATE, SQL_TYPE_DATE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Switches the ODBC version the statement answers for directly on its error list, so no second
    // environment is needed. The flag is set back to true after the loop.
    s_->errList.odbcVersion3 = c.odbc3;
    ASSERT_EQ(odbcapi::SQLSetConnectAttr(dbc, 2149, reinterpret_cast<SQLPOINTER>(c.value), 0), SQL_SUCCESS);
    // The descriptor first: no call of the statement comes between the
    // change and it.
    const SQLLEN concise = descField(SQL_DESC_CONCISE_TYPE);
    const SQLLEN intervalCode = descField(SQL_DESC_DATETIME_INTERVAL_CODE);
    const std::pair<SQLLEN, SQLLEN> rec = descRecType();
    EXPECT_EQ(intervalCode, c.intervalCode);
    EXPECT_EQ(rec.second, intervalCode);
    if (!c.odbc3) {
      EXPECT_EQ(concise, c.odbc2Concise);
    }
    // Must stay after the descriptor reads: a call of the statement made earlier could bring the
    // settings up to date and hide a descriptor that lags behind.
    EXPECT_EQ(colAttribute(SQL_DESC_CONCISE_TYPE), concise);
    EXPECT_EQ(descField(SQL_DESC_TYPE), rec.first);
  }
  s_->errList.odbcVersion3 = true;
}

// Fills the buffer, the length and the number with known values first, so a write through any of
// the three outputs is noticed, even though the call itself fails.
TEST_F(DescribeTest, PointerFieldsAreRefusedAndNothingIsWritten) {
  for (SQLUSMALLINT field : {SQL_DESC_OCTET_LENGTH_PTR, SQL_DESC_INDICATOR_PTR, SQL_DESC_DATA_PTR}) {
    SCOPED_TRACE(field);
    unsigned char buffer[32];
    std::memset(buffer, 0xA5, sizeof buffer);
    SQLSMALLINT length = 77;
    SQLLEN number = 0x1234;
    EXPECT_EQ(odbcapi::SQLColAttribute(stmt, 1, field, buffer, sizeof buffer, &length, &number), SQL_ERROR);
    EXPECT_EQ(states(), std::vector<std::string>{"HY091"});
    for (unsigned char b : buffer) ASSERT_EQ(b, 0xA5);
    EXPECT_EQ(length, 77);
    EXPECT_EQ(number, 0x1234);
  }
}

TEST_F(DescribeTest, FetchEntryPointsThroughTheirBoundary) {
  SQLINTEGER id = 0;
  SQLLEN indicator = 0;
  char text[16];
  SQLULEN rows = 0;
  SQLUSMALLINT status[1];
  SQLSMALLINT type = 0;
  SQLLEN number = 0;
  // One entry point: seam is the name under which its exception is armed, run makes the call, and
  // after is the return code expected once nothing is armed.
  struct Call {
    const char* seam;
    std::function<SQLRETURN()> run;
    SQLRETURN after;  // what the call gives once it runs normally
  };
  // The order matters, because the calls share one cursor. SQLBindCol binds id before SQLFetch
  // fills it, SQLGetData needs the row SQLFetch made current, and SQLFetchScroll then finds no
  // second row and gives SQL_NO_DATA.
  const Call calls[] = {
      {"odbcapi.SQLBindCol", [&] { return odbcapi::SQLBindCol(stmt, 1, SQL_C_SLONG, &id, 0, &indicator); }, SQL_SUCCESS},
      {"odbcapi.SQLDescribeCol",
       [&] { return odbcapi::SQLDescribeCol(stmt, 1, nullptr, 0, nullptr, &type, nullptr, nullptr, nullptr); },
       SQL_SUCCESS},
      {"odbcapi.SQLDescribeColW",
       [&] { return odbcapi::SQLDescribeColW(stmt, 1, nullptr, 0, nullptr, &type, nullptr, nullptr, nullptr); },
       SQL_SUCCESS},
      {"odbcapi.cow_SQLDescribeCol",
       [&] { return odbcapi::cow_SQLDescribeCol(stmt, 1, nullptr, 0, nullptr, &type, nullptr, nullptr, nullptr); },
       SQL_SUCCESS},
      {"odbcapi.SQLColAttribute",
       [&] { return odbcapi::SQLColAttribute(stmt, 1, SQL_DESC_TYPE, nullptr, 0, nullptr, &number); }, SQL_SUCCESS},
      {"odbcapi.SQLColAttributeW",
       [&] { return odbcapi::SQLColAttributeW(stmt, 1, SQL_DESC_TYPE, nullptr, 0, nullptr, &number); }, SQL_SUCCESS},
      {"odbcapi.cow_SQLColAttribute",
       [&] { return odbcapi::cow_SQLColAttribute(stmt, 1, SQL_DESC_TYPE, nullptr, 0, nullptr, &number); },
       SQL_SUCCESS},
      {"odbcapi.SQLFetch", [&] { return odbcapi::SQLFetch(stmt); }, SQL_SUCCESS},
      {"odbcapi.SQLGetData", [&] { return odbcapi::SQLGetData(stmt, 2, SQL_C_CHAR, text, sizeof text, &indicator); },
       SQL_SUCCESS},
      {"odbcapi.SQLFetchScroll", [&] { return odbcapi::SQLFetchScroll(stmt, SQL_FETCH_NEXT, 0); }, SQL_NO_DATA},
  };
  for (const Call& call : calls) {
    SCOPED_TRACE(call.seam);
    // Each call fails twice before it runs normally: an allocation failure must end as HY001, the
    // other exception as HY000.
    for (bool badAlloc : {true, false}) {
      odbcboundary::setThrowInsideForTesting(call.seam, badAlloc);
      EXPECT_EQ(call.run(), SQL_ERROR);
      // Disarmed before anything is checked, so that the calls that follow run normally.
      odbcboundary::setThrowInsideForTesting(nullptr, false);
      EXPECT_EQ(states().back(), badAlloc ? "HY001" : "HY000");
      EXPECT_TRUE(s_->ownLock.try_lock()) << "the statement's lock was let go";
      // Gives back what try_lock just took, since the next call works on the same statement.
      s_->ownLock.unlock();
    }
    // Also shows that the failed attempts left the cursor alone: had a throwing SQLFetch consumed
    // the only row, this run would return SQL_NO_DATA.
    EXPECT_EQ(call.run(), call.after);
  }
  // The id arrived through the binding and the text through SQLGetData on column 2, both from the
  // row inserted in SetUp.
  EXPECT_EQ(id, 1);
  EXPECT_EQ(std::string(text), "x");
  // SQLExtendedFetch on a cursor SQLFetch has moved: 24000; after a new
  // execute it works and fills its own arrays.
  EXPECT_EQ(odbcapi::SQLExtendedFetch(stmt, SQL_FETCH_NEXT, 0, &rows, status), SQL_ERROR);
  // SQL_CLOSE ends the cursor but keeps the bindings, so the SQLExtendedFetch below still writes
  // to id and indicator, which must stay in scope.
  ASSERT_EQ(odbcapi::SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
  SQLCHAR sql[] = "SELECT ID FROM S";
  ASSERT_EQ(odbcapi::SQLExecDirect(stmt, sql, SQL_NTS), SQL_SUCCESS);
  ASSERT_EQ(odbcapi::SQLExtendedFetch(stmt, SQL_FETCH_NEXT, 0, &rows, status), SQL_SUCCESS);
  // The rowset is one row, which is why a status array of a single element is enough.
  EXPECT_EQ(rows, 1u);
  EXPECT_EQ(status[0], SQL_ROW_SUCCESS);
  // Drops the binding of column 1 that lasted through the close and the new execute, leaving the
  // application row descriptor with no records.
  ASSERT_EQ(odbcapi::SQLFreeStmt(stmt, SQL_UNBIND), SQL_SUCCESS);
  EXPECT_EQ(s_->ard().records.count, 0u);
}

}  // namespace
}  // namespace fetchtest
