// Number: the numeric text state machine, its value as a 64-bit integer,
// moving its point, and splitting its digits.
#include <gtest/gtest.h>

#include <string>

#include "hostconv/helpers/Number.hpp"
#include "platform/return_codes.hpp"

using namespace tqz::hostconv;

namespace {

// One input with the normalised text and the digit counts that parse() must leave in a Number.
struct ParseCase {
  const char* in;
  std::uint32_t status;
  const char* text;
  unsigned intDigits, fracDigits;
  int negative;
};

TEST(NumberParse, NormalisesTextAndCountsDigits) {
  // Outer blanks, a plus sign, leading zeros and trailing fraction zeros disappear, but the point
  // keeps the character it was written with. The counts cover the stored mantissa digits:
  // "-00012.3500" becomes "-12.35" with two and two. A zero counts no digits and loses its
  // exponent, yet "-0" keeps its negative flag.
  const ParseCase cases[] = {
      {"  -00012.3500  ", 0, "-12.35", 2, 2, 1},
      {"0.000", 0, "0", 0, 0, 0},
      {"-0", 0, "0", 0, 0, 1},
      {"1,5", 0, "1,5", 1, 1, 0},
      {"1.E5", 0, "1E5", 1, 0, 0},
      {"1.50e+3", 0, "1.5e3", 1, 1, 0},
      {"1.50e-3", 0, "1.5e-3", 1, 1, 0},
      {".E5", 0, "0", 0, 0, 0},
      {"0E5", 0, "0", 0, 0, 0},
      {"+7", 0, "7", 1, 0, 0},
      {"\t42\t", 0, "42", 2, 0, 0},
      {".05", 0, ".05", 0, 2, 0},
      {"-.050", 0, "-.05", 0, 2, 1},
      {"100", 0, "100", 3, 0, 0},
      {"5.", 0, "5", 1, 0, 0},
      {"1.000E2", 0, "1E2", 1, 0, 0},
  };
  for (const auto& c : cases) {
    Number n;
    n.parse(c.in);
    EXPECT_EQ(n.status, c.status) << c.in;
    EXPECT_STREQ(n.text, c.text) << c.in;
    EXPECT_EQ(n.intDigits, c.intDigits) << c.in;
    EXPECT_EQ(n.fracDigits, c.fracDigits) << c.in;
    EXPECT_EQ(n.isNegative, c.negative) << c.in;
    EXPECT_EQ(n.length, std::string(n.text).size()) << c.in;
  }
}

TEST(NumberParse, RejectsWhatIsNoNumber) {
  // Blanks are allowed only around the number, and an exponent needs both a mantissa before it and
  // digits behind it. The bare "E5" is refused, although ".E5" above passes as zero.
  for (const char* in : {"", "+", "-", "abc", "1a", "1.2.3", "1E", "1E+", "--1", "+-1", "1 2", "12 34", "1.5 x",
                         "1e5 5", "0x10", "1 .5", "E5"}) {
    Number n;
    n.parse(in);
    EXPECT_EQ(n.status, kNumberSyntax) << "'" << in << "'";
  }
}

TEST(NumberParse, TextLongerThanTheRecordIsRefusedNotOverrun) {
  Number n;
  const std::string digits120(120, '7');
  n.parse(digits120.c_str());
  EXPECT_EQ(n.status, kNumberOutOfRange);
  // Even after a refusal the text must end with its terminator inside the record.
  EXPECT_LT(std::string(n.text).size(), Number::kTextSize);
  // 99 characters fit; a long run of trailing fraction zeros is never stored.
  n.parse(std::string(99, '8').c_str());
  EXPECT_EQ(n.status, kNumberValid);
  n.parse(("1." + std::string(200, '0')).c_str());
  EXPECT_EQ(n.status, kNumberValid);
  EXPECT_STREQ(n.text, "1");
  // The final 1 makes the 120 zeros before it significant, so here they need room and the text no
  // longer fits.
  n.parse(("-0." + std::string(120, '0') + "1").c_str());
  EXPECT_EQ(n.status, kNumberOutOfRange);
}

TEST(NumberParse, RunsOverAnyCapacity) {
  char small[8];
  NumberFields f;
  // The capacity includes the terminator: "12345.5" has seven characters and just fits into 8
  // bytes, while one more digit is out of range.
  parseNumberText("12345.5", f, small, sizeof small);
  EXPECT_EQ(f.status, kNumberValid);
  EXPECT_STREQ(small, "12345.5");
  parseNumberText("12345.55", f, small, sizeof small);
  EXPECT_EQ(f.status, kNumberOutOfRange);
  char big[320];
  parseNumberText(std::string(318, '9').c_str(), f, big, sizeof big);
  EXPECT_EQ(f.status, kNumberValid);
  EXPECT_EQ(f.intDigits, 318u);
}

TEST(NumberLong, AppliesTheExponentAndChecksTheRange) {
  // The status is the one after the conversion to long. Values out of range give 0, a lost
  // fraction gives the part before the point.
  struct Case {
    const char* in;
    long value;
    std::uint32_t status;
  };
  // Both ends of the 64-bit range must come out exactly, also when written with an exponent, which
  // a detour through a double could not do. A huge exponent such as 1E999999999999 must be
  // reported as out of range and not wrap round.
  const Case cases[] = {
      {"9223372036854775807", 9223372036854775807L, 0},
      {"9223372036854775808", 0, kNumberOutOfRange},
      {"-9223372036854775808", INT64_MIN, 0},
      {"-9223372036854775809", 0, kNumberOutOfRange},
      {"12.5", 12, kNumberFractionLost},
      {"-12.5", -12, kNumberFractionLost},
      {"1E3", 1000, 0},
      {"1.5E1", 15, 0},
      {"1E-1", 0, kNumberFractionLost},
      {"9.223372036854775807E18", 9223372036854775807L, 0},
      {"1E19", 0, kNumberOutOfRange},
      {"1E999999999999", 0, kNumberOutOfRange},
      {"0", 0, 0},
      {"12345678901234567890123", 0, kNumberOutOfRange},
  };
  for (const auto& c : cases) {
    Number n;
    n.parse(c.in);
    // This has to be checked before the cast, because the cast itself replaces the status with its
    // own result.
    ASSERT_EQ(n.status, kNumberValid) << c.in;
    EXPECT_EQ(static_cast<long>(n), c.value) << c.in;
    EXPECT_EQ(n.status, c.status) << c.in;
  }
}

TEST(NumberScale, MovesThePointBothWays) {
  struct Case {
    const char* in;
    int places;
    const char* text;
  };
  // Positive places move the point left, negative ones right: 1234 by 2 is 12.34 and 1.5 by -2 is
  // 150. Only the mantissa changes and an exponent stays as it is, so 5E3 by 2 is .05E3. Zeros
  // that become trailing fraction digits are dropped, as in 500 by 2.
  const Case cases[] = {
      {"1234", 2, "12.34"}, {"5", 2, ".05"},     {"500", 2, "5"},        {"-5", 2, "-.05"},
      {"0", 3, "0"},        {"12.5", 3, ".0125"}, {"1.5", -2, "150"},    {"1.234", -2, "123.4"},
      {"7", -3, "7000"},    {"-.05", -1, "-.5"}, {"1.5E2", -1, "15E2"}, {"5E3", 2, ".05E3"},
  };
  for (const auto& c : cases) {
    Number n;
    n.parse(c.in);
    EXPECT_EQ(n.scale(c.places, '.'), tqz::rc::kOk) << c.in;
    EXPECT_STREQ(n.text, c.text) << c.in << " by " << c.places;
  }
}

TEST(NumberScale, RefusesWhatWouldOverrunTheRecord) {
  Number n;
  // Twenty more zeros would make 110 digits. The refusal must come before any change, so the
  // length stays 90.
  n.parse(std::string(90, '9').c_str());
  EXPECT_EQ(n.scale(-20, '.'), tqz::rc::kConvNotRepresentable);
  EXPECT_EQ(n.length, 90u) << "unchanged";
  n.parse("5");
  EXPECT_EQ(n.scale(200, '.'), tqz::rc::kConvNotRepresentable);
  EXPECT_EQ(n.scale(-200, '.'), tqz::rc::kConvNotRepresentable);
  EXPECT_STREQ(n.text, "5");
}

TEST(NumberSplit, ShiftsByTheExponentAndTheScale) {
  struct Case {
    const char* in;
    int shift;
    const char* integer;
    const char* fraction;  // at most 6 digits asked for
    bool more;
  };
  // Here a positive shift moves the point right, the opposite of scale(): 12.345 by 2 splits into
  // 1234 and 5. An exponent is added to the shift, so 1.5E3 gives 1500. fracMore tells that a
  // digit other than zero lies beyond the six asked for, as the seventh one in 1.0000001.
  const Case cases[] = {
      {"12.345", 0, "12", "345", false}, {"12.345", 2, "1234", "5", false}, {"1.5E3", 0, "1500", "", false},
      {"1E-200", 0, "", "000000", true}, {".05", 2, "5", "", false},       {"1234500", -3, "1234", "5", false},
      {"1.0000001", 0, "1", "000000", true},
  };
  for (const auto& c : cases) {
    Number n;
    n.parse(c.in);
    char integer[40] = {}, fraction[8] = {};
    const DigitSplit d = n.split(c.shift, integer, 39, fraction, 6);
    ASSERT_TRUE(d.fits) << c.in;
    // The parts are compared by the returned lengths, so the test does not depend on a terminator
    // in the buffers.
    EXPECT_EQ(std::string(integer, d.intLen), c.integer) << c.in;
    EXPECT_EQ(std::string(fraction, d.fracLen), c.fraction) << c.in;
    EXPECT_EQ(d.fracMore, c.more) << c.in;
  }
  Number n;
  // 1E40 has 41 integer digits and only 39 are allowed, so split() must say that it does not fit.
  n.parse("1E40");
  char integer[40], fraction[1];
  EXPECT_FALSE(n.split(0, integer, 39, fraction, 0).fits);
}

}  // namespace
