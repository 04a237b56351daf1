/*
 * Checks wide formatting, searching, replacing, conversion and concatenation of the PiNl string
 * classes. Some format tests go through attemptsFor, which reports the buffer sizes that
 * formatWide tried, so that growth can be checked as well as the text. The other tests compare
 * results with literal values. Conversions depend on the process-wide C locale, so the tests that
 * need a particular one set it themselves.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdarg>
#include <sstream>

#include "base/util/PiNlString.hpp"

namespace {

TEST(WideFormat, FormatsNumbersAndWideText) {
  PiNlWString s;
  EXPECT_EQ(s.Format(L"%d-%ls", 7, L"x"), L"7-x");
}

// Returns the buffer sizes in the order they were tried; the formatted text itself is dropped.
std::basic_string<std::size_t> attemptsFor(const wchar_t* format, ...) {
  std::basic_string<std::size_t> attempts;
  std::wstring out;
  va_list args;
  va_start(args, format);
  tqz::detail::formatWide(out, format, args, &attempts);
  va_end(args);
  return attempts;
}

TEST(WideFormat, GrowsOnlyWhenTheTextDoesNotFit) {
  // A buffer must also hold the terminator: 127 characters fit in 128, but 128 need 129 and go on
  // to 384. Sizes grow by 256, so 700 characters fail at 640 and fit at 896.
  std::wstring s127(127, L'a'), s128(128, L'a'), s700(700, L'a');
  EXPECT_EQ(attemptsFor(L"%ls", s127.c_str()), (std::basic_string<std::size_t>{128}));
  EXPECT_EQ(attemptsFor(L"%ls", s128.c_str()), (std::basic_string<std::size_t>{128, 384}));
  EXPECT_EQ(attemptsFor(L"%ls", s700.c_str()), (std::basic_string<std::size_t>{128, 384, 640, 896}));
}

TEST(WideFormat, LongTextIsFormattedWhole) {
  std::wstring big(100000, L'z');
  PiNlWString s;
  s.Format(L"<%ls>", big.c_str());
  EXPECT_EQ(s.size(), big.size() + 2);
}

TEST(WideFormat, FormatThatAlwaysFailsStopsAtTheBoundAndGivesEmptyText) {
  // A narrow argument that does not convert in the C locale makes every
  // attempt fail, whatever its size.
  std::setlocale(LC_ALL, "C");
  const char bad[] = "\xff\xfe";
  auto attempts = attemptsFor(L"%s", bad);
  ASSERT_FALSE(attempts.empty());
  EXPECT_EQ(attempts.back(), tqz::detail::kFormatMaxSize);
  EXPECT_LT(attempts.size(), 40u);
  // Starting from old text shows that a failed format empties the string instead of keeping what
  // was there.
  PiNlWString s(L"old");
  s.Format(L"%s", bad);
  EXPECT_TRUE(s.empty());
}

struct IndexCase {
  const wchar_t* text;
  const wchar_t* pattern;
  unsigned long length;
  unsigned long start;
  PiNlWString::caseCompare mode;
  std::size_t expected;
};

TEST(WideIndex, FindsByCaseModeAndStart) {
  const std::size_t nf = PiNlWString::npos;
  // The length limits the pattern: of bcx only bc is sought, and from start 2 it is found at 4,
  // not at 1. A start of 4 lies past the three characters of ABC and gives npos, while an empty
  // pattern matches at its start.
  const IndexCase cases[] = {
      {L"ABC", L"bc", 2, 0, PiNlWString::exact, nf},
      {L"ABC", L"bc", 2, 0, PiNlWString::ignoreCase, 1},
      {L"ABC", L"BC", 2, 4, PiNlWString::exact, nf},
      {L"abcabc", L"bcx", 2, 2, PiNlWString::exact, 4},
      {L"abc", L"", 0, 1, PiNlWString::exact, 1},
  };
  for (const auto& c : cases) {
    PiNlWString s(c.text);
    EXPECT_EQ(s.index(c.pattern, c.length, c.start, c.mode), c.expected)
        << "text " << PiNlWString::other(c.text) << " pattern " << PiNlWString::other(c.pattern);
  }
}

TEST(WideReplace, ReplacesOnlyTheFirstOccurrence) {
  EXPECT_EQ(PiNlWString(L"abcb").replace2(L"b", L"xy"), L"axycb");
  EXPECT_EQ(PiNlWString(L"ab").replace2(L"", L"z"), L"zab");
  EXPECT_EQ(PiNlWString(L"ab").replace2(L"q", L"z"), L"ab");
  EXPECT_EQ(PiNlWString(L"ab").replace2(L"abc", L"z"), L"ab");
}

TEST(StringConversion, NarrowAndWideInTheProcessLocale) {
  std::setlocale(LC_ALL, "C.UTF-8");
  EXPECT_TRUE(PiNlString::other(nullptr).empty());
  EXPECT_TRUE(PiNlString::other("").empty());
  EXPECT_EQ(PiNlString::other("gr\xc3\xbc\xc3\x9f"), L"gr\u00fc\u00df");
  EXPECT_EQ(PiNlWString::other(L"gr\u00fc\u00df"), "gr\xc3\xbc\xc3\x9f");
  // A byte sequence that is not UTF-8 does not convert at all.
  EXPECT_TRUE(PiNlString::other("a\xff").empty());
  EXPECT_EQ(PiNlWString::other(L"x").codePage(), 0);
  std::setlocale(LC_ALL, "C");
}

TEST(StringValues, CopiesKeepCodePageAndConcatenationKeepsTheLeftOne) {
  PiNlString a(std::string("ab"), 37);
  PiNlString b = a;
  EXPECT_EQ(b.codePage(), 37);
  EXPECT_EQ(b.flag(), 1u);
  PiNlString c = a + PiNlString(std::string("cd"), 500);
  EXPECT_EQ(c, "abcd");
  EXPECT_EQ(c.codePage(), 37);
  // A null left operand counts as empty text, and being on the left it brings code page 0, not the
  // 37 of a.
  PiNlString d = static_cast<const char*>(nullptr) + a;
  EXPECT_EQ(d, "ab");
  EXPECT_EQ(d.codePage(), 0);
  EXPECT_EQ(a + "x", "abx");
  EXPECT_EQ(L"w" + PiNlWString(L"v"), L"wv");
  std::ostringstream os;
  os << PiNlWString(L"out");
  EXPECT_EQ(os.str(), "out");
}

}  // namespace
