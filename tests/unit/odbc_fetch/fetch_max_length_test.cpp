// The statement's maximum length cuts character values of a block's
// fixed-length rows the same way for bound columns (the rowset walk) and for
// SQLGetData, in every row of the block, while other columns and NULLs
// stay as they are.
#include <cstring>
#include <string>

#include "fetch_fixture.hpp"

namespace fetchtest {
namespace {

TEST_F(FetchTest, MaxLengthCutsTextTheSameBoundAndThroughGetData) {
  fill(12, 5);
  struct Case {
    std::uint64_t maxLength;
    bool getData;
  };
  const Case cases[] = {{0, false}, {0, true}, {4, false}, {4, true}, {5, false}, {5, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("max length " + std::to_string(c.maxLength) + (c.getData ? ", SQLGetData" : ", bound"));
    s_->closeCursor(0xF1);
    s_->unbind();
    s_->attrs.maxLength = c.maxLength;
    ASSERT_EQ(open(L"SELECT A, B FROM T ORDER BY A"), 0u);
    SQLINTEGER a = 0;
    char b[40] = {};
    SQLLEN ia = 0, ib = 0;
    if (!c.getData) {
      ASSERT_EQ(bind(1, SQL_C_SLONG, &a, 0, &ia), SQL_SUCCESS);
      ASSERT_EQ(bind(2, SQL_C_CHAR, b, sizeof b, &ib), SQL_SUCCESS);
    }
    for (int row = 1; row <= 12; ++row) {
      SCOPED_TRACE("row " + std::to_string(row));
      std::memset(b, '#', sizeof b);
      ASSERT_TRUE(SQL_SUCCEEDED(fetch()));
      if (c.getData) {
        ASSERT_TRUE(SQL_SUCCEEDED(getData(1, SQL_C_SLONG, &a, 0, &ia)));
        ASSERT_TRUE(SQL_SUCCEEDED(getData(2, SQL_C_CHAR, b, sizeof b, &ib)));
      }
      EXPECT_EQ(a, row);
      if (row % 5 == 0) {
        EXPECT_EQ(ib, SQL_NULL_DATA);
        continue;
      }
      std::string whole = "name" + std::to_string(row);
      if (c.maxLength != 0 && whole.size() > c.maxLength) whole.resize(c.maxLength);
      EXPECT_EQ(std::string(b), whole);
      EXPECT_EQ(ib, static_cast<SQLLEN>(whole.size()));
    }
    EXPECT_EQ(fetch(), SQL_NO_DATA);
  }
}

}  // namespace
}  // namespace fetchtest
