// Host packed and zoned decimals into C types, against Python decimal and a
// small encoder (oracle.py), and glibc strtod for the DOUBLE values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hostconv_test_util.hpp"
#include "platform/return_codes.hpp"

using namespace hostconvtest;
namespace rc = tqz::rc;

namespace {

// Feeds packed and zoned field bytes through convert into C targets and checks the return code,
// the reported length and the bytes left in the target. Two tests take their cases from the
// oracle, one per line, and this helper turns the kind column into a host type: "P" is packed,
// anything else zoned. The others spell out their bytes and cover exact target sizes, range edges,
// raw zoned transfer and long fields.
int hostTypeOf(const std::string& kind) { return kind == "P" ? TQZ_SQLVELK_PACKED_DEC : TQZ_SQLVELK_ZONED_DEC; }

TEST(DecimalText, EveryPrecisionScaleAndSignMatchesPythonDecimal) {
  const auto lines = oracle({"decimals"});
  // The floor keeps an oracle that printed little or nothing from passing as a run without
  // mismatches.
  ASSERT_GT(lines.size(), 10000u);
  int bad = 0;
  for (const auto& line : lines) {
    const auto w = split(line);
    ASSERT_EQ(w.size(), 4u) << line;
    const Bytes field = fromHex(w[1]);
    const auto scale = static_cast<std::uint16_t>(std::stoi(w[2]));
    const std::string& text = w[3];
    const Result c = convert(hostTypeOf(w[0]), TQZ_C_CHAR, field, 64, col(37, scale, 31));
    const Result d = convert(hostTypeOf(w[0]), TQZ_C_DOUBLE, field, 8, col(37, scale, 31));
    const double want = std::strtod(text.c_str(), nullptr);
    // The DOUBLE is compared by its bytes, so a last-bit difference or a lost sign on zero fails,
    // which == would let through for -0.
    const bool ok = c.rc == 0 && c.text() == text && c.outLen == text.size() && d.rc == 0 &&
                    std::memcmp(&want, d.out.data(), 8) == 0;
    // bad counts each mismatch, but only the first ten are printed; the check after the loop still
    // fails on the total.
    if (!ok && ++bad <= 10)
      ADD_FAILURE() << line << ": CHAR '" << c.text() << "' rc " << c.rc << ", DOUBLE " << d.as<double>();
  }
  EXPECT_EQ(bad, 0);
}

TEST(DecimalText, ThePartsExamples) {
  struct Case {
    const char* hex;
    std::uint16_t scale;
    const char* text;
  };
  // Leading zeros go and the scale's digits stay: 01230C at scale 2 is 12.30. A nonzero value
  // below one gets no zero before the point (-.50), while a zero value keeps one (0.00). 5C at
  // scale 3 has fewer digits than its scale and is filled to .005. Sign D on zero still prints a
  // minus, and F counts as positive.
  for (const Case& c : {Case{"01230C", 2, "12.30"}, Case{"00050D", 2, "-.50"}, Case{"00000C", 2, "0.00"},
                        Case{"00000D", 0, "-0"}, Case{"12345F", 0, "12345"}, Case{"5C", 3, ".005"}}) {
    const Result r = convert(TQZ_SQLVELK_PACKED_DEC, TQZ_C_CHAR, fromHex(c.hex), 16, col(37, c.scale));
    EXPECT_EQ(r.text(), c.text) << c.hex;
  }
}

TEST(DecimalText, IntegerTargetsAtTheirRangeEdges) {
  const auto lines = oracle({"decint"});
  ASSERT_GT(lines.size(), 100u);
  for (const auto& line : lines) {
    const auto w = split(line);
    ASSERT_EQ(w.size(), 6u);
    const int ctype = std::stoi(w[3]);
    const Result r =
        convert(hostTypeOf(w[0]), ctype, fromHex(w[1]), 8, col(37, static_cast<std::uint16_t>(std::stoi(w[2]))));
    EXPECT_EQ(r.rc, static_cast<std::uint32_t>(std::stoul(w[4]))) << line;
    // A "-" means the oracle gives no value, so the return code is all there is to check.
    if (w[5] == "-") continue;
    long long got;
    switch (ctype) {
      case TQZ_C_UTINYINT: got = r.as<std::uint8_t>(); break;
      case TQZ_C_TINYINT: got = r.as<std::int8_t>(); break;
      case TQZ_C_USHORT: got = r.as<std::uint16_t>(); break;
      case TQZ_C_SHORT: got = r.as<std::int16_t>(); break;
      case TQZ_C_ULONG: got = r.as<std::uint32_t>(); break;
      case TQZ_C_LONG: got = r.as<std::int32_t>(); break;
      case TQZ_C_BIGINT: got = r.as<std::int64_t>(); break;
      // Unsigned 64-bit values can exceed what long long holds, so they are compared here and skip
      // the shared check below.
      default:
        EXPECT_EQ(std::to_string(r.as<std::uint64_t>()), w[5]) << line;
        continue;
    }
    EXPECT_EQ(std::to_string(got), w[5]) << line;
  }
}

TEST(DecimalDelivery, TextTargetsAtExactSizes) {
  const Bytes v = fromHex("01230C");  // 12.30, L = 5
  Result r = convert(TQZ_SQLVELK_PACKED_DEC, TQZ_C_CHAR, v, 6, col(37, 2));
  EXPECT_EQ(r.rc, rc::kOk);
  EXPECT_EQ(r.text(), "12.30");
  // Five bytes hold four characters and the terminator, yet outLen still reports the full length
  // of 5.
  r = convert(TQZ_SQLVELK_PACKED_DEC, TQZ_C_CHAR, v, 5, col(37, 2));
  EXPECT_EQ(r.rc, rc::kConvCharTruncated);
  EXPECT_EQ(r.text(), "12.3");
  EXPECT_EQ(r.outLen, 5u);
  // Ten bytes hold exactly the five UTF-16 units, so all the text arrives but no terminator. That
  // is why it is compared with memcmp over a fixed length; 12 bytes make room for the terminator.
  r = convert(TQZ_SQLVELK_PACKED_DEC, TQZ_C_WCHAR, v, 10, col(37, 2));
  EXPECT_EQ(r.rc, rc::kConvHostFieldTooSmall) << "filled, no terminator";
  EXPECT_EQ(std::memcmp(r.out.data(), u"12.30", 10), 0);
  EXPECT_EQ(r.outLen, 10u);
  r = convert(TQZ_SQLVELK_PACKED_DEC, TQZ_C_WCHAR, v, 12, col(37, 2));
  EXPECT_EQ(r.rc, rc::kOk);
  EXPECT_EQ(r.wide(), u"12.30");
  EXPECT_TRUE(r.guardsIntact);
}

TEST(DecimalDelivery, BitFollowsTheOdbcRule) {
  struct Case {
    const char* hex;
    std::uint16_t scale;
    std::uint32_t code;
    // The expected target byte; -1 means the conversion must leave the fill byte in place.
    int bit;
  };
  // The whole part must be 0 or 1, and a dropped fraction is reported: 005C at scale 1 is 0.5 and
  // gives 0, 015C is 1.5 and gives 1. 255, 2 and -1 are out of range, but negative zero is a plain
  // 0.
  for (const Case& c : {Case{"005C", 1, rc::kConvFractionTruncated, 0}, Case{"255C", 0, rc::kConvOutOfRange, -1},
                        Case{"001C", 0, 0, 1}, Case{"015C", 1, rc::kConvFractionTruncated, 1},
                        Case{"002C", 0, rc::kConvOutOfRange, -1}, Case{"001D", 0, rc::kConvOutOfRange, -1},
                        Case{"000D", 0, 0, 0}}) {
    const Result r = convert(TQZ_SQLVELK_PACKED_DEC, TQZ_C_BIT, fromHex(c.hex), 1, col(37, c.scale));
    EXPECT_EQ(r.rc, c.code) << c.hex;
    EXPECT_EQ(r.out[0], c.bit < 0 ? kFill : c.bit) << c.hex;
  }
}

TEST(DecimalDelivery, FloatNarrowingReportsOverflowAndUnderflow) {
  const Bytes big = fromHex("1" + std::string(40, '0') + "C");  // 10^40, 41 digits
  Result r = convert(TQZ_SQLVELK_PACKED_DEC, TQZ_C_FLOAT, big, 4, col(37, 0));
  EXPECT_EQ(r.rc, rc::kConvNotRepresentable);
  EXPECT_TRUE(std::isinf(r.as<float>()));
  // The same digits at scale 80 are 10^40 / 10^80 = 10^-40, below the smallest normal float of
  // about 1.2E-38.
  r = convert(TQZ_SQLVELK_PACKED_DEC, TQZ_C_FLOAT, big, 4, col(37, 80));  // 10^-40
  EXPECT_EQ(r.rc, rc::kConvNotRepresentable);
  r = convert(TQZ_SQLVELK_PACKED_DEC, TQZ_C_DOUBLE, big, 8, col(37, 0));
  EXPECT_EQ(r.rc, rc::kOk);
  EXPECT_EQ(r.as<double>(), 1e40);
}

TEST(DecimalDelivery, NumericAndBinaryTargets) {
  Result r = convert(TQZ_SQLVELK_PACKED_DEC, TQZ_C_NUMERIC, fromHex("12345D"), 19, col(37, 2), col(37, 2, 10));
  EXPECT_EQ(r.rc, rc::kOk);
  // Precision 0A, scale 02, sign 00 for negative, then the magnitude in 16 little-endian bytes: 39
  // 30 is 0x3039, or 12345.
  EXPECT_EQ(hex(r.out), "0A020039300000000000000000000000000000");
  r = convert(TQZ_SQLVELK_ZONED_DEC, TQZ_C_BINARY, fromHex("F1F2D3"), 2, col(37));
  EXPECT_EQ(hex(r.out), "F1F2");
  EXPECT_EQ(r.outLen, 3u);
  EXPECT_EQ(r.rc, rc::kConvBinaryTruncated);
}

TEST(ZonedRaw, DataxferKeepsTheDigitsAndMarksANegativeSign) {
  // Scale 1 puts no point into the text. The negative sign is folded into the last digit, so 3
  // becomes 's', which is 'p' + 3.
  EXPECT_EQ(convert(TQZ_SQLVELK_ZONED_DEC, TQZ_C_DATAXFER, fromHex("F1F2D3"), 8, col(37, 1)).text(), "12s");
  EXPECT_EQ(convert(TQZ_SQLVELK_ZONED_DEC, TQZ_C_DATAXFER, fromHex("F1F2F3"), 8, col(37)).text(), "123");
  for (int d = 0; d < 10; ++d) {
    const Bytes v{0xF0, static_cast<unsigned char>(0xD0 | d)};
    const Result r = convert(TQZ_SQLVELK_ZONED_DEC, TQZ_C_DATAXFER, v, 8, col(37));
    EXPECT_EQ(r.text(), std::string("0") + static_cast<char>('p' + d));
  }
  // Three bytes leave room for two characters and the terminator, so the last digit, which carries
  // the sign, is cut off.
  const Result r = convert(TQZ_SQLVELK_ZONED_DEC, TQZ_C_DATAXFER, fromHex("F1F2D3"), 3, col(37));
  EXPECT_EQ(r.rc, rc::kConvCharTruncated);
  EXPECT_EQ(r.text(), "12");
}

TEST(DecimalBounds, LongFieldsStayInsideTheirBuffers) {
  for (std::size_t n : {1, 16, 32, 63, 64, 65, 100, 200}) {
    Bytes packed(n, 0x99);
    packed.back() = 0x9D;
    Result r = convert(TQZ_SQLVELK_PACKED_DEC, TQZ_C_CHAR, packed, 512, col(37, 3));
    EXPECT_EQ(r.rc, rc::kOk) << n;
    // Each byte holds two digits except the last, whose low half is the sign: 16 bytes give 31
    // digits.
    const std::size_t digits = 2 * n - 1;
    // With n = 1 there is one digit for three decimal places, so the text is -.009.
    const std::string text = digits > 3 ? "-" + std::string(digits - 3, '9') + ".999"
                                        : "-." + std::string(3 - digits, '0') + std::string(digits, '9');
    EXPECT_EQ(r.text(), text) << n;
    r = convert(TQZ_SQLVELK_PACKED_DEC, TQZ_C_BIGINT, packed, 8, col(37, 3));
    // Three digits are fraction, leaving 2n - 4 whole ones. At n = 11 that is 18 nines, which fit
    // in 64 bits; at n = 12 it would be 20, which do not.
    EXPECT_EQ(r.rc, n <= 11 ? rc::kConvFractionTruncated : rc::kConvOutOfRange) << n;
    // Scale 300 exceeds even the 200 digits of the longest field, so the text needs zeros between
    // the point and the digits.
    r = convert(TQZ_SQLVELK_ZONED_DEC, TQZ_C_CHAR, Bytes(n, 0xF9), 512, col(37, 300));
    EXPECT_EQ(r.rc, rc::kOk) << n;
    EXPECT_TRUE(r.guardsIntact);
  }
}

}  // namespace
