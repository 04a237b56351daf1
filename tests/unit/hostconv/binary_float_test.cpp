// Host SMALLINT, INTEGER, BIGINT (with and without scale) and FLOAT values
// into C types.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "hostconv_test_util.hpp"
#include "platform/return_codes.hpp"

using namespace hostconvtest;
namespace rc = tqz::rc;

namespace {

// A C integer target with its limits and its size in bytes. The limits need a long double with at
// least 64 bits of mantissa; with fewer, 18446744073709551615 would round up to 2 to the 64th and
// the edge tests would lose their meaning.
struct IntType {
  int ctype;
  long double low, high;
  int width;
};
const IntType kIntTypes[] = {
    {TQZ_C_UTINYINT, 0, 255, 1},
    {TQZ_C_TINYINT, -128, 127, 1},
    {TQZ_C_USHORT, 0, 65535, 2},
    {TQZ_C_SHORT, -32768, 32767, 2},
    {TQZ_C_ULONG, 0, 4294967295.0L, 4},
    {TQZ_C_LONG, -2147483648.0L, 2147483647, 4},
    {TQZ_C_BIGINT, -9223372036854775808.0L, 9223372036854775807.0L, 8},
    {TQZ_C_UBIGINT, 0, 18446744073709551615.0L, 8},
};

// Reads the target buffer back as the type that was asked for. UBIGINT takes the default branch,
// so a new row in kIntTypes needs a case of its own here.
long double stored(const Result& r, const IntType& t) {
  switch (t.ctype) {
    case TQZ_C_UTINYINT: return r.as<std::uint8_t>();
    case TQZ_C_TINYINT: return r.as<std::int8_t>();
    case TQZ_C_USHORT: return r.as<std::uint16_t>();
    case TQZ_C_SHORT: return r.as<std::int16_t>();
    case TQZ_C_ULONG: return r.as<std::uint32_t>();
    case TQZ_C_LONG: return r.as<std::int32_t>();
    case TQZ_C_BIGINT: return static_cast<long double>(r.as<std::int64_t>());
    default: return static_cast<long double>(r.as<std::uint64_t>());
  }
}

TEST(BinaryIntegers, EachWidthsRangeEdgesIntoEachIntegerType) {
  struct Source {
    int host;
    int width;
    std::uint32_t rangeCode;
  };
  // The same failure has two codes: a BIGINT source reports kConvNotRepresentable where the
  // narrower ones report kConvOutOfRange.
  for (const Source& s : {Source{TQZ_SQLVELK_SMALLINT, 2, rc::kConvOutOfRange}, Source{TQZ_SQLVELK_INTEGER, 4, rc::kConvOutOfRange},
                          Source{TQZ_SQLVELK_BIGINT, 8, rc::kConvNotRepresentable}}) {
    // Two's complement limits from the byte width: width 2 gives -32768 and 32767.
    const long double srcLow = -std::pow(2.0L, 8 * s.width - 1), srcHigh = std::pow(2.0L, 8 * s.width - 1) - 1;
    for (const IntType& t : kIntTypes) {
      // Tries both sides of each limit, of the source as well as of the target.
      for (long double v : {srcLow, srcLow + 1, -1.0L, 0.0L, 1.0L, srcHigh - 1, srcHigh, t.low - 1, t.low, t.high,
                            t.high + 1}) {
        // Skips values the source cannot hold, such as 65535 for a SMALLINT.
        if (v < srcLow || v > srcHigh) continue;
        // Going through a signed 64-bit integer gives negatives their two's complement bits, of
        // which the low bytes are then used: -1 at width 2 is FFFF.
        const auto bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(v));
        const Result r = convert(s.host, t.ctype, bigEndian(bits, s.width), 8, col());
        const bool sameWidthSwap = s.width == t.width && t.low < 0;
        // An unsigned target of the source's own width still has a range to check: -1 from a
        // SMALLINT is refused for USHORT.
        const bool inRange = v >= t.low && v <= t.high;
        // The length is reported even when the value is refused.
        EXPECT_EQ(r.outLen, static_cast<std::uint64_t>(t.width));
        if (inRange || sameWidthSwap) {
          EXPECT_EQ(r.rc, 0u) << s.host << " " << static_cast<long long>(v) << " to " << t.ctype;
          EXPECT_EQ(stored(r, t), v) << s.host << " to " << t.ctype;
        } else {
          EXPECT_EQ(r.rc, s.rangeCode) << s.host << " " << static_cast<long long>(v) << " to " << t.ctype;
          EXPECT_EQ(r.out, Bytes(8, kFill)) << "target unchanged";
        }
      }
    }
  }
}

