// SQLGetData on the current row: every column type into the common C
// types, long text in parts with 01004 and the length still to come, then
// SQL_NO_DATA; NULL with and without an indicator; the argument checks.
#include <cmath>
#include <cstring>
#include <cwchar>
#include <sstream>
#include <string>

#include "base/trace/PiSvRuntimeConfig.hpp"
#include "base/trace/PiSvTrcData.hpp"
#include "fetch_fixture.hpp"
#include "odbctrcd.hpp"

namespace fetchtest {
namespace {

// Reads the columns of a fetched row one at a time through getData and checks the return code, the
// indicator, the data and, on refusals, the SQLSTATE. SetUp fills a table with one row of values
// and one of NULLs and leaves a cursor open before the first row; the tests take the values from
// the first fetch and the NULLs from the second. How far a column has been read is kept between
// calls, so a test that wants to read a finished column again closes the cursor, opens a new one
// and fetches. The text helper reads a whole value and uses it up.
class GetDataTest : public FetchTest {
 public:
  void SetUp() override {
    FetchTest::SetUp();
    // The x in the raw string delimiters is needed because the SQL itself contains a parenthesis
    // followed by a quote, which would end a plain raw string. Some values are chosen for their
    // edges: 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold, 'abc' is
    // shorter than its CHAR(6), and 1234.5 has fewer decimals than its DECIMAL(9,2).
    database(R"x("sql": ["CREATE TABLE G (I INTEGER, S SMALLINT, L BIGINT, F DOUBLE, D DECIMAL(9,2), )x"
             R"x(N NUMERIC(7,3), C CHAR(6), V VARCHAR(20), DT DATE, TM TIME, TS TIMESTAMP)", )x"
             R"x("INSERT INTO G VALUES (42, -7, 9007199254740993, 2.5, 1234.5, -12.345, 'abc', 'abcdefghij', )x"
             R"x('2024-02-29', '10.11.12', '2024-02-29-10.11.12.123456')", )x"
             R"x("INSERT INTO G VALUES (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)"])x");
    // The order of this select list gives the column numbers 1 to 11 that the tests use, so a
    // column added in the middle would shift them.
    ASSERT_EQ(open(L"SELECT I, S, L, F, D, N, C, V, DT, TM, TS FROM G ORDER BY I DESC"), 0u);
  }
  std::string text(unsigned long column) {
    char buffer[64] = {};
    SQLLEN length = 0;
    const SQLRETURN r = getData(column, SQL_C_CHAR, buffer, sizeof buffer, &length);
    EXPECT_TRUE(SQL_SUCCEEDED(r)) << column;
    // The length leaves out the terminator. This also catches a cut value, which SQL_SUCCEEDED
    // lets through: its length would be that of the whole value and not of the part in the buffer.
    EXPECT_EQ(length, static_cast<SQLLEN>(std::strlen(buffer))) << column;
    return buffer;
  }
};

TEST_F(GetDataTest, EveryColumnTypeIntoText) {
  ASSERT_EQ(fetch(), SQL_SUCCESS);
  // The text follows the column and not the literal inserted: the decimal is filled up to its
  // scale, CHAR(6) keeps its trailing blanks, and the times inserted with dots come out with
  // colons.
  const char* const want[] = {"42",       "-7",         "9007199254740993", "2.5",        "1234.50",
                              "-12.345",  "abc   ",     "abcdefghij",       "2024-02-29", "10:11:12",
                              "2024-02-29 10:11:12.123456"};
  for (unsigned long c = 1; c <= 11; ++c) {
    EXPECT_EQ(text(c), want[c - 1]) << "column " << c;
    // Everything was returned: the next call has nothing more.
    char buffer[8];
    SQLLEN length = 0;
    EXPECT_EQ(getData(c, SQL_C_CHAR, buffer, sizeof buffer, &length), SQL_NO_DATA) << c;
  }
}

