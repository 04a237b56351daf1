// 128-bit integers, numeric structures, zoned fields, the point mover, the
// float narrowing, the rounding options and the 16-bit narrowing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "decimal64.h"
#include "hostconv/helpers/Int128.hpp"
#include "hostconv/helpers/numeric_helpers.hpp"
#include "hostconv_test_util.hpp"
#include "platform/return_codes.hpp"

using namespace tqz::hostconv;
using hostconvtest::Bytes;
using hostconvtest::hex;
namespace rc = tqz::rc;

namespace {

// The high half is widened before the shift, because shifting a 64-bit value by 64 is undefined.
unsigned __int128 valueOf(const Int128& v) { return (static_cast<unsigned __int128>(v.high) << 64) | v.low; }

TEST(Int128, RoundTripsEveryWidthAgainstPythonInt) {
  const auto lines = hostconvtest::oracle({"int128", "400"});
  ASSERT_GE(lines.size(), 400u);
  for (const auto& line : lines) {
    const auto w = hostconvtest::split(line);
    // The columns are the high half, the low half and the decimal text of one value.
    ASSERT_EQ(w.size(), 3u);
    const std::string& decimal = w[2];
    Int128 v;
    ASSERT_EQ(v.fromChar(decimal.c_str()), 0) << decimal;
    EXPECT_EQ(v.high, std::stoull(w[0])) << decimal;
    EXPECT_EQ(v.low, std::stoull(w[1])) << decimal;
    char text[Int128::kTextSize];
    ASSERT_EQ(v.toChar(text, sizeof text), 0);
    // toChar writes 39 digits at any size of value, so the expected text is filled with zeros on
    // the left: 5 becomes 38 zeros and a 5.
    EXPECT_EQ(std::string(text), std::string(39 - decimal.size(), '0') + decimal);
  }
}

TEST(Int128, RefusesMoreThan128BitsOrNonDigits) {
  Int128 v;
  EXPECT_EQ(v.fromChar("340282366920938463463374607431768211455"), 0);
  EXPECT_EQ(valueOf(v), ~static_cast<unsigned __int128>(0));
  // This is 2^128, one more than fits. It has 39 digits like the largest value, so the overflow
  // must be found by arithmetic and not by counting digits.
  EXPECT_EQ(v.fromChar("340282366920938463463374607431768211456"), 1);
  EXPECT_EQ(v.fromChar("399999999999999999999999999999999999999"), 1);
  EXPECT_EQ(v.fromChar("400000000000000000000000000000000000000"), 1);
  EXPECT_EQ(v.fromChar("1000000000000000000000000000000000000000"), 1);
  EXPECT_EQ(v.fromChar("00000340282366920938463463374607431768211455"), 0) << "leading zeros do not count";
  EXPECT_EQ(v.fromChar("12a"), 1);
  // Empty text is accepted as zero, and the value left from the earlier calls must be cleared.
  EXPECT_EQ(v.fromChar(""), 0);
  EXPECT_EQ(valueOf(v), 0u);
  char small[39];
  EXPECT_EQ(v.toChar(small, sizeof small), 1) << "a buffer without room for 39 digits and the NUL";
}

struct NumericResult {
  std::uint32_t rc;
  Bytes bytes;
};

NumericResult numeric(const char* text, unsigned precision, unsigned scale) {
  NumericResult r;
  // 19 bytes are the 3 header bytes and the 16 of the magnitude. The EE fill makes a byte that was
  // never written stand out in the comparison.
  r.bytes.assign(19, 0xEE);
  r.rc = charToNumeric(text, r.bytes.data(), precision, scale);
  return r;
}

// The structure: precision, scale, sign, 16-byte little-endian magnitude.
std::string numericHex(unsigned precision, unsigned scale, int sign, unsigned __int128 magnitude) {
  Bytes b{static_cast<unsigned char>(precision), static_cast<unsigned char>(scale), static_cast<unsigned char>(sign)};
  for (int i = 0; i < 16; ++i) b.push_back(static_cast<unsigned char>(magnitude >> (8 * i)));
  return hex(b);
}

TEST(CharToNumeric, ScalesTruncatesAndChecksThePrecision) {
  // 12.345 at scale 2 is cut to 1234, not rounded, and the cut is reported. Those four digits do
  // not fit precision 3, and the range error then wins over the lost fraction.
  NumericResult r = numeric("12.345", 5, 2);
  EXPECT_EQ(r.rc, rc::kConvFractionTruncated);
  EXPECT_EQ(hex(r.bytes), numericHex(5, 2, 1, 1234));
  EXPECT_EQ(numeric("12.345", 3, 2).rc, rc::kConvOutOfRange);
  // The exponent is applied before the scale: -1.5E2 is -150, held as 1500 at scale 1 with sign 0
  // for minus.
  r = numeric("-1.5E2", 10, 1);
  EXPECT_EQ(r.rc, rc::kOk);
  EXPECT_EQ(hex(r.bytes), numericHex(10, 1, 0, 1500));
  EXPECT_EQ(numeric("abc", 10, 0).rc, rc::kConvInvalidChar);
  EXPECT_EQ(numeric("1.2.3", 10, 0).rc, rc::kConvInvalidChar);
}

TEST(CharToNumeric, TakesAll128Bits) {
  const unsigned __int128 max = ~static_cast<unsigned __int128>(0);
  NumericResult r = numeric("340282366920938463463374607431768211455", 39, 0);
  EXPECT_EQ(r.rc, rc::kOk);
  EXPECT_EQ(hex(r.bytes), numericHex(39, 0, 1, max));
  r = numeric("99999999999999999999999999999999999999", 38, 0);  // 38 nines
  EXPECT_EQ(r.rc, rc::kOk);
  EXPECT_EQ(numeric("340282366920938463463374607431768211456", 39, 0).rc, rc::kConvOutOfRange);
  // 10^38 is below the 128-bit limit of about 3.4 * 10^38 and 10^39 is above it. The second is
  // refused although precision 40 would allow its digits.
  EXPECT_EQ(numeric("1E38", 39, 0).rc, rc::kOk);
  EXPECT_EQ(numeric("1E39", 40, 0).rc, rc::kConvOutOfRange);
  EXPECT_EQ(numeric(std::string(120, '1').c_str(), 200, 0).rc, rc::kConvOutOfRange);
}

// A zoned field has one byte for each digit, so its size is the precision. The EE fill shows
// whether a refused text left the field untouched.
Bytes zoned(const char* text, unsigned precision, unsigned scale, std::uint32_t& code) {
  Bytes field(precision, 0xEE);
  code = charToZoned(text, field.data(), precision, scale);
  return field;
}

TEST(CharToZoned, WritesDigitsAndSignZone) {
  std::uint32_t code = 0;
  // The third fraction digit is cut and reported, but the field is written. The minus sign is the
  // D zone of the last byte.
  EXPECT_EQ(hex(zoned("-12.345", 5, 2, code)), "F0F1F2F3D4");
  EXPECT_EQ(code, rc::kConvHostFieldTooSmall);
  EXPECT_EQ(hex(zoned("12.3", 5, 2, code)), "F0F1F2F3F0");
  EXPECT_EQ(code, rc::kOk);
  EXPECT_EQ(hex(zoned("1.5E2", 5, 2, code)), "F1F5F0F0F0") << "the exponent is applied";
  EXPECT_EQ(code, rc::kOk);
  // Precision 5 with scale 2 has three whole digits and 1234 needs four. Losing whole digits is
  // refused, unlike losing fraction digits.
  EXPECT_EQ(hex(zoned("1234", 5, 2, code)), "EEEEEEEEEE");
  EXPECT_EQ(code, rc::kConvOutOfRange);
  EXPECT_EQ(hex(zoned("12 34", 5, 2, code)), "EEEEEEEEEE");
  EXPECT_EQ(code, rc::kConvInvalidChar) << "text that does not parse is refused";
  EXPECT_EQ(hex(zoned("x", 3, 0, code)), "EEEEEE");
  EXPECT_EQ(code, rc::kConvInvalidChar);
}

TEST(AdjustScale, PlacesThePointAndRefusesToOverrun) {
  struct Case {
    const char* in;
    int places;
    const char* out;
  };
  // Positive places move the point left and negative ones move it right. As many zeros as places
  // go in front first, so "1234" by 2 becomes "001234" and then "0012.34".
  const Case cases[] = {{"1234", 2, "0012.34"}, {"-5", 2, "-0.05"}, {"12.5", -2, "1250.0"}, {"7", -2, "700"},
                        {"0", 3, "0.000"}};
  for (const auto& c : cases) {
    char text[32];
    std::strcpy(text, c.in);
    EXPECT_EQ(adjustScale(text, sizeof text, c.places), rc::kOk) << c.in;
    EXPECT_STREQ(text, c.out) << c.in << " by " << c.places;
  }
  char text[8] = "12345";
  // The result "00123.45" needs nine bytes with its NUL and the buffer has eight. Moving by one
  // place gives "01234.5", which just fits.
  EXPECT_EQ(adjustScale(text, sizeof text, 2), rc::kConvNotRepresentable);
  EXPECT_STREQ(text, "12345") << "unchanged";
  EXPECT_EQ(adjustScale(text, sizeof text, -2), rc::kConvNotRepresentable);
  EXPECT_EQ(adjustScale(text, sizeof text, 1), rc::kOk);
  EXPECT_STREQ(text, "01234.5");
}

TEST(DoubleToFloat, ReportsOverflowAndUnderflowNotInexact) {
  float f = 0;
  EXPECT_EQ(doubleToFloat(1e300, f), rc::kConvNotRepresentable);
  EXPECT_TRUE(std::isinf(f));
  // Plain rounding, as with 0.1, is not an error. 1e-40 is refused because it lies below the
  // smallest normal single, even though a subnormal could come close to it.
  EXPECT_EQ(doubleToFloat(0.1, f), rc::kOk);
  EXPECT_EQ(f, 0.1f);
  EXPECT_EQ(doubleToFloat(1e-40, f), rc::kConvNotRepresentable);
  EXPECT_EQ(doubleToFloat(-3.0, f), rc::kOk);
}

TEST(RoundingMode, MapsTheOptionsAndGivesNoModeBeyond) {
  const enum rounding want[] = {ROUND_HALF_EVEN, ROUND_HALF_UP, ROUND_DOWN, ROUND_CEILING,
                                ROUND_FLOOR,     ROUND_HALF_DOWN, ROUND_UP};
  for (unsigned o = 0; o < 7; ++o) EXPECT_EQ(roundingMode(o), want[o]);
  EXPECT_EQ(static_cast<int>(roundingMode(7)), 7);
  EXPECT_EQ(static_cast<int>(roundingMode(1000)), 7);

  // Under option 7 a decimal64 that needs rounding is refused; one that
  // does not converts.
  decContext ctx;
  decContextDefault(&ctx, DEC_INIT_DECIMAL64);
  ctx.round = roundingMode(7);
  decimal64 image;
  decimal64FromString(&image, "12345678901234567", &ctx);
  EXPECT_TRUE(ctx.status & DEC_INVALID_CONTEXT);
  // decNumber's status bits stay set until cleared, so the context is set up again. Otherwise the
  // error from the 17-digit number would still show after the 16-digit one.
  decContextDefault(&ctx, DEC_INIT_DECIMAL64);
  ctx.round = roundingMode(7);
  decimal64FromString(&image, "1234567890123456", &ctx);
  EXPECT_EQ(ctx.status, 0u);
}

TEST(ANSIString, NarrowsUnitsBelow128AndSharesTheEmptyText) {
  const char16_t units[] = {u'A', u'b', u'\u00E9', u'7'};
  // The size is passed in bytes, 8 here, while length() counts the 4 characters that come out.
  ANSIString s(units, sizeof units);
  // The unit above 127 becomes the substitute 1A. The literal is split so that the 7 is not read
  // as part of the hex escape.
  EXPECT_EQ(std::string(s.text()), "Ab\x1A" "7");
  EXPECT_EQ(s.length(), 4u);
  ANSIString none(nullptr, 10);
  // Compares pointers, not contents: a null source gives the shared empty text even with a nonzero
  // size.
  EXPECT_EQ(none.text(), pszEmptyString);
  EXPECT_EQ(none.length(), 0u);
}

TEST(ShortestText, ReadsBackToTheSameValue) {
  char text[kShortestTextSize];
  // shortestText returns the length, which bounds the string. The float must be handled as a
  // float: widened to double, 0.1f would need more digits than "0.1".
  EXPECT_EQ(std::string(text, shortestText(0.1f, text)), "0.1");
  EXPECT_EQ(std::string(text, shortestText(1234567.0, text)), "1234567");
  EXPECT_EQ(std::string(text, shortestText(1e300, text)), "1E+300");
  EXPECT_EQ(std::string(text, shortestText(-HUGE_VAL, text)), "-INF");
  double back = 0;
  EXPECT_EQ(decimalTextToDouble("1,5", back), rc::kOk);
  EXPECT_EQ(back, 1.5);
  EXPECT_EQ(decimalTextToDouble("1E999", back), rc::kConvNotRepresentable);
}

// A float read from decimal text is rounded once: text just above the
// midpoint of 1 and the next float rounds up, where rounding through a
// double first (which lands on the midpoint) would round to even, down.
TEST(DecimalTextToFloat, RoundsOnceAndRefusesWhatSinglePrecisionCannotHold) {
  float f = 0;
  EXPECT_EQ(decimalTextToFloat("1.000000059604644775390625000000001", f), rc::kOk);
  EXPECT_EQ(f, std::nextafter(1.0f, 2.0f));
  EXPECT_EQ(decimalTextToFloat("0,1", f), rc::kOk);
  EXPECT_EQ(f, 0.1f);
  // The text is slightly below the exact smallest normal and rounds up to it, so the test for too
  // small has to follow the rounding.
  EXPECT_EQ(decimalTextToFloat("1.17549435E-38", f), rc::kOk);  // the smallest normal single
  EXPECT_EQ(decimalTextToFloat("1E39", f), rc::kConvNotRepresentable);
  EXPECT_EQ(decimalTextToFloat("-1E39", f), rc::kConvNotRepresentable);
  // A nonzero number that would turn into zero is refused, while a true "0" is accepted below.
  EXPECT_EQ(decimalTextToFloat("1E-50", f), rc::kConvNotRepresentable);
  EXPECT_EQ(decimalTextToFloat("0", f), rc::kOk);
  EXPECT_EQ(f, 0.0f);
}

}  // namespace