TEST(BinaryIntegers, TextBitNumericAndRawCopy) {
  const Bytes v = fromHex("FF85");  // -123
  EXPECT_EQ(convert(TQZ_SQLVELK_SMALLINT, TQZ_C_CHAR, v, 8, col()).text(), "-123");
  EXPECT_EQ(convert(TQZ_SQLVELK_SMALLINT, TQZ_C_LONG, v, 4, col()).as<std::int32_t>(), -123);
  EXPECT_EQ(convert(TQZ_SQLVELK_SMALLINT, TQZ_C_BIT, v, 1, col()).rc, rc::kConvOutOfRange);
  EXPECT_EQ(convert(TQZ_SQLVELK_SMALLINT, TQZ_C_BIT, fromHex("0001"), 1, col()).out[0], 1);
  EXPECT_EQ(convert(TQZ_SQLVELK_INTEGER, TQZ_C_BIT, fromHex("00000000"), 1, col()).out[0], 0);
  EXPECT_EQ(convert(TQZ_SQLVELK_BIGINT, TQZ_C_BIT, fromHex("0000000000000002"), 1, col()).rc, rc::kConvOutOfRange);
  EXPECT_EQ(convert(TQZ_SQLVELK_BIGINT, TQZ_C_CHAR, fromHex("8000000000000000"), 32, col()).text(),
            "-9223372036854775808");
  // FFFFFF85 is -123. At target scale 2 that is 12300, or 0x300C, stored as 0C 30 after precision
  // 0A, scale 02 and sign 00 for negative.
  Result r = convert(TQZ_SQLVELK_INTEGER, TQZ_C_NUMERIC, fromHex("FFFFFF85"), 19, col(), col(37, 2, 10));
  EXPECT_EQ(hex(r.out), "0A02000C300000000000000000000000000000");
  // BINARY copies the host bytes in their own order, so two bytes of 00000100 are 0000; reversed
  // order would have given 0001. The length still reports all four bytes.
  r = convert(TQZ_SQLVELK_INTEGER, TQZ_C_BINARY, fromHex("00000100"), 2, col());
  EXPECT_EQ(hex(r.out), "0000");
  EXPECT_EQ(r.outLen, 4u);
  EXPECT_EQ(r.rc, rc::kConvBinaryTruncated);
  // DATAXFER, by contrast, reverses the bytes.
  r = convert(TQZ_SQLVELK_SMALLINT, TQZ_C_DATAXFER, fromHex("1234"), 2, col());
  EXPECT_EQ(hex(r.out), "3412");
}

TEST(BinaryIntegers, WideTextFitsExactlyWithItsTerminator) {
  const Bytes v = fromHex("3039");  // 12345, L = 5
  // Five UTF-16 characters take 10 bytes and the terminator 2, so 12 is an exact fit.
  Result r = convert(TQZ_SQLVELK_SMALLINT, TQZ_C_WCHAR, v, 12, col());
  EXPECT_EQ(r.rc, rc::kOk);
  EXPECT_EQ(r.wide(), u"12345");
  EXPECT_EQ(r.outLen, 10u);
  // Eleven bytes hold only five whole units. One is the terminator, which leaves four characters.
  r = convert(TQZ_SQLVELK_SMALLINT, TQZ_C_WCHAR, v, 11, col());
  EXPECT_EQ(r.rc, rc::kConvCharTruncated);
  EXPECT_EQ(r.wide(), u"1234");
  EXPECT_TRUE(r.guardsIntact);
}