TEST_F(GetDataTest, EachCallLeavesOneTraceLineWithItsRowColumnTypeIndicatorAndData) {
  const std::string path = tqztest::makeTempDir("trace") + "/detail.csv";
  ASSERT_TRUE(tqz::trace::activateQueue(PiSvRuntimeConfig::DetailTrace, path, tqz::trace::QueueSettings()));
  ASSERT_TRUE(dTraceODBC.startup());
  ASSERT_EQ(fetch(), SQL_SUCCESS);
  EXPECT_EQ(text(1), "42");
  SQLINTEGER number = 0;
  SQLLEN length = 0;
  ASSERT_EQ(getData(2, SQL_C_LONG, &number, sizeof number, &length), SQL_SUCCESS);
  ASSERT_EQ(fetch(), SQL_SUCCESS);
  char buffer[8] = {};
  ASSERT_EQ(getData(7, SQL_C_CHAR, buffer, sizeof buffer, &length), SQL_SUCCESS);
  const std::string trace = tqztest::readFile(path);
  // Rows count from 0 and columns from 1. The SQL_C_LONG target is shown as its bytes in memory,
  // so -7 (0xFFFFFFF9) reads f9ffffff on a little-endian machine.
  for (const char* line : {"odbcGetData  Row: 0 Col: 1  ConciseType: SQL_C_CHAR  Indicator/Length: 2  VALID  Target: 42",
                           "odbcGetData  Row: 0 Col: 2  ConciseType: SQL_C_LONG  Indicator/Length: 4  VALID  Target: f9ffffff",
                           "odbcGetData  Row: 1 Col: 7  ConciseType: SQL_C_CHAR  Indicator/Length: -1 SQL_NULL_DATA  NULL"}) {
    EXPECT_NE(trace.find(line), std::string::npos) << line << "\n" << trace;
  }
  // The same queue is activated again as inactive and startup repeated, so that detail tracing
  // does not go on into tests run later in this process.
  tqz::trace::QueueSettings off;
  off.active = 0;
  tqz::trace::activateQueue(PiSvRuntimeConfig::DetailTrace, path, off);
  dTraceODBC.startup();
}

TEST_F(GetDataTest, NumbersIntoNumericCTypes) {
  ASSERT_EQ(fetch(), SQL_SUCCESS);
  struct Case {
    unsigned long column;
    double value;
    SQLRETURN expected;  // fraction dropped into an integer: 01S07
  } cases[] = {{1, 42, SQL_SUCCESS}, {2, -7, SQL_SUCCESS}, {3, 9007199254740993.0, SQL_SUCCESS},
               {4, 2.5, SQL_SUCCESS_WITH_INFO}, {5, 1234.5, SQL_SUCCESS_WITH_INFO},
               {6, -12.345, SQL_SUCCESS_WITH_INFO}};
  for (const Case& c : cases) {
    SCOPED_TRACE("column " + std::to_string(c.column));
    SQLBIGINT big = 0;
    SQLLEN length = 0;
    // The buffer length of 0 does no harm: a fixed-size C type takes its size from the type.
    EXPECT_EQ(getData(c.column, SQL_C_SBIGINT, &big, 0, &length), c.expected);
    // The double in the table has already rounded to 9007199254740992, so this column is compared
    // with an integer literal.
    if (c.column == 3) {
      EXPECT_EQ(big, 9007199254740993LL) << "exact, not through a double";
    } else {
      // The fraction is cut toward zero: -12.345 gives -12, where rounding down would give -13.
      EXPECT_EQ(big, static_cast<SQLBIGINT>(std::trunc(c.value)));
    }
    EXPECT_EQ(length, static_cast<SQLLEN>(sizeof big));
  }
  // Each column once more, now as a double (a new row starts the counters over).
  ASSERT_EQ(s_->closeCursor(0xF1), 0u);
  ASSERT_EQ(open(L"SELECT I, S, L, F, D, N FROM G ORDER BY I DESC"), 0u);
  ASSERT_EQ(fetch(), SQL_SUCCESS);
  for (const Case& c : cases) {
    double d = 0;
    // A double has room for the fractions, so the columns that gave SQL_SUCCESS_WITH_INFO as
    // integers now give plain SQL_SUCCESS.
    EXPECT_EQ(getData(c.column, SQL_C_DOUBLE, &d, 0, nullptr), SQL_SUCCESS) << c.column;
    EXPECT_DOUBLE_EQ(d, c.value) << c.column;
  }
  SQLINTEGER i = 0;
  s_->closeCursor(0xF1);
  ASSERT_EQ(open(L"SELECT I FROM G ORDER BY I DESC"), 0u);
  ASSERT_EQ(fetch(), SQL_SUCCESS);
  EXPECT_EQ(getData(1, SQL_C_SLONG, &i, 0, nullptr), SQL_SUCCESS);
  EXPECT_EQ(i, 42);
}

