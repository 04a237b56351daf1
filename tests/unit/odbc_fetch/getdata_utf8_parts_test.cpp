// Long text read with SQLGetData into SQL_C_CHAR under a UTF-8 client code
// set, where each U+00E9 of the host's single-byte text takes two bytes: a
// VARCHAR(300) value inline in the row and a CLOB behind its locator; and
// into SQL_C_WCHAR, text with characters beyond the BMP (a surrogate pair in
// UTF-16). A cut part is full, to the last byte before its terminator, even
// when that ends inside a character (the next part begins with the rest of
// it): readers count a cut part as full. Every part tells exactly the length
// still to come; a buffer larger than the value takes it whole with its
// converted length.
#include <algorithm>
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

class TextParts : public FetchTest {
 public:
  void SetUp() override {
    FetchTest::SetUp();
    // LOBs above 32 KiB declared: the host sends locators for them. U+1F600
    // is a surrogate pair in UTF-16.
    database(R"x("sql": ["CREATE TABLE U (V VARCHAR(300), C CLOB(1000000))", "INSERT INTO U VALUES (')x" +
             repeated("\\u00e9", 200) + "', 'x" + repeated("\\u00e9", 3000) + R"x(')", )x"
             R"x("CREATE TABLE G (V VARGRAPHIC(300), D DBCLOB(100000))", "INSERT INTO G VALUES (')x" +
             repeated("a\\ud83d\\ude00", 100) + "', '" + repeated("a\\ud83d\\ude00", 1000) + R"x(')"])x");
  }
};

TEST_F(TextParts, EveryPartIsFullTellsTheBytesLeftAndThePartsJoinToTheValue) {
  const std::string e = "\xC3\xA9";
  const std::string pair("a\0\x3D\xD8\x00\xDE", 6);  // UTF-16LE
  const wchar_t* narrow = L"SELECT V, C FROM U";
  const wchar_t* wide = L"SELECT V, D FROM G";
  struct Case {
    const char* what;
    const wchar_t* query;
    unsigned long column;
    short cType;
    long part;
    std::string value;
  };
  const std::vector<Case> cases = {
      {"VARCHAR in parts of 256 bytes", narrow, 1, SQL_C_CHAR, 256, repeated(e, 200)},
      {"VARCHAR in parts of 5 bytes", narrow, 1, SQL_C_CHAR, 5, repeated(e, 200)},
      {"VARCHAR in parts of one character", narrow, 1, SQL_C_CHAR, 3, repeated(e, 200)},
      {"VARCHAR in parts of a byte, each character in two", narrow, 1, SQL_C_CHAR, 2, repeated(e, 200)},
      {"VARCHAR in parts of 3 bytes, every other one ending inside a character", narrow, 1, SQL_C_CHAR, 4,
       repeated(e, 200)},
      {"VARCHAR whole", narrow, 1, SQL_C_CHAR, 401, repeated(e, 200)},
      {"CLOB in parts of 256 bytes", narrow, 2, SQL_C_CHAR, 256, "x" + repeated(e, 3000)},
      {"CLOB in parts of 4 bytes", narrow, 2, SQL_C_CHAR, 4, "x" + repeated(e, 3000)},
      {"CLOB in parts of a byte", narrow, 2, SQL_C_CHAR, 2, "x" + repeated(e, 3000)},
      {"CLOB in parts of 1000 bytes", narrow, 2, SQL_C_CHAR, 1001, "x" + repeated(e, 3000)},
      {"CLOB whole", narrow, 2, SQL_C_CHAR, 7000, "x" + repeated(e, 3000)},
      {"CLOB whole, with its terminator exactly", narrow, 2, SQL_C_CHAR, 6002, "x" + repeated(e, 3000)},
      {"VARGRAPHIC a unit a part", wide, 1, SQL_C_WCHAR, 4, repeated(pair, 100)},
      {"VARGRAPHIC two units a part", wide, 1, SQL_C_WCHAR, 6, repeated(pair, 100)},
      {"VARGRAPHIC an odd buffer takes whole units", wide, 1, SQL_C_WCHAR, 9, repeated(pair, 100)},
      {"DBCLOB a unit a part", wide, 2, SQL_C_WCHAR, 4, repeated(pair, 1000)},
      {"DBCLOB two units a part", wide, 2, SQL_C_WCHAR, 6, repeated(pair, 1000)},
      {"DBCLOB whole", wide, 2, SQL_C_WCHAR, 6002, repeated(pair, 1000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (s_->state >= STATEMENT_INFO::kResultOpen) s_->closeCursor(0xF1);
    ASSERT_EQ(open(c.query), 0u);
    ASSERT_EQ(fetch(), SQL_SUCCESS);
    const std::size_t terminator = c.cType == SQL_C_WCHAR ? 2 : 1;
    const std::size_t room = (static_cast<std::size_t>(c.part) - terminator) / terminator * terminator;
    std::string joined;
    for (std::size_t parts = 1;; ++parts) {
      std::vector<char> buffer(static_cast<std::size_t>(c.part) + 8, '#');
      SQLLEN length = 12345;
      const SQLRETURN r = getData(c.column, c.cType, buffer.data(), c.part, &length);
      const std::size_t left = c.value.size() - joined.size();
      if (left == 0) {
        EXPECT_EQ(r, SQL_NO_DATA);
        break;
      }
      ASSERT_TRUE(SQL_SUCCEEDED(r)) << (states().empty() ? "" : states()[0]);
      ASSERT_EQ(length, static_cast<SQLLEN>(left)) << "part " << parts << ": the bytes left before it";
      // A cut part is full, to the byte before its terminator.
      const std::size_t held = std::min(left, room);
      ASSERT_EQ(std::string(buffer.data() + held, terminator), std::string(terminator, '\0'))
          << "part " << parts << ": terminated behind what it holds";
      if (c.cType == SQL_C_CHAR) {
        ASSERT_EQ(::strnlen(buffer.data(), held), held) << "part " << parts;
      }
      EXPECT_EQ(buffer[static_cast<std::size_t>(c.part)], '#') << "nothing past the buffer";
      joined.append(buffer.data(), held);
      if (joined.size() < c.value.size()) {
        EXPECT_EQ(r, SQL_SUCCESS_WITH_INFO);
        EXPECT_EQ(states(), std::vector<std::string>{"01004"});
      } else {
        EXPECT_EQ(r, SQL_SUCCESS);
      }
    }
    EXPECT_EQ(joined, c.value);
  }
}

}  // namespace
}  // namespace fetchtest