TEST(BinaryIntegers, ShortSourcesAndTargetsAreRefused) {
  // One byte is too short for each of these host types, so the conversion is refused before it
  // writes anything.
  for (int host : {TQZ_SQLVELK_SMALLINT, TQZ_SQLVELK_INTEGER, TQZ_SQLVELK_BIGINT}) {
    for (int ctype : {TQZ_C_CHAR, TQZ_C_SHORT, TQZ_C_LONG, TQZ_C_BIGINT, TQZ_C_DOUBLE, TQZ_C_DATAXFER}) {
      const Result r = convert(host, ctype, {0x01}, 16, col());
      EXPECT_EQ(r.rc, rc::kConvInvalidChar) << host << " to " << ctype;
      EXPECT_EQ(r.out, Bytes(16, kFill));
    }
  }
  // A fixed-size target that is too small is an error, not a partial copy, and nothing may be
  // written past its 4 bytes.
  const Result r = convert(TQZ_SQLVELK_BIGINT, TQZ_C_BIGINT, Bytes(8, 1), 4, col());
  EXPECT_EQ(r.rc, rc::kConvNotRepresentable);
  EXPECT_TRUE(r.guardsIntact);
}

TEST(ScaledIntegers, TextIsTheValueWithItsPointPlaced) {
  struct Case {
    int host;
    std::int64_t v;
    std::uint16_t s;
    const char* text;
  };
  // The text has no zero before the point and no trailing zeros after it: at scale 2, 5 is ".05"
  // and 500 is "5". The last row checks that the most negative INTEGER keeps its sign and digits.
  for (const Case& c : {Case{TQZ_SQLVELK_SMALLINT, 1234, 2, "12.34"}, Case{TQZ_SQLVELK_SMALLINT, 5, 2, ".05"},
                        Case{TQZ_SQLVELK_SMALLINT, 500, 2, "5"}, Case{TQZ_SQLVELK_SMALLINT, -5, 2, "-.05"},
                        Case{TQZ_SQLVELK_INTEGER, 0, 7, "0"}, Case{TQZ_SQLVELK_INTEGER, -2147483648LL, 4, "-214748.3648"}}) {
    const int w = c.host == TQZ_SQLVELK_SMALLINT ? 2 : 4;
    const Bytes v = bigEndian(static_cast<std::uint64_t>(c.v), w);
    Result r = convert(c.host, TQZ_C_CHAR, v, 32, col(37, c.s));
    EXPECT_EQ(r.rc, rc::kOk);
    EXPECT_EQ(r.text(), c.text);
    r = convert(c.host, TQZ_C_WCHAR, v, 64, col(37, c.s));
    EXPECT_EQ(r.wide(), std::u16string(c.text, c.text + std::strlen(c.text)));
  }
}