TEST_F(GetDataTest, DatesAndTimesIntoTheirStructures) {
  ASSERT_EQ(fetch(), SQL_SUCCESS);
  SQL_DATE_STRUCT date{};
  ASSERT_EQ(getData(9, SQL_C_TYPE_DATE, &date, 0, nullptr), SQL_SUCCESS);
  EXPECT_EQ(date.year, 2024);
  EXPECT_EQ(date.month, 2);
  EXPECT_EQ(date.day, 29);
  SQL_TIME_STRUCT time{};
  ASSERT_EQ(getData(10, SQL_C_TYPE_TIME, &time, 0, nullptr), SQL_SUCCESS);
  EXPECT_EQ(time.hour, 10);
  EXPECT_EQ(time.minute, 11);
  EXPECT_EQ(time.second, 12);
  SQL_TIMESTAMP_STRUCT ts{};
  ASSERT_EQ(getData(11, SQL_C_TYPE_TIMESTAMP, &ts, 0, nullptr), SQL_SUCCESS);
  EXPECT_EQ(ts.year, 2024);
  EXPECT_EQ(ts.day, 29);
  EXPECT_EQ(ts.hour, 10);
  EXPECT_EQ(ts.second, 12);
  // The fraction counts nanoseconds, so the six digits .123456 become 123456000.
  EXPECT_EQ(ts.fraction, 123456000u);
}

TEST_F(GetDataTest, WideTextOfEveryKindOfColumn) {
  ASSERT_EQ(fetch(), SQL_SUCCESS);
  const char16_t* const want[] = {u"42", u"abc   ", u"abcdefghij"};
  const unsigned long columns[] = {1, 7, 8};
  for (int k = 0; k < 3; ++k) {
    SQLWCHAR buffer[32] = {};
    SQLLEN length = 0;
    ASSERT_EQ(getData(columns[k], SQL_C_WCHAR, buffer, sizeof buffer, &length), SQL_SUCCESS) << k;
    const std::u16string got(reinterpret_cast<const char16_t*>(buffer));
    EXPECT_EQ(got, want[k]);
    // Both the buffer size and the length are in bytes, two for each UTF-16 unit: "42" reports 4.
    EXPECT_EQ(length, static_cast<SQLLEN>(got.size() * 2));
  }
}

TEST_F(GetDataTest, VarcharInPartsReportsWhatIsLeftThenNoData) {
  const std::string whole = "abcdefghij";
  // The length still to come is told with every part, whether or not the
  // connection asks for it (ALWAYSCALCLEN).
  for (int measure : {1, 0})
  for (std::size_t size : {2u, 7u, 3u}) {
    SCOPED_TRACE("buffer of " + std::to_string(size) + (measure ? " measured" : ""));
    conn().opt.ALWAYSCALCLEN = static_cast<std::uint16_t>(measure);
    s_->closeCursor(0xF1);
    ASSERT_EQ(open(L"SELECT V FROM G ORDER BY I DESC"), 0u);
    ASSERT_EQ(fetch(), SQL_SUCCESS);
    std::string joined;
    std::size_t left = whole.size();
    for (;;) {
      // The four extra bytes are not declared to the call; they stay '#' unless it writes past the
      // size it was given.
      std::vector<char> buffer(size + 4, '#');
      SQLLEN length = 0;
      const SQLRETURN r = getData(1, SQL_C_CHAR, buffer.data(), static_cast<long>(size), &length);
      if (left == 0) {
        EXPECT_EQ(r, SQL_NO_DATA);
        break;
      }
      EXPECT_EQ(length, static_cast<SQLLEN>(left)) << "the length still to come";
      const std::string part(buffer.data());
      EXPECT_LE(part.size(), size - 1);
      EXPECT_EQ(buffer[size], '#') << "nothing past the buffer";
      joined += part;
      left -= part.size();
      if (left > 0) {
        EXPECT_EQ(r, SQL_SUCCESS_WITH_INFO);
        EXPECT_EQ(states(), std::vector<std::string>{"01004"});
      } else {
        EXPECT_EQ(r, SQL_SUCCESS);
      }
    }
    EXPECT_EQ(joined, whole);
  }
}

