// Host DATE, TIME and TIMESTAMP text (EBCDIC from Python's cp037) into C
// types: every date format and separator and every time format against
// Python's datetime and strftime (the 12-hour clock included), buffer sizes
// at ODBC's limits, timestamps in both text forms at every scale, the
// structures and what they cannot hold, and host texts too short for their
// form read within their bytes only.
#include <cstring>

#include "conv_fromhost_util.hpp"
#include "odbcconv_tohost.hpp"

namespace {

using namespace odbctest;
using ConvFromHostDateTime = FromHostTest;

// Each mapped character becomes one cp037 byte, so "13.05" gives F1 F3 4B F0 F5. A character with
// no case here records a test failure and is left out of the result, which is then one byte
// shorter than the text.
std::vector<unsigned char> ebcdic(const std::string& ascii) {
  // Digits, '-', '.', ':', '/', ',', ' ' and the letters of AM and PM.
  std::vector<unsigned char> out;
  for (char c : ascii) {
    if (c >= '0' && c <= '9') {
      // The EBCDIC digits lie in one run from 0xF0, so '7' becomes 0xF7.
      out.push_back(static_cast<unsigned char>(0xF0 + (c - '0')));
    } else {
      switch (c) {
        case '-': out.push_back(0x60); break;
        case '.': out.push_back(0x4B); break;
        case ':': out.push_back(0x7A); break;
        case ' ': out.push_back(0x40); break;
        default: ADD_FAILURE() << "no EBCDIC form here for " << c;
      }
    }
  }
  return out;
}

// Narrows 16-bit units to chars so that they can be compared with plain literals. The count is in
// bytes and leaves out the terminator, as the lengths reported by the conversion do. Each unit is
// cut to one char, so this suits only ASCII text.
std::string wide(const unsigned char* p, SQLLEN bytes) {
  std::string s;
  // The test on i + 1 keeps the two-byte copy inside the count: an odd last byte is ignored, and a
  // count of zero or below gives an empty string.
  for (SQLLEN i = 0; i + 1 < bytes; i += 2) {
    std::uint16_t u;
    // Copied instead of read through a cast pointer, because a byte buffer need not be aligned for
    // 16-bit reads.
    std::memcpy(&u, p + i, 2);
    s += static_cast<char>(u);
  }
  return s;
}

// An oracle line holds the format number, the separator (used here only in messages), the host
// bytes in hex and the expected ISO date. The same bytes go into text, a date structure and a
// timestamp structure, and the three results must agree.
TEST_F(ConvFromHostDateTime, EveryDateFormatAndSeparatorReadsAsPythonsDate) {
  const auto lines = oracleLines("dates");
  // Without this an empty or cut oracle would let the loop pass having checked next to nothing.
  ASSERT_GT(lines.size(), 100u);
  host.ccsid = 37;
  for (const auto& line : lines) {
    stmt().dateFormat = static_cast<std::uint16_t>(std::stoi(line[0]));
    const std::vector<unsigned char> source = bytesOfHex(line[2]);
    const std::string& iso = line[3];
    const std::string what = "DFT " + line[0] + " DSP " + line[1] + " " + iso;
    char text[12];
    Fetched f = fetch(kHostDate, SQL_C_CHAR, source, text, sizeof text);
    EXPECT_EQ(f.states, "") << what;
    EXPECT_EQ(std::string(text), iso) << what;
    // The reported length leaves out the terminator: ten characters for yyyy-mm-dd, whatever the
    // length of the host's own form.
    EXPECT_EQ(f.out, 10);
    SQL_DATE_STRUCT d{};
    f = fetch(kHostDate, SQL_C_TYPE_DATE, source, &d, sizeof d);
    EXPECT_EQ(f.states, "") << what;
    char back[40];
    // The fields are written back as ISO text, so one comparison covers year, month and day and a
    // failure shows the whole date.
    std::snprintf(back, sizeof back, "%04d-%02u-%02u", d.year, d.month, d.day);
    EXPECT_EQ(std::string(back), iso) << what;
    SQL_TIMESTAMP_STRUCT ts;
    // The fill makes the zero checks below mean something: hour, minute, second and fraction are 0
    // only if the conversion writes them.
    std::memset(&ts, 0xA5, sizeof ts);
    f = fetch(kHostDate, SQL_C_TYPE_TIMESTAMP, source, &ts, sizeof ts);
    EXPECT_EQ(f.states, "") << what;
    // The date parts are compared with the structure fetched just before, which has already been
    // checked against the oracle. A date has no time of day, so the rest must be midnight.
    EXPECT_TRUE(ts.year == d.year && ts.month == d.month && ts.day == d.day && ts.hour == 0 && ts.minute == 0 &&
                ts.second == 0 && ts.fraction == 0)
        << what;
  }
}

// A host time carries no date, so the conversion has to supply one. The test fixes that day to get
// a result that does not depend on when it runs.
TEST_F(ConvFromHostDateTime, ATimeFetchedAsATimestampStandsOnTodaysDate) {
  host.ccsid = 37;
  stmt().timeFormat = 0;
  const std::vector<unsigned char> source = ebcdic("13.05.07");
  // A leap day, so month and day must come through as given: 13.05.07 has to become 2024-02-29
  // 13:05:07 with no fraction.
  odbcconv::setTodaySource([] { return odbcconv::LocalDate{2024, 2, 29}; });
  SQL_TIMESTAMP_STRUCT ts;
  std::memset(&ts, 0xA5, sizeof ts);
  const Fetched f = fetch(kHostTime, SQL_C_TYPE_TIMESTAMP, source, &ts, sizeof ts);
  // Cleared right after the fetch and before the checks, so the fixed day does not stay in force
  // for later tests.
  odbcconv::setTodaySource(nullptr);
  EXPECT_EQ(f.states, "");
  EXPECT_TRUE(ts.year == 2024 && ts.month == 2 && ts.day == 29 && ts.hour == 13 && ts.minute == 5 &&
              ts.second == 7 && ts.fraction == 0);
}

// The oracle lines are laid out as for the dates, with the expected value as hh:mm:ss on a 24-hour
// clock. A 12-hour host text must therefore come out converted, not copied.
TEST_F(ConvFromHostDateTime, EveryTimeFormatReadsAsPythonsTimeWithTheTwelveHourClock) {
  const auto lines = oracleLines("times");
  ASSERT_GT(lines.size(), 50u);
  host.ccsid = 37;
  for (const auto& line : lines) {
    stmt().timeFormat = static_cast<std::uint16_t>(std::stoi(line[0]));
    const std::vector<unsigned char> source = bytesOfHex(line[2]);
    const std::string& want = line[3];
    const std::string what = "TFT " + line[0] + " TSP " + line[1] + " " + want;
    // Exactly eight characters and the terminator, so the smallest sufficient buffer is used for
    // each format.
    char text[9];
    Fetched f = fetch(kHostTime, SQL_C_CHAR, source, text, sizeof text);
    EXPECT_EQ(f.states, "") << what;
    EXPECT_EQ(std::string(text), want) << what;
    SQL_TIME_STRUCT t{};
    f = fetch(kHostTime, SQL_C_TYPE_TIME, source, &t, sizeof t);
    char back[40];
    std::snprintf(back, sizeof back, "%02u:%02u:%02u", t.hour, t.minute, t.second);
    EXPECT_EQ(std::string(back), want) << what;
    // Nine 16-bit units: eight characters and the terminator. The length reported is 16, in bytes
    // and without the terminator.
    unsigned char w[18];
    f = fetch(kHostTime, SQL_C_WCHAR, source, w, sizeof w);
    EXPECT_EQ(f.out, 16);
    EXPECT_EQ(wide(w, f.out), want) << what;
  }
}

// A date or time is never cut: either the whole text and its terminator fit, or the fetch gives
// 22003 and leaves the buffer alone. The full length is reported in both cases, so a caller can
// learn the size it needs.
TEST_F(ConvFromHostDateTime, TextBuffersNeedTheWholeDateOrTime) {
  host.ccsid = 37;
  // These two settings go with the host forms yyyy-mm-dd and hh.mm.ss used for the sources below.
  stmt().dateFormat = 5;
  stmt().timeFormat = 0;
  const std::vector<unsigned char> date = ebcdic("2024-02-29");
  const std::vector<unsigned char> time = ebcdic("13.05.00");
  // Here n and out count bytes. A date needs 11 bytes as char and 22 as wide text; 21 bytes hold
  // only ten whole units, which leaves none for the terminator. Binary has no terminator, so 10
  // bytes are enough there and 9 are refused.
  struct Case {
    std::int16_t hostType;
    std::int16_t cType;
    SQLLEN n;
    const char* states;
    SQLLEN out;
  } cases[] = {
      {kHostDate, SQL_C_CHAR, 10, "22003", 10},  {kHostDate, SQL_C_CHAR, 11, "", 10},
      {kHostDate, SQL_C_WCHAR, 21, "22003", 20}, {kHostDate, SQL_C_WCHAR, 22, "", 20},
      {kHostTime, SQL_C_CHAR, 8, "22003", 8},    {kHostTime, SQL_C_CHAR, 9, "", 8},
      {kHostTime, SQL_C_WCHAR, 17, "22003", 16}, {kHostTime, SQL_C_WCHAR, 18, "", 16},
      {kHostDate, SQL_C_BINARY, 9, "22003", 10}, {kHostDate, SQL_C_BINARY, 10, "", 10},
  };
  for (const Case& c : cases) {
    // Larger than the largest n in the table (22), so the byte at target[c.n] belongs to the array
    // and can show a write past the stated size.
    unsigned char target[32];
    std::memset(target, 0xA5, sizeof target);
    const Fetched f = fetch(c.hostType, c.cType, c.hostType == kHostDate ? date : time, target, c.n);
    const std::string what = std::to_string(c.hostType) + " to " + std::to_string(c.cType) + " n=" + std::to_string(c.n);
    EXPECT_EQ(f.states, c.states) << what;
    EXPECT_EQ(f.out, c.out) << what;
    if (*c.states != 0) {
      EXPECT_EQ(target[0], 0xA5) << "nothing written: " << what;
    } else if (c.cType == SQL_C_BINARY) {
      // Binary takes the host's EBCDIC bytes unconverted, so the expected value is the source
      // itself and not its ASCII form.
      EXPECT_EQ(hexOf(target, 10), hexOf(date.data(), 10));
    } else {
      const std::string text = c.cType == SQL_C_CHAR ? std::string(reinterpret_cast<char*>(target))
                                                      : wide(target, c.out);
      // The date looks the same on both sides, but the time changes its separators: the host's
      // 13.05.00 is delivered as 13:05:00.
      EXPECT_EQ(text, c.hostType == kHostDate ? "2024-02-29" : "13:05:00") << what;
    }
    EXPECT_EQ(target[c.n], 0xA5) << "nothing past the buffer: " << what;
  }
}

// The source keeps its 12 fraction digits throughout; host.scale decides how many of them belong
// to the value. TSFT 0 gives a space and colons, TSFT 1 a dash and points.
TEST_F(ConvFromHostDateTime, TimestampTextInBothFormsAtEveryScaleCutsOnlyItsFraction) {
  host.ccsid = 37;
  const std::vector<unsigned char> source = ebcdic("2024-01-02-03.04.05.123456789012");
  // Here n counts characters with the terminator, and a null text means nothing may be written. At
  // scale 6, n = 22 leaves 21 characters: 19 for the seconds, the point and one digit. With n = 21
  // only the point would be left over, so it is dropped too. With n = 19 the seconds themselves do
  // not fit, which is 22003 and not a cut.
  struct Case {
    int tsft;
    int scale;
    SQLLEN n;
    const char* states;
    const char* text;
  } cases[] = {
      {0, 6, 27, "", "2024-01-02 03:04:05.123456"},   {0, 6, 33, "", "2024-01-02 03:04:05.123456"},
      {0, 6, 20, "01004", "2024-01-02 03:04:05"},     {0, 6, 21, "01004", "2024-01-02 03:04:05"},
      {0, 6, 22, "01004", "2024-01-02 03:04:05.1"},   {0, 6, 19, "22003", nullptr},
      {0, 0, 20, "", "2024-01-02 03:04:05"},          {0, 0, 19, "22003", nullptr},
      {0, 0, 27, "", "2024-01-02 03:04:05"},          {0, 12, 33, "", "2024-01-02 03:04:05.123456789012"},
      {0, 12, 27, "01004", "2024-01-02 03:04:05.123456"}, {0, 12, 20, "01004", "2024-01-02 03:04:05"},
      {1, 6, 27, "", "2024-01-02-03.04.05.123456"},   {1, 0, 20, "", "2024-01-02-03.04.05"},
      {1, 12, 33, "", "2024-01-02-03.04.05.123456789012"}, {1, 12, 19, "22003", nullptr},
  };
  for (const Case& c : cases) {
    opt().TSFT = static_cast<std::uint16_t>(c.tsft);
    host.scale = static_cast<std::int16_t>(c.scale);
    const std::string what = "TSFT " + std::to_string(c.tsft) + " scale " + std::to_string(c.scale) + " n=" +
                             std::to_string(c.n);
    // The length of the uncut text: 19 up to the seconds, then the point and the digits, so 26 at
    // scale 6 and 32 at scale 12. It is expected even where the text is cut or refused.
    const SQLLEN length = c.scale == 0 ? 19 : 20 + c.scale;
    char text[40];
    std::memset(text, 0xA5, sizeof text);
    Fetched f = fetch(kHostTimestamp, SQL_C_CHAR, source, text, c.n);
    EXPECT_EQ(f.states, c.states) << what;
    EXPECT_EQ(f.out, length) << what;
    // The first byte behind the stated size must keep its fill, also when the text is cut to fit.
    EXPECT_EQ(static_cast<unsigned char>(text[c.n]), 0xA5) << what;
    if (c.text == nullptr) {
      EXPECT_EQ(static_cast<unsigned char>(text[0]), 0xA5) << what;
    } else {
      EXPECT_EQ(std::string(text), c.text) << what;
    }
    // The wide form: the same text in 16-bit units, n counted in bytes.
    unsigned char units[80];
    std::memset(units, 0xA5, sizeof units);
    // Twice the bytes hold the same number of units, so the table's states and texts apply
    // unchanged and only the reported length doubles.
    f = fetch(kHostTimestamp, SQL_C_WCHAR, source, units, 2 * c.n);
    EXPECT_EQ(f.states, c.states) << what << " (wide)";
    EXPECT_EQ(f.out, 2 * length);
    if (c.text != nullptr) {
      std::string got;
      // The reported length cannot bound this loop, since it is that of the uncut text. The scan
      // stops at the terminator or at the end of the stated buffer, whichever comes first.
      for (SQLLEN i = 0; i + 1 < 2 * c.n; i += 2) {
        std::uint16_t u;
        std::memcpy(&u, units + i, 2);
        if (u == 0) break;
        got += static_cast<char>(u);
      }
      EXPECT_EQ(got, c.text) << what << " (wide)";
    }
  }
}

// 01S07 reports that something other than zero was dropped. Dropped zeros pass silently, and so
// does the date part when only a time is asked for.
TEST_F(ConvFromHostDateTime, StructuresTakeWhatTheyHoldAndSayWhatTheyDropped) {
  host.ccsid = 37;
  // The fraction field counts billionths, so .000001 becomes 1000 and .1 becomes 100000000. Digits
  // behind the ninth are dropped: 789012 at the end warns, 789000 does not. The whole text is
  // checked even for parts the target lacks: month 13 gives 22008 for a time target. A blank in
  // place of a digit gives 22018, while blanks and colons as separators are accepted.
  struct Case {
    const char* text;
    std::int16_t cType;
    const char* states;
    const char* fields;  // y m d h m s fraction, as far as the structure goes
  } cases[] = {
      {"2024-01-02-03.04.05.123456789012", SQL_C_TYPE_TIMESTAMP, "01S07", "2024 1 2 3 4 5 123456789"},
      {"2024-01-02-03.04.05.123456789000", SQL_C_TYPE_TIMESTAMP, "", "2024 1 2 3 4 5 123456789"},
      {"2024-01-02-03.04.05.1234567890005", SQL_C_TYPE_TIMESTAMP, "01S07", "2024 1 2 3 4 5 123456789"},
      {"2024-01-02-03.04.05.1234567890000", SQL_C_TYPE_TIMESTAMP, "", "2024 1 2 3 4 5 123456789"},
      {"2024-01-02-03.04.05.000001", SQL_C_TYPE_TIMESTAMP, "", "2024 1 2 3 4 5 1000"},
      {"2024-01-02-03.04.05", SQL_C_TYPE_TIMESTAMP, "", "2024 1 2 3 4 5 0"},
      {"2024-01-02-03.04.05.000000", SQL_C_TYPE_DATE, "01S07", "2024 1 2"},
      {"2024-01-02-00.00.00.000000", SQL_C_TYPE_DATE, "", "2024 1 2"},
      {"2024-01-02-00.00.00.000001", SQL_C_TYPE_DATE, "01S07", "2024 1 2"},
      {"2024-01-02-03.04.05.000000", SQL_C_TYPE_TIME, "", "3 4 5"},
      {"2024-01-02-03.04.05.500000", SQL_C_TYPE_TIME, "01S07", "3 4 5"},
      {"2024-13-02-03.04.05.500000", SQL_C_TYPE_TIME, "22008", nullptr},
      {"2023-02-29-03.04.05.500000", SQL_C_TYPE_TIMESTAMP, "22008", nullptr},
      {"2024-02-29-03.04.05.12 456", SQL_C_TYPE_TIMESTAMP, "22018", nullptr},
      {"2024-02-29-03.04. 5.123456", SQL_C_TYPE_TIMESTAMP, "22018", nullptr},
      {"2024-02-29 03:04:05 123456", SQL_C_TYPE_TIMESTAMP, "", "2024 2 29 3 4 5 123456000"},
      {"2024-02-29-03.04.05.1", SQL_C_TYPE_TIMESTAMP, "", "2024 2 29 3 4 5 100000000"},
  };
  for (const Case& c : cases) {
    unsigned char target[20];
    std::memset(target, 0xA5, sizeof target);
    // A timestamp is six 2-byte fields and a 4-byte fraction, 16 bytes; date and time are three
    // 2-byte fields, 6 bytes. The target has 20, so the byte behind each structure can be checked.
    const SQLLEN size = c.cType == SQL_C_TYPE_TIMESTAMP ? 16 : 6;
    const Fetched f = fetch(kHostTimestamp, c.cType, ebcdic(c.text), target, size);
    EXPECT_EQ(f.states, c.states) << c.text << " to " << c.cType;
    EXPECT_EQ(target[size], 0xA5);
    if (c.fields == nullptr) {
      EXPECT_EQ(target[0], 0xA5) << "untouched: " << c.text;
      continue;
    }
    char got[80];
    if (c.cType == SQL_C_TYPE_TIMESTAMP) {
      SQL_TIMESTAMP_STRUCT t;
      // The target is a plain byte array, so the structure is copied out before its fields are
      // read.
      std::memcpy(&t, target, sizeof t);
      std::snprintf(got, sizeof got, "%d %u %u %u %u %u %u", t.year, t.month, t.day, t.hour, t.minute, t.second,
                    static_cast<unsigned>(t.fraction));
    } else if (c.cType == SQL_C_TYPE_DATE) {
      SQL_DATE_STRUCT d;
      std::memcpy(&d, target, sizeof d);
      std::snprintf(got, sizeof got, "%d %u %u", d.year, d.month, d.day);
    } else {
      SQL_TIME_STRUCT t;
      std::memcpy(&t, target, sizeof t);
      std::snprintf(got, sizeof got, "%u %u %u", t.hour, t.minute, t.second);
    }
    EXPECT_EQ(std::string(got), c.fields) << c.text;
  }
}

// Each cut, from the empty text to one character short, must give 22018 and leave the target
// untouched. The timestamp is cut from its 19-character form, since the fraction may be missing
// but the seconds may not.
TEST_F(ConvFromHostDateTime, HostTextsShorterThanTheirFormAreRefusedWithinTheirBytes) {
  host.ccsid = 37;
  stmt().dateFormat = 5;
  stmt().timeFormat = 0;
  const std::string date = "2024-02-29", time = "13.05.00", timestamp = "2024-01-02-03.04.05";
  struct Form {
    std::int16_t hostType;
    // Points at the strings declared above, which must outlive the table.
    const std::string* text;
    std::vector<std::int16_t> cTypes;
  } forms[] = {
      {kHostDate, &date, {SQL_C_CHAR, SQL_C_WCHAR, SQL_C_TYPE_DATE, SQL_C_TYPE_TIMESTAMP}},
      {kHostTime, &time, {SQL_C_CHAR, SQL_C_WCHAR, SQL_C_TYPE_TIME, SQL_C_TYPE_TIMESTAMP}},
      {kHostTimestamp, &timestamp, {SQL_C_CHAR, SQL_C_WCHAR, SQL_C_TYPE_DATE, SQL_C_TYPE_TIME, SQL_C_TYPE_TIMESTAMP}},
  };
  for (const Form& form : forms) {
    for (std::size_t n = 0; n < form.text->size(); ++n) {
      for (const std::int16_t c : form.cTypes) {
        unsigned char target[64];
        std::memset(target, 0xA5, sizeof target);
        // The source vector holds just the n bytes of the cut text, so there is nothing behind
        // them that could complete the form. The target is large enough that its size cannot be
        // the cause of a refusal.
        const Fetched f = fetch(form.hostType, c, ebcdic(form.text->substr(0, n)), target, sizeof target);
        EXPECT_EQ(f.states, "22018") << *form.text << " cut to " << n << " into " << c;
        EXPECT_EQ(target[0], 0xA5) << "nothing written: " << *form.text << " cut to " << n;
      }
    }
  }
}

// With CCSID 1208 the characters go in as their ASCII bytes, without the EBCDIC helper. The
// two-digit year 24 has to become 2024, and 11 bytes are just enough for the ISO date and its
// terminator.
TEST_F(ConvFromHostDateTime, Utf8HostTextIsReadAsItIs) {
  host.ccsid = 1208;
  stmt().dateFormat = 1;  // mm/dd/yy
  const std::string text = "02/29/24";
  char out[11];
  const Fetched f = fetch(kHostDate, SQL_C_CHAR, std::vector<unsigned char>(text.begin(), text.end()), out, 11);
  EXPECT_EQ(f.states, "");
  EXPECT_STREQ(out, "2024-02-29");
}

// The whole grid of both text forms, scales 0, 6 and 12 and buffers of 19,
// 20, 27 and 33 bytes, by ODBC's rule: the whole seconds must fit (22003),
// fraction digits are cut to fit (01004), a point left bare goes.
TEST_F(ConvFromHostDateTime, TimestampTextGridOfFormsScalesAndBuffers) {
  host.ccsid = 37;
  const std::vector<unsigned char> source = ebcdic("1999-12-31-23.59.58.987654321098");
  // Indexed by the TSFT value.
  const char* const seconds[] = {"1999-12-31 23:59:58", "1999-12-31-23.59.58"};
  const std::string fraction = "987654321098";
  for (int tsft = 0; tsft <= 1; ++tsft) {
    for (const int scale : {0, 6, 12}) {
      // The uncut text for this form and scale: scale 6 appends ".987654", scale 0 adds neither
      // point nor digits.
      const std::string whole = seconds[tsft] + (scale > 0 ? "." + fraction.substr(0, static_cast<std::size_t>(scale)) : "");
      for (const SQLLEN n : {19, 20, 27, 33}) {
        opt().TSFT = static_cast<std::uint16_t>(tsft);
        host.scale = static_cast<std::int16_t>(scale);
        char text[40];
        std::memset(text, 0xA5, sizeof text);
        const Fetched f = fetch(kHostTimestamp, SQL_C_CHAR, source, text, n);
        const std::string what = "TSFT " + std::to_string(tsft) + " scale " + std::to_string(scale) + " n=" +
                                 std::to_string(n);
        EXPECT_EQ(f.out, static_cast<SQLLEN>(whole.size())) << what;
        // The 19 characters up to the seconds need a twentieth place for the terminator, so the
        // smallest buffer is refused at each scale, even where there is no fraction to cut.
        if (n < 20) {
          EXPECT_EQ(f.states, "22003") << what;
          EXPECT_EQ(static_cast<unsigned char>(text[0]), 0xA5) << what;
          continue;
        }
        std::string want = whole;
        // A text as long as the buffer must be cut as well, because the terminator takes one
        // place. At scale 12 with n = 27, 26 characters stay, which is the text with six fraction
        // digits.
        if (static_cast<SQLLEN>(want.size()) >= n) {
          want.resize(static_cast<std::size_t>(n - 1));
          if (want.back() == '.') want.pop_back();
        }
        // The warning is expected exactly where the cut changed the text, so scale 0 at n = 20 has
        // none while scale 6 at the same size does.
        EXPECT_EQ(f.states, want == whole ? "" : "01004") << what;
        EXPECT_EQ(std::string(text), want) << what;
      }
    }
  }
}

}  // namespace
