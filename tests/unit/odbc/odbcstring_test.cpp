// odbcString and the text conversions under it: forms made on demand through
// the process code set, surrogate pairs kept whole, copies cut on whole
// characters and always terminated.
#include <clocale>
#include <cstring>

#include "odbc_test_util.hpp"
#include "odbcstring.hpp"
#include "odbctext.hpp"

namespace {

using namespace odbctest;

class OdbcStringTest : public OdbcTest {};

TEST_F(OdbcStringTest, TheMissingFormIsMadeOnFirstRequest) {
  odbcString s(L"abc");
  EXPECT_STREQ(s.getAnsi(), "abc");
  EXPECT_EQ(s.getAnsiLength(), 3u);
  EXPECT_STREQ(s.getWide(), L"abc");
  odbcString n("\xC3\xA9t\xC3\xA9 \xE4\xB8\xAD\xF0\x9F\x98\x80");  // été 中😀
  EXPECT_EQ(n.getWideLength(), 6u);
  EXPECT_EQ(std::wstring(n.getWide()), std::wstring(L"\u00E9t\u00E9 \u4E2D\U0001F600"));
  odbcString w(L"\u00E9t\u00E9 \u4E2D\U0001F600");
  EXPECT_EQ(w.getAnsiLength(), 13u);  // sized by the code set, not two bytes a character
  EXPECT_STREQ(w.getAnsi(), "\xC3\xA9t\xC3\xA9 \xE4\xB8\xAD\xF0\x9F\x98\x80");
}

TEST_F(OdbcStringTest, Utf16InputJoinsSurrogatePairs) {
  const SQLWCHAR abc[] = {'a', 'b', 'c'};
  EXPECT_EQ(odbcString(abc, sizeof abc).getWideLength(), 3u);
  const SQLWCHAR pair[] = {'x', 0xD83D, 0xDE00, 'y'};
  odbcString s(pair, sizeof pair);
  EXPECT_EQ(s.getWideLength(), 3u);
  EXPECT_EQ(std::wstring(s.getWide()), std::wstring(L"x\U0001F600y"));
  const SQLWCHAR lone[] = {0xD83D, 'z', 0xDE00};
  EXPECT_EQ(std::wstring(odbcString(lone, sizeof lone).getWide()), std::wstring(L"\uFFFDz\uFFFD"));
  EXPECT_EQ(odbcString(static_cast<const SQLWCHAR*>(nullptr), 4).getWideLength(), odbcString::kUnknown);
}

TEST_F(OdbcStringTest, CopiesAreCutOnWholeCharactersAndAlwaysTerminated) {
  odbcString s("abc");
  char two[2] = {'#', '#'};
  s.copy(two, 2);
  EXPECT_STREQ(two, "a");
  odbcString m("a\xE4\xB8\xAD" "b");  // a中b
  struct Case {
    std::size_t size;
    const char* expected;
  } cases[] = {{1, ""}, {2, "a"}, {3, "a"}, {4, "a"}, {5, "a\xE4\xB8\xAD"}, {6, "a\xE4\xB8\xAD" "b"}, {9, "a\xE4\xB8\xAD" "b"}};
  for (const Case& c : cases) {
    char buffer[16];
    std::memset(buffer, 0x7E, sizeof buffer);
    m.copy(buffer, c.size);
    EXPECT_STREQ(buffer, c.expected) << c.size;
    EXPECT_EQ(static_cast<unsigned char>(buffer[c.size]), 0x7E);
  }
  wchar_t wide[3] = {L'#', L'#', L'#'};
  odbcString(L"wxyz").copy(wide, 3);
  EXPECT_EQ(std::wstring(wide), L"wx");
  char untouched = '#';
  s.copy(&untouched, 0);
  EXPECT_EQ(untouched, '#');
}

TEST_F(OdbcStringTest, ClearAndNullLeaveNoForms) {
  odbcString s("abc");
  s.clear();
  EXPECT_EQ(s.getAnsi(), nullptr);
  EXPECT_EQ(s.getWide(), nullptr);
  EXPECT_EQ(s.getAnsiLength(), odbcString::kUnknown);
  EXPECT_EQ(s.getWideLength(), odbcString::kUnknown);
  odbcString n(static_cast<const char*>(nullptr));
  EXPECT_EQ(n.getWide(), nullptr);
  odbcString copy(odbcString(L"\u00E9"));
  EXPECT_STREQ(copy.getAnsi(), "\xC3\xA9");
  copy = "x";
  EXPECT_STREQ(copy.getWide(), L"x");
}

// In a single-byte code set a character it cannot hold becomes '?', and a
// byte it does not accept becomes U+FFFD; nothing is converted byte by byte.
TEST_F(OdbcStringTest, ConversionsFollowTheProcessCodeSet) {
  ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
  EXPECT_EQ(odbctext::toNarrow(std::wstring(L"a\u00E9\u4E2D")), "a??");
  EXPECT_EQ(odbctext::toWide(std::string("a\xC3")), std::wstring(L"a\uFFFD"));
  if (std::setlocale(LC_ALL, "de_DE.ISO-8859-1") != nullptr || std::setlocale(LC_ALL, "de_DE") != nullptr) {
    EXPECT_EQ(odbctext::toNarrow(std::wstring(L"\u00E9")), "\xE9");
    EXPECT_EQ(odbctext::toWide(std::string("\xE9")), std::wstring(L"\u00E9"));
  }
  std::setlocale(LC_ALL, "C.UTF-8");
}

TEST_F(OdbcStringTest, Utf16OutputKeepsPairsWhole) {
  SQLWCHAR buffer[4];
  const std::wstring text = L"ab\U0001F600";
  auto put = odbctext::putUtf16(text, buffer, 3);  // room for "ab" and a terminator only
  EXPECT_TRUE(put.truncated);
  EXPECT_EQ(put.fullUnits, 4u);
  EXPECT_EQ(buffer[2], 0);
  put = odbctext::putUtf16(text, buffer, 4);  // "ab" + the high half would fit: not written
  EXPECT_EQ(buffer[2], 0);
  EXPECT_EQ(odbctext::toUtf16(std::wstring(1, static_cast<wchar_t>(0xD800))), std::u16string(u"\uFFFD"));
  EXPECT_EQ(odbctext::toUtf16(std::wstring(1, static_cast<wchar_t>(0x110000))), std::u16string(u"\uFFFD"));
}

}  // namespace