TEST_F(GetDataTest, AOneByteBufferOnlyReportsTheLength) {
  ASSERT_EQ(fetch(), SQL_SUCCESS);
  // One byte holds only the terminator, so no text is delivered and the second call must again
  // report all 10 bytes.
  for (int i = 0; i < 2; ++i) {
    char one = 'x';
    SQLLEN length = 0;
    EXPECT_EQ(getData(8, SQL_C_CHAR, &one, 1, &length), SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(length, 10);
    EXPECT_EQ(one, '\0');
  }
  EXPECT_EQ(text(8), "abcdefghij") << "nothing was taken by the one-byte calls";
}

// What a call works out from the C type and the column is kept for the
// next: a new cursor whose first column has another host type, another C
// type on the same column, and SQL_ARD_TYPE after a new binding all come
// out as the column and type they are now.
TEST_F(GetDataTest, TheSameColumnNumberAfterANewCursorOrTypeOrBinding) {
  // Neighbouring cases differ in the column or in the C type while the column number stays 1, so
  // anything kept too long from the case before would show in the result.
  const struct {
    const wchar_t* query;
    short cType;
    const char* want;
  } cases[] = {{L"SELECT I FROM G ORDER BY I DESC", SQL_C_CHAR, "42"},
               {L"SELECT V FROM G ORDER BY I DESC", SQL_C_CHAR, "abcdefghij"},
               {L"SELECT D FROM G ORDER BY I DESC", SQL_C_CHAR, "1234.50"},
               {L"SELECT S FROM G ORDER BY I DESC", SQL_C_CHAR, "-7"},
               {L"SELECT TS FROM G ORDER BY I DESC", SQL_C_CHAR, "2024-02-29 10:11:12.123456"},
               {L"SELECT TS FROM G ORDER BY I DESC", SQL_C_TYPE_DATE, "2024-2-29"},
               {L"SELECT DT FROM G ORDER BY I DESC", SQL_C_TYPE_DATE, "2024-2-29"},
               {L"SELECT I FROM G ORDER BY I DESC", SQL_C_DOUBLE, "42"},
               {L"SELECT N FROM G ORDER BY I DESC", SQL_C_DOUBLE, "-12.345"}};
  s_->closeCursor(0xF1);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.query, c.query + std::wcslen(c.query)) + " as " + std::to_string(c.cType));
    ASSERT_EQ(open(c.query), 0u);
    ASSERT_EQ(fetch(), SQL_SUCCESS);
    std::string got;
    if (c.cType == SQL_C_CHAR) {
      got = text(1);
    } else if (c.cType == SQL_C_TYPE_DATE) {
      SQL_DATE_STRUCT date{};
      // Success with information is accepted too, because this branch also reads the TIMESTAMP
      // column, whose time of day does not fit a date.
      EXPECT_TRUE(SQL_SUCCEEDED(getData(1, SQL_C_TYPE_DATE, &date, 0, nullptr)));
      // The numbers are not padded, which is why the table expects 2024-2-29.
      got = std::to_string(date.year) + "-" + std::to_string(date.month) + "-" + std::to_string(date.day);
    } else {
      double d = 0;
      EXPECT_EQ(getData(1, SQL_C_DOUBLE, &d, 0, nullptr), SQL_SUCCESS);
      std::ostringstream out;
      out << d;
      got = out.str();
    }
    EXPECT_EQ(got, c.want);
    s_->closeCursor(0xF1);
  }
  // SQL_ARD_TYPE follows the binding of the moment.
  char bound[16] = {};
  SQLLEN length = 0;
  // Column 1 is bound and read with getData as well: the fetch that fills the bound buffer does
  // not use the value up.
  ASSERT_EQ(bind(1, SQL_C_CHAR, bound, sizeof bound, &length), SQL_SUCCESS);
  ASSERT_EQ(open(L"SELECT I FROM G ORDER BY I DESC"), 0u);
  ASSERT_EQ(fetch(), SQL_SUCCESS);
  char buffer[16] = {};
  ASSERT_EQ(getData(1, SQL_ARD_TYPE, buffer, sizeof buffer, &length), SQL_SUCCESS);
  EXPECT_STREQ(buffer, "42");
  EXPECT_EQ(length, 2);
  s_->closeCursor(0xF1);
  SQLINTEGER number = 0;
  // If the character type of the earlier binding were still in use, the digits "42" would land in
  // the integer instead of the number 42.
  ASSERT_EQ(bind(1, SQL_C_SLONG, &number, sizeof number, &length), SQL_SUCCESS);
  ASSERT_EQ(open(L"SELECT I FROM G ORDER BY I DESC"), 0u);
  ASSERT_EQ(fetch(), SQL_SUCCESS);
  SQLINTEGER asked = 0;
  ASSERT_EQ(getData(1, SQL_ARD_TYPE, &asked, sizeof asked, &length), SQL_SUCCESS);
  EXPECT_EQ(asked, 42);
  EXPECT_EQ(length, static_cast<SQLLEN>(sizeof asked));
}

