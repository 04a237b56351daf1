/*
 * Checks how decimal numbers are read from text and written back in scientific and engineering
 * form, and how trimming, copying and zeroing change them. A test usually parses text under a
 * context, then compares the context's status bits and the resulting string. The loops build a new
 * context for each row, so flags raised by one text cannot show up in the checks of the next.
 */
#include <gtest/gtest.h>

#include "decimal_test_support.hpp"

namespace {

using dectest::Num;
using dectest::str;

TEST(DecimalText, CommaContextReadsAndWritesComma) {
  decContext c = dectest::quietContext(64);
  // The context's point character governs both directions: the parser accepts it and the writers
  // emit it.
  c.decimalPoint = ',';
  Num n = dectest::parse("1,5", c);
  EXPECT_EQ(c.status, 0u);
  // The point is not stored. "1,5" becomes the coefficient 15 with exponent -1, hence two digits.
  EXPECT_EQ(n.get()->exponent, -1);
  EXPECT_EQ(n.get()->digits, 2);
  EXPECT_EQ(str(n, &c), "1,5");
  char eng[64];
  Num small = dectest::parse("-1,23E-7", c);
  // Engineering form moves the exponent to a multiple of three: -1.23E-7 becomes -123E-9.
  EXPECT_STREQ(NurvakToEngString(small, eng, &c), "-123E-9");
  Num frac = dectest::parse("-0,000123", c);
  EXPECT_EQ(str(frac, &c), "-0,000123");
}

TEST(DecimalText, TheOtherPointCharacterIsBadText) {
  struct Row {
    char point;
    const char* text;
  };
  // The last row uses the right character but twice, which is bad text as well.
  for (const Row& row : {Row{',', "1.5"}, Row{'.', "1,5"}, Row{',', "1,2,3"}}) {
    decContext c = dectest::quietContext(64);
    c.decimalPoint = row.point;
    Num n = dectest::parse(row.text, c);
    EXPECT_EQ(c.status, DEC_CONVERSION_SYNTAX) << row.text;
    EXPECT_EQ(str(n), "NaN") << row.text;
  }
}

TEST(DecimalText, BadTextIsConversionSyntaxAndTraps) {
  for (const char* text : {"1e", "e5", "+-1", "1.2.3", "", ".", "Infinit", "NaN1x", "1 ", " 1"}) {
    dectest::TrapCounter traps;
    decContext c;
    // This context has traps enabled, unlike the quiet ones elsewhere, so each bad text must both
    // set the status bit and raise exactly one trap.
    decContextDefault(&c, DEC_INIT_BASE);
    Num n = dectest::parse(text, c);
    EXPECT_EQ(c.status, DEC_CONVERSION_SYNTAX) << '"' << text << '"';
    EXPECT_EQ(traps.raised(), 1) << text;
    EXPECT_EQ(str(n), "NaN");
    // Comparing the whole flag byte also shows that the result is a quiet NaN with no sign.
    EXPECT_EQ(n.get()->bits, NURVAK_NAN);
  }
}

TEST(DecimalText, SpecialValuesReadInAnyCase) {
  struct Row {
    const char* in;
    const char* out;
  };
  // Case is ignored, while the sign and the digits after NaN survive. Leading zeros there are
  // dropped, so "NaN0000" is left with no digits.
  const Row rows[] = {{"Inf", "Infinity"},        {"-infinity", "-Infinity"},
                      {"INFINITY", "Infinity"},   {"sNaN123", "sNaN123"},
                      {"NaN0000", "NaN"},         {"-nan7", "-NaN7"}};
  for (const Row& row : rows) {
    decContext c = dectest::quietContext(0);
    EXPECT_EQ(str(dectest::parse(row.in, c)), row.out) << row.in;
    EXPECT_EQ(c.status, 0u) << row.in;
  }
}

TEST(DecimalText, ScientificAndEngineeringForms) {
  struct Row {
    const char* in;
    const char* sci;
    const char* eng;
  };
  // Plain notation lasts down to 0.000001; one place further gives 1E-7. A zero keeps its exponent
  // in engineering form through added decimals: 0E+4 is written 0.00E+6, since 6 minus two
  // decimals is 4.
  const Row rows[] = {
      {"0.00", "0.00", "0.00"},        {"-0", "-0", "-0"},
      {"1E+3", "1E+3", "1E+3"},        {"123E-10", "1.23E-8", "12.3E-9"},
      {"0.000001", "0.000001", "0.000001"}, {"0.0000001", "1E-7", "100E-9"},
      {"1E+5", "1E+5", "100E+3"},      {"0E+4", "0E+4", "0.00E+6"},
      {"0E+5", "0E+5", "0.0E+6"},      {"0E-7", "0E-7", "0.0E-6"},
      {"1.23E-7", "1.23E-7", "123E-9"},
  };
  for (const Row& row : rows) {
    decContext c = dectest::quietContext(0);
    Num n = dectest::parse(row.in, c);
    char buf[64];
    EXPECT_STREQ(NurvakToString(n, buf, &c), row.sci) << row.in;
    EXPECT_STREQ(NurvakToEngString(n, buf, &c), row.eng) << row.in;
  }
}

TEST(DecimalText, LongTextIsRoundedToThePrecision) {
  decContext c = dectest::quietContext(64);
  // Twenty digits are cut to sixteen. The first dropped digit is 7, so ...3456 rounds up to
  // ...3457.
  Num n = dectest::parse("12345678901234567890", c);
  EXPECT_EQ(str(n), "1.234567890123457E+19");
  EXPECT_EQ(c.status, DEC_INEXACT | DEC_ROUNDED);
  decContext z = dectest::quietContext(64);
  // Here the four dropped digits are zeros, so the value is unchanged: Rounded is set but not
  // Inexact.
  EXPECT_EQ(str(dectest::parse("12345678901234560000", z)), "1.234567890123456E+19");
  EXPECT_EQ(z.status, DEC_ROUNDED);
}

TEST(DecimalText, HugeExponentOverflowsUnderAnyContext) {
  decContext c = dectest::quietContext(0);
  EXPECT_EQ(str(dectest::parse("1E+2000000000", c)), "Infinity");
  EXPECT_EQ(c.status, DEC_OVERFLOW | DEC_INEXACT | DEC_ROUNDED);
}

TEST(DecimalText, TrimDropsOnlyInsignificantZeros) {
  struct Row {
    const char* in;
    const char* out;
  };
  // Zeros after the point go, but those of 1200 stay because its exponent is 0. With a positive
  // exponent they can go: 120E+1 becomes 12E+2, written 1.2E+3.
  const Row rows[] = {{"1.200", "1.2"}, {"1200", "1200"}, {"1.200E+5", "1.2E+5"},
                      {"-0.000", "-0"}, {"1.21", "1.21"}, {"120E+1", "1.2E+3"}};
  for (const Row& row : rows) {
    Num n = dectest::exact(row.in);
    NurvakTrim(n);
    EXPECT_EQ(str(n), row.out) << row.in;
  }
  Num n = dectest::exact("1.200E+5");
  NurvakTrim(n);
  // 1.200E+5 is 1200 with exponent 2. Dropping two zeros leaves 12 with exponent 4.
  EXPECT_EQ(n.get()->digits, 2);
  EXPECT_EQ(n.get()->exponent, 4);
}

TEST(DecimalText, CopyZeroAndVersion) {
  Num a = dectest::exact("-123.45");
  Num b;
  NurvakCopy(b, a);
  EXPECT_EQ(str(b), "-123.45");
  // Copying a number onto itself must work and return the destination.
  EXPECT_EQ(NurvakCopy(b, b), b.get());
  NurvakZero(b);
  EXPECT_EQ(str(b), "0");
  EXPECT_STREQ(NurvakVersion(), "Nurvak 3.32");
}

}  // namespace

