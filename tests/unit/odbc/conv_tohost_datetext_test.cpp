// C CHAR and C WCHAR text into host DATE, TIME and TIMESTAMP fields: escape
// clauses and ISO text, every prefix of a clause read within its length,
// wide clauses of any length narrowed whole, text the DATE member does not
// know passed on as it is.
#include "conv_text_util.hpp"
#include "conv_tohost_util.hpp"

namespace {

using namespace odbctest;

// Pins the connection's date and time formats before each test, so that a host DATE is expected as
// yyyy-mm-dd and a host TIME as hh:mm:ss, both in CCSID 37. The expected texts in the tests below
// are written in these formats, so a change to an option here changes what they must compare with.
class ConvToHostDateText : public ToHostTest {
 protected:
  void SetUp() override {
    ToHostTest::SetUp();
    opt().DFT = 5;  // yyyy-mm-dd
    opt().DSP = 1;
    opt().TFT = 0;  // hh:mm:ss
    opt().TSP = 0;
    host.ccsid = 37;
  }
  // Takes the text in UTF-8 and sends it in the encoding of the C type. The CCSID given to appText
  // has to agree with the bytes built here: 1208 for UTF-8, 1202 for UTF-16LE. The length passed
  // on counts bytes, so the ten characters of a date are 20 bytes as SQL_C_WCHAR.
  Sent sendText(std::int16_t cType, std::int16_t hostType, const std::string& text, SQLLEN room) {
    appText(app, cType, cType == SQL_C_CHAR ? 1208 : 1202);
    const std::string source = cType == SQL_C_CHAR ? text : iconvOf(text, "UTF-8", "UTF-16LE");
    return send(cType, hostType, source.data(), source.size(), room);
  }
};

// cp037 of ASCII text, blank-filled to `room` bytes.
std::string cp037(const std::string& text, std::size_t room) {
  std::string e = iconvOf(text, "UTF-8", "CP037");
  // 0x40 is the blank in CCSID 37. resize would also cut a text longer than `room`, so callers
  // pass a room that holds the whole text.
  e.resize(room, '\x40');
  return hexOf(e.data(), e.size());
}

const std::int16_t kTextTypes[] = {SQL_C_CHAR, SQL_C_WCHAR};

TEST_F(ConvToHostDateText, DateClausesAndIsoTextGiveTheSameHostDate) {
  for (std::int16_t cType : kTextTypes) {
    // Both timestamp clauses may become a DATE because their time parts are all zero and nothing
    // is lost, whether the fraction is written out or left off.
    for (const char* text : {"{d '2024-02-29'}", "2024-02-29", "{ts '2024-02-29 00:00:00.000000000'}",
                             "{ts '2024-02-29 00:00:00'}"}) {
      const Sent s = sendText(cType, kHostDate, text, 10);
      EXPECT_EQ(s.states, "") << text << " C " << cType;
      EXPECT_EQ(s.field, cp037("2024-02-29", 10)) << text << " C " << cType;
    }
    // The state tells the kind of refusal: 22007 for a well-formed date that does not exist, such
    // as 30 February; 22018 for text of the wrong shape or a clause of the wrong kind; 22008 for a
    // valid timestamp whose time a DATE would drop.
    struct Refused {
      const char* text;
      const char* state;
    } refused[] = {{"{d '2024-02-30'}", "22007"}, {"{d '2024-2-29'}", "22018"}, {"2024-0x-29", "22018"},
                   {"{ts '2024-02-29 10:20:30'}", "22008"}, {"{t '10:20:30'}", "22018"}};
    for (const Refused& r : refused) {
      const Sent s = sendText(cType, kHostDate, r.text, 10);
      EXPECT_EQ(s.states, r.state) << r.text << " C " << cType;
      EXPECT_EQ(s.field, untouched(10)) << r.text << " C " << cType;
    }
    // Text the member does not read goes to the host as written.
    const Sent s = sendText(cType, kHostDate, "Feb 29", 10);
    EXPECT_EQ(s.states, "") << cType;
    // "Feb 29" has six characters, so four blanks fill the rest of the ten-byte field.
    EXPECT_EQ(s.field, cp037("Feb 29", 10)) << cType;
  }
}

TEST_F(ConvToHostDateText, TimeClausesAndTextGiveTheSameHostTime) {
  for (std::int16_t cType : kTextTypes) {
    for (const char* text : {"{t '10:20:30'}", "10:20:30", "{ts '2024-02-29 10:20:30.000'}"}) {
      const Sent s = sendText(cType, kHostTime, text, 8);
      EXPECT_EQ(s.states, "") << text << " C " << cType;
      EXPECT_EQ(s.field, cp037("10:20:30", 8)) << text << " C " << cType;
    }
    // A fraction is judged by its value and not by its number of digits: ".000" passes above,
    // while ".1" is a tenth of a second that a TIME cannot hold.
    for (const char* text : {"{ts '2024-02-29 10:20:30.500000000'}", "{ts '2024-02-29 10:20:30.1'}"}) {
      const Sent s = sendText(cType, kHostTime, text, 8);
      EXPECT_EQ(s.states, "22008") << text << " C " << cType;
      EXPECT_EQ(s.field, untouched(8)) << text;
    }
    // 25:00:00 has the shape of a time but an hour out of range; 10:20 lacks its seconds and so
    // fails on shape.
    EXPECT_EQ(sendText(cType, kHostTime, "25:00:00", 8).states, "22007");
    EXPECT_EQ(sendText(cType, kHostTime, "10:20", 8).states, "22018");
  }
}

TEST_F(ConvToHostDateText, EveryPrefixOfATimestampClauseIsReadWithinItsLength) {
  const std::string clause = "{ts '2024-02-29 10:20:30.123456789'}";
  ASSERT_EQ(clause.size(), 36u);
  for (std::int16_t cType : kTextTypes) {
    // n runs from the empty text to the whole clause, so the text ends once at each position
    // inside it.
    for (std::size_t n = 0; n <= clause.size(); ++n) {
      const std::string prefix = clause.substr(0, n);
      const std::string what = "'" + prefix + "' C " + std::to_string(cType);
      const Sent d = sendText(cType, kHostDate, prefix, 10);
      const Sent t = sendText(cType, kHostTime, prefix, 8);
      const Sent ts = sendText(cType, kHostTimestamp, prefix, 32);
      EXPECT_TRUE(d.guardsIntact && t.guardsIntact && ts.guardsIntact) << what;
      if (n == clause.size()) {
        EXPECT_EQ(d.states, "22008") << what;  // the time would be lost
        EXPECT_EQ(t.states, "22008") << what;  // the fraction would be lost
        EXPECT_EQ(ts.states, "") << what;
        // The 32 bytes have room for twelve fraction digits, so the nine digits of the clause are
        // followed by three zeros.
        EXPECT_EQ(ts.field, cp037("2024-02-29-10.20.30.123456789000", 32)) << what;
      } else if (n >= 5) {
        EXPECT_EQ(d.states, "22018") << what;
        EXPECT_EQ(t.states, "22018") << what;
        EXPECT_EQ(ts.states, "22018") << what;
      } else {
        // Not a clause: a time is refused, a timestamp goes as written.
        EXPECT_EQ(t.states, "22018") << what;
        EXPECT_EQ(ts.states, "") << what;
      }
    }
  }
}

TEST_F(ConvToHostDateText, TimestampTextKeepsItsZeroFilledTimeAndRefusesLostDigits) {
  for (std::int16_t cType : kTextTypes) {
    // A date alone gets midnight. The 26 bytes are 19 for date and time, one for the point and six
    // fraction digits.
    Sent s = sendText(cType, kHostTimestamp, "2024-01-05", 26);
    EXPECT_EQ(s.states, "") << cType;
    EXPECT_EQ(s.field, cp037("2024-01-05-00.00.00.000000", 26)) << cType;
    s = sendText(cType, kHostTimestamp, "{ts '2024-02-29 10:20:30.123'}", 26);
    EXPECT_EQ(s.states, "") << cType;
    EXPECT_EQ(s.field, cp037("2024-02-29-10.20.30.123000", 26)) << cType;
    // Six fraction digits would keep 123456 and lose 789, so the value is refused whole instead of
    // being cut.
    s = sendText(cType, kHostTimestamp, "{ts '2024-02-29 10:20:30.123456789'}", 26);
    EXPECT_EQ(s.states, "22008") << cType;
    EXPECT_EQ(s.field, untouched(26)) << cType;
    EXPECT_EQ(sendText(cType, kHostTimestamp, "{ts '2024-02-30 10:20:30'}", 26).states, "22007") << cType;
  }
}

TEST_F(ConvToHostDateText, WideTextNarrowsOnlyAsciiUnits) {
  // U+0131 is no '1', though its low byte is 0x31.
  const Sent s = sendText(SQL_C_WCHAR, kHostTimestamp, "{ts '2024-02-29 10:20:3\xC4\xB1'}", 32);
  EXPECT_EQ(s.states, "22018");
  EXPECT_EQ(s.field, untouched(32));
  EXPECT_EQ(sendText(SQL_C_WCHAR, kHostTime, "10:20:3\xC4\xB1", 8).states, "22018");
}

}  // namespace
