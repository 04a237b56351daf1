// The ODBC date, time and timestamp structures into host text: every day of
// 1940-2039 (and the years 1 and 9999) in every layout and separator against
// Python's datetime, the 12-hour clock read back by the host-to-C reader,
// refusal of structures that name no real date or time, and today's date
// through the clock seam.
#include <gtest/gtest.h>

#include <string>

#include "hostconv/datetime_format.hpp"
#include "hostconv_test_util.hpp"
#include "platform/return_codes.hpp"

using namespace hostconvtest;
namespace rc = tqz::rc;
using tqz::hostconv::dateToChar;
using tqz::hostconv::timeToChar;

namespace {

// Codes 0 and 5 both give a slash. The codes for times have a different meaning, so this table is
// for dates only.
const char kDateSeparators[] = {'/', '-', '.', ',', ' ', '/'};  // by separator code 0-5

// The parameters follow the order CCSID, layout code, separator code; all three are plain 16-bit
// numbers, so a swapped call would still compile.
TqzDbColInfo layout(std::uint16_t ccsid, std::uint16_t format, std::uint16_t separator) {
  TqzDbColInfo c = col(ccsid);
  c.dateTimeFormat = format;
  c.dateTimeSeparator = separator;
  return c;
}

// Each line carries the date and eight expected texts, in which '|' marks the place of the
// separator. That way one line serves all six separators, 48 conversions for each day. A lone "-"
// marks a date that the layout can't express, which must be refused with length 0.
TEST(DateToChar, EveryDayInEveryLayoutMatchesPythonDatetime) {
  const auto lines = oracle({"hostdates"});
  ASSERT_GT(lines.size(), 36000u);
  for (const std::string& line : lines) {
    const auto w = split(line);
    ASSERT_EQ(w.size(), 11u) << line;
    const TqzDbDate date{static_cast<std::int16_t>(std::stoi(w[0])), static_cast<std::uint16_t>(std::stoi(w[1])),
                         static_cast<std::uint16_t>(std::stoi(w[2]))};
    for (unsigned format = 0; format < 8; ++format) {
      for (unsigned separator = 0; separator < 6; ++separator) {
        char text[16];
        // Starts at a value no layout produces, so a refusal that forgets to set the length to 0
        // is noticed.
        std::size_t length = 99;
        const unsigned code = dateToChar(date, text, length, format, separator);
        const std::string& want = w[3 + format];
        if (want == "-") {
          ASSERT_EQ(code, rc::kConvDateNotFormattable) << line << " code " << format;
          ASSERT_EQ(length, 0u);
          continue;
        }
        std::string expected = want;
        for (char& c : expected)
          if (c == '|') c = kDateSeparators[separator];
        // ASSERT ends the test at the first mismatch; with well over a million combinations, one
        // broken layout would otherwise flood the output.
        ASSERT_EQ(code, 0u) << line << " code " << format;
        // The string is built from the returned length and does not rely on a NUL after the text.
        ASSERT_EQ(std::string(text, length), expected) << line << " code " << format << " separator " << separator;
      }
    }
  }
}

// The list covers a day past the end of its month, February 29 outside a leap year, month and day
// of zero, and years on both sides of 1 to 9999. The 26-byte targets have ample room, so the
// refusal can come only from the date. Checking happens before the target is touched: a VARCHAR
// keeps even its old prefix.
TEST(DateToChar, StructuresThatNameNoDateAreRefusedWithNothingWritten) {
  const TqzDbDate bad[] = {{2024, 4, 31}, {2023, 2, 29}, {2024, 13, 1}, {2024, 0, 10}, {2024, 1, 0},
                           {0, 1, 1},     {-5, 1, 1},    {10000, 1, 1}};
  for (const TqzDbDate& d : bad) {
    SCOPED_TRACE(std::to_string(d.year) + "-" + std::to_string(d.month) + "-" + std::to_string(d.day));
    for (int host : {TQZ_SQLVELK_CHAR, TQZ_SQLVELK_VARCHAR, TQZ_SQLVELK_DATE, TQZ_SQLVELK_TIMESTAMP}) {
      const Result r = toHost(TQZ_C_TYPE_DATE, host, raw(d), 26, layout(37, 5, 1));
      EXPECT_EQ(r.rc, rc::kConvDateNotFormattable) << host;
      EXPECT_EQ(r.outLen, 0u);
      EXPECT_EQ(r.out, Bytes(r.out.size(), kFill)) << "nothing written, not even a prefix";
    }
  }
  char text[16];
  std::size_t length = 0;
  // Layout 9 does not exist, and it shares its return code with an invalid date.
  EXPECT_EQ(dateToChar(TqzDbDate{2024, 2, 29}, text, length, 9, 0), rc::kConvDateNotFormattable);
  EXPECT_EQ(length, 0u);
  // The year 2040 can't be written with two digits, since a reader would take 40 as 1940. The same
  // date is fine in layout 5, which has a four-digit year.
  EXPECT_EQ(dateToChar(TqzDbDate{2040, 1, 1}, text, length, 1, 0), rc::kConvDateNotFormattable);
  EXPECT_EQ(dateToChar(TqzDbDate{2040, 1, 1}, text, length, 5, 0), 0u);
  EXPECT_EQ(std::string(text, length), "2040/01/01");
}

// Midnight is written as 12 AM and noon as 12 PM, the two cases where adding or subtracting 12
// goes wrong. The layout has no seconds, and dropping them is not reported: 13:05:09 gives "01:05
// PM" with code 0. Feeding the result to the reader ties both directions to the same rule.
TEST(TimeToChar, TwelveHourClockReadsBackToTheSameTime) {
  const struct {
    TqzDbTime time;
    const char* text;
  } cases[] = {
      {{0, 0, 0}, "12:00 AM"},   {{0, 30, 15}, "12:30 AM"}, {{0, 30, 0}, "12:30 AM"}, {{12, 0, 0}, "12:00 PM"},
      {{13, 5, 9}, "01:05 PM"},  {{11, 59, 0}, "11:59 AM"}, {{23, 59, 0}, "11:59 PM"}, {{1, 15, 0}, "01:15 AM"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Result r = toHost(TQZ_C_TYPE_TIME, TQZ_SQLVELK_TIME, raw(c.time), 8, layout(37, 1, 0));
    ASSERT_EQ(r.rc, 0u);
    EXPECT_EQ(r.outLen, 8u);
    EXPECT_EQ(r.out, ebcdic(c.text));
    // The reader of host TIME text gives the hour and minute back (seconds are not written).
    const Result back = convert(TQZ_SQLVELK_TIME, TQZ_C_TYPE_TIME, r.out, 6, layout(37, 1, 0));
    ASSERT_EQ(back.rc, 0u);
    const auto t = back.as<TqzDbTime>();
    EXPECT_EQ(t.hour, c.time.hour);
    EXPECT_EQ(t.minute, c.time.minute);
    EXPECT_EQ(t.second, 0);
  }
}

// Separator codes for times are colon, period, comma and blank for 0 to 3, so code 1 is a period
// here but a dash in a date. In the 12-hour layout the separator goes between hour and minute, and
// the blank before PM stays.
TEST(TimeToChar, LayoutsSeparatorsAndRefusals) {
  char text[16];
  std::size_t length = 0;
  const TqzDbTime t{13, 5, 9};
  const struct {
    unsigned format, separator;
    const char* text;
  } cases[] = {{0, 0, "13:05:09"}, {2, 1, "13.05.09"}, {3, 2, "13,05,09"}, {4, 3, "13 05 09"}, {1, 1, "01.05 PM"}};
  for (const auto& c : cases) {
    ASSERT_EQ(timeToChar(t, text, length, c.format, c.separator), 0u);
    EXPECT_EQ(std::string(text, length), c.text);
  }
  EXPECT_EQ(timeToChar(t, text, length, 5, 0), rc::kConvUnknownTimeFormat);
  EXPECT_EQ(length, 0u);
  // Each value is one past its limit. Hour 24 is not taken as the end of the day, and second 60 is
  // not taken as a leap second.
  for (const TqzDbTime bad : {TqzDbTime{24, 0, 0}, TqzDbTime{10, 60, 0}, TqzDbTime{10, 0, 60}}) {
    const Result r = toHost(TQZ_C_TYPE_TIME, TQZ_SQLVELK_CHAR, raw(bad), 10, layout(37, 0, 0));
    EXPECT_EQ(r.rc, rc::kConvUnknownTimeFormat);
    EXPECT_EQ(r.out, Bytes(10, kFill));
  }
}

TEST(StructToHost, TextTargetsOfEachKind) {
  const TqzDbDate date{1999, 12, 31};
  // CHAR: the text in EBCDIC, blank-filled whatever the pad flag says.
  Result r = toHost(TQZ_C_TYPE_DATE, TQZ_SQLVELK_CHAR, raw(date), 12, layout(37, 1, 0));
  EXPECT_EQ(r.rc, 0u);
  EXPECT_EQ(r.outLen, 8u);
  EXPECT_EQ(r.out, ebcdic("12/31/99    "));
  // Cut: the first characters, 31011, the full length.
  r = toHost(TQZ_C_TYPE_DATE, TQZ_SQLVELK_CHAR, raw(date), 6, layout(37, 5, 1));
  EXPECT_EQ(r.rc, rc::kConvHostFieldTooSmall);
  EXPECT_EQ(r.outLen, 10u);
  EXPECT_EQ(r.out, ebcdic("1999-1"));
  // UTF-8 target: ASCII and ASCII blanks.
  r = toHost(TQZ_C_TYPE_DATE, TQZ_SQLVELK_VARCHAR, raw(date), 12, layout(1208, 6, 2));
  EXPECT_EQ(r.rc, 0u);
  EXPECT_EQ(hex(r.out), "000A" + hex(ascii("31.12.1999  ")));
  // December 31 is day 365, so layout 0 gives "99-365", of which four bytes fit. The CLOB prefix
  // has four bytes and counts what was written, not the full text.
  r = toHost(TQZ_C_TYPE_DATE, TQZ_SQLVELK_CLOB, raw(date), 4, layout(37, 0, 1));
  EXPECT_EQ(r.rc, rc::kConvHostFieldTooSmall);
  EXPECT_EQ(hex(r.out), "00000004" + hex(ebcdic("99-3")));
  // Graphic: UTF-16 units, 00 20 fill; the prefix counts the characters written.
  r = toHost(TQZ_C_TYPE_DATE, TQZ_SQLVELK_VARGRAPHIC, raw(date), 24, layout(13488, 5, 1));
  EXPECT_EQ(r.rc, 0u);
  // For graphic targets the reported length is in characters: 10, although the text takes 20 of
  // the 24 bytes.
  EXPECT_EQ(r.outLen, 10u);
  EXPECT_EQ(hex(r.out), "000A" + hex(utf16be(u"1999-12-31  ")));
  // Nine bytes hold four whole units; the ninth byte keeps its fill value because half a unit is
  // not written.
  r = toHost(TQZ_C_TYPE_DATE, TQZ_SQLVELK_DBCLOB, raw(date), 9, layout(1200, 5, 1));
  EXPECT_EQ(r.rc, rc::kConvHostFieldTooSmall);
  EXPECT_EQ(hex(r.out), "00000004" + hex(utf16be(u"1999")) + "CC");
  // Structure text goes into graphic columns as UTF-16, so neither CCSID 300 nor 37 is accepted
  // for them. The variable-length target gets a zero prefix on this refusal, unlike a refused
  // date, which leaves the prefix alone.
  r = toHost(TQZ_C_TYPE_DATE, TQZ_SQLVELK_GRAPHIC, raw(date), 20, layout(300, 5, 1));
  EXPECT_EQ(r.rc, rc::kConvNotSupported);
  EXPECT_EQ(r.outLen, 0u);
  r = toHost(TQZ_C_TYPE_DATE, TQZ_SQLVELK_VARGRAPHIC, raw(date), 20, layout(37, 5, 1));
  EXPECT_EQ(r.rc, rc::kConvNotSupported);
  EXPECT_EQ(hex(r.out).substr(0, 4), "0000");
  // Host DATE and TIME: the text length is the output length.
  r = toHost(TQZ_C_TYPE_DATE, TQZ_SQLVELK_DATE, raw(date), 10, layout(37, 5, 1));
  EXPECT_EQ(r.rc, 0u);
  EXPECT_EQ(r.outLen, 10u);
  EXPECT_EQ(r.out, ebcdic("1999-12-31"));
  r = toHost(TQZ_C_TYPE_TIME, TQZ_SQLVELK_TIME, raw(TqzDbTime{13, 45, 30}), 8, layout(37, 0, 1));
  EXPECT_EQ(r.outLen, 8u);
  EXPECT_EQ(r.out, ebcdic("13.45.30"));
}

// The text has a fixed form of 26 characters with six fraction digits, so the structure's
// billionths are divided by 1000: 123456000 gives 123456.
TEST(StructToHost, Timestamps) {
  const TqzDbTimestamp ts{2024, 2, 29, 13, 45, 30, 123456000};
  Result r = toHost(TQZ_C_TYPE_TIMESTAMP, TQZ_SQLVELK_TIMESTAMP, raw(ts), 26, layout(37, 0, 0));
  EXPECT_EQ(r.rc, 0u);
  EXPECT_EQ(r.outLen, 26u);
  EXPECT_EQ(r.out, ebcdic("2024-02-29-13.45.30.123456"));
  // A fraction finer than a microsecond cannot be kept: 31010 with the text written.
  TqzDbTimestamp fine = ts;
  fine.fraction = 123456789;
  r = toHost(TQZ_C_TYPE_TIMESTAMP, TQZ_SQLVELK_CHAR, raw(fine), 26, layout(1208, 0, 0));
  EXPECT_EQ(r.rc, rc::kConvDateTimePartLost);
  EXPECT_EQ(r.out, ascii("2024-02-29-13.45.30.123456"));
  r = toHost(TQZ_C_TYPE_TIMESTAMP, TQZ_SQLVELK_CHAR, raw(fine), 10, layout(37, 0, 0));
  EXPECT_EQ(r.rc, rc::kConvHostFieldTooSmall);  // the cut is the greater loss
  EXPECT_EQ(r.outLen, 26u);
  // 60 bytes are 30 units, so the 26 characters are followed by four blank units.
  r = toHost(TQZ_C_TYPE_TIMESTAMP, TQZ_SQLVELK_GRAPHIC, raw(ts), 60, layout(1200, 0, 0));
  EXPECT_EQ(r.rc, 0u);
  EXPECT_EQ(hex(r.out), hex(utf16be(u"2024-02-29-13.45.30.123456    ")));
  // Into DATE: the time of day is lost (31010) unless it is midnight.
  r = toHost(TQZ_C_TYPE_TIMESTAMP, TQZ_SQLVELK_DATE, raw(ts), 10, layout(37, 5, 1));
  EXPECT_EQ(r.rc, rc::kConvDateTimePartLost);
  EXPECT_EQ(r.out, ebcdic("2024-02-29"));
  r = toHost(TQZ_C_TYPE_TIMESTAMP, TQZ_SQLVELK_DATE, raw(TqzDbTimestamp{2024, 2, 29, 0, 0, 0, 0}), 10,
             layout(37, 5, 1));
  EXPECT_EQ(r.rc, 0u);
  // Into TIME: the fraction is lost.
  r = toHost(TQZ_C_TYPE_TIMESTAMP, TQZ_SQLVELK_TIME, raw(ts), 8, layout(37, 0, 0));
  EXPECT_EQ(r.rc, rc::kConvDateTimePartLost);
  EXPECT_EQ(r.out, ebcdic("13:45:30"));
  // A date at midnight.
  r = toHost(TQZ_C_TYPE_DATE, TQZ_SQLVELK_TIMESTAMP, raw(TqzDbDate{2000, 2, 29}), 26, layout(37, 0, 0));
  EXPECT_EQ(r.out, ebcdic("2000-02-29-00.00.00.000000"));
  // Invalid fields refuse the whole structure.
  for (const TqzDbTimestamp bad : {TqzDbTimestamp{2024, 2, 30, 0, 0, 0, 0}, TqzDbTimestamp{2024, 2, 29, 24, 0, 0, 0},
                                   TqzDbTimestamp{2024, 2, 29, 0, 0, 0, 1000000000}}) {
    // The target is a DATE, yet hour 24 and a fraction of 1000000000, one past the largest
    // allowed, refuse the value as well. All fields are checked, not just those the target keeps.
    r = toHost(TQZ_C_TYPE_TIMESTAMP, TQZ_SQLVELK_DATE, raw(bad), 26, layout(37, 5, 1));
    // No particular code is expected, as the rows fail on different fields.
    EXPECT_NE(r.rc, 0u);
    EXPECT_EQ(r.out, Bytes(26, kFill));
  }
}

// A fixed date for the clock seam; February 29 also shows that month and day come through
// unchanged.
tqz::hostconv::LocalDate leapDay() { return {2024, 2, 29}; }

TEST(StructToHost, TimeIntoTimestampTakesTodayFromTheClock) {
  tqz::hostconv::setLocalDateSourceForTesting(&leapDay);
  const Result r = toHost(TQZ_C_TYPE_TIME, TQZ_SQLVELK_TIMESTAMP, raw(TqzDbTime{23, 59, 58}), 26, layout(37, 0, 0));
  // The seam is global state, so it is cleared before the expectations; this also lets the last
  // lines read the machine's own clock.
  tqz::hostconv::setLocalDateSourceForTesting(nullptr);
  EXPECT_EQ(r.rc, 0u);
  EXPECT_EQ(r.out, ebcdic("2024-02-29-23.59.58.000000"));
  // Without the seam: the machine's date, a real one.
  const tqz::hostconv::LocalDate today = tqz::hostconv::currentLocalDate();
  // The machine's date changes from run to run, so the test can ask no more than that it is a
  // valid one.
  EXPECT_TRUE(tqz::hostconv::isValidDate(today.year, today.month, today.day));
}

}  // namespace
