// A long CLOB read with SQLGetData in parts whose boundaries fall on every
// count of bytes, 9,999 among them: of the default CCSID and of CCSID 1208,
// inline in the row and behind a locator, into SQL_C_CHAR and SQL_C_WCHAR.
// Every byte comes out, and every part tells the bytes still to come.
#include <string>
#include <vector>

#include "getdata_parts.hpp"

namespace fetchtest {
namespace {

// Letters in no short period, so a part lost or read twice shows.
std::string letters(std::size_t n) {
  std::string out(n, ' ');
  std::uint32_t x = 12345;
  for (char& c : out) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>('a' + (x >> 16) % 26);
  }
  return out;
}

class LongParts : public PartsTest {
 public:
  void SetUp() override {
    PartsTest::SetUp();
    // Declared up to 32 KiB a LOB is inline in the row; above, the host
    // sends its locator.
    database(R"x("sql": ["CREATE TABLE L (I37 CLOB(30000), I1208 CLOB(30000) CCSID 1208, )x"
             R"x(L37 CLOB(1M), L1208 CLOB(1M) CCSID 1208)", "INSERT INTO L VALUES (')x" +
             kLong + "', '" + kLong + "', '" + kLong + "', '" + kLong + R"x(')", )x"
             R"x("CREATE TABLE S (I37 CLOB(30000), I1208 CLOB(30000) CCSID 1208, )x"
             R"x(L37 CLOB(1M), L1208 CLOB(1M) CCSID 1208)", "INSERT INTO S VALUES (')x" +
             kShort + "', '" + kShort + "', '" + kShort + "', '" + kShort + R"x(')"])x");
  }
  const std::string kLong = letters(20000);
  const std::string kShort = letters(300);
};

TEST_F(LongParts, PartsWhoseBoundariesFallOn9999BytesGoOnToTheEnd) {
  struct Case {
    short cType;
    long part;      // bytes of the buffer, its terminator included
    bool longValue;  // the 20,000-byte value, else the 300-byte one
  };
  // Parts of 1, 3, 9, 99 and 9,999 characters: each count divides 9,999.
  const std::vector<Case> cases = {
      {SQL_C_CHAR, 2, false},       {SQL_C_CHAR, 4, false},       {SQL_C_CHAR, 10, true},
      {SQL_C_CHAR, 100, true},      {SQL_C_CHAR, 10000, true},    {SQL_C_CHAR, 30000, true},
      {SQL_C_WCHAR, 4, false},      {SQL_C_WCHAR, 20, true},      {SQL_C_WCHAR, 200, true},
      {SQL_C_WCHAR, 20000, true},
  };
  const char* names[] = {"CLOB inline", "CLOB CCSID 1208 inline", "CLOB through a locator",
                         "CLOB CCSID 1208 through a locator"};
  for (const Case& c : cases) {
    const std::string& text = c.longValue ? kLong : kShort;
    // ASCII letters: the same bytes in UTF-8, a unit each in UTF-16.
    const std::string value = c.cType == SQL_C_WCHAR ? tqztest::iconvText(text, "UTF-8", "UTF-16LE") : text;
    openRow(c.longValue ? L"SELECT I37, I1208, L37, L1208 FROM L" : L"SELECT I37, I1208, L37, L1208 FROM S");
    for (unsigned long column = 1; column <= 4; ++column) {
      EXPECT_EQ(readParts(column, c.cType, c.part, value), "")
          << names[column - 1] << (c.cType == SQL_C_WCHAR ? " as SQL_C_WCHAR" : " as SQL_C_CHAR") << " in parts of "
          << c.part << " bytes";
    }
  }
}

}  // namespace
}  // namespace fetchtest