TEST(ScaledIntegers, NumbersBitAndIntegers) {
  const Bytes v = fromHex("04D2");  // 1234 at scale 2
  // 12.34 is stored as 12, and the lost .34 is reported as a truncated fraction.
  Result r = convert(TQZ_SQLVELK_SMALLINT, TQZ_C_SHORT, v, 2, col(37, 2));
  EXPECT_EQ(r.rc, rc::kConvFractionTruncated);
  EXPECT_EQ(r.as<std::int16_t>(), 12);
  // The whole part is tested against 0 and 1 before the fraction counts, so 12.34 is out of range,
  // while 0.50 further down is stored as 0 with the fraction code.
  r = convert(TQZ_SQLVELK_SMALLINT, TQZ_C_BIT, v, 1, col(37, 2));
  EXPECT_EQ(r.rc, rc::kConvOutOfRange) << "12.34 is no bit";
  r = convert(TQZ_SQLVELK_SMALLINT, TQZ_C_BIT, fromHex("0064"), 1, col(37, 2));
  EXPECT_EQ(r.rc, rc::kOk) << "100 at scale 2 is 1";
  EXPECT_EQ(r.out[0], 1);
  r = convert(TQZ_SQLVELK_SMALLINT, TQZ_C_BIT, fromHex("0032"), 1, col(37, 2));
  EXPECT_EQ(r.rc, rc::kConvFractionTruncated);
  EXPECT_EQ(r.out[0], 0);
  // Going from scale 2 to scale 1 drops the last digit: 1234 becomes 123, or 7B. The sign byte is
  // 01 for positive.
  r = convert(TQZ_SQLVELK_INTEGER, TQZ_C_NUMERIC, fromHex("000004D2"), 19, col(37, 2), col(37, 1, 6));
  EXPECT_EQ(r.rc, rc::kConvFractionTruncated);
  EXPECT_EQ(hex(r.out), "0601017B000000000000000000000000000000");
  // This is -0.1. A scaled integer below zero is refused for an unsigned target even though it
  // would truncate to 0; a FLOAT of -0.5 is accepted as 0 in a later test.
  r = convert(TQZ_SQLVELK_INTEGER, TQZ_C_UTINYINT, fromHex("FFFFFFFF"), 1, col(37, 1));
  EXPECT_EQ(r.rc, rc::kConvOutOfRange);
}

// Goes through all 65536 SMALLINT values at four scales. The expected double comes from parsing
// text such as "7E-2", which rounds once; multiplying by an inexact power of ten could differ in
// the last bit.
TEST(ScaledIntegers, DoubleIsOneCorrectlyRoundedQuotientForEverySmallint) {
  int bad = 0;
  for (std::uint16_t s = 1; s <= 4; ++s) {
    for (int v = -32768; v <= 32767; ++v) {
      char text[32];
      std::snprintf(text, sizeof text, "%dE-%u", v, s);
      const double want = std::strtod(text, nullptr);
      const Result r = convert(TQZ_SQLVELK_SMALLINT, TQZ_C_DOUBLE, bigEndian(static_cast<std::uint64_t>(v), 2), 8,
                               col(37, s));
      // Comparing bytes also tells zero from negative zero. The counter rises on every mismatch,
      // but only the first five are printed.
      if ((r.rc != 0 || std::memcmp(&want, r.out.data(), 8) != 0) && ++bad <= 5)
        ADD_FAILURE() << v << " at scale " << s << " gave " << r.as<double>();
    }
  }
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(convert(TQZ_SQLVELK_SMALLINT, TQZ_C_DOUBLE, fromHex("0007"), 8, col(37, 2)).as<double>(), 0.07);
  // 01000001 is 16777217, one more than a float can hold exactly. Narrowing before the division
  // would lose the 1 and give about 1677721.6, so the division must come first.
  EXPECT_EQ(convert(TQZ_SQLVELK_INTEGER, TQZ_C_FLOAT, fromHex("01000001"), 4, col(37, 1)).as<float>(),
            static_cast<float>(1677721.7));
}

// Builds the big-endian bytes of a host FLOAT: width 4 narrows to single precision first, and
// other widths give the 8-byte double.
Bytes image(double v, int width) {
  if (width == 4) {
    const float f = static_cast<float>(v);
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bigEndian(bits, 4);
  }
  std::uint64_t bits;
  std::memcpy(&bits, &v, 8);
  return bigEndian(bits, 8);
}

