// Host CHAR, VARCHAR and CLOB values into C types: text through the
// converter against glibc iconv, numbers, BIT, DOUBLE, hex text, and the
// bounds of prefixes, offsets and long values.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "hostconv_test_util.hpp"
#include "platform/return_codes.hpp"

using namespace hostconvtest;
namespace rc = tqz::rc;

namespace {

// Gives the reference result the converter is compared with. iconv counts ol down as it writes, so
// the used length is the buffer size minus what is left. Four output bytes per input byte are
// enough for the UTF-8, UTF-16LE and CP037 conversions made here. The const_cast only meets
// iconv's signature; the input is not modified.
Bytes iconvBytes(const Bytes& in, const char* from, const char* to) {
  iconv_t cd = iconv_open(to, from);
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << from << " -> " << to;
  Bytes out(in.size() * 4 + 8);
  char* ip = reinterpret_cast<char*>(const_cast<unsigned char*>(in.data()));
  char* op = reinterpret_cast<char*>(out.data());
  size_t il = in.size(), ol = out.size();
  EXPECT_NE(iconv(cd, &ip, &il, &op, &ol), static_cast<size_t>(-1));
  iconv_close(cd);
  out.resize(out.size() - ol);
  return out;
}

class CharText : public ::testing::Test {
 protected:
  // Text conversion needs the tables in place before the first convert call. The suites below that
  // use plain TEST do not take this step themselves.
  void SetUp() override { installTables(); }
  // CHAR(20) in CCSID 37 with letters outside ASCII.
  const Bytes value = iconvBytes(ascii("Gr\xC3\xBC\xC3\x9F" "e, Zo\xC3\xAB \xC2\xA3" "12 \xC2\xBD\xC2\xA7 ok"), "UTF-8", "CP037");
};

TEST_F(CharText, Ccsid37ToUtf8MatchesIconvAtTargetSizesZeroLAndLPlusOne) {
  ASSERT_EQ(value.size(), 20u);
  const Bytes expected = iconvBytes(value, "CP037", "UTF-8");
  // Six of the 20 characters take two bytes in UTF-8, so L is 26 and a target of 27 is the
  // smallest that holds text and terminator.
  const std::uint64_t L = expected.size();
  Result r = convert(TQZ_SQLVELK_CHAR, TQZ_C_CHAR, value, L + 1, col(37), col(1208));
  EXPECT_EQ(r.rc, rc::kOk);
  EXPECT_EQ(r.outLen, L);
  EXPECT_EQ(Bytes(r.out.begin(), r.out.begin() + static_cast<long>(L)), expected);
  EXPECT_EQ(r.out[L], 0);
  EXPECT_TRUE(r.guardsIntact);

  // The text alone would fit in L bytes, but the terminator would not, so the text is cut. The
  // test asks for a shorter prefix of the expected bytes and does not fix where the cut falls.
  r = convert(TQZ_SQLVELK_CHAR, TQZ_C_CHAR, value, L, col(37), col(1208));
  EXPECT_EQ(r.rc, rc::kBufferOverflow) << "the converter's code for a full target";
  EXPECT_EQ(r.outLen, L) << "the full length";
  const std::string got = r.text();
  EXPECT_LT(got.size(), L);
  EXPECT_EQ(ascii(got), Bytes(expected.begin(), expected.begin() + static_cast<long>(got.size())));
  EXPECT_TRUE(r.guardsIntact);

  // A target of size 0 still yields the full length, so a caller can ask for the size first and
  // allocate afterwards.
  r = convert(TQZ_SQLVELK_CHAR, TQZ_C_CHAR, value, 0, col(37), col(1208));
  EXPECT_EQ(r.rc, rc::kBufferOverflow);
  EXPECT_EQ(r.outLen, L);
  EXPECT_TRUE(r.guardsIntact);
}

TEST_F(CharText, Ccsid37ToUtf16LeMatchesIconvAtTargetSizesZeroLAndLPlusOne) {
  const Bytes expected = iconvBytes(value, "CP037", "UTF-16LE");
  const std::uint64_t L = expected.size();
  Result r = convert(TQZ_SQLVELK_CHAR, TQZ_C_WCHAR, value, L + 2, col(37), col(1202));
  EXPECT_EQ(r.rc, rc::kOk);
  EXPECT_EQ(r.outLen, L);
  EXPECT_EQ(Bytes(r.out.begin(), r.out.begin() + static_cast<long>(L)), expected);
  EXPECT_EQ(r.out[L], 0);
  EXPECT_EQ(r.out[L + 1], 0);
  // L is 40 here, 20 units. One unit goes to the terminator, which leaves 19 characters. The extra
  // byte of L + 1 cannot hold a unit and must change nothing.
  for (std::uint64_t size : {L, L + 1}) {
    r = convert(TQZ_SQLVELK_CHAR, TQZ_C_WCHAR, value, size, col(37), col(1202));
    EXPECT_EQ(r.rc, rc::kBufferOverflow) << size;
    EXPECT_EQ(r.outLen, L) << size;
    const std::u16string got = r.wide();
    EXPECT_EQ(got.size(), L / 2 - 1) << "all but the last unit, and a terminator";
    EXPECT_EQ(std::memcmp(r.out.data(), expected.data(), 2 * got.size()), 0);
    EXPECT_TRUE(r.guardsIntact);
  }
  r = convert(TQZ_SQLVELK_CHAR, TQZ_C_WCHAR, value, 0, col(37), col(1202));
  EXPECT_EQ(r.rc, rc::kBufferOverflow);
  EXPECT_EQ(r.outLen, L);
  EXPECT_TRUE(r.guardsIntact);
}

TEST_F(CharText, OffsetContinuesPiecewiseAndPastTheEndGivesNothing) {
  TqzDbColInfo src = col(37);
  // Skips A to O of the 20 letters. outLen then counts the five that remain, not the whole value,
  // which is what a caller fetching in pieces needs.
  src.offset = 15;
  Result r = convert(TQZ_SQLVELK_CHAR, TQZ_C_CHAR, ebcdic("ABCDEFGHIJKLMNOPQRST"), 10, src, col(1208));
  EXPECT_EQ(r.rc, rc::kOk);
  EXPECT_EQ(r.text(), "PQRST");
  EXPECT_EQ(r.outLen, 5u);
  src.offset = 1000;
  r = convert(TQZ_SQLVELK_CHAR, TQZ_C_CHAR, ebcdic("ABC"), 10, src, col(1208));
  EXPECT_EQ(r.text(), "");
  EXPECT_EQ(r.outLen, 0u);
  // src still has offset 1000. Taken off a length of 3 without a check, it would wrap to a huge
  // unsigned count.
  r = convert(TQZ_SQLVELK_VARCHAR, TQZ_C_WCHAR, withPrefix2(ebcdic("ABC"), 3), 10, src, col(1202));
  EXPECT_EQ(r.wide(), u"");
  EXPECT_EQ(r.outLen, 0u);
  EXPECT_TRUE(r.guardsIntact);
}

TEST_F(CharText, PrefixBeyondTheSourceIsClampedToTheBytesGiven) {
  // The prefix is input like the rest and may claim more than was passed. With FFFFFFFF, adding
  // the four prefix bytes in 32 bits would wrap to 3, so the claim has to be compared with the
  // bytes present. Text, binary and number targets are tried because each must keep to the same
  // bound.
  Result r = convert(TQZ_SQLVELK_VARCHAR, TQZ_C_CHAR, withPrefix2(ebcdic("ABC"), 50), 100, col(37), col(1208));
  EXPECT_EQ(r.text(), "ABC");
  EXPECT_EQ(r.outLen, 3u);
  r = convert(TQZ_SQLVELK_CLOB, TQZ_C_CHAR, withPrefix4(ebcdic("ABC"), 0xFFFFFFFF), 100, col(37), col(1208));
  EXPECT_EQ(r.text(), "ABC");
  r = convert(TQZ_SQLVELK_VARCHAR, TQZ_C_BINARY, withPrefix2(ebcdic("ABC"), 0xFFFF), 100, col(37));
  EXPECT_EQ(r.outLen, 3u);
  EXPECT_EQ(r.rc, rc::kOk);
  r = convert(TQZ_SQLVELK_VARCHAR, TQZ_C_LONG, withPrefix2(ebcdic("42"), 9000), 4, col(37));
  EXPECT_EQ(r.rc, rc::kOk);
  EXPECT_EQ(r.as<std::int32_t>(), 42);
  // No prefix at all.
  r = convert(TQZ_SQLVELK_CLOB, TQZ_C_CHAR, {0x00, 0x00}, 10, col(37), col(1208));
  EXPECT_EQ(r.text(), "");
  r = convert(TQZ_SQLVELK_VARCHAR, TQZ_C_DATAXFER, {0x00}, 10, col(37));
  EXPECT_EQ(r.outLen, 0u);
  for (const Result& x : {r}) EXPECT_TRUE(x.guardsIntact);
}

TEST(CharBinary, VarcharCopiesThePrefixedBytesAndReportsACut) {
  Result r = convert(TQZ_SQLVELK_VARCHAR, TQZ_C_BINARY, withPrefix2(ebcdic("ABC"), 3), 2, col(37));
  EXPECT_EQ(hex(r.out), "C1C2");
  // For VARCHAR a cut reports the bytes copied, 2, and not the full length 3 as the text targets
  // do.
  EXPECT_EQ(r.outLen, 2u);
  EXPECT_EQ(r.rc, rc::kConvBinaryTruncated);
  r = convert(TQZ_SQLVELK_CHAR, TQZ_C_BINARY, ebcdic("ABC"), 8, col(37));
  EXPECT_EQ(r.outLen, 3u);
  EXPECT_EQ(r.rc, rc::kOk);
  // The prefix says 2 but four bytes follow it. Three fit the target and all three are copied, so
  // the prefix is skipped in the output and ignored as a length.
  r = convert(TQZ_SQLVELK_VARCHAR, TQZ_C_DATAXFER, withPrefix2(ebcdic("ABCD"), 2), 3, col(37));
  EXPECT_EQ(hex(r.out), "C1C2C3") << "DATAXFER copies the source's bytes, not the prefix's";
  EXPECT_EQ(r.rc, rc::kConvBinaryTruncated);
}

// value is signed, so the largest UBIGINT, 18446744073709551615, is written as -1 in the table.
struct IntCase {
  const char* text;
  int ctype;
  std::uint32_t code;
  long long value;  // compared when the code is 0 or 31007
};

// Reads the target at the exact width and sign of the C type, since the bytes behind a narrow
// value still hold the fill. The default branch serves UBIGINT, whose top values turn negative in
// the cast.
long long readInt(const Result& r, int ctype) {
  switch (ctype) {
    case TQZ_C_UTINYINT: return r.as<std::uint8_t>();
    case TQZ_C_TINYINT: return r.as<std::int8_t>();
    case TQZ_C_USHORT: return r.as<std::uint16_t>();
    case TQZ_C_SHORT: return r.as<std::int16_t>();
    case TQZ_C_ULONG: return r.as<std::uint32_t>();
    case TQZ_C_LONG: return r.as<std::int32_t>();
    case TQZ_C_BIGINT: return r.as<std::int64_t>();
    default: return static_cast<long long>(r.as<std::uint64_t>());
  }
}

TEST(CharNumbers, IntegerTargetsApplyExponentsAndCheckRanges) {
  // Exponents are applied before the range check: 1.5E1 is 15 and fits a TINYINT without loss.
  // Fractions are cut toward zero, -12.7 to -12, with a code of their own. Trailing blanks are
  // ignored, but a blank between digits or a field of blanks is invalid. A negative zero is fine
  // for an unsigned type.
  const IntCase cases[] = {
      {"42        ", TQZ_C_SHORT, 0, 42},
      {"12.7", TQZ_C_LONG, rc::kConvFractionTruncated, 12},
      {"-12.7", TQZ_C_LONG, rc::kConvFractionTruncated, -12},
      {"-1", TQZ_C_USHORT, rc::kConvOutOfRange, 0},
      {"1E3", TQZ_C_LONG, 0, 1000},
      {"1.5E1", TQZ_C_TINYINT, 0, 15},
      {"1E-1", TQZ_C_LONG, rc::kConvFractionTruncated, 0},
      {"1E19", TQZ_C_BIGINT, rc::kConvOutOfRange, 0},
      {"          ", TQZ_C_SHORT, rc::kConvInvalidChar, 0},
      {"12 34", TQZ_C_SHORT, rc::kConvInvalidChar, 0},
      {"abc", TQZ_C_LONG, rc::kConvInvalidChar, 0},
      {"127", TQZ_C_TINYINT, 0, 127},
      {"128", TQZ_C_TINYINT, rc::kConvOutOfRange, 0},
      {"-128", TQZ_C_TINYINT, 0, -128},
      {"-129", TQZ_C_TINYINT, rc::kConvOutOfRange, 0},
      {"255", TQZ_C_UTINYINT, 0, 255},
      {"256", TQZ_C_UTINYINT, rc::kConvOutOfRange, 0},
      {"32767", TQZ_C_SHORT, 0, 32767},
      {"-32769", TQZ_C_SHORT, rc::kConvOutOfRange, 0},
      {"65535", TQZ_C_USHORT, 0, 65535},
      {"2147483647", TQZ_C_LONG, 0, 2147483647},
      {"-2147483648", TQZ_C_LONG, 0, -2147483648LL},
      {"2147483648", TQZ_C_LONG, rc::kConvOutOfRange, 0},
      {"4294967295", TQZ_C_ULONG, 0, 4294967295LL},
      {"4294967296", TQZ_C_ULONG, rc::kConvOutOfRange, 0},
      {"-9223372036854775808", TQZ_C_BIGINT, 0, std::numeric_limits<long long>::min()},
      {"9223372036854775808", TQZ_C_BIGINT, rc::kConvOutOfRange, 0},
      {"18446744073709551615", TQZ_C_UBIGINT, 0, -1},
      {"18446744073709551616", TQZ_C_UBIGINT, rc::kConvOutOfRange, 0},
      {"0.000", TQZ_C_UBIGINT, 0, 0},
      {"-0", TQZ_C_ULONG, 0, 0},
  };
  for (const auto& c : cases) {
    const Result r = convert(TQZ_SQLVELK_CHAR, c.ctype, ebcdic(c.text), 8, col(37));
    EXPECT_EQ(r.rc, c.code) << "'" << c.text << "' to " << c.ctype;
    // A cut fraction still stores the whole part. The other failures must leave all eight bytes as
    // they were.
    if (c.code == 0 || c.code == rc::kConvFractionTruncated) {
      EXPECT_EQ(readInt(r, c.ctype), c.value) << c.text;
    } else {
      EXPECT_EQ(r.out, Bytes(8, kFill)) << "target untouched for '" << c.text << "'";
    }
  }
}

TEST(CharNumbers, FixedWidthTargetsCheckTheTargetLength) {
  for (int ctype : {TQZ_C_BIT, TQZ_C_TINYINT, TQZ_C_SHORT, TQZ_C_LONG, TQZ_C_BIGINT, TQZ_C_UBIGINT, TQZ_C_FLOAT,
                    TQZ_C_DOUBLE, TQZ_C_NUMERIC, TQZ_C_TYPE_DATE, TQZ_C_TYPE_TIME, TQZ_C_TYPE_TIMESTAMP}) {
    // The comparison relies on the date and time codes being higher than the numeric ones in this
    // list. The timestamp text serves all three structures.
    const Bytes text = ctype >= TQZ_C_TYPE_DATE ? ascii("2024-02-29-13.45.30.123456") : ascii("1");
    const Result full = convert(TQZ_SQLVELK_CHAR, ctype, text, 32, col(1208, 0, 5));
    // The next call takes its size from this length, so the test stops here if none was reported.
    // One byte less than the full size must be refused with nothing written; for BIT that is a
    // target of 0 bytes.
    ASSERT_NE(full.outLen, 0xDEADu);
    const Result r = convert(TQZ_SQLVELK_CHAR, ctype, text, full.outLen - 1, col(1208, 0, 5), col(1208, 0, 5));
    EXPECT_EQ(r.rc, rc::kConvNotRepresentable) << ctype;
    EXPECT_EQ(r.out, Bytes(full.outLen - 1, kFill)) << ctype;
    EXPECT_TRUE(r.guardsIntact);
  }
}

TEST(CharNumbers, BitFollowsTheOdbcRule) {
  struct Case {
    const char* text;
    std::uint32_t code;
    // -1 marks a refused value, where the target byte must keep its fill.
    int bit;
  };
  // Values from 0 up to but below 2 are accepted: 0.5 gives 0 and 1.5 gives 1, both with the
  // fraction code. 2 and above or below zero is out of range, while -0 counts as 0 and 1E0 as 1.
  const Case cases[] = {{"0", 0, 0},        {"1", 0, 1},         {"0.5", rc::kConvFractionTruncated, 0},
                        {"1.5", rc::kConvFractionTruncated, 1},   {"1.0", 0, 1},   {"2", rc::kConvOutOfRange, -1},
                        {"-1", rc::kConvOutOfRange, -1},           {"-0", 0, 0},   {"abc", rc::kConvInvalidChar, -1},
                        {"255", rc::kConvOutOfRange, -1},          {"1E0", 0, 1},  {" ", rc::kConvInvalidChar, -1}};
  for (const auto& c : cases) {
    for (int host : {TQZ_SQLVELK_CHAR, TQZ_SQLVELK_VARCHAR}) {
      const Bytes v = host == TQZ_SQLVELK_CHAR ? ebcdic(c.text) : withPrefix2(ebcdic(c.text), static_cast<std::uint32_t>(std::strlen(c.text)));
      const Result r = convert(host, TQZ_C_BIT, v, 1, col(37));
      EXPECT_EQ(r.rc, c.code) << c.text;
      // The length is 1 even when the value is refused, so it does not show success.
      EXPECT_EQ(r.outLen, 1u);
      if (c.bit >= 0)
        EXPECT_EQ(r.out[0], c.bit) << c.text;
      else
        EXPECT_EQ(r.out[0], kFill) << c.text;
    }
  }
}

TEST(CharNumbers, DoubleAndFloatTargets) {
  Result r = convert(TQZ_SQLVELK_CHAR, TQZ_C_DOUBLE, ebcdic("1,5"), 8, col(37));
  EXPECT_EQ(r.rc, rc::kOk);
  EXPECT_EQ(r.as<double>(), 1.5);
  r = convert(TQZ_SQLVELK_CHAR, TQZ_C_DOUBLE, ebcdic(" -2.5E-3 "), 8, col(37));
  EXPECT_EQ(r.as<double>(), -2.5e-3);
  r = convert(TQZ_SQLVELK_CHAR, TQZ_C_DOUBLE, ebcdic("1E999"), 8, col(37));
  EXPECT_EQ(r.rc, rc::kConvNotRepresentable) << "overflow is refused, not infinity with success";
  r = convert(TQZ_SQLVELK_CHAR, TQZ_C_DOUBLE, ebcdic("12 34"), 8, col(37));
  EXPECT_EQ(r.rc, rc::kConvInvalidChar);
  EXPECT_EQ(r.outLen, 8u);
  r = convert(TQZ_SQLVELK_CHAR, TQZ_C_DOUBLE, ebcdic("1.2.3"), 8, col(37));
  EXPECT_EQ(r.rc, rc::kConvInvalidChar);
  // strtod would read 0x1A as 26, so the text has to be checked for decimal form and not just
  // handed over.
  r = convert(TQZ_SQLVELK_CHAR, TQZ_C_DOUBLE, ebcdic("0x1A"), 8, col(37));
  EXPECT_EQ(r.rc, rc::kConvInvalidChar);
  r = convert(TQZ_SQLVELK_CHAR, TQZ_C_FLOAT, ebcdic("1e39"), 4, col(37));
  EXPECT_EQ(r.rc, rc::kConvNotRepresentable);
  // 1e39 is above the largest float, about 3.4e38. Here the infinity is stored along with the
  // error code, so a caller must look at the code before using the value.
  EXPECT_TRUE(std::isinf(r.as<float>()));
  r = convert(TQZ_SQLVELK_CHAR, TQZ_C_FLOAT, ebcdic("0.1"), 4, col(37));
  EXPECT_EQ(r.rc, rc::kOk);
  EXPECT_EQ(r.as<float>(), 0.1f);
  // Correct rounding: the nearest double to a 20-digit text.
  r = convert(TQZ_SQLVELK_CHAR, TQZ_C_DOUBLE, ascii("0.30000000000000001665"), 8, col(1208));
  EXPECT_EQ(r.as<double>(), std::strtod("0.30000000000000001665", nullptr));
}

TEST(CharNumbers, NumericTarget) {
  Result r = convert(TQZ_SQLVELK_CHAR, TQZ_C_NUMERIC, ebcdic("12.345"), 19, col(37), col(37, 2, 5));
  EXPECT_EQ(r.rc, rc::kConvFractionTruncated);
  EXPECT_EQ(r.outLen, 19u);
  // 12.345 at scale 2 is cut to 1234, hex 04D2, stored lowest byte first as D204 behind precision
  // 05, scale 02 and sign 01.
  EXPECT_EQ(hex(r.out), "050201D2040000000000000000000000000000");
  // The same 1234 has four digits and does not fit precision 3. The range error wins over the lost
  // fraction.
  r = convert(TQZ_SQLVELK_CHAR, TQZ_C_NUMERIC, ebcdic("12.345"), 19, col(37), col(37, 2, 3));
  EXPECT_EQ(r.rc, rc::kConvOutOfRange);
  r = convert(TQZ_SQLVELK_CHAR, TQZ_C_NUMERIC, ebcdic("12/345"), 19, col(37), col(37, 2, 5));
  EXPECT_EQ(r.rc, rc::kConvInvalidChar);
}

TEST(CharHex, BinaryCcsidGivesWholeTerminatedHexAndTheFullLength) {
  const Bytes v{0x01, 0xAB};
  struct Case {
    std::uint64_t size;
    const char* text;
    std::uint32_t code;
  };
  // Two bytes make four digits and need size 5. Size 4 has room for three digits but gets "01",
  // since this text is cut only between whole bytes; BLOB hex text in a narrow target may stop at
  // an odd digit.
  for (const Case& c : {Case{5, "01AB", 0}, Case{4, "01", rc::kConvCharTruncated}, Case{3, "01", rc::kConvCharTruncated},
                        Case{2, "", rc::kConvCharTruncated}, Case{1, "", rc::kConvCharTruncated}}) {
    const Result r = convert(TQZ_SQLVELK_CHAR, TQZ_C_CHAR, v, c.size, col(65535));
    EXPECT_EQ(r.rc, c.code) << c.size;
    EXPECT_EQ(r.text(), c.text) << c.size;
    EXPECT_EQ(r.outLen, 4u) << c.size;
    EXPECT_LT(r.text().size(), c.size) << "terminated inside the target";
    EXPECT_TRUE(r.guardsIntact);
  }
  Result r = convert(TQZ_SQLVELK_CHAR, TQZ_C_CHAR, v, 0, col(65535));
  EXPECT_EQ(r.rc, rc::kConvCharTruncated);
  EXPECT_TRUE(r.guardsIntact);
  r = convert(TQZ_SQLVELK_CHAR, TQZ_C_WCHAR, v, 10, col(65535));
  EXPECT_EQ(r.rc, rc::kOk);
  EXPECT_EQ(r.wide(), u"01AB");
  EXPECT_EQ(r.outLen, 8u);
  // Nine bytes are four whole units: the terminator and three digits, of which the complete pair
  // "01" is kept. outLen is the full text in bytes, 4 digits of 2 each.
  r = convert(TQZ_SQLVELK_CHAR, TQZ_C_WCHAR, v, 9, col(65535));
  EXPECT_EQ(r.rc, rc::kConvCharTruncated);
  EXPECT_EQ(r.wide(), u"01");
  EXPECT_EQ(r.outLen, 8u);
  EXPECT_TRUE(r.guardsIntact);
}

TEST(CharBounds, LongValuesAroundTheScratchBufferSizes) {
  for (std::size_t n : {99, 100, 101, 127, 128, 129, 200, 201, 202}) {
    Bytes v = ebcdic("  -12.5");
    // 40 is the EBCDIC blank. The value stays the same while the field grows past 100, 128 and 200
    // bytes, so a wrong result at one length points to a buffer bound and not to the number.
    v.resize(n, 0x40);
    Result r = convert(TQZ_SQLVELK_CHAR, TQZ_C_SHORT, v, 2, col(37));
    EXPECT_EQ(r.rc, rc::kConvFractionTruncated) << n;
    EXPECT_EQ(r.as<std::int16_t>(), -12) << n;
    r = convert(TQZ_SQLVELK_CHAR, TQZ_C_DOUBLE, v, 8, col(37));
    EXPECT_EQ(r.as<double>(), -12.5) << n;
    r = convert(TQZ_SQLVELK_CHAR, TQZ_C_NUMERIC, v, 19, col(37), col(37, 1, 5));
    EXPECT_EQ(r.rc, rc::kOk) << n;
    Bytes date = ebcdic("2024-02-29");
    date.resize(n, 0x40);
    TqzDbColInfo iso = col(37);
    iso.dateTimeFormat = 5;
    r = convert(TQZ_SQLVELK_CHAR, TQZ_C_TYPE_DATE, date, 6, iso);
    EXPECT_EQ(r.rc, rc::kOk) << n;
    EXPECT_EQ(r.as<TqzDbDate>().day, 29);
    // All digits: longer than the number record holds once past 99.
    const Bytes digits(n, 0xF7);
    // F7 is the digit 7. Even 99 of them exceed the 20 digits of the largest UBIGINT, so the
    // answer is out of range at each length, and longer input must not turn into a shortened
    // number.
    r = convert(TQZ_SQLVELK_VARCHAR, TQZ_C_UBIGINT, withPrefix2(digits, static_cast<std::uint32_t>(n)), 8, col(37));
    EXPECT_EQ(r.rc, rc::kConvOutOfRange) << n;
  }
}

TEST(CharDates, StructuresFromCharacterText) {
  TqzDbColInfo mdy = col(37);
  mdy.dateTimeFormat = 1;
  // The column's format sets the order: with 1 the month comes first, so 12/31/99 is 31 December,
  // and the two-digit year 99 becomes 1999. 13 as a month is therefore invalid.
  Result r = convert(TQZ_SQLVELK_CHAR, TQZ_C_TYPE_DATE, ebcdic("12/31/99"), 6, mdy);
  EXPECT_EQ(r.rc, rc::kOk);
  const TqzDbDate d = r.as<TqzDbDate>();
  EXPECT_EQ(d.year, 1999);
  EXPECT_EQ(d.month, 12);
  EXPECT_EQ(d.day, 31);
  r = convert(TQZ_SQLVELK_CHAR, TQZ_C_TYPE_DATE, ebcdic("13/31/99"), 6, mdy);
  EXPECT_EQ(r.rc, rc::kConvInvalidChar);
  r = convert(TQZ_SQLVELK_CHAR, TQZ_C_TYPE_DATE, ebcdic("12/31"), 6, mdy);
  EXPECT_EQ(r.rc, rc::kConvInvalidChar) << "short source";
  r = convert(TQZ_SQLVELK_VARCHAR, TQZ_C_TYPE_TIMESTAMP, withPrefix2(ebcdic("2024-02-29-13.45.30.123456"), 26), 16,
              col(37));
  EXPECT_EQ(r.rc, rc::kOk);
  // The six digits 123456 are microseconds, while fraction counts billionths of a second, hence
  // the factor 1000.
  EXPECT_EQ(r.as<TqzDbTimestamp>().fraction, 123456000u);
  // A date without a time is refused for a timestamp target and not completed with midnight.
  r = convert(TQZ_SQLVELK_VARCHAR, TQZ_C_TYPE_TIMESTAMP, withPrefix2(ebcdic("2024-02-29"), 10), 16, col(37));
  EXPECT_EQ(r.rc, rc::kConvInvalidChar);
}

}  // namespace
