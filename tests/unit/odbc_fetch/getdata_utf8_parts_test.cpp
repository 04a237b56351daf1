// Long text read with SQLGetData into SQL_C_CHAR under a UTF-8 client code
// set, where each U+00E9 of the host's single-byte text takes two bytes: a
// VARCHAR(300) value inline in the row and a CLOB behind its locator. A part
// holds whole characters only, so a reader in parts counts what each holds
// from the length still to come that every part tells, exactly; a buffer
// larger than the value takes it whole with its converted length.
#include <cstring>
#include <string>
#include <vector>

#include "fetch_fixture.hpp"

namespace fetchtest {
namespace {

std::string repeated(const std::string& s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

class Utf8Parts : public FetchTest {
 public:
  void SetUp() override {
    FetchTest::SetUp();
    // CLOB above 32 KiB declared: the host sends a locator for it.
    database(R"x("sql": ["CREATE TABLE U (V VARCHAR(300), C CLOB(1000000))", "INSERT INTO U VALUES (')x" +
             repeated("\\u00e9", 200) + "', 'x" + repeated("\\u00e9", 3000) + R"x(')"])x");
  }
};

TEST_F(Utf8Parts, EveryPartTellsTheBytesLeftAndThePartsJoinToTheValue) {
  const std::string e = "\xC3\xA9";
  struct Case {
    const char* what;
    unsigned long column;
    long part;
    std::string value;
  };
  const std::vector<Case> cases = {
      {"VARCHAR in parts of 256 bytes", 1, 256, repeated(e, 200)},
      {"VARCHAR in parts of 5 bytes", 1, 5, repeated(e, 200)},
      {"VARCHAR in parts of one character", 1, 3, repeated(e, 200)},
      {"VARCHAR whole", 1, 401, repeated(e, 200)},
      {"CLOB in parts of 256 bytes", 2, 256, "x" + repeated(e, 3000)},
      {"CLOB in parts of 4 bytes", 2, 4, "x" + repeated(e, 3000)},
      {"CLOB whole", 2, 7000, "x" + repeated(e, 3000)},
      {"CLOB whole, with its terminator exactly", 2, 6002, "x" + repeated(e, 3000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (s_->state >= STATEMENT_INFO::kResultOpen) s_->closeCursor(0xF1);
    ASSERT_EQ(open(L"SELECT V, C FROM U"), 0u);
    ASSERT_EQ(fetch(), SQL_SUCCESS);
    std::string joined;
    std::size_t parts = 0;
    for (;;) {
      std::vector<char> buffer(static_cast<std::size_t>(c.part) + 8, '#');
      SQLLEN length = 12345;
      const SQLRETURN r = getData(c.column, SQL_C_CHAR, buffer.data(), c.part, &length);
      const std::size_t left = c.value.size() - joined.size();
      if (left == 0) {
        EXPECT_EQ(r, SQL_NO_DATA);
        break;
      }
      ++parts;
      ASSERT_TRUE(SQL_SUCCEEDED(r)) << (states().empty() ? "" : states()[0]);
      ASSERT_EQ(length, static_cast<SQLLEN>(left)) << "part " << parts << ": the bytes left before it";
      const std::size_t held = ::strnlen(buffer.data(), static_cast<std::size_t>(c.part));
      ASSERT_LT(held, static_cast<std::size_t>(c.part)) << "terminated inside the buffer";
      EXPECT_EQ(buffer[static_cast<std::size_t>(c.part)], '#') << "nothing past the buffer";
      ASSERT_GT(held, 0u) << "every part takes something";
      joined.append(buffer.data(), held);
      if (joined.size() < c.value.size()) {
        EXPECT_EQ(r, SQL_SUCCESS_WITH_INFO);
        EXPECT_EQ(states(), std::vector<std::string>{"01004"});
        EXPECT_GE(held + 2, static_cast<std::size_t>(c.part) - 1) << "a part is cut only by the room";
      } else {
        EXPECT_EQ(r, SQL_SUCCESS);
      }
    }
    EXPECT_EQ(joined, c.value);
  }
}

}  // namespace
}  // namespace fetchtest