TEST_F(GetDataTest, NullNeedsAnIndicator) {
  ASSERT_EQ(fetch(), SQL_SUCCESS);
  ASSERT_EQ(fetch(), SQL_SUCCESS);  // the row of NULLs
  for (unsigned long c = 1; c <= 11; ++c) {
    char buffer[16] = "unchanged";
    // The refused call does not use the NULL up: the same column then succeeds with an indicator,
    // and only the call after that gives SQL_NO_DATA.
    EXPECT_EQ(getData(c, SQL_C_CHAR, buffer, sizeof buffer, nullptr), SQL_ERROR) << c;
    EXPECT_EQ(states(), std::vector<std::string>{"22002"});
    SQLLEN length = 0;
    EXPECT_EQ(getData(c, SQL_C_CHAR, buffer, sizeof buffer, &length), SQL_SUCCESS);
    EXPECT_EQ(length, SQL_NULL_DATA);
    EXPECT_EQ(getData(c, SQL_C_CHAR, buffer, sizeof buffer, &length), SQL_NO_DATA);
  }
}

TEST_F(GetDataTest, ArgumentsAndCursorState) {
  char buffer[8];
  SQLLEN length = 0;
  EXPECT_EQ(getData(1, SQL_C_CHAR, buffer, sizeof buffer, &length), SQL_ERROR);
  EXPECT_EQ(states(), std::vector<std::string>{"24000"}) << "no row fetched yet";
  ASSERT_EQ(fetch(), SQL_SUCCESS);
  const struct {
    unsigned long column;
    void* target;
    long length;
    const char* state;
  } cases[] = {{0, buffer, 8, "07009"}, {12, buffer, 8, "07009"}, {1, nullptr, 8, "HY009"}, {1, buffer, -1, "HY090"}};
  for (const auto& c : cases) {
    EXPECT_EQ(getData(c.column, SQL_C_CHAR, c.target, c.length, &length), SQL_ERROR) << c.state;
    EXPECT_EQ(states(), std::vector<std::string>{c.state});
  }
  EXPECT_EQ(getData(1, 12345, buffer, 8, &length), SQL_ERROR);
  EXPECT_EQ(states(), std::vector<std::string>{"HY003"});
  EXPECT_EQ(text(1), "42") << "the refused calls took nothing";
  // Runs past the row of NULLs until fetch stops returning SQL_SUCCESS, which leaves the cursor
  // open but on no row.
  while (fetch() == SQL_SUCCESS) {
  }
  EXPECT_EQ(getData(1, SQL_C_CHAR, buffer, sizeof buffer, &length), SQL_ERROR);
  EXPECT_EQ(states(), std::vector<std::string>{"24000"}) << "after the last row";
}

}  // namespace
}  // namespace fetchtest
