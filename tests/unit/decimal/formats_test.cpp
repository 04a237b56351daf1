/*
 * Checks the decimal64 and decimal128 encodings: text to byte image, image back to text, and the
 * way through the Nurvak record. The images are compared as hex strings, so sign, exponent and
 * coefficient are verified together with the status bits. The caller's context supplies rounding
 * mode, traps and point character and collects the status, while the format itself sets precision
 * and exponent range. The last test goes below the encodings and exercises the packing of three
 * digits into ten bits.
 */
#include <gtest/gtest.h>

#include "decimal128.h"
#include "decimal64.h"
#include "decimal_test_support.hpp"

namespace {

// Prints the bytes in index order, so an image string starts with byte 0, which holds the sign: 22
// for "1" and A2 for "-0". The buffer needs two digits and the terminator.
std::string hex(const uint8_t* b, int n) {
  std::string s;
  char buf[4];
  for (int i = 0; i < n; ++i) {
    snprintf(buf, sizeof buf, "%02X", b[i]);
    s += buf;
  }
  return s;
}

struct ImageRow {
  const char* text;
  rounding round;
  const char* image;
  uint32_t status;
};

TEST(Decimal64, TextToImageMatchesTheInterchangeLayout) {
  // The largest exponent of a full coefficient is 384 - 15 = 369. So 1E+384 is stored as 1 with 15
  // zeros and E+369, which is Clamped but exact. 1E+385 no longer fits: half-even gives Infinity,
  // rounding down gives the largest finite value, the same image as 9999999999999999E+369. 1E-410
  // lies below the smallest subnormal, 1E-398, and becomes zero.
  const ImageRow rows[] = {
      {"1", ROUND_HALF_EVEN, "2238000000000001", 0},
      {"-0", ROUND_HALF_EVEN, "A238000000000000", 0},
      {"Infinity", ROUND_HALF_EVEN, "7800000000000000", 0},
      {"NaN", ROUND_HALF_EVEN, "7C00000000000000", 0},
      {"9999999999999999E+369", ROUND_HALF_EVEN, "77FCFF3FCFF3FCFF", 0},
      {"1E+385", ROUND_HALF_EVEN, "7800000000000000", DEC_OVERFLOW | DEC_INEXACT | DEC_ROUNDED},
      {"1E+385", ROUND_DOWN, "77FCFF3FCFF3FCFF", DEC_OVERFLOW | DEC_INEXACT | DEC_ROUNDED},
      {"1E+384", ROUND_HALF_EVEN, "47FC000000000000", DEC_CLAMPED},
      {"0E+390", ROUND_HALF_EVEN, "43FC000000000000", DEC_CLAMPED},
      {"0E-500", ROUND_HALF_EVEN, "0000000000000000", DEC_CLAMPED},
      {"1E-410", ROUND_HALF_EVEN, "0000000000000000",
       DEC_UNDERFLOW | DEC_SUBNORMAL | DEC_INEXACT | DEC_ROUNDED | DEC_CLAMPED},
      {"bad", ROUND_HALF_EVEN, "7C00000000000000", DEC_CONVERSION_SYNTAX},
  };
  for (const ImageRow& row : rows) {
    // This context has only 9 digits, yet the row with 16 nines must come out with status 0: the
    // format's precision counts, not the context's.
    decContext c = dectest::quietContext(0);
    c.round = row.round;
    decimal64 d;
    decimal64FromString(&d, row.text, &c);
    EXPECT_EQ(hex(d.bytes, 8), row.image) << row.text;
    EXPECT_EQ(c.status, row.status) << row.text;
  }
}

TEST(Decimal64, LongTextIsRoundedByTheCallersMode) {
  struct Row {
    rounding round;
    const char* text;
  };
  // The text has 17 digits and the format keeps 16, so the final 5 is an exact tie. Half-even
  // keeps the even 6 and down cuts off; half-up and ceiling, for a positive value, go to 7.
  for (const Row& row : {Row{ROUND_HALF_EVEN, "1.234567890123456E+16"},
                         Row{ROUND_HALF_UP, "1.234567890123457E+16"},
                         Row{ROUND_DOWN, "1.234567890123456E+16"},
                         Row{ROUND_CEILING, "1.234567890123457E+16"}}) {
    decContext c = dectest::quietContext(0);
    c.round = row.round;
    decimal64 d;
    decimal64FromString(&d, "12345678901234565", &c);
    EXPECT_EQ(c.status, DEC_INEXACT | DEC_ROUNDED);
    char buf[DECIMAL64_STRING];
    EXPECT_STREQ(decimal64ToString(&d, buf, &c), row.text) << row.round;
  }
}

TEST(Decimal64, CallerTrapsApplyToTheFormatsConditions) {
  dectest::TrapCounter traps;
  decContext c;
  decContextDefault(&c, DEC_INIT_BASE);  // traps Overflow
  decimal64 d;
  decimal64FromString(&d, "1E+385", &c);
  // Overflow, Inexact and Rounded all occur, but only Overflow is in the trap mask, hence one
  // signal. The image is complete after the handler returns.
  EXPECT_EQ(traps.raised(), 1);
  EXPECT_EQ(hex(d.bytes, 8), "7800000000000000");
}

TEST(Decimal64, LongNaNPayloadIsDroppedWhenEncoded) {
  decContext wide = dectest::quietContext(0);
  // Precision 40 lets the record hold the 16-digit payload, so the loss happens in the encoding.
  // That has room for 15 payload digits and drops a longer payload whole instead of cutting it.
  wide.digits = 40;
  dectest::Num n = dectest::parse("NaN1234567890123456", wide);
  decContext c = dectest::quietContext(64);
  decimal64 d;
  decimal64FromNumber(&d, n, &c);
  EXPECT_EQ(hex(d.bytes, 8), "7C00000000000000");
  dectest::Num shortPayload = dectest::parse("NaN123", wide);
  decimal64FromNumber(&d, shortPayload, &c);
  // 123 packs as 001 010 0 011, which is 0A3.
  EXPECT_EQ(hex(d.bytes, 8), "7C000000000000A3");
}

TEST(Decimal64, CommaContextWritesAndReadsComma) {
  decContext c = dectest::quietContext(64);
  c.decimalPoint = ',';
  decimal64 d;
  decimal64FromString(&d, "1,5", &c);
  EXPECT_EQ(c.status, 0u);
  char buf[DECIMAL64_STRING];
  EXPECT_STREQ(decimal64ToString(&d, buf, &c), "1,5");
  decimal128 q;
  // The coefficient is 123 with exponent -9, so the leading digit stands at E-7, too small for
  // plain notation. The engineering form needs an exponent divisible by three and writes -123E-9.
  decimal128FromString(&q, "-0,000000123", &c);
  char qbuf[DECIMAL128_STRING];
  EXPECT_STREQ(decimal128ToString(&q, qbuf, &c), "-1,23E-7");
  EXPECT_STREQ(decimal128ToEngString(&q, qbuf, &c), "-123E-9");
  decimal64FromString(&d, "1.5", &c);
  EXPECT_EQ(c.status, DEC_CONVERSION_SYNTAX);
}

TEST(Decimal64, LongestTextsFitTheDocumentedBuffers) {
  decContext c = dectest::quietContext(64);
  decimal64 d;
  // Five zeros after the point are the most that plain notation allows. Sign, "0.", five zeros and
  // 16 digits make 24 characters, one more than the scientific form with a three-digit negative
  // exponent. The decimal128 text below has 34 digits and so 42 characters.
  decimal64FromString(&d, "-0.000001234567890123456", &c);
  char buf[DECIMAL64_STRING];
  EXPECT_EQ(strlen(decimal64ToString(&d, buf, &c)), DECIMAL64_STRING - 1u);
  decContext q = dectest::quietContext(128);
  decimal128 x;
  decimal128FromString(&x, "-0.000001234567890123456789012345678901234", &q);
  char qbuf[DECIMAL128_STRING];
  EXPECT_EQ(strlen(decimal128ToString(&x, qbuf, &q)), DECIMAL128_STRING - 1u);
}

TEST(Decimal128, OneAndRoundTripThroughTheNumberRecord) {
  decContext c = dectest::quietContext(128);
  decimal128 d;
  decimal128FromString(&d, "1", &c);
  EXPECT_EQ(hex(d.bytes, 16), "22080000000000000000000000000001");
  // The values sit at the format's edges: the smallest subnormal exponent is -6143 - 33 = -6176
  // and the largest stored exponent is 6144 - 33 = 6111. Zero must keep both its sign and its
  // exponent.
  for (const char* text : {"-9.999999999999999999999999999999999E+6144", "1E-6176", "-0E+6111",
                           "sNaN123", "-Infinity", "123.456"}) {
    decimal128FromString(&d, text, &c);
    dectest::Num n;
    decimal128ToNumber(&d, n);
    EXPECT_EQ(dectest::str(n), text);
  }
}

TEST(Decimal64, DecletsDecodeNonCanonicalPatterns) {
  // 0x3FF decodes as 999 and 0x16E as 888.
  uint32_t words[2] = {0x3FFu | (0x16Eu << 10), 0};
  dectest::Num n;
  NurvakZero(n);
  // Each declet takes ten bits and the lowest comes first, so 999 forms the low three digits and
  // 888 the high ones.
  decDigitsFromDPD(n, words, 2);
  EXPECT_EQ(dectest::str(n), "888999");
  uint32_t out[2] = {0, 0};
  decDigitsToDPD(n, out, 1);  // one appended zero: 8889990
  dectest::Num back;
  // Seven digits need three declets: 8, 889 and 990.
  decDigitsFromDPD(back, out, 3);
  EXPECT_EQ(dectest::str(back), "8889990");
}

}  // namespace