TEST(HostFloat, TextIsShortestAndReadsBackToTheSameBits) {
  const auto lines = oracle({"floats", "300"});
  // Makes sure the script really produced cases, since an empty list would pass the loop
  // unnoticed.
  ASSERT_GT(lines.size(), 300u);
  for (const auto& line : lines) {
    const auto w = split(line);
    const Bytes v = fromHex(w[1]);
    const Result r = convert(TQZ_SQLVELK_FLOAT, TQZ_C_CHAR, v, 40, col());
    ASSERT_EQ(r.rc, rc::kOk) << line;
    const std::string text = r.text();
    // The first field is the byte width and the second the value's bytes in hex. Four-byte values
    // are read back with strtof, because parsing as double and then narrowing could round twice.
    if (w[0] == "4") {
      const float back = std::strtof(text.c_str(), nullptr);
      std::uint32_t bits;
      std::memcpy(&bits, &back, 4);
      EXPECT_EQ(hex(bigEndian(bits, 4)), w[1]) << text;
    } else {
      const double back = std::strtod(text.c_str(), nullptr);
      std::uint64_t bits;
      std::memcpy(&bits, &back, 8);
      EXPECT_EQ(hex(bigEndian(bits, 8)), w[1]) << text;
    }
  }
  // The loop proves that the text reads back; these fixed cases prove it is short. A
  // single-precision 0.1 must not show the extra digits of its double value.
  EXPECT_EQ(convert(TQZ_SQLVELK_FLOAT, TQZ_C_CHAR, image(0.1, 4), 40, col()).text(), "0.1");
  EXPECT_EQ(convert(TQZ_SQLVELK_FLOAT, TQZ_C_CHAR, image(1234567.0, 8), 40, col()).text(), "1234567");
  EXPECT_EQ(convert(TQZ_SQLVELK_FLOAT, TQZ_C_CHAR, image(1.5, 4), 40, col()).text(), "1.5");
  // Three UTF-16 characters and the terminator fill the 8 bytes exactly.
  const Result r = convert(TQZ_SQLVELK_FLOAT, TQZ_C_WCHAR, image(1.5, 8), 8, col());
  EXPECT_EQ(r.wide(), u"1.5");
  EXPECT_EQ(r.rc, rc::kOk);
}

TEST(HostFloat, NanIsRefusedEverywhere) {
  // A 4-byte quiet NaN; the source length tells the converter which float format it has.
  const Bytes nan = fromHex("7FC00000");
  for (int ctype : {TQZ_C_CHAR, TQZ_C_WCHAR, TQZ_C_BIT, TQZ_C_NUMERIC, TQZ_C_SHORT, TQZ_C_UBIGINT}) {
    const Result r = convert(TQZ_SQLVELK_FLOAT, ctype, nan, 19, col(), col(37, 0, 5));
    EXPECT_EQ(r.rc, rc::kConvNotRepresentable) << ctype;
    EXPECT_EQ(r.out, Bytes(19, kFill)) << ctype;
  }
  // A refused NaN reports length 0, unlike the refused host integers above, which still report the
  // target's width.
  EXPECT_EQ(convert(TQZ_SQLVELK_FLOAT, TQZ_C_CHAR, nan, 8, col()).outLen, 0u);
}

