// Rowsets of many rows: the rows of several host blocks placed into one
// rowset, bound column-wise or row-wise, at a bind offset; rows past the end
// of the result have status 3, and SQLExtendedFetch fills its own arrays.
#include <cstring>
#include <string>
#include <vector>

#include "fetch_fixture.hpp"

namespace fetchtest {
namespace {

// Drives SQLFetch and SQLExtendedFetch with rowsets of 1 to 1000 rows over a table of 250, served
// in blocks of at most 64. The table holds A from 1 up in steps of one, so a lost, repeated or
// misplaced row shows as a wrong number. One reader takes a case, binds both columns, fetches
// until SQL_NO_DATA and hands back the A values for comparison. Two further tests cover
// SQLExtendedFetch and the orientations a forward-only cursor refuses.
constexpr int kRows = 250;
// Serves as both the bound buffer length and, column-wise, the distance from one name to the next;
// "name250" takes 8 bytes with its terminator.
constexpr std::size_t kNameBytes = 16;

struct RowWise {
  SQLINTEGER a;
  SQLLEN ia;
  char b[kNameBytes];
  SQLLEN ib;
};

// The offset counts bytes, not rows, and moves data and indicator addresses alike.
struct Case {
  std::uint32_t rowset;
  bool rowWise;
  SQLULEN offset;
};

class RowsetTest : public FetchTest {
 public:
  void SetUp() override {
    FetchTest::SetUp();
    // The checks below rely on this data: B is NULL wherever A divides by 9.
    fill(kRows, 9);
    // Blocks of at most 64 rows: rowsets larger than that, or not dividing
    // it, go on into the next block.
    database(R"("blocks": {"max_rows": 64})");
  }

