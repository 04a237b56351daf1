// Dates, times and timestamps: every date format and separator and every
// time format and separator against Python's strftime, the 12-hour clock,
// days of the year over leap and common years, fields out of range and
// malformed text, and the ODBC timestamp escape.
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "conv_test_util.hpp"
#include "odbcconv_datetime.hpp"
#include "support/test_support.hpp"

namespace {

using namespace odbctest;
using namespace odbcconv;
using ConvDateTime = ConvTest;

// Writes one case per line to a file, runs the Python oracle on it and returns its output lines.
// The callers count on one line of output for each line of input, in the same order. One run
// covers a whole table, which saves starting Python for each case.
std::vector<std::string> python(const std::string& kind, const std::string& lines) {
  const std::string dir = tqztest::makeTempDir(kind);
  tqztest::writeFile(dir + "/in.txt", lines);
  std::istringstream out(tqztest::runPython("tests/unit/odbc/oracles/conv_oracle.py", {kind, dir + "/in.txt"}));
  std::vector<std::string> result;
  for (std::string line; std::getline(out, line);) result.push_back(line);
  return result;
}

TEST_F(ConvDateTime, EveryDateFormatAndSeparatorMatchesStrftime) {
  // 1940 and 2039 are the first and last years that two digits can stand for, and 1939 and 2040
  // lie just outside. The year ends of 2000 and 2001 give days 366 and 365, and years 1 and 9999
  // are the ends of the accepted range.
  const SQL_DATE_STRUCT dates[] = {{2024, 3, 5},  {2024, 2, 29}, {2023, 3, 1},  {2000, 12, 31}, {2001, 12, 31},
                                   {1940, 1, 1},  {2039, 12, 31}, {2040, 1, 1}, {1939, 12, 31}, {1999, 7, 4},
                                   {9999, 12, 31}, {1, 1, 1}};
  std::ostringstream in;
  for (const SQL_DATE_STRUCT& d : dates) {
    for (int dft = 0; dft <= 7; ++dft) {
      // 12 dates, 8 formats and 5 separators make 480 lines. The loops that check the results must
      // nest in this same order, because only the running index k ties a line to its case.
      for (int dsp = 0; dsp <= 4; ++dsp) in << d.year << '\t' << d.month << '\t' << d.day << '\t' << dft << '\t' << dsp << '\n';
    }
  }
  const std::vector<std::string> expected = python("date", in.str());
  std::size_t k = 0;
  for (const SQL_DATE_STRUCT& d : dates) {
    for (int dft = 0; dft <= 7; ++dft) {
      for (int dsp = 0; dsp <= 4; ++dsp) {
        // Stops before reading past the end if the oracle gave fewer lines than it was asked for.
        ASSERT_LT(k, expected.size());
        const std::string& want = expected[k++];
        opt().DFT = static_cast<std::uint16_t>(dft);
        opt().DSP = static_cast<std::uint16_t>(dsp);
        char text[kDateTextSize + 4];
        std::memset(text, 'X', sizeof text);
        // A value that is no format's length, so a call that leaves it alone is noticed.
        std::size_t length = 99;
        const unsigned int rc = dateToChar(d, text, length, stmt());
        // Checked before the refusal is looked at: a date whose year does not fit two digits still
        // reports the length of its format, while a date with fields out of range reports 0.
        EXPECT_EQ(length, dateTextLength(static_cast<unsigned>(dft)));
        // For a year outside 1940 to 2039 in a two-digit format the oracle gives this state in
        // place of a text.
        if (want == "22018") {
          EXPECT_EQ(rc, 30019u) << d.year << " DFT " << dft;
          EXPECT_EQ(takeStates(), "22018");
          EXPECT_EQ(text[0], 'X') << "nothing written";
          continue;
        }
        EXPECT_EQ(rc, 0u);
        EXPECT_EQ(std::string(text), want) << d.year << "-" << d.month << "-" << d.day << " DFT " << dft << " DSP " << dsp;
        // The array is four bytes longer than the size promised to callers, and the first byte
        // past that size must stay as filled.
        EXPECT_EQ(text[kDateTextSize], 'X');
        EXPECT_EQ(takeStates(), "");
      }
    }
  }
  // Lines left over would mean that the two loops and the oracle had drifted apart.
  EXPECT_EQ(k, expected.size());
}

TEST_F(ConvDateTime, DocumentedDateExamples) {
  std::size_t length = 0;
  char text[kDateTextSize];
  // Format 1 is month, day, two-digit year, and separator 2 is the period, hence 03.05.24 for 5
  // March.
  opt().DFT = 1;
  opt().DSP = 2;
  EXPECT_EQ(dateToChar({2024, 3, 5}, text, length, stmt()), 0u);
  EXPECT_STREQ(text, "03.05.24");
  EXPECT_EQ(length, 8u);
  // Only the year differs from the call above: 24 stands for 2024, but 40 is read back as 1940, so
  // 2040 cannot be written in two digits.
  EXPECT_EQ(dateToChar({2040, 3, 5}, text, length, stmt()), 30019u);
  EXPECT_EQ(takeStates(), "22018");
  // Format 5 has a four-digit year and so no such limit.
  opt().DFT = 5;
  opt().DSP = 0;
  EXPECT_EQ(dateToChar({2024, 3, 5}, text, length, stmt()), 0u);
  EXPECT_STREQ(text, "2024/03/05");
}

TEST_F(ConvDateTime, EveryTimeFormatAndSeparatorMatchesStrftime) {
  // Midnight, noon and the seconds around them are where a 12-hour clock goes wrong. The 9 times,
  // 5 formats and 4 separators give 180 lines.
  const SQL_TIME_STRUCT times[] = {{0, 0, 0},   {0, 30, 15}, {12, 0, 0}, {13, 5, 0}, {23, 59, 59},
                                   {11, 59, 59}, {12, 30, 0}, {1, 2, 3},  {0, 0, 1}};
  std::ostringstream in;
  for (const SQL_TIME_STRUCT& t : times) {
    for (int tft = 0; tft <= 4; ++tft) {
      for (int tsp = 0; tsp <= 3; ++tsp) in << t.hour << '\t' << t.minute << '\t' << t.second << '\t' << tft << '\t' << tsp << '\n';
    }
  }
  const std::vector<std::string> expected = python("time", in.str());
  std::size_t k = 0;
  for (const SQL_TIME_STRUCT& t : times) {
    for (int tft = 0; tft <= 4; ++tft) {
      for (int tsp = 0; tsp <= 3; ++tsp) {
        ASSERT_LT(k, expected.size());
        opt().TFT = static_cast<std::uint16_t>(tft);
        opt().TSP = static_cast<std::uint16_t>(tsp);
        char text[kTimeTextSize + 2];
        std::memset(text, 'X', sizeof text);
        std::size_t length = 0;
        EXPECT_EQ(timeToChar(t, text, length, stmt()), 0u);
        // Eight characters in every format: the 12-hour one drops the seconds and uses their place
        // for AM or PM.
        EXPECT_EQ(length, 8u);
        EXPECT_EQ(std::string(text), expected[k++]) << t.hour << ":" << t.minute << ":" << t.second << " TFT " << tft
                                                    << " TSP " << tsp;
        EXPECT_EQ(text[kTimeTextSize], 'X');
      }
    }
  }
  // Looked at once after the loops, as no time in the table may leave a state behind.
  EXPECT_EQ(takeStates(), "");
}

TEST_F(ConvDateTime, TwelveHourClockShowsHourZeroAsTwelveAm) {
  opt().TFT = 1;
  opt().TSP = 0;
  struct Case {
    SQL_TIME_STRUCT time;
    const char* text;
  } cases[] = {{{0, 0, 0}, "12:00 AM"}, {{0, 30, 15}, "12:30 AM"}, {{0, 30, 0}, "12:30 AM"},
               {{12, 0, 0}, "12:00 PM"}, {{13, 5, 0}, "01:05 PM"}, {{11, 59, 0}, "11:59 AM"}};
  for (const Case& c : cases) {
    char text[kTimeTextSize];
    std::size_t length = 0;
    EXPECT_EQ(timeToChar(c.time, text, length, stmt()), 0u);
    EXPECT_STREQ(text, c.text);
    // And read back: 12 AM is hour 0, 12 PM hour 12.
    SQL_TIME_STRUCT back{99, 99, 99};
    EXPECT_EQ(charToTime(text, 8, 1, back), 0u);
    EXPECT_EQ(back.hour, c.time.hour) << c.text;
    EXPECT_EQ(back.minute, c.time.minute) << c.text;
    // The text has no seconds, so 0:30:15 comes back as 0:30:00; the reader has to write the 0
    // itself.
    EXPECT_EQ(back.second, 0);
  }
  SQL_TIME_STRUCT t{};
  EXPECT_EQ(charToTime("12:30 PM", 8, 1, t), 0u);
  EXPECT_EQ(t.hour, 12);
  // The marker is read in lower case too. PM adds 12 to hour 1 but not to hour 12, and AM turns 12
  // into 0.
  EXPECT_EQ(charToTime("01:15 pm", 8, 1, t), 0u);
  EXPECT_EQ(t.hour, 13);
  EXPECT_EQ(charToTime("12:00 am", 8, 1, t), 0u);
  EXPECT_EQ(t.hour, 0);
}

TEST_F(ConvDateTime, StructuresWithFieldsOutOfRangeAreRefusedWithNothingWritten) {
  opt().DFT = 0;  // the day-of-year format indexes the month table
  // The year is signed and the month is not, hence both -5 and 65535. The month has to be checked
  // before it is used as an index, and the day against its own month: 29 February is refused for
  // 2023 only.
  const SQL_DATE_STRUCT dates[] = {{2024, 13, 1}, {2024, 0, 1}, {2024, 2, 30}, {2023, 2, 29}, {2024, 4, 31},
                                   {2024, 1, 0},  {2024, 65535, 1}, {0, 1, 1}, {-5, 1, 1}, {10000, 1, 1}};
  for (const SQL_DATE_STRUCT& d : dates) {
    char text[kDateTextSize];
    std::memset(text, 'X', sizeof text);
    std::size_t length = 99;
    EXPECT_EQ(dateToChar(d, text, length, stmt()), 30121u) << d.year << "-" << d.month << "-" << d.day;
    EXPECT_EQ(takeStates(), "22008");
    // A refused structure sets the length to 0 and leaves the text alone, so a caller must go by
    // the return code and not by the text.
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(text[0], 'X');
  }
  // Second 60 is refused, so a leap second cannot be written, and neither can hour 24 for the end
  // of a day.
  const SQL_TIME_STRUCT times[] = {{24, 0, 0}, {0, 60, 0}, {0, 0, 60}, {100, 0, 0}};
  for (const SQL_TIME_STRUCT& t : times) {
    char text[kTimeTextSize];
    std::memset(text, 'X', sizeof text);
    std::size_t length = 99;
    EXPECT_EQ(timeToChar(t, text, length, stmt()), 30121u);
    EXPECT_EQ(takeStates(), "22008");
    EXPECT_EQ(text[0], 'X');
  }
  // The fraction is in nanoseconds, so 1000000000 is the first value that would need a tenth
  // digit. The date and time parts follow the same limits as above.
  const SQL_TIMESTAMP_STRUCT stamps[] = {{2024, 1, 1, 0, 0, 0, 1000000000u}, {2024, 2, 30, 0, 0, 0, 0},
                                         {2024, 1, 1, 24, 0, 0, 0}, {2024, 1, 1, 0, 0, 0, 0xFFFFFFFFu}};
  for (const SQL_TIMESTAMP_STRUCT& s : stamps) {
    char text[kTimestampTextSize];
    std::memset(text, 'X', sizeof text);
    std::size_t length = 99;
    EXPECT_EQ(timeStampToChar(s, text, length, stmt()), 30121u);
    EXPECT_EQ(takeStates(), "22008");
    EXPECT_EQ(text[0], 'X');
  }
}

TEST_F(ConvDateTime, UnknownFormatsAreRefused) {
  char text[kDateTextSize];
  std::size_t length = 99;
  // One past the last date format, 7. The date itself is valid, so only the format can cause the
  // refusal.
  opt().DFT = 8;
  EXPECT_EQ(dateToChar({2024, 3, 5}, text, length, stmt()), 30080u);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(takeStates(), "22007");
  opt().TFT = 5;
  // Dates and times have different return codes for an unknown format, 30080 and 30079, but share
  // the state 22007.
  EXPECT_EQ(timeToChar({1, 2, 3}, text, length, stmt()), 30079u);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(takeStates(), "22007");
  SQL_DATE_STRUCT d{2024, 1, 1};
  // The reading functions take the format as an argument and no statement, so the error shows in
  // the return code alone.
  EXPECT_EQ(charToDate("2024-01-01", 10, 8, d), 30009u);
  EXPECT_EQ(d.year, 0) << "an unknown format clears the structure";
  SQL_TIME_STRUCT t{};
  EXPECT_EQ(charToTime("01.02.03", 8, 5, t), 30009u);
}

TEST_F(ConvDateTime, TimestampTextMatchesStrftime) {
  // Covers both ends of the year range, a fraction using nine digits, and one of 1000 nanoseconds,
  // whose leading zeros must not be lost.
  const SQL_TIMESTAMP_STRUCT stamps[] = {{2024, 3, 5, 10, 11, 12, 123456789}, {1, 1, 1, 0, 0, 0, 0},
                                         {9999, 12, 31, 23, 59, 59, 999999999}, {2000, 2, 29, 12, 0, 0, 1000}};
  std::ostringstream in;
  for (const auto& s : stamps) {
    in << s.year << '\t' << s.month << '\t' << s.day << '\t' << s.hour << '\t' << s.minute << '\t' << s.second << '\t'
       << s.fraction << '\n';
  }
  const std::vector<std::string> expected = python("timestamp", in.str());
  ASSERT_EQ(expected.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    char text[kTimestampTextSize];
    std::size_t length = 0;
    EXPECT_EQ(timeStampToChar(stamps[i], text, length, stmt()), 0u);
    // Ten characters of date, a dash, eight of time, a period and twelve fraction digits. The
    // structure holds only nine of those digits.
    EXPECT_EQ(length, 32u);
    EXPECT_EQ(std::string(text), expected[i]);
    // Read back.
    SQL_TIMESTAMP_STRUCT back{};
    EXPECT_EQ(charToTimeStamp(text, 32, back), 0u);
    // Comparing bytes is valid because the structure has no padding: six 2-byte fields are
    // followed by a 4-byte one at offset 12.
    EXPECT_EQ(std::memcmp(&back, &stamps[i], sizeof back), 0) << text;
  }
}

TEST(ConvDateRead, DayOfYearOverLeapAndCommonYears) {
  // Day 60 is 29 February in 2024 (31 + 29) but 1 March in 2023 (31 + 28 + 1). Day 366 exists only
  // in a leap year and day 0 never. A letter or a missing digit is malformed text, 30019, while a
  // number out of range is 30121.
  struct Case {
    const char* text;
    unsigned int rc;
    int year, month, day;
  } cases[] = {
      {"24.060", 0, 2024, 2, 29},  {"23.060", 0, 2023, 3, 1},   {"00.366", 0, 2000, 12, 31},
      {"01.365", 0, 2001, 12, 31}, {"01.366", 30121, 0, 0, 0}, {"24.367", 30121, 0, 0, 0},
      {"24.000", 30121, 0, 0, 0},  {"39.031", 0, 2039, 1, 31},  {"40.032", 0, 1940, 2, 1},
      {"2a.060", 30019, 0, 0, 0},  {"24.06", 30019, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Sevens mark the structure, so the test can tell a field that was left alone from one that
    // was cleared.
    SQL_DATE_STRUCT d{7, 7, 7};
    EXPECT_EQ(charToDate(c.text, std::strlen(c.text), 0, d), c.rc) << c.text;
    if (c.rc == 0) {
      EXPECT_EQ(d.year, c.year) << c.text;
      EXPECT_EQ(d.month, c.month) << c.text;
      EXPECT_EQ(d.day, c.day) << c.text;
    } else {
      // Refused text leaves the structure as it was, unlike an unknown format, which clears it.
      EXPECT_EQ(d.year, 7) << "untouched";
    }
  }
}

TEST(ConvDateRead, EveryFormatReadsItsLayoutAndChecksItsFields) {
  // Widths are fixed, so 3/5/24 is refused for its missing zeros. Two-digit years use the window
  // of 1940 to 2039, which turns 45 into 1945. 2024-02-29 passes and 2023-02-29 does not.
  struct Case {
    unsigned int format;
    const char* text;
    unsigned int rc;
    int year, month, day;
  } cases[] = {
      {1, "03/05/24", 0, 2024, 3, 5},    {2, "05.03.24", 0, 2024, 3, 5},  {3, "24-03-05", 0, 2024, 3, 5},
      {4, "03/05/2024", 0, 2024, 3, 5},  {5, "2024-03-05", 0, 2024, 3, 5}, {6, "05.03.2024", 0, 2024, 3, 5},
      {7, "2024-03-05", 0, 2024, 3, 5},  {1, "03/05/45", 0, 1945, 3, 5},  {5, "2024-13-05", 30121, 0, 0, 0},
      {5, "2023-02-29", 30121, 0, 0, 0}, {5, "2024-02-29", 0, 2024, 2, 29}, {6, "31.04.2024", 30121, 0, 0, 0},
      {5, "2024-0x-05", 30019, 0, 0, 0}, {5, "2024-03-0", 30019, 0, 0, 0}, {1, "3/5/24", 30019, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Exactly the characters given: a reader going past them fails under AddressSanitizer.
    const std::size_t n = std::strlen(c.text);
    // The array has no room for a terminator, so the reader must stop by the length it is given.
    std::unique_ptr<char[]> text(new char[n]);
    std::memcpy(text.get(), c.text, n);
    SQL_DATE_STRUCT d{7, 7, 7};
    EXPECT_EQ(charToDate(text.get(), n, c.format, d), c.rc) << c.text;
    if (c.rc == 0) {
      EXPECT_EQ(d.year, c.year) << c.text;
      EXPECT_EQ(d.month, c.month) << c.text;
      EXPECT_EQ(d.day, c.day) << c.text;
    }
  }
  SQL_TIME_STRUCT t{};
  EXPECT_EQ(charToTime("10.11.12", 8, 0, t), 0u);
  EXPECT_EQ(t.hour, 10);
  EXPECT_EQ(t.second, 12);
  // A missing last digit is refused, not read as 1 second.
  EXPECT_EQ(charToTime("10.11.1", 7, 0, t), 30019u);
  EXPECT_EQ(charToTime("10:1a:12", 8, 2, t), 30019u);
  EXPECT_EQ(charToTime("10:15 P", 6, 1, t), 30019u);
}

TEST(ConvTimestampRead, HostTimestampTextIsReadBoundedAndChecked) {
  // The text may end after the date or after the seconds, and what is missing reads as zero. A
  // fraction is scaled by its place: 123456 becomes 123456000 nanoseconds. Of twelve digits the
  // last three are dropped with return code 0, but a character after them gives 30125.
  struct Case {
    std::string text;
    unsigned int rc;
    SQL_TIMESTAMP_STRUCT value;
  } cases[] = {
      {"2024-03-05-10.11.12.123456789012", 0, {2024, 3, 5, 10, 11, 12, 123456789}},
      {"2024-03-05-10.11.12.123456", 0, {2024, 3, 5, 10, 11, 12, 123456000}},
      {"2024-03-05-10.11.12", 0, {2024, 3, 5, 10, 11, 12, 0}},
      {"2024-03-05", 0, {2024, 3, 5, 0, 0, 0, 0}},
      {"2024-03-05-10.11.12.123456789012X", 30125, {2024, 3, 5, 10, 11, 12, 123456789}},
      {"2024-13-05-10.11.12.000000", 30121, {}},
      {"2024-02-30-10.11.12.000000", 30121, {}},
      {"2024-03-05-1a.11.12.000000", 30019, {}},
      {"", 30121, {}},  // all zeros: month 0
  };
  for (const Case& c : cases) {
    const std::size_t n = c.text.size();
    // An empty text still gets one byte, so the call receives a real pointer with length 0.
    std::unique_ptr<char[]> text(new char[n > 0 ? n : 1]);
    std::memcpy(text.get(), c.text.data(), n);
    SQL_TIMESTAMP_STRUCT ts{};
    EXPECT_EQ(charToTimeStamp(text.get(), n, ts), c.rc) << c.text;
    // 30125 still delivers the complete value, so it is compared as for success. For the other
    // codes the structure is not looked at.
    if (c.rc == 0 || c.rc == 30125) {
      EXPECT_EQ(std::memcmp(&ts, &c.value, sizeof ts), 0) << c.text;
    }
  }
}

TEST(ConvTimestampEscape, OdbcTimestampTextBecomesHostTextInsideTheTarget) {
  // The result reads as if the input were laid over a timestamp of zeros with the host's
  // punctuation: the blank becomes a dash, colons become periods, and positions without input stay
  // 0. Fraction digits after the sixth are dropped.
  struct Case {
    std::string text;
    // Counts the terminator: 27 holds the full 26 characters, 11 just the date, 15 the text up to
    // the period after the hour, and 1 nothing but the terminator.
    std::size_t targetSize;
    const char* result;
  } cases[] = {
      {"{ts '2024-03-05 10:11:12.123456'}", 27, "2024-03-05-10.11.12.123456"},
      {"{ts '2024-03-05 10:11:12'}", 27, "2024-03-05-10.11.12.000000"},
      {"2024-03-05 10:11:12.123456", 27, "2024-03-05-10.11.12.123456"},
      {"2024-03-05 10:11:12.123456789", 27, "2024-03-05-10.11.12.123456"},
      {"2024-03-05 10:11:12.123456", 11, "2024-03-05"},
      {"2024-03-05 10:11:12.123456", 15, "2024-03-05-10."},
      {"{ts", 27, "{ts0000000-00.00.00.000000"},   // not a whole escape: taken as it stands
      {"{ts '", 27, "0000000000-00.00.00.000000"},
      {"", 5, "0000"},
      {"2024", 1, ""},
  };
  for (const Case& c : cases) {
    // Exactly the characters given, no NUL after them.
    const std::size_t n = c.text.size();
    std::unique_ptr<char[]> text(new char[n > 0 ? n : 1]);
    std::memcpy(text.get(), c.text.data(), n);
    // Four extra bytes after the stated size show a write past the end.
    std::vector<char> target(c.targetSize + 4, 'X');
    convCharToTimestamp(text.get(), target.data(), n, c.targetSize);
    // Reading the target as a C string relies on the terminator being there even when the text was
    // cut.
    EXPECT_EQ(std::string(target.data()), c.result) << c.text << " into " << c.targetSize;
    for (std::size_t i = c.targetSize; i < target.size(); ++i) EXPECT_EQ(target[i], 'X') << "NUL inside the target";
  }
}

}  // namespace