TEST(HostFloat, IntegersTruncateThenRangeTest) {
  struct Case {
    double v;
    int ctype;
    std::uint32_t code;
    long double stored;
  };
  // The fraction is cut before the range test, so 127.9 fits TINYINT as 127 but 128.0 does not.
  // 18446744073709549568 is the largest double below 2 to the 64th. The stored value of a refused
  // row is not used.
  const Case cases[] = {
      {127.9, TQZ_C_TINYINT, rc::kConvFractionTruncated, 127},
      {-128.9, TQZ_C_TINYINT, rc::kConvFractionTruncated, -128},
      {128.0, TQZ_C_TINYINT, rc::kConvNotRepresentable, 0},
      {-0.5, TQZ_C_UTINYINT, rc::kConvFractionTruncated, 0},
      {-1.0, TQZ_C_ULONG, rc::kConvNotRepresentable, 0},
      {4294967295.0, TQZ_C_ULONG, 0, 4294967295.0L},
      {4294967296.0, TQZ_C_ULONG, rc::kConvNotRepresentable, 0},
      {9223372036854775808.0, TQZ_C_BIGINT, rc::kConvNotRepresentable, 0},
      {-9223372036854775808.0, TQZ_C_BIGINT, 0, -9223372036854775808.0L},
      {18446744073709549568.0, TQZ_C_UBIGINT, 0, 18446744073709549568.0L},
      {18446744073709551616.0, TQZ_C_UBIGINT, rc::kConvNotRepresentable, 0},
      {1.5, TQZ_C_SHORT, rc::kConvFractionTruncated, 1},
      {HUGE_VAL, TQZ_C_LONG, rc::kConvNotRepresentable, 0},
  };
  for (const auto& c : cases) {
    // The pointer is dereferenced for accepted rows, so each type in the table above must also be
    // in kIntTypes.
    const IntType* t = nullptr;
    for (const auto& x : kIntTypes)
      if (x.ctype == c.ctype) t = &x;
    const Result r = convert(TQZ_SQLVELK_FLOAT, c.ctype, image(c.v, 8), 8, col());
    EXPECT_EQ(r.rc, c.code) << c.v;
    if (c.code == rc::kConvNotRepresentable)
      EXPECT_EQ(r.out, Bytes(8, kFill)) << c.v;
    else
      EXPECT_EQ(stored(r, *t), c.stored) << c.v;
  }
}

TEST(HostFloat, NumericTakesTheTargetScaleAndFloatNarrows) {
  // 1.25 at target scale 2 is 125, or 7D; the scale of the source column plays no part for a
  // FLOAT.
  Result r = convert(TQZ_SQLVELK_FLOAT, TQZ_C_NUMERIC, image(1.25, 8), 19, col(37, 0), col(37, 2, 10));
  EXPECT_EQ(r.rc, rc::kOk);
  EXPECT_EQ(hex(r.out), "0A02017D000000000000000000000000000000");
  r = convert(TQZ_SQLVELK_FLOAT, TQZ_C_NUMERIC, image(0.1, 8), 19, col(), col(37, 0, 10));
  EXPECT_EQ(r.rc, rc::kConvFractionTruncated);
  r = convert(TQZ_SQLVELK_FLOAT, TQZ_C_NUMERIC, image(1e300, 8), 19, col(), col(37, 0, 38));
  EXPECT_EQ(r.rc, rc::kConvOutOfRange);
  // Here the target is written despite the error: it receives infinity, whereas refused integers
  // leave it untouched.
  r = convert(TQZ_SQLVELK_FLOAT, TQZ_C_FLOAT, image(1e300, 8), 4, col());
  EXPECT_EQ(r.rc, rc::kConvNotRepresentable);
  EXPECT_TRUE(std::isinf(r.as<float>()));
  r = convert(TQZ_SQLVELK_FLOAT, TQZ_C_DOUBLE, image(1.5, 4), 8, col());
  EXPECT_EQ(r.as<double>(), 1.5);
  r = convert(TQZ_SQLVELK_FLOAT, TQZ_C_BIT, image(0.75, 4), 1, col());
  EXPECT_EQ(r.rc, rc::kConvFractionTruncated);
  EXPECT_EQ(r.out[0], 0);
  // A cut FLOAT reports kConvCharTruncated, where a cut INTEGER reports kConvBinaryTruncated. The
  // length is again that of the whole source.
  r = convert(TQZ_SQLVELK_FLOAT, TQZ_C_BINARY, image(1.5, 8), 4, col());
  EXPECT_EQ(r.rc, rc::kConvCharTruncated);
  EXPECT_EQ(r.outLen, 8u);
  // Six bytes match neither the 4-byte nor the 8-byte format.
  r = convert(TQZ_SQLVELK_FLOAT, TQZ_C_DOUBLE, Bytes(6, 0), 8, col());
  EXPECT_EQ(r.rc, rc::kConvInvalidChar);
}

}  // namespace
