// Numeric text: the driver's number record and its helpers, with exponents,
// trailing text, texts at and past the record's 318 characters, 38- to
// 40-digit values against Python's int.to_bytes, and numeric text delivered
// into character buffers.
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "conv_test_util.hpp"
#include "odbcconv_number.hpp"
#include "odbcconv_numtext.hpp"
#include "support/test_support.hpp"

namespace {

using namespace odbctest;
using namespace odbcconv;
using ConvNumber = ConvTest;

// ---- The record ----

TEST(ConvNumberRecord, ParsesIntoTheNormalisedTextOfItsOwnSize) {
  // Blanks around the number, leading zeros and trailing fraction zeros all go, so 00012.3500 is
  // kept as 12.35. The two digit counts are taken after that and leave out the sign and the point.
  Number n;
  n.parse("  -00012.3500  ");
  EXPECT_STREQ(n.text, "-12.35");
  EXPECT_EQ(n.intDigits, 2u);
  EXPECT_EQ(n.fracDigits, 2u);
  EXPECT_EQ(n.isNegative, 1);
  EXPECT_EQ(n.status, 0u);
  // The boundary cases further down build their strings from 318 and 319, so a record of another
  // size stops the build here instead of failing them one by one.
  static_assert(sizeof(Number::text) == 319, "318 characters and the NUL");
}

TEST(ConvNumberRecord, OnlyBlanksMayFollowANumber) {
  // One text for each way to break the syntax: a second number behind a blank, letters, a second
  // point, a second exponent, a doubled sign, a sign without digits, and nothing.
  for (const char* text : {"12 34", "12x", "1.5.", "1E3E", "--1", "+", ""}) {
    Number n;
    n.parse(text);
    EXPECT_EQ(n.status, tqz::hostconv::kNumberSyntax) << text;
    // refusal() turns the status into the return code the charTo helpers hand on. A syntax error
    // gives 30019, which they post as 22018.
    EXPECT_EQ(n.refusal(), 30019u) << text;
  }
  Number n;
  n.parse("\t12 \t ");
  EXPECT_EQ(n.status, 0u);
}

TEST(ConvNumberRecord, LongLongAppliesTheExponentBeforeTheRangeCheck) {
  // The status is 0 for an exact result, 1 when a fraction was cut off and 3 when the value is out
  // of range, which reads as 0. So 15E-1 is 1.5 and gives 1 with status 1, while 1E-400 gives 0
  // with status 1. The row for 9223372036854775807 would fail if the value went through a double,
  // which cannot hold it exactly.
  struct Case {
    const char* text;
    long long value;
    std::uint32_t status;
  } cases[] = {
      {"1E3", 1000, 0},
      {"1.5E1", 15, 0},
      {"15E-1", 1, 1},
      {"9.223372036854775807E18", 9223372036854775807LL, 0},
      {"1E19", 0, 3},
      {"9223372036854775808", 0, 3},
      {"-9223372036854775808", std::numeric_limits<long long>::min(), 0},
      {"-9223372036854775809", 0, 3},
      {"12345678901234567890", 0, 3},
      {"12.5", 12, 1},
      {"-0", 0, 0},
      {"0.000", 0, 0},
      {"1E-400", 0, 1},
  };
  for (const Case& c : cases) {
    Number n;
    n.parse(c.text);
    // The order matters: the conversion to long long is what sets status 1 or 3. After parse alone
    // a text such as 12.5 or 1E19 still has status 0, as it is a well-formed number that fits the
    // record.
    EXPECT_EQ(static_cast<long long>(n), c.value) << c.text;
    EXPECT_EQ(n.status, c.status) << c.text;
  }
}

TEST(ConvNumberRecord, ScaleMovesThePointAndParsesAgain) {
  // A positive shift moves the point left and a negative one right: 12345 by 2 gives 123.45, 1.5
  // by -3 gives 1500. The input may have a comma or a point, but the result uses the character
  // passed in. A value below one gets no zero before its point, and 0 stays 0 at any shift tried
  // here.
  struct Case {
    const char* text;
    int shift;
    char point;
    const char* result;
  } cases[] = {
      {"12345", 2, '.', "123.45"}, {"-1", 3, '.', "-.001"},   {"1.5", -3, '.', "1500"},
      {"1,5", -1, '.', "15"},      {"123.45", 1, '.', "12.345"}, {"5", 1, ',', ",5"},
      {"1.25", -1, '.', "12.5"},   {"0", 4, '.', "0"},          {"7", 0, '.', "7"},
  };
  for (const Case& c : cases) {
    Number n;
    n.parse(c.text);
    EXPECT_TRUE(n.scale(c.shift, c.point)) << c.text;
    EXPECT_STREQ(n.text, c.result) << c.text << " " << c.shift;
  }
  Number n;
  n.parse("1");
  // Shifting 1 by -400 would need 401 digits, more than the 318 the record has, so scale reports
  // failure by its result as well as in the status.
  EXPECT_FALSE(n.scale(-400, '.'));
  EXPECT_EQ(n.status, tqz::hostconv::kNumberOutOfRange);
  Number m;
  // Here the text already has 301 digits, and 20 more make 321. The shift is small in itself, so
  // the check has to count the digits already stored.
  m.parse(("1" + std::string(300, '0')).c_str());
  EXPECT_FALSE(m.scale(-20, '.')) << "never written past the record";
}

// Digits at and past the record: refused, never written past it.
TEST(ConvNumberRecord, TextsBeyondTheRecordAreRefusedByWhereTheyOverflow) {
  // Both kinds of overflow have status 3, and refusal tells them apart. Too many integer digits
  // mean a value out of range, 30160, while too many fraction or exponent digits give 30019. The
  // sign and the point take up room too: a minus leaves 317 digits, and "1." leaves 316.
  struct Case {
    std::string text;
    std::uint32_t status;
    unsigned int refusal;
  } cases[] = {
      {std::string(318, '7'), 0, 0},
      {std::string(319, '7'), 3, 30160},
      {std::string(400, '7'), 3, 30160},
      {"-" + std::string(317, '7'), 0, 0},
      {"-" + std::string(318, '7'), 3, 30160},
      {"1." + std::string(316, '3'), 0, 0},
      {"1." + std::string(317, '3'), 3, 30019},
      {"1." + std::string(398, '3'), 3, 30019},
      {std::string(400, '0') + "5", 0, 0},        // leading zeros are not stored
      {"5." + std::string(400, '0'), 0, 0},       // nor trailing fraction zeros
      {"1E" + std::string(400, '1'), 3, 30019},   // exponent digits
  };
  for (const Case& c : cases) {
    Number n;
    // With the record full of X, the length check at the end of the loop holds only if parse ends
    // the text itself, on a refusal as well.
    std::memset(n.text, 'X', sizeof n.text);
    n.parse(c.text.c_str());
    EXPECT_EQ(n.status, c.status) << c.text.size();
    EXPECT_EQ(n.refusal(), c.refusal) << c.text.size();
    EXPECT_LE(std::strlen(n.text), Number::kTextChars);
  }
}

// ---- Helpers posting on the statement ----

TEST_F(ConvNumber, NumericStructuresMatchPythonsIntToBytes) {
  struct Case {
    std::string text;
    int precision;
    int scale;
  };
  const std::string max128 = "340282366920938463463374607431768211455";  // 2^128 - 1
  // No results stand here, as the oracle works them out. The rows press on limits: 2^128 - 1 is
  // the largest value the 16 bytes of val can hold, 2^128 is one too many, and 38 nines meet the
  // precision exactly. 18446744073709551616 is 2^64, so its low eight bytes are zero and the ninth
  // is 1.
  const std::vector<Case> cases = {
      {" -12.55", 5, 1},
      {"123456", 5, 0},
      {"12.345", 5, 2},
      {"12.345", 3, 2},
      {"0", 5, 0},
      {"-0", 5, 0},
      {"-0.4", 5, 0},
      {"1E3", 5, 0},
      {"1.5E2", 5, 1},
      {"1E39", 38, 0},
      {std::string(38, '9'), 38, 0},
      {"-" + std::string(38, '9'), 38, 0},
      {std::string(36, '9') + ".99", 38, 2},
      {std::string(37, '9') + ".99", 38, 2},
      {max128, 39, 0},
      {"340282366920938463463374607431768211456", 39, 0},  // 2^128
      {max128, 38, 0},
      {std::string(40, '1'), 40, 0},
      {"1" + std::string(39, '0'), 60, 0},
      {"0.000000000000000000000000000000000000001", 38, 38},
      {"123.456", 5, -1},
      {"18446744073709551616", 20, 0},  // the carry into the high half
  };
  const std::string dir = tqztest::makeTempDir("numeric");
  std::ostringstream input;
  for (const Case& c : cases) input << c.text << '\t' << c.precision << '\t' << c.scale << '\n';
  tqztest::writeFile(dir + "/in.txt", input.str());
  // The oracle prints one line per input line in the same order, so the loop below pairs cases and
  // answers by position alone.
  std::istringstream python(tqztest::runPython("tests/unit/odbc/oracles/conv_oracle.py", {"numeric", dir + "/in.txt"}));
  for (const Case& c : cases) {
    std::string expected;
    ASSERT_TRUE(std::getline(python, expected));
    SQL_NUMERIC_STRUCT numeric;
    // The fill is a value no case asks for, so a precision that still reads 0xEE after a refusal
    // shows the structure was left as it was.
    std::memset(&numeric, 0xEE, sizeof numeric);
    const unsigned int rc = charToNumeric(c.text.c_str(), numeric, c.precision, c.scale, stmt());
    const std::string states = takeStates();
    // An oracle line is either the bare state 22003 or three fields, sign|value bytes in hex|flag,
    // the flag being 1 when fraction digits were lost.
    if (expected == "22003") {
      EXPECT_EQ(rc, 30160u) << c.text;
      EXPECT_EQ(states, "22003") << c.text;
      EXPECT_EQ(numeric.precision, 0xEE) << "target unchanged";
      continue;
    }
    EXPECT_EQ(rc, 0u) << c.text;
    const std::string ours = std::to_string(numeric.sign) + "|" + hexOf(numeric.val, 16) + "|" +
                             (states == "01S07" ? "1" : "0");
    EXPECT_EQ(ours, expected) << c.text << " p" << c.precision << " s" << c.scale;
    // The flag above counts any state other than 01S07 as 0, so an unexpected diagnostic would
    // slip through the comparison without this check.
    EXPECT_TRUE(states.empty() || states == "01S07") << states;
    // Precision and scale repeat what the caller asked for, not what the value needs. A scale of
    // -1 comes back as -1.
    EXPECT_EQ(numeric.precision, static_cast<SQLCHAR>(c.precision));
    EXPECT_EQ(numeric.scale, static_cast<SQLSCHAR>(c.scale));
  }
}

TEST_F(ConvNumber, NumericStructureRefusesTextThatIsNoNumber) {
  SQL_NUMERIC_STRUCT numeric{};
  EXPECT_EQ(charToNumeric("12 34", numeric, 10, 0, stmt()), 30019u);
  EXPECT_EQ(takeStates(), "22018");
  // 319 digits do not fit the record, so parsing itself fails. As they are integer digits, that
  // still counts as a range error and not as bad syntax.
  EXPECT_EQ(charToNumeric(std::string(319, '1').c_str(), numeric, 38, 0, stmt()), 30160u);
  EXPECT_EQ(takeStates(), "22003");
}

TEST_F(ConvNumber, UnsignedTargetsCheckTheirLimitsAfterTheExponent) {
  // The value is what the target holds afterwards, having started as 77. A range error stores 0,
  // while a syntax error leaves the 77. A fraction is cut, not rounded: 254.9 gives 254, return
  // code 0 and the warning 01S07. A minus before zero is accepted.
  struct Case {
    const char* text;
    int width;
    unsigned int rc;
    std::uint64_t value;
    const char* states;
  } cases[] = {
      {"255", 8, 0, 255, ""},
      {"256", 8, 30160, 0, "22003"},
      {"-0", 8, 0, 0, ""},
      {"-1", 8, 30160, 0, "22003"},
      {"2.55E2", 8, 0, 255, ""},
      {"2.56E2", 8, 30160, 0, "22003"},
      {"254.9", 8, 0, 254, "01S07"},
      {"65535", 16, 0, 65535, ""},
      {"65536", 16, 30160, 0, "22003"},
      {"4294967295", 32, 0, 4294967295u, ""},
      {"4.294967296E9", 32, 30160, 0, "22003"},
      {"18446744073709551615", 64, 0, 18446744073709551615ull, ""},
      {"18446744073709551616", 64, 30160, 0, "22003"},
      {"1E20", 64, 30160, 0, "22003"},
      {"12 34", 64, 30019, 77, "22018"},
      {"abc", 8, 30019, 77, "22018"},
  };
  for (const Case& c : cases) {
    std::uint64_t got = 77;
    unsigned int rc = 0;
    switch (c.width) {
      case 8: {
        std::uint8_t v = 77;
        rc = charToU8(c.text, v, stmt());
        got = v;
        break;
      }
      case 16: {
        std::uint16_t v = 77;
        rc = charToU16(c.text, v, stmt());
        got = v;
        break;
      }
      case 32: {
        std::uint32_t v = 77;
        rc = charToU32(c.text, v, stmt());
        got = v;
        break;
      }
      default: {
        std::uint64_t v = 77;
        rc = charToU64(c.text, v, stmt());
        got = v;
        break;
      }
    }
    EXPECT_EQ(rc, c.rc) << c.text;
    EXPECT_EQ(got, c.value) << c.text;
    EXPECT_EQ(takeStates(), c.states) << c.text;
  }
}

TEST_F(ConvNumber, HostIntegersAreBigEndianWithExponentsAndRefuseFractions) {
  // A lost fraction is an error here, 30126 with 22001, where the unsigned targets only warn, yet
  // the cut integer is still stored: 1.5 leaves 0001. A range error stores zeros, and a syntax
  // error leaves the 0xEE fill.
  struct Case {
    const char* text;
    int width;
    unsigned int rc;
    const char* hex;  // target afterwards
    const char* states;
  } cases[] = {
      {"1E3", 4, 0, "000003e8", ""},
      {"-2", 2, 0, "fffe", ""},
      {"1.5", 2, 30126, "0001", "22001"},
      {"15E-1", 2, 30126, "0001", "22001"},
      {"32768", 2, 30160, "0000", "22003"},
      {"-2147483648", 4, 0, "80000000", ""},
      {"2147483648", 4, 30160, "00000000", "22003"},
      {"1E19", 8, 30160, "0000000000000000", "22003"},
      {"9.223372036854775807E18", 8, 0, "7fffffffffffffff", ""},
      {"0", 8, 0, "0000000000000000", ""},
      {"12 34", 4, 30019, "eeeeeeee", "22018"},
      {"1E", 2, 30019, "eeee", "22018"},
  };
  for (const Case& c : cases) {
    unsigned char target[8];
    std::memset(target, 0xEE, sizeof target);
    const unsigned int rc = c.width == 2   ? charToSMALLINT(c.text, target, stmt())
                            : c.width == 4 ? charToINTEGER(c.text, target, stmt())
                                           : charToBIGINT(c.text, target, stmt());
    EXPECT_EQ(rc, c.rc) << c.text;
    EXPECT_EQ(hexOf(target, static_cast<std::size_t>(c.width)), c.hex) << c.text;
    EXPECT_EQ(takeStates(), c.states) << c.text;
  }
}

TEST_F(ConvNumber, RangeErrorsNameTheColumn) {
  stmt().currentColumn = 12;
  std::uint8_t v = 0;
  // The text 300 has no 12 in it, so finding 12 in the message shows that it came from
  // currentColumn.
  charToU8("300", v, stmt());
  const std::vector<Diag> d = takeDiags();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_NE(d[0].text.find("12"), std::string::npos) << d[0].text;
}

TEST_F(ConvNumber, DoubleToFloatReportsOverflowAndKeepsTheRoundedValue) {
  float f = 0;
  // The overflow is reported, but the target is written all the same and ends up infinite.
  EXPECT_EQ(doubleToFloat(1e300, f, stmt()), 30018u);
  EXPECT_TRUE(std::isinf(f));
  EXPECT_EQ(takeStates(), "22003");
  // 0.1 has no exact float either. Plain rounding to the nearest float is not reported, only
  // overflow is.
  EXPECT_EQ(doubleToFloat(0.1, f, stmt()), 0u);
  EXPECT_EQ(f, 0.1f);
  EXPECT_EQ(takeStates(), "");
}

TEST(ConvNumberText, CtollAndExponentForm) {
  EXPECT_EQ(ctoll("1234", 4), 1234u);
  // 0xF1 and ASCII 0x31 have the same low four bits, the digit itself, so one reading serves both
  // encodings.
  EXPECT_EQ(ctoll("\xF1\xF2", 2), 12u);  // EBCDIC digits read alike
  EXPECT_EQ(ctoll("", 0), 0u);
  // The precision is the most fraction digits shown. Trailing zeros go but the point stays, so 10
  // at precision 3 is 1.E+01, while precision 0 has no point at all. The exponent has at least two
  // digits and grows to three for 1e-300.
  struct Case {
    int precision;
    double value;
    const char* text;
  } cases[] = {{6, 15, "1.5E+01"},     {3, 10, "1.E+01"},   {3, 0, "0.E+00"},  {0, -0.0, "-0E+00"},
               {6, -123456, "-1.23456E+05"}, {2, 1e-300, "1.E-300"}, {0, 7, "7E+00"}};
  for (const Case& c : cases) {
    char buffer[40];
    const std::size_t n = ConvToExpSz(buffer, sizeof buffer, c.precision, c.value);
    EXPECT_STREQ(buffer, c.text);
    EXPECT_EQ(n, std::strlen(c.text));
  }
  char small[5];
  // 1.5E+01 needs eight bytes with its NUL. Too small a buffer gets an empty text and a result of
  // 0, not a shortened number.
  EXPECT_EQ(ConvToExpSz(small, sizeof small, 6, 15), 0u);
  EXPECT_STREQ(small, "");
}

// ---- Numeric text into character buffers ----

struct TextCase {
  const char* text;
  bool wide;
  // Counted in bytes with room for the terminator, so a wide target of 4 holds one character and
  // its two-byte NUL.
  SQLLEN targetLength;
  unsigned int rc;
  const char* written;  // null: nothing written
  const char* states;
};

TEST_F(ConvNumber, NumericTextIntoCharacterBuffersCutsFractionsAndRefusesLostDigits) {
  // Fraction digits may be cut with 01004, but losing an integer digit or part of the exponent is
  // refused. 1.5E+01 into 7 bytes has room for six characters; the exponent takes four, and "1."
  // loses its bare point, which leaves 1E+01. -.001 into 3 bytes becomes 0, as neither a lone sign
  // nor a lone point is a number.
  const TextCase cases[] = {
      {"123.45", false, 7, 0, "123.45", ""},
      {"123.45", false, 6, 0, "123.4", "01004"},
      {"123.45", false, 5, 0, "123", "01004"},   // a point left bare goes
      {"123.45", false, 4, 0, "123", "01004"},
      {"123.45", false, 3, 30018, nullptr, "22003"},
      {"-5", false, 2, 30018, nullptr, "22003"},
      {"-5", false, 3, 0, "-5", ""},
      {"0", false, 2, 0, "0", ""},
      {"-.001", false, 3, 0, "0", "01004"},
      {"-.001", false, 4, 0, "-.0", "01004"},
      {".5", false, 1, 0, "", "01004"},
      {"12,5", false, 4, 0, "12", "01004"},
      {"1.5E+01", false, 8, 0, "1.5E+01", ""},
      {"1.5E+01", false, 7, 0, "1E+01", "01004"},
      {"1.5E+01", false, 5, 30018, nullptr, "22003"},
      {"7", true, 4, 0, "7", ""},
      {"7", true, 3, 30018, nullptr, "22003"},
      {"123.45", true, 14, 0, "123.45", ""},
      {"123.45", true, 12, 0, "123.4", "01004"},
      {"123.45", true, 9, 0, "123", "01004"},
      {"123.45", true, 7, 30018, nullptr, "22003"},
      {"123.45", false, 0, 0, nullptr, "01004"},  // the length only
  };
  for (const TextCase& c : cases) {
    unsigned char buffer[32];
    std::memset(buffer, 0xEE, sizeof buffer);
    unsigned char* target = buffer + 8;  // guard bytes before and after
    SQLLEN out = -1;
    const std::size_t length = std::strlen(c.text);
    EXPECT_EQ(numericTextToC(stmt(), c.text, length, c.wide, target, c.targetLength, out), c.rc) << c.text;
    // The length is that of the whole text without its NUL, in bytes, even when the text was cut
    // or refused.
    EXPECT_EQ(out, static_cast<SQLLEN>(length * (c.wide ? 2 : 1))) << c.text;
    EXPECT_EQ(takeStates(), c.states) << c.text << " into " << c.targetLength;
    // Stays 0 when nothing is to be written, so the loops below then expect the fill in the whole
    // buffer.
    std::size_t used = 0;
    if (c.written != nullptr) {
      const std::size_t n = std::strlen(c.written);
      for (std::size_t i = 0; i < n; ++i) {
        if (c.wide) {
          std::uint16_t unit = 0;
          // The units are in the machine's own byte order. They are copied out because a byte
          // buffer need not be aligned for a 16-bit read.
          std::memcpy(&unit, target + 2 * i, 2);
          EXPECT_EQ(unit, static_cast<unsigned char>(c.written[i])) << c.text;
        } else {
          EXPECT_EQ(target[i], static_cast<unsigned char>(c.written[i])) << c.text;
        }
      }
      used = (n + 1) * (c.wide ? 2 : 1);
      for (std::size_t i = used - (c.wide ? 2 : 1); i < used; ++i) EXPECT_EQ(target[i], 0) << "terminated";
    }
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(buffer[i], 0xEE);
    for (std::size_t i = 8 + used; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], 0xEE) << c.text << " byte " << i;
    EXPECT_LE(static_cast<SQLLEN>(used), c.targetLength);
  }
}

}  // namespace
