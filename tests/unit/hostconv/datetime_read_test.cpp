// The date, time and timestamp readers against Python datetime.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hostconv/helpers/datetime_read.hpp"
#include "hostconv_test_util.hpp"
#include "platform/return_codes.hpp"

using namespace tqz::hostconv;
namespace rc = tqz::rc;

namespace {

// The century 1940 to 2039 is the range in which a two-digit year is unambiguous, so all eight
// layouts can be read back to the full date. It has 100 times 365 days plus 25 leap days, which
// gives the 36525 lines. Each line holds year, month and day, followed by the text for format
// codes 0 to 7.
TEST(CharToDate, EveryDayOf1940To2039InEveryFormatMatchesPython) {
  const auto lines = hostconvtest::oracle({"dates"});
  ASSERT_EQ(lines.size(), 36525u);
  int mismatches = 0;
  for (const auto& line : lines) {
    const auto w = hostconvtest::split(line);
    ASSERT_EQ(w.size(), 11u);
    const int y = std::stoi(w[0]), m = std::stoi(w[1]), d = std::stoi(w[2]);
    for (unsigned code = 0; code < 8; ++code) {
      const std::string& text = w[3 + code];
      TqzDbDate date{};
      const unsigned got = charToDate(text.c_str(), text.size(), code, date);
      if (got != 0 || date.year != y || date.month != m || date.day != d) {
        // Only the first nine mismatches are printed, since one broken layout could produce tens
        // of thousands; the total is still checked at the end.
        if (++mismatches < 10)
          ADD_FAILURE() << "code " << code << " '" << text << "' gave " << got << " " << date.year << "-"
                        << date.month << "-" << date.day;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// Day 060 is February 29 in 2024 and March 1 in 2023, so the leap year has to be known before the
// day is turned into a month. The upper limit depends on it as well: 366 is accepted for 24 and
// refused for 23. A refused day leaves the structure as it was.
TEST(CharToDate, JulianDayOfYearIsCheckedBeforeTheTableWalk) {
  TqzDbDate date{1, 2, 3};
  EXPECT_EQ(charToDate("24.060", 6, 0, date), rc::kOk);
  EXPECT_EQ(date.year, 2024);
  EXPECT_EQ(date.month, 2);
  EXPECT_EQ(date.day, 29);
  EXPECT_EQ(charToDate("23.060", 6, 0, date), rc::kOk);
  EXPECT_EQ(date.month, 3);
  EXPECT_EQ(date.day, 1);
  for (const char* bad : {"24.000", "24.367", "23.366", "24.999"}) {
    TqzDbDate untouched{7, 7, 7};
    EXPECT_EQ(charToDate(bad, 6, 0, untouched), rc::kConvInvalidChar) << bad;
    EXPECT_EQ(untouched.year, 7) << bad;
  }
  EXPECT_EQ(charToDate("24.366", 6, 0, date), rc::kOk);
  EXPECT_EQ(date.month, 12);
  EXPECT_EQ(date.day, 31);
}

// Each layout has a minimum length, 10 for code 5 and 8 for code 1, and a text one character
// shorter is refused even though its missing digit is the last one.
TEST(CharToDate, MonthOutsideTheYearOrShortTextIsRefused) {
  TqzDbDate date{};
  EXPECT_EQ(charToDate("2024-13-01", 10, 5, date), rc::kConvInvalidChar);
  EXPECT_EQ(charToDate("2024-00-01", 10, 5, date), rc::kConvInvalidChar);
  EXPECT_EQ(charToDate("2024-01-0", 9, 5, date), rc::kConvInvalidChar);
  EXPECT_EQ(charToDate("01/15/3", 7, 1, date), rc::kConvInvalidChar);
  // Values other than zero are set first so that the zeroing by the unknown code can be seen.
  date = TqzDbDate{9, 9, 9};
  EXPECT_EQ(charToDate("2024-01-01", 10, 8, date), rc::kConvNotSupported);
  EXPECT_EQ(date.year, 0) << "an unknown code zeroes the structure";
  // Two-digit years: below 40 in the 2000s.
  EXPECT_EQ(charToDate("01/15/39", 8, 1, date), rc::kOk);
  EXPECT_EQ(date.year, 2039);
  EXPECT_EQ(charToDate("01/15/40", 8, 1, date), rc::kOk);
  EXPECT_EQ(date.year, 1940);
}

// Hour 12 is the special case: 12 AM becomes 0 and 12 PM stays 12, while other PM hours gain 12,
// so 01:15 PM is 13:15. The AM or PM mark may be in lower case. The structure starts at 9 to show
// that seconds, absent from this layout, are set to 0.
TEST(CharToTime, TwelveHourClock) {
  struct Case {
    const char* text;
    unsigned hour, minute;
  };
  const Case cases[] = {{"12:00 AM", 0, 0},   {"12:30 AM", 0, 30},  {"01:15 AM", 1, 15},  {"11:59 am", 11, 59},
                        {"12:00 PM", 12, 0},  {"12:30 PM", 12, 30}, {"01:15 PM", 13, 15}, {"11:59 PM", 23, 59}};
  for (const auto& c : cases) {
    TqzDbTime t{9, 9, 9};
    EXPECT_EQ(charToTime(c.text, 8, 1, t), rc::kOk) << c.text;
    EXPECT_EQ(t.hour, c.hour) << c.text;
    EXPECT_EQ(t.minute, c.minute) << c.text;
    EXPECT_EQ(t.second, 0) << c.text;
  }
}

// Codes 0, 2, 3 and 4 read hour, minute and second from the same positions. Times end at code 4,
// whereas dates go on to 7, so code 5 is refused here.
TEST(CharToTime, OtherCodesReadSecondsAndUnknownCodesAreRefused) {
  for (unsigned code : {0u, 2u, 3u, 4u}) {
    TqzDbTime t{};
    EXPECT_EQ(charToTime("13.45.30", 8, code, t), rc::kOk);
    EXPECT_EQ(t.hour, 13);
    EXPECT_EQ(t.minute, 45);
    EXPECT_EQ(t.second, 30);
  }
  TqzDbTime t{};
  EXPECT_EQ(charToTime("13.45.30", 8, 5, t), rc::kConvNotSupported);
  EXPECT_EQ(charToTime("13.45.3", 7, 0, t), rc::kConvInvalidChar);
}

// The six fraction digits are microseconds and the structure holds billionths of a second, hence
// 123456 becomes 123456000. The reader is given no CCSID, so it has to accept ASCII and EBCDIC
// digits from the bytes alone. A date without a time is refused.
TEST(CharToTimeStamp, ReadsFieldsByPositionAndNeedsTheWholeLayout) {
  TqzDbTimestamp ts{};
  EXPECT_EQ(charToTimeStamp("2024-02-29-13.45.30.123456", 26, ts), rc::kOk);
  EXPECT_EQ(ts.year, 2024);
  EXPECT_EQ(ts.month, 2);
  EXPECT_EQ(ts.day, 29);
  EXPECT_EQ(ts.hour, 13);
  EXPECT_EQ(ts.minute, 45);
  EXPECT_EQ(ts.second, 30);
  EXPECT_EQ(ts.fraction, 123456000u);
  // EBCDIC digits read alike.
  const hostconvtest::Bytes e = hostconvtest::ebcdic("1999-12-31-23.59.59.999999");
  EXPECT_EQ(charToTimeStamp(reinterpret_cast<const char*>(e.data()), e.size(), ts), rc::kOk);
  EXPECT_EQ(ts.year, 1999);
  EXPECT_EQ(ts.fraction, 999999000u);
  EXPECT_EQ(charToTimeStamp("2024-02-29", 10, ts), rc::kConvInvalidChar);
}

}  // namespace
