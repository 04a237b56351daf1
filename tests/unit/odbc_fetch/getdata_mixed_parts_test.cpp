// Mixed host text (CCSIDs 930 and 1399: single-byte runs, and double-byte
// runs each between a shift-out and a shift-in byte) from the simulated
// host: read with SQLGetData in parts of every size, where a part may end
// inside a double-byte run whose shift-out the next part does not see again,
// and bound as a CLOB whose buffer may end inside a double-byte character.
// glibc's iconv is the oracle of the client's text.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "getdata_parts.hpp"

namespace fetchtest {
namespace {

using tqztest::iconvText;

// 930 holds no small Latin letters; 1399 does. Half-width katakana are
// single bytes in both; each text has runs of both kinds at its ends too.
const std::string kText930 =
    "AB\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E" "CD\xE6\xBC\xA2\xE5\xAD\x97\xEF\xBD\xB1\xEF\xBD\xB2"
    "EF\xE6\x9D\xB1\xE4\xBA\xAC" "X";
const std::string kText1399 =
    "\xE6\x97\xA5\xE6\x9C\xAC" "a\xE8\xAA\x9E\xE6\xBC\xA2\xE5\xAD\x97" "bc\xEF\xBD\xB1" "d\xE6\x9D\xB1";

class MixedParts : public FetchTest {
 public:
  void SetUp() override {
    FetchTest::SetUp();
    database(R"x("sql": ["CREATE TABLE X (V VARCHAR(100) CCSID 930, C CLOB(100000) CCSID 930, )x"
             R"x(W VARCHAR(100) CCSID 1399)", "INSERT INTO X VALUES (')x" + jsonText(kText930) + "', '" +
             jsonText(kText930 + kText930 + kText930) + "', '" + jsonText(kText1399) + R"x(')"])x");
  }
};

// Each column in parts of every size up to the longest value and beyond, in
// one row: every part but the last is full, tells the length still to come,
// and the parts join to the value.
TEST_F(MixedParts, PartsOfEverySizeCarryTheShiftStateAndJoinToTheValue) {
  // The host's bytes go back to the same text: glibc round-trips it.
  ASSERT_EQ(iconvText(iconvText(kText930, "UTF-8", "CP930"), "CP930", "UTF-8"), kText930);
  ASSERT_EQ(iconvText(iconvText(kText1399, "UTF-8", "CP1399"), "CP1399", "UTF-8"), kText1399);
  const std::string values[] = {kText930, kText930 + kText930 + kText930, kText1399};
  for (short cType : {SQL_C_CHAR, SQL_C_WCHAR}) {
    const std::size_t unit = cType == SQL_C_WCHAR ? 2 : 1;
    const char* charset = cType == SQL_C_WCHAR ? "UTF-16LE" : "UTF-8";
    for (long part = static_cast<long>(2 * unit); part <= 40 * static_cast<long>(unit); ++part) {
      SCOPED_TRACE(std::string(charset) + " in parts of " + std::to_string(part) + " bytes");
      if (s_->state >= STATEMENT_INFO::kResultOpen) s_->closeCursor(0xF1);
      ASSERT_EQ(open(L"SELECT V, C, W FROM X"), 0u);
      ASSERT_EQ(fetch(), SQL_SUCCESS);
      const std::size_t room = (static_cast<std::size_t>(part) - unit) / unit * unit;
      for (unsigned long column = 1; column <= 3; ++column) {
        SCOPED_TRACE("column " + std::to_string(column));
        const std::string value = iconvText(values[column - 1], "UTF-8", charset);
        std::string joined;
        for (int parts = 1; parts < 200; ++parts) {
          std::vector<char> buffer(static_cast<std::size_t>(part) + 8, '#');
          SQLLEN length = 12345;
          const SQLRETURN r = getData(column, cType, buffer.data(), part, &length);
          const std::size_t left = value.size() - joined.size();
          if (left == 0) {
            EXPECT_EQ(r, SQL_NO_DATA);
            break;
          }
          ASSERT_TRUE(SQL_SUCCEEDED(r)) << (states().empty() ? "" : states()[0]);
          ASSERT_EQ(length, static_cast<SQLLEN>(left)) << "part " << parts << ": the bytes left before it";
          const std::size_t held = std::min(left, room);
          EXPECT_EQ(std::string(buffer.data() + held, unit), std::string(unit, '\0')) << "part " << parts;
          EXPECT_EQ(buffer[static_cast<std::size_t>(part)], '#') << "nothing past the buffer";
          joined.append(buffer.data(), held);
          EXPECT_EQ(r, joined.size() < value.size() ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS);
        }
        ASSERT_EQ(joined, value);
      }
    }
  }
}

// A bound CLOB takes what its buffer holds, ending on a whole character:
// a buffer that ends inside a double-byte character (or just behind a
// shift-out) holds the characters before it, never an error, and a buffer
// that holds the value gets it whole.
TEST_F(MixedParts, ABoundClobEndsOnAWholeCharacterWhereverItsBufferEnds) {
  const std::string value = kText930 + kText930 + kText930;
  for (short cType : {SQL_C_CHAR, SQL_C_WCHAR}) {
    const std::size_t unit = cType == SQL_C_WCHAR ? 2 : 1;
    const char* charset = cType == SQL_C_WCHAR ? "UTF-16LE" : "UTF-8";
    const std::string whole = iconvText(value, "UTF-8", charset);
    for (long size = static_cast<long>(2 * unit); size <= static_cast<long>(whole.size() + unit); ++size) {
      SCOPED_TRACE(std::string(charset) + " into " + std::to_string(size) + " bytes");
      if (s_->state >= STATEMENT_INFO::kResultOpen) s_->closeCursor(0xF1);
      ASSERT_EQ(open(L"SELECT C FROM X"), 0u);
      std::vector<char> buffer(static_cast<std::size_t>(size) + 8, '#');
      SQLLEN length = 12345;
      ASSERT_EQ(bind(1, cType, buffer.data(), size, &length), SQL_SUCCESS);
      const SQLRETURN r = fetch();
      ASSERT_TRUE(SQL_SUCCEEDED(r)) << (states().empty() ? "" : states()[0]);
      std::size_t held = 0;
      while (held + unit <= static_cast<std::size_t>(size) &&
             std::string(buffer.data() + held, unit) != std::string(unit, '\0')) {
        held += unit;
      }
      ASSERT_LT(held, static_cast<std::size_t>(size)) << "terminated";
      EXPECT_EQ(buffer[static_cast<std::size_t>(size)], '#') << "nothing past the buffer";
      const std::string got(buffer.data(), held);
      EXPECT_EQ(got, wholeCharactersThatFit(value, charset, static_cast<std::size_t>(size) - unit))
          << "the most whole characters that fit";
      if (held < whole.size()) {
        EXPECT_EQ(r, SQL_SUCCESS_WITH_INFO);
        EXPECT_EQ(states(), std::vector<std::string>{"01004"});
        // Mixed text converts to no fixed width: its length is known only
        // where the whole value was read for the buffer.
        if (length != SQL_NO_TOTAL) {
          EXPECT_EQ(length, static_cast<SQLLEN>(whole.size()));
        }
      } else {
        EXPECT_EQ(r, SQL_SUCCESS);
        EXPECT_EQ(length, static_cast<SQLLEN>(whole.size()));
      }
    }
  }
  s_->unbind();
}

}  // namespace
}  // namespace fetchtest
