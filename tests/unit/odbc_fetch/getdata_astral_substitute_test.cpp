// A character beyond U+FFFF (two units of UTF-16) that the client's code
// set lacks is one character read as one substitute, by clients of the
// double-byte code sets 943 and 932 as by every other: their conversion
// through the host's table took each unit of its pair for a character and
// gave two.
#include <string>
#include <vector>

#include "getdata_parts.hpp"

namespace fetchtest {
namespace {

// 中, U+1F600, 日, U+20000, z: what Python's codec of code page 932 makes
// of it with one '?' for each character it lacks.
const std::string kText = "\xE4\xB8\xAD\xF0\x9F\x98\x80\xE6\x97\xA5\xF0\xA0\x80\x80z";

class AstralSubstitute : public PartsTest {
 public:
  void SetUp() override {
    PartsTest::SetUp();
    database(R"x("sql": ["CREATE TABLE A (U8 VARCHAR(40) CCSID 1208, U16 VARGRAPHIC(40) CCSID 1200, )x"
             R"x(UCS VARGRAPHIC(40) CCSID 13488)", "INSERT INTO A VALUES (')x" + jsonText(kText) + "', '" +
             jsonText(kText) + "', '" + jsonText(kText) + R"x(')"])x");
  }
};

TEST_F(AstralSubstitute, ACharacterBeyondUFFFFIsOneSubstituteForA943Or932Client) {
  const std::string want = clientTexts({{"cp932?", kText}})[0];
  ASSERT_EQ(toHex(want), "92863f93fa3f7a");
  for (std::uint32_t client : {943u, 932u}) {
    clientCodePage(client);
    openRow(L"SELECT U8, U16, UCS FROM A");
    for (unsigned long column : {1ul, 2ul, 3ul}) {
      char buffer[64] = {};
      SQLLEN length = 0;
      EXPECT_EQ(getData(column, SQL_C_CHAR, buffer, sizeof buffer, &length), SQL_SUCCESS_WITH_INFO);
      EXPECT_EQ(states(), std::vector<std::string>{"22018"});
      ASSERT_GE(length, 0);
      ASSERT_LT(length, static_cast<SQLLEN>(sizeof buffer));
      EXPECT_EQ(toHex(std::string(buffer, static_cast<std::size_t>(length))), toHex(want))
          << "column " << column << " read by a " << client << " client";
    }
  }
}

}  // namespace
}  // namespace fetchtest
