// ODBC date, time and timestamp structures into host fields: every date and
// time format against Python's strftime and cp037, the host timestamp form
// cut only where zeros drop, structures that are no date or time refused
// before anything is written, dropped time parts refused, and the TIME
// structure dated by a replaceable clock.
#include <sstream>

#include "conv_tohost_util.hpp"
#include "odbcconv_tohost.hpp"

namespace {

using namespace odbctest;
using ConvToHostDateTime = ToHostTest;

// Runs the Python script for one kind of table and splits its output into rows of blank-separated
// fields. The tests take columns by position, so a column can be neither empty nor hold a blank;
// the timestamp rows use "-" where there is nothing to say.
std::vector<std::vector<std::string>> oracle(const std::string& kind) {
  std::istringstream out(tqztest::runPython("tests/unit/odbc/oracles/conv_tohost_oracle.py", {kind}));
  std::vector<std::vector<std::string>> lines;
  for (std::string line; std::getline(out, line);) {
    std::istringstream fields(line);
    std::vector<std::string> v;
    for (std::string f; fields >> f;) v.push_back(f);
    // Empty lines are dropped, so each row kept has at least its first field.
    if (!v.empty()) lines.push_back(v);
  }
  return lines;
}

// std::stoi throws on text that is no number, which fails the test instead of sending a made-up
// value.
SQLUSMALLINT u16(const std::string& s) { return static_cast<SQLUSMALLINT>(std::stoi(s)); }

TEST_F(ConvToHostDateTime, EveryDateFormatAndSeparatorIsPythonsTextInCp037) {
  const auto lines = oracle("dates");
  // Without a lower bound on the rows, a script that printed nothing would leave the loop below
  // empty and the test would pass.
  ASSERT_GT(lines.size(), 100u);
  host.ccsid = 37;
  // Columns: date format, separator, year, month, day, then the expected field in hex or the state
  // 22018.
  for (const auto& l : lines) {
    opt().DFT = u16(l[0]);
    opt().DSP = u16(l[1]);
    const SQL_DATE_STRUCT d{static_cast<SQLSMALLINT>(std::stoi(l[2])), u16(l[3]), u16(l[4])};
    const std::string what = "DFT " + l[0] + " DSP " + l[1] + " " + l[2] + "-" + l[3] + "-" + l[4];
    // A character field and a host DATE must receive the same twelve bytes, with the fill behind
    // shorter formats included in the expected hex.
    for (std::int16_t hostType : {kHostChar, kHostDate}) {
      const Sent s = sendStruct(SQL_C_TYPE_DATE, hostType, d, 12);
      // The state cannot be mistaken for a field, since twelve bytes make 24 hex digits.
      if (l[5] == "22018") {
        EXPECT_EQ(s.states, "22018") << what;
        continue;
      }
      EXPECT_EQ(s.rc, 0u) << what;
      EXPECT_EQ(s.field, l[5]) << what;
    }
  }
}

TEST_F(ConvToHostDateTime, EveryTimeFormatAndSeparatorIsPythonsTextInCp037) {
  const auto lines = oracle("times");
  ASSERT_GT(lines.size(), 100u);
  host.ccsid = 37;
  // Columns: time format, separator, hour, minute, second and the expected hex. Unlike the date
  // table, no row here expects a refusal.
  for (const auto& l : lines) {
    opt().TFT = u16(l[0]);
    opt().TSP = u16(l[1]);
    const SQL_TIME_STRUCT t{u16(l[2]), u16(l[3]), u16(l[4])};
    const std::string what = "TFT " + l[0] + " TSP " + l[1] + " " + l[2] + ":" + l[3] + ":" + l[4];
    for (std::int16_t hostType : {kHostChar, kHostTime}) {
      const Sent s = sendStruct(SQL_C_TYPE_TIME, hostType, t, 12);
      EXPECT_EQ(s.rc, 0u) << what;
      EXPECT_EQ(s.field, l[5]) << what;
    }
  }
}

TEST_F(ConvToHostDateTime, TimestampTextIsCutOnlyWhereZerosDrop) {
  const auto lines = oracle("timestamps");
  ASSERT_GT(lines.size(), 20u);
  host.ccsid = 37;
  // Columns 0 to 6 are the members of the structure from year to fraction, column 7 is the room in
  // bytes, column 8 is "-" when the value fits, and column 9 is the expected hex.
  for (const auto& l : lines) {
    SQL_TIMESTAMP_STRUCT ts{static_cast<SQLSMALLINT>(std::stoi(l[0])), u16(l[1]), u16(l[2]), u16(l[3]),
                            u16(l[4]), u16(l[5]), static_cast<SQLUINTEGER>(std::stoul(l[6]))};
    const SQLLEN room = std::stoi(l[7]);
    const bool fits = l[8] == "-";
    const std::string what = l[0] + "-" + l[1] + "-" + l[2] + " " + l[6] + " into " + l[7];
    // Character field: the text as far as it goes; 22001 when digits that are no zeros are cut.
    Sent s = sendStruct(SQL_C_TYPE_TIMESTAMP, kHostChar, ts, room);
    EXPECT_EQ(s.states, fits ? "" : "22001") << what;
    // Compared for cut values as well: a character field receives the leading part of the text
    // together with 22001.
    EXPECT_EQ(s.field, l[9]) << what;
    EXPECT_TRUE(s.guardsIntact) << what;
    // Host timestamp field: a value it cannot hold whole is 22008, nothing written.
    s = sendStruct(SQL_C_TYPE_TIMESTAMP, kHostTimestamp, ts, room);
    EXPECT_EQ(s.states, fits ? "" : "22008") << what;
    EXPECT_EQ(s.field, fits ? l[9] : untouched(static_cast<std::size_t>(room))) << what;
  }
}

TEST_F(ConvToHostDateTime, StructuresThatAreNoDateOrTimeAreRefusedBeforeAnythingIsWritten) {
  host.ccsid = 37;
  opt().DFT = 5;
  // 31 April, 29 February of a year that is no leap year, months 13 and 0, and year 0: each has
  // one member out of range.
  const SQL_DATE_STRUCT badDates[] = {{2024, 4, 31}, {2023, 2, 29}, {2024, 13, 1}, {2024, 0, 1}, {0, 1, 1}};
  for (const auto& d : badDates) {
    const std::string what = std::to_string(d.year) + "-" + std::to_string(d.month) + "-" + std::to_string(d.day);
    Sent s = sendStruct(SQL_C_TYPE_DATE, kHostDate, d, 12);
    EXPECT_EQ(s.states, "22007") << what;
    EXPECT_EQ(s.field, untouched(12)) << what;
    s = sendStruct(SQL_C_TYPE_DATE, kHostTimestamp, d, 32);
    EXPECT_EQ(s.states, "22007") << what;
    EXPECT_EQ(s.field, untouched(32)) << what;
    // The same structure gives 22008 instead of 22007 when the target is a character field; the
    // time and timestamp structures below follow the same split.
    s = sendStruct(SQL_C_TYPE_DATE, kHostChar, d, 12);
    EXPECT_EQ(s.states, "22008") << what;
    EXPECT_EQ(s.field, untouched(12)) << what;
  }
  const SQL_TIME_STRUCT badTimes[] = {{24, 0, 0}, {10, 60, 0}, {10, 0, 60}};
  for (const auto& t : badTimes) {
    EXPECT_EQ(sendStruct(SQL_C_TYPE_TIME, kHostTime, t, 8).states, "22007");
    EXPECT_EQ(sendStruct(SQL_C_TYPE_TIME, kHostTimestamp, t, 32).states, "22007");
    EXPECT_EQ(sendStruct(SQL_C_TYPE_TIME, kHostVarchar, t, 8, 2).states, "22008");
  }
  // A day that does not exist, hour 24, and a fraction of 1000000000, one more than the greatest
  // count of nanoseconds below a second.
  const SQL_TIMESTAMP_STRUCT badStamps[] = {
      {2024, 4, 31, 0, 0, 0, 0}, {2024, 1, 1, 24, 0, 0, 0}, {2024, 1, 1, 0, 0, 0, 1000000000}};
  for (const auto& ts : badStamps) {
    // Validity is judged before loss: hour 24 into a DATE is 22007, although a valid hour other
    // than zero would give 22008 there.
    for (std::int16_t hostType : {kHostDate, kHostTime, kHostTimestamp}) {
      const Sent s = sendStruct(SQL_C_TYPE_TIMESTAMP, hostType, ts, 32);
      EXPECT_EQ(s.states, "22007") << hostType;
      EXPECT_EQ(s.field, untouched(32)) << hostType;
    }
    const Sent s = sendStruct(SQL_C_TYPE_TIMESTAMP, kHostChar, ts, 32);
    EXPECT_EQ(s.states, "22008");
    EXPECT_EQ(s.field, untouched(32));
  }
}

TEST_F(ConvToHostDateTime, ATimestampLosingItsTimeOrFractionIsRefusedWith22008) {
  host.ccsid = 37;
  opt().DFT = 5;
  opt().DSP = 1;
  opt().TFT = 0;
  opt().TSP = 0;
  const std::string isoDate = "f2f0f2f460f0f260f2f94040";       // 2024-02-29 in cp037, CHAR(12)
  const std::string isoTime = "f1f07af2f07af3f040404040";       // 10:20:30
  SQL_TIMESTAMP_STRUCT ts{2024, 2, 29, 0, 0, 0, 0};
  Sent s = sendStruct(SQL_C_TYPE_TIMESTAMP, kHostDate, ts, 12);
  EXPECT_EQ(s.states, "");
  EXPECT_EQ(s.field, isoDate);
  // Each pass sets one part to 1 and leaves the others zero, so a check that overlooked the hour,
  // the minute or the second would show. The fraction has another type and cannot join this list
  // of member pointers; it is tried further down.
  for (auto change : {&SQL_TIMESTAMP_STRUCT::hour, &SQL_TIMESTAMP_STRUCT::minute, &SQL_TIMESTAMP_STRUCT::second}) {
    SQL_TIMESTAMP_STRUCT v = ts;
    v.*change = 1;
    s = sendStruct(SQL_C_TYPE_TIMESTAMP, kHostDate, v, 12);
    EXPECT_EQ(s.states, "22008");
    EXPECT_EQ(s.field, untouched(12));
  }
  ts = {2024, 2, 29, 10, 20, 30, 0};
  s = sendStruct(SQL_C_TYPE_TIMESTAMP, kHostTime, ts, 12);
  EXPECT_EQ(s.states, "");
  EXPECT_EQ(s.field, isoTime);
  // Half a second is enough for a TIME to refuse the value. The DATE after it would lose the whole
  // time as well.
  ts.fraction = 500000000;
  s = sendStruct(SQL_C_TYPE_TIMESTAMP, kHostTime, ts, 12);
  EXPECT_EQ(s.states, "22008");
  EXPECT_EQ(s.field, untouched(12));
  s = sendStruct(SQL_C_TYPE_TIMESTAMP, kHostDate, ts, 12);
  EXPECT_EQ(s.states, "22008");
}

// Host timestamp text in cp037 (digits F0-F9, '-' 60, '.' 4B).
std::string cp037Stamp(const std::string& text) {
  std::string out;
  for (char c : text) {
    // Takes digits, '-' and '.' only, since any other character would be counted from F0 like a
    // digit. '7' becomes F7.
    const unsigned char b = c == '-' ? 0x60 : c == '.' ? 0x4B : static_cast<unsigned char>(0xF0 + (c - '0'));
    out += hexOf(&b, 1);
  }
  return out;
}

TEST_F(ConvToHostDateTime, ATimeIntoATimestampTakesTheClocksDateAndADateMidnight) {
  // The source of today's date is shared by the whole process. Fixing it makes the expected date
  // independent of the day the test runs.
  odbcconv::setTodaySource([] { return odbcconv::LocalDate{2024, 2, 29}; });
  host.ccsid = 37;
  const SQL_TIME_STRUCT t{10, 20, 30};
  const Sent s = sendStruct(SQL_C_TYPE_TIME, kHostTimestamp, t, 26);
  // Taken back right after the send and before the checks, so that the fixed date does not stay in
  // force for later conversions.
  odbcconv::setTodaySource(nullptr);
  EXPECT_EQ(s.states, "");
  EXPECT_EQ(s.field, cp037Stamp("2024-02-29-10.20.30.000000"));
  const SQL_DATE_STRUCT d{2024, 2, 29};
  // The clock is no longer replaced here: the date comes from the structure and the time is filled
  // with zeros.
  EXPECT_EQ(sendStruct(SQL_C_TYPE_DATE, kHostTimestamp, d, 26).field, cp037Stamp("2024-02-29-00.00.00.000000"));
}

TEST_F(ConvToHostDateTime, GraphicFieldsTakeUtf16TextOnly) {
  opt().DFT = 5;
  opt().DSP = 1;
  const SQL_DATE_STRUCT d{2024, 2, 29};
  std::string units;
  // Each ASCII character becomes one big-endian UTF-16 unit: '2' is 0032.
  for (char c : std::string("2024-02-29")) units += "00" + hexOf(&c, 1);
  host.ccsid = 1200;
  // The 24 bytes behind the two-byte prefix hold twelve units. The date takes ten and two blanks
  // of 0020 fill the rest, while the prefix counts the ten units written and not their 20 bytes.
  Sent s = sendStruct(SQL_C_TYPE_DATE, kHostVargraphic, d, 24, 2);
  EXPECT_EQ(s.rc, 0u);
  EXPECT_EQ(s.field, "000a" + units + "00200020");  // prefix: 10 units
  host.ccsid = 13488;
  s = sendStruct(SQL_C_TYPE_DATE, kHostGraphic, d, 24);
  EXPECT_EQ(s.field, units + "00200020");
  // Sixteen bytes hold eight of the ten units, so the text is cut.
  s = sendStruct(SQL_C_TYPE_DATE, kHostDbclob, d, 16, 4);
  EXPECT_EQ(s.states, "22001");
  // CCSID 37 is not UTF-16, so a graphic field refuses the conversion with 07006 and stays as it
  // was.
  host.ccsid = 37;
  s = sendStruct(SQL_C_TYPE_DATE, kHostGraphic, d, 24);
  EXPECT_EQ(s.states, "07006");
  EXPECT_EQ(s.field, untouched(24));
}

TEST_F(ConvToHostDateTime, TextLongerThanACharacterFieldIs22001) {
  host.ccsid = 37;
  opt().DFT = 5;
  opt().DSP = 1;
  const SQL_DATE_STRUCT d{2024, 2, 29};
  const Sent s = sendStruct(SQL_C_TYPE_DATE, kHostChar, d, 8);
  EXPECT_EQ(s.states, "22001");
  // The first eight of ten characters, "2024-02-", are written although the state reports the cut.
  EXPECT_EQ(s.field, "f2f0f2f460f0f260");
  EXPECT_TRUE(s.guardsIntact);
}

}  // namespace
