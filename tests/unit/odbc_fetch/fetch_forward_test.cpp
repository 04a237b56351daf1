// Forward-only fetching of bound columns over the host's blocks: values as
// the table holds them, one fetch request per block, none after the block
// that ends the result, and SQL_NO_DATA at the end.
#include <cmath>
#include <cstring>
#include <string>

#include "fetch_fixture.hpp"

namespace fetchtest {
namespace {

// One Row is reused for a whole result: its members' addresses are bound once and each fetch
// writes over them, so it must outlive the fetches.
struct Row {
  SQLINTEGER a = 0;
  char b[40] = {};
  char c[24] = {};
  SQL_TIMESTAMP_STRUCT d{};
  SQLLEN ia = 0, ib = 0, ic = 0, id = 0;
};

// Call after open(), because bind() hands bindCol the column count of the prepared statement. A
// failed ASSERT leaves only this helper; the calling test runs on.
void bindRow(FetchTest& t, Row& r) {
  ASSERT_EQ(t.bind(1, SQL_C_SLONG, &r.a, 0, &r.ia), SQL_SUCCESS);
  ASSERT_EQ(t.bind(2, SQL_C_CHAR, r.b, sizeof r.b, &r.ib), SQL_SUCCESS);
  ASSERT_EQ(t.bind(3, SQL_C_CHAR, r.c, sizeof r.c, &r.ic), SQL_SUCCESS);
  ASSERT_EQ(t.bind(4, SQL_C_TYPE_TIMESTAMP, &r.d, sizeof r.d, &r.id), SQL_SUCCESS);
}

// What fill() put in row i, as text.
std::string nameOf(int i) { return "name" + std::to_string(i); }
// Integer arithmetic repeats fill()'s i * 1.25 without rounding: row 3 gives 375, so "3.75", and
// row 4 gives "5.00".
std::string amountOf(int i) {
  char text[32];
  std::snprintf(text, sizeof text, "%d.%02d", i * 125 / 100, i * 125 % 100);
  return text;
}

void expectRow(const Row& r, int i) {
  EXPECT_EQ(r.a, i);
  EXPECT_EQ(std::string(r.b), nameOf(i)) << "row " << i;
  EXPECT_EQ(r.ib, static_cast<SQLLEN>(nameOf(i).size()));
  EXPECT_EQ(std::string(r.c), amountOf(i)) << "row " << i;
  EXPECT_EQ(r.d.year, 2024);
  EXPECT_EQ(r.d.month, 1);
  EXPECT_EQ(r.d.day, i % 28 + 1);
  EXPECT_EQ(r.d.hour, 10);
  EXPECT_EQ(r.d.second, i % 60);
  // fill() writes microseconds while the ODBC fraction counts nanoseconds, hence the factor 1000:
  // row 3 stores .000021 and reads back 21000.
  EXPECT_EQ(r.d.fraction, static_cast<SQLUINTEGER>(i * 7 % 1000000) * 1000u);
}

TEST_F(FetchTest, RowsOfOnePrefetchedBlockComeOutAsStoredThenNoData) {
  fill(10);
  ASSERT_EQ(open(L"SELECT A, B, C, D FROM T ORDER BY A"), 0u);
  Row r;
  bindRow(*this, r);
  for (int i = 1; i <= 10; ++i) {
    ASSERT_EQ(fetch(), SQL_SUCCESS) << i << " " << (states().empty() ? "" : states()[0]);
    expectRow(r, i);
  }
  EXPECT_EQ(fetch(), SQL_NO_DATA);
  // The end has to hold: a repeated fetch gives the same answer and, by the count below, asks the
  // host for nothing.
  EXPECT_EQ(fetch(), SQL_NO_DATA);
  EXPECT_EQ(fetchRequests(), 0u) << "the open's block ended the result (701)";
}

TEST_F(FetchTest, EachBlockIsOneRequestAndNoneFollowsTheLastBlock) {
  const int rows = 1000;
  fill(rows);
  database(R"("blocks": {"max_rows": 64})");
  for (bool prefetch : {true, false}) {
    SCOPED_TRACE(prefetch ? "open fetches the first block" : "open without rows");
    // The host's event log spans both passes, so each pass counts from its own starting point.
    const std::size_t before = fetchRequests();
    ASSERT_EQ(open(L"SELECT A, B, C, D FROM T ORDER BY A", prefetch), 0u);
    Row r;
    bindRow(*this, r);
    for (int i = 1; i <= rows; ++i) {
      ASSERT_EQ(fetch(), SQL_SUCCESS) << i;
      ASSERT_EQ(r.a, i);
    }
    EXPECT_EQ(fetch(), SQL_NO_DATA);
    // Rounds up: 1063 / 64 is 16, fifteen full blocks and one of 40 rows. With prefetch the open
    // brings the first, leaving 15 requests.
    const std::size_t blocksOfRows = (rows + 63) / 64;
    EXPECT_EQ(fetchRequests() - before, prefetch ? blocksOfRows - 1 : blocksOfRows);
    EXPECT_EQ(s_->closeCursor(0xF1), 0u);
  }
}

TEST_F(FetchTest, EndReportedByAnEmptyReplyAlsoEndsTheFetch) {
  fill(100);
  // 100 rows fill exactly two blocks of 50, so only a third, empty reply can tell the driver that
  // the result is over.
  database(R"("blocks": {"max_rows": 50, "no_701": true})");
  ASSERT_EQ(open(L"SELECT A FROM T ORDER BY A", false), 0u);
  SQLINTEGER a = 0;
  SQLLEN ia = 0;
  ASSERT_EQ(bind(1, SQL_C_SLONG, &a, 0, &ia), SQL_SUCCESS);
  for (int i = 1; i <= 100; ++i) ASSERT_EQ(fetch(), SQL_SUCCESS) << i;
  EXPECT_EQ(fetch(), SQL_NO_DATA);
  EXPECT_EQ(fetch(), SQL_NO_DATA);
  EXPECT_EQ(fetchRequests(), 3u) << "two blocks and the empty answer, nothing after it";
}

}  // namespace
}  // namespace fetchtest