namespace {

// Each text written into exactly the room the header promises, on the heap so
// AddressSanitizer sees a byte past it. Expected forms from Python's decimal
// (prec 34, Emin -999999999, Emax 999999999).
TEST(DecimalText, EveryFormFitsTheRoomTheHeaderStates) {
  struct Row {
    const char* text;
    const char* scientific;
    const char* engineering;
  };
  // Engineering form can be the longer one: one-digit -0E-1000000007 grows to 17 characters, so it
  // needs 18 bytes with the terminator. The exponent -1000000032 is the smallest possible here,
  // Emin less 33 for the 34 digits.
  const Row rows[] = {
      {"-0E-1000000007", "-0E-1000000007", "-0.00E-1000000005"},
      {"-1.5E-1000000006", "-1.5E-1000000006", "-150E-1000000008"},
      {"-1.5E+999999999", "-1.5E+999999999", "-1.5E+999999999"},
      {"-1E-1000000032", "-1E-1000000032", "-1E-1000000032"},
      {"-0E-1000000032", "-0E-1000000032", "-0E-1000000032"},
      {"-0.000001234", "-0.000001234", "-0.000001234"},
      {"-123456789012345678901234567890.1234", "-123456789012345678901234567890.1234",
       "-123456789012345678901234567890.1234"},
      {"-sNaN123", "-sNaN123", "-sNaN123"},
      {"-Infinity", "-Infinity", "-Infinity"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    decContext c = dectest::quietContext(DEC_INIT_DECIMAL128);
    c.emin = -999999999;
    c.emax = 999999999;
    // Clamping would pad the coefficient of -1.5E+999999999 with zeros to lower its exponent, and
    // the expected text would no longer match.
    c.clamp = 0;
    Num n = dectest::parse(row.text, c);
    // Only the syntax bit is tested, since the tiny values may rightly raise others such as
    // Subnormal.
    ASSERT_EQ(c.status & DEC_CONVERSION_SYNTAX, 0u);
    std::vector<char> room(NURVAK_STRING_SIZE(n.get()->digits));
    EXPECT_STREQ(NurvakToString(n, room.data(), &c), row.scientific);
    std::vector<char> engRoom(NURVAK_STRING_SIZE(n.get()->digits));
    EXPECT_STREQ(NurvakToEngString(n, engRoom.data(), &c), row.engineering);
  }
}

}  // namespace