  // Reads the whole result in rowsets of the case and returns the A values
  // in order, checking every rowset's statuses, count and names.
  std::vector<int> readAll(const Case& c) {
    std::vector<int> seen;
    EXPECT_EQ(open(L"SELECT A, B FROM T ORDER BY A"), 0u);
    const std::size_t n = c.rowset;
    std::vector<unsigned char> area(n * sizeof(RowWise) + c.offset + 64, 0xEE);
    std::vector<SQLINTEGER> a(n + c.offset);
    std::vector<SQLLEN> ia(n + c.offset), ib(n + c.offset);
    std::vector<char> b((n + c.offset) * kNameBytes);
    // One slot more than the rowset, so a status written past its end overwrites the 0xBEEF mark.
    std::vector<SQLUSMALLINT> status(n + 1, 0xBEEF);
    SQLULEN fetched = 0;
    SQLULEN offset = c.offset;
    EXPECT_EQ(s_->setAttr(SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(n)), 0,
                          s_->errList), 0u);
    EXPECT_EQ(s_->setAttr(SQL_ATTR_ROW_STATUS_PTR, status.data(), 0, s_->errList), 0u);
    EXPECT_EQ(s_->setAttr(SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0, s_->errList), 0u);
    EXPECT_EQ(s_->setAttr(SQL_ATTR_ROW_BIND_OFFSET_PTR, &offset, 0, s_->errList), 0u);
    // Row-wise, the bind type is the stride from one row to the next; SQL_BIND_BY_COLUMN is zero.
    const SQLULEN bindType = c.rowWise ? sizeof(RowWise) : SQL_BIND_BY_COLUMN;
    EXPECT_EQ(s_->setAttr(SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(bindType), 0, s_->errList), 0u);
    if (c.rowWise) {
      auto* rows = reinterpret_cast<RowWise*>(area.data());
      // The addresses are bound without the offset; the fetch adds it, so the checks must add it
      // too.
      bind(1, SQL_C_SLONG, &rows[0].a, 0, &rows[0].ia);
      bind(2, SQL_C_CHAR, rows[0].b, kNameBytes, &rows[0].ib);
    } else {
      bind(1, SQL_C_SLONG, a.data(), 0, ia.data());
      bind(2, SQL_C_CHAR, b.data(), kNameBytes, ib.data());
    }
    // Rowsets of one row need 250 fetches and one more for SQL_NO_DATA; the bound stops a cursor
    // that never ends.
    for (int guard = 0; guard < kRows + 2; ++guard) {
      const SQLRETURN r = fetch();
      if (r == SQL_NO_DATA) break;
      EXPECT_EQ(r, SQL_SUCCESS) << (states().empty() ? "" : states()[0]);
      if (r != SQL_SUCCESS) break;
      EXPECT_GE(fetched, 1u);
      EXPECT_LE(fetched, n);
      for (std::size_t i = 0; i < n; ++i) {
        // With rowsets of 100 the third holds 50 rows, so slots 50 to 99 must say SQL_ROW_NOROW.
        if (i >= fetched) {
          EXPECT_EQ(status[i], SQL_ROW_NOROW) << "slot " << i << " past the end";
          continue;
        }
        EXPECT_EQ(status[i], SQL_ROW_SUCCESS) << "slot " << i;
        int value;
        SQLLEN nameIndicator;
        std::string name;
        if (c.rowWise) {
          RowWise row;
          std::memcpy(&row, area.data() + c.offset + i * sizeof(RowWise), sizeof row);
          value = row.a;
          nameIndicator = row.ib;
          name = row.b;
        } else {
          const auto* base = reinterpret_cast<const unsigned char*>(a.data());
          // The offset is added to a byte pointer before the element stride: at offset 16, row 0
          // lands in a[4] but in ib[2].
          std::memcpy(&value, base + c.offset + i * sizeof(SQLINTEGER), sizeof value);
          std::memcpy(&nameIndicator, reinterpret_cast<const unsigned char*>(ib.data()) + c.offset + i * sizeof(SQLLEN),
                      sizeof nameIndicator);
          name = std::string(b.data() + c.offset + i * kNameBytes);
        }
        seen.push_back(value);
        if (value % 9 == 0) {
          EXPECT_EQ(nameIndicator, SQL_NULL_DATA) << value;
        } else {
          EXPECT_EQ(name, "name" + std::to_string(value));
          EXPECT_EQ(nameIndicator, static_cast<SQLLEN>(name.size()));
        }
      }
      EXPECT_EQ(status[n], 0xBEEF) << "nothing is written past the rowset";
    }
    EXPECT_EQ(s_->closeCursor(0xF1), 0u);
    // The bound buffers are locals of this call, so the bindings must go before it returns.
    s_->unbind();
    return seen;
  }
};

TEST_F(RowsetTest, RowsetsOfEverySizeSpanBlocksAndEndWithNoRowStatus) {
  std::vector<int> all(kRows);
  for (int i = 0; i < kRows; ++i) all[static_cast<std::size_t>(i)] = i + 1;
  // Sizes 63, 64 and 65 lie around the block limit, 250 and 251 around the row count; 1000 gathers
  // all four blocks (64, 64, 64 and 58 rows) into one rowset.
  const Case cases[] = {{1, false, 0},   {2, false, 0},   {7, true, 0},     {63, false, 16}, {64, true, 0},
                        {65, false, 0},  {100, true, 24}, {250, false, 0},  {251, true, 8},  {1000, false, 0},
                        {1000, true, 40}, {3, true, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE("rowset " + std::to_string(c.rowset) + (c.rowWise ? " row-wise" : " column-wise") + " offset " +
                 std::to_string(c.offset));
    EXPECT_EQ(readAll(c), all);
  }
}

TEST_F(RowsetTest, ExtendedFetchFillsItsOwnCountAndStatusArrays) {
  ASSERT_EQ(open(L"SELECT A FROM T ORDER BY A"), 0u);
  // SQLExtendedFetch takes its rowset size from SQL_ROWSET_SIZE, not from SQL_ATTR_ROW_ARRAY_SIZE.
  ASSERT_EQ(s_->setAttr(SQL_ROWSET_SIZE, reinterpret_cast<SQLPOINTER>(100), 0, s_->errList), 0u);
  std::vector<SQLINTEGER> a(100);
  ASSERT_EQ(bind(1, SQL_C_SLONG, a.data(), 0, nullptr), SQL_SUCCESS);
  std::vector<SQLUSMALLINT> status(100);
  SQLULEN count = 0;
  // Runs on across the three calls, so each rowset must start right after the last: 1, 101, 201.
  int next = 1;
  for (int i = 0; i < 3; ++i) {
    s_->errList.yesclear();
    ASSERT_EQ(ret(s_->extendedFetch(SQL_FETCH_NEXT, 0, &count, status.data())), SQL_SUCCESS);
    const std::size_t expected = i < 2 ? 100u : 50u;
    ASSERT_EQ(count, expected);
    for (std::size_t k = 0; k < 100; ++k) {
      if (k < expected) {
        EXPECT_EQ(a[k], next++);
        EXPECT_EQ(status[k], SQL_ROW_SUCCESS);
      } else {
        EXPECT_EQ(status[k], SQL_ROW_NOROW);
      }
    }
  }
  s_->errList.yesclear();
  EXPECT_EQ(ret(s_->extendedFetch(SQL_FETCH_NEXT, 0, &count, status.data())), SQL_NO_DATA);
  EXPECT_EQ(count, 0u);
  // The cursor was fetched by SQLExtendedFetch: SQLFetch may not go on with it.
  EXPECT_EQ(fetch(), SQL_ERROR);
  EXPECT_EQ(states(), std::vector<std::string>{"24000"});
}

TEST_F(RowsetTest, ScrollingOrientationsOnAForwardOnlyCursorAreRefused) {
  ASSERT_EQ(open(L"SELECT A FROM T ORDER BY A"), 0u);
  for (std::uint16_t orientation : {SQL_FETCH_PRIOR, SQL_FETCH_FIRST, SQL_FETCH_LAST, SQL_FETCH_ABSOLUTE,
                                    SQL_FETCH_RELATIVE}) {
    // Each refusal must leave the cursor open, as the plain fetch after the loop needs it.
    EXPECT_EQ(fetch(orientation, 1), SQL_ERROR) << orientation;
    EXPECT_EQ(states(), std::vector<std::string>{"HY106"});
  }
  EXPECT_EQ(fetch(), SQL_SUCCESS) << "the cursor is still usable";
}

}  // namespace
}  // namespace fetchtest
