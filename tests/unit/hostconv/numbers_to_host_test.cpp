// C BIT, NUMERIC, FLOAT, DOUBLE and the integers into host types: numeric
// structures against Python's decimal, doubles and floats from Python's
// struct reading back to the same bits, the integer range table cell by cell.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "hostconv/members_c_to_sql.hpp"
#include "hostconv_test_util.hpp"
#include "platform/return_codes.hpp"

using namespace hostconvtest;
namespace rc = tqz::rc;

namespace {

// Precision comes first here, but col takes the scale before the precision, so the two are swapped
// on the way through.
TqzDbColInfo decimal(std::uint16_t precision, std::uint16_t scale, std::uint16_t ccsid = 37) {
  return col(ccsid, scale, precision);
}

// The structure stands for magnitude / 10^scale, with sign 1 for non-negative and 0 for negative.
// A negative scale adds zeros: numeric(5, -2, true) is -500.
TqzDbNumeric numeric(unsigned __int128 magnitude, int scale, bool negative) {
  TqzDbNumeric n{};
  n.precision = 38;
  n.scale = static_cast<std::int8_t>(scale);
  n.sign = negative ? 0 : 1;
  // The magnitude is stored least significant byte first: 12345 is 0x3039, so val[0] is 0x39 and
  // val[1] is 0x30.
  for (int i = 0; i < 16; ++i) n.val[i] = static_cast<std::uint8_t>(magnitude >> (8 * i));
  return n;
}

// Reads up to 39 digits, which the 64-bit library parsers cannot. It checks nothing: a character
// that is not a digit gives a wrong value, and a number past 2^128 - 1 wraps. Empty text gives 0.
unsigned __int128 parse128(const std::string& digits) {
  unsigned __int128 v = 0;
  for (char c : digits) v = v * 10 + static_cast<unsigned>(c - '0');
  return v;
}

TEST(NumericToHost, TextAndPackedFieldsMatchPythonDecimal) {
  const auto lines = oracle({"numeric"});
  // The exact count, 328, makes a short or empty oracle run fail here, instead of letting the loop
  // pass over too few lines.
  ASSERT_EQ(lines.size(), 4u * 2 * 41);
  TqzDbConvInfo info{};
  for (const std::string& line : lines) {
    const auto w = split(line);
    // The columns are magnitude, negative flag, scale, expected text, then the packed field and
    // return code for precision 31 and again for precision 63. The indexing below relies on all
    // eight.
    ASSERT_EQ(w.size(), 8u) << line;
    SCOPED_TRACE(line);
    const TqzDbNumeric n = numeric(parse128(w[0]), std::stoi(w[2]), w[1] == "1");
    const Result text = toHost(TQZ_C_NUMERIC, TQZ_SQLVELK_CHAR, raw(n), 120, col(1208), &info);
    EXPECT_EQ(text.rc, 0u);
    EXPECT_EQ(text.outLen, w[3].size());
    // Only the first outLen bytes are compared, because the 120-byte field is longer than the
    // text.
    EXPECT_EQ(std::string(text.out.begin(), text.out.begin() + static_cast<long>(w[3].size())), w[3]);
    // A packed field takes two digits a byte with the sign in the last half byte, so 31 digits
    // need 16 bytes and 63 digits need 32.
    const Result p31 = toHost(TQZ_C_NUMERIC, TQZ_SQLVELK_PACKED_DEC, raw(n), 16, decimal(31, 5));
    EXPECT_EQ(hex(p31.out), w[4]);
    EXPECT_EQ(p31.rc, std::stoul(w[5]));
    const Result p63 = toHost(TQZ_C_NUMERIC, TQZ_SQLVELK_PACKED_DEC, raw(n), 32, decimal(63, 20));
    EXPECT_EQ(hex(p63.out), w[6]);
    EXPECT_EQ(p63.rc, std::stoul(w[7]));
  }
}

TEST(NumericToHost, TextOverNinetyNineCharactersIsRefusedNeverCut) {
  const TqzDbNumeric n = numeric(~static_cast<unsigned __int128>(0), -70, false);  // 39 digits and 70 zeros
  // 39 digits and 70 zeros make 109 characters, above the limit of 99. The packed and DECFLOAT
  // targets are refused with the same code although their fields hold no text, and each field must
  // keep its fill bytes.
  for (int host : {TQZ_SQLVELK_CHAR, TQZ_SQLVELK_PACKED_DEC, TQZ_SQLVELK_DECFLOAT}) {
    const Result r = toHost(TQZ_C_NUMERIC, host, raw(n), 16, decimal(31, 0));
    EXPECT_EQ(r.rc, rc::kConvOutOfRange) << host;
    EXPECT_EQ(r.out, Bytes(16, kFill));
  }
  // Just inside: 39 digits and 60 zeros make 99 characters.
  const Result r = toHost(TQZ_C_NUMERIC, TQZ_SQLVELK_CHAR, raw(numeric(~static_cast<unsigned __int128>(0), -60, false)),
                          120, col(1208));
  EXPECT_EQ(r.rc, 0u);
  EXPECT_EQ(r.outLen, 99u);
}

TEST(NumericToHost, ThePartsCases) {
  TqzDbConvInfo comma{};
  comma.outDecimalSeparator = 1;
  // 12345 at scale 2 is 123.45. outLen counts the six characters of the number and not the two
  // blanks that pad the field.
  Result r = toHost(TQZ_C_NUMERIC, TQZ_SQLVELK_CHAR, raw(numeric(12345, 2, false)), 8, col(37), &comma);
  EXPECT_EQ(r.outLen, 6u);
  EXPECT_EQ(r.out, ebcdic("123,45  "));
  // A field of exactly six bytes is enough, since a CHAR field carries no terminator.
  r = toHost(TQZ_C_NUMERIC, TQZ_SQLVELK_CHAR, raw(numeric(12345, 2, false)), 6, col(37));
  EXPECT_EQ(r.out, ebcdic("123.45"));
  r = toHost(TQZ_C_NUMERIC, TQZ_SQLVELK_SMALLINT, raw(numeric(5, 0, true)), 2, col());
  EXPECT_EQ(hex(r.out), "FFFB");
  // Scale -2 makes this -500, which is 65536 - 500 = 65036 or FE0C in two bytes.
  r = toHost(TQZ_C_NUMERIC, TQZ_SQLVELK_SMALLINT, raw(numeric(5, -2, true)), 2, col());
  EXPECT_EQ(hex(r.out), "FE0C");
  // 1.234 in a column of scale 2 is 123.4. The whole part 123 (7B) is still stored, and the code
  // reports the lost digit.
  r = toHost(TQZ_C_NUMERIC, TQZ_SQLVELK_SMALLINT, raw(numeric(1234, 3, false)), 2, col(37, 2));
  EXPECT_EQ(r.rc, rc::kConvHostFieldTooSmall);
  EXPECT_EQ(hex(r.out), "007B");
  // At scale 4 the same 1.234 becomes 12340, or 3034, and no digit is lost.
  r = toHost(TQZ_C_NUMERIC, TQZ_SQLVELK_INTEGER, raw(numeric(1234, 3, false)), 4, col(37, 4));
  EXPECT_EQ(hex(r.out), "00003034");
  r = toHost(TQZ_C_NUMERIC, TQZ_SQLVELK_SMALLINT, raw(numeric(50000, 0, false)), 2, col());
  EXPECT_EQ(r.rc, rc::kConvOutOfRange);
  // One past the largest 4-byte integer. For this source the field ends up as zeros, whereas the
  // floating and integer sources below leave the fill bytes in place when they are refused.
  r = toHost(TQZ_C_NUMERIC, TQZ_SQLVELK_INTEGER, raw(numeric(2147483648u, 0, false)), 4, col());
  EXPECT_EQ(r.rc, rc::kConvOutOfRange);
  EXPECT_EQ(hex(r.out), "00000000");
  // The room of 20 bytes comes after the 2-byte count and holds ten units. The count and outLen
  // are in units, so both say 6, and four blank units follow.
  r = toHost(TQZ_C_NUMERIC, TQZ_SQLVELK_VARGRAPHIC, raw(numeric(12345, 2, false)), 20, col(13488));
  EXPECT_EQ(r.rc, 0u);
  EXPECT_EQ(r.outLen, 6u);
  EXPECT_EQ(hex(r.out), "0006" + hex(utf16be(u"123.45    ")));
  // Six bytes hold three units, so the text is cut to "123" and the cut is reported.
  r = toHost(TQZ_C_NUMERIC, TQZ_SQLVELK_GRAPHIC, raw(numeric(12345, 2, false)), 6, col(13488));
  EXPECT_EQ(r.rc, rc::kConvHostFieldTooSmall);
  EXPECT_EQ(hex(r.out), hex(utf16be(u"123")));
  // CCSID 37 is not a UTF-16 code page, so the graphic target is refused, yet the 4-byte length is
  // still set to zero.
  r = toHost(TQZ_C_NUMERIC, TQZ_SQLVELK_DBCLOB, raw(numeric(1, 0, false)), 6, col(37));
  EXPECT_EQ(r.rc, rc::kConvNotSupported);
  EXPECT_EQ(hex(r.out).substr(0, 8), "00000000");
  // 0.5 is neither a clean true nor a clean false: it is refused and the byte is left alone. The
  // -3 below shows that a whole nonzero value of either sign is true.
  r = toHost(TQZ_C_NUMERIC, TQZ_SQLVELK_BOOLEAN, raw(numeric(5, 1, false)), 1, col());
  EXPECT_EQ(r.rc, rc::kConvHostFieldTooSmall);
  EXPECT_EQ(r.out, Bytes(1, kFill));
  r = toHost(TQZ_C_NUMERIC, TQZ_SQLVELK_BOOLEAN, raw(numeric(3, 0, true)), 1, col());
  EXPECT_EQ(hex(r.out), "F1");
  r = toHost(TQZ_C_NUMERIC, TQZ_SQLVELK_FLOAT, raw(numeric(125, 2, true)), 8, col());
  EXPECT_EQ(hex(r.out), "BFF4000000000000");
  // Precision 4 and scale 2 turn -1.25 into the digits 0125, with the minus sign as zone D on the
  // last one.
  r = toHost(TQZ_C_NUMERIC, TQZ_SQLVELK_ZONED_DEC, raw(numeric(125, 2, true)), 4, decimal(4, 2));
  EXPECT_EQ(hex(r.out), "F0F1F2D5");
}

TEST(BitToHost, EveryTarget) {
  // 7 is used instead of 1 to show that a nonzero byte is brought to 1. A converter that copied
  // the source value would give F7 in the first case.
  const Bytes one = {7}, zero = {0};
  Result r = toHost(TQZ_C_BIT, TQZ_SQLVELK_CHAR, one, 3, col(37));
  EXPECT_EQ(hex(r.out), "F14040");
  EXPECT_EQ(r.outLen, 1u);
  r = toHost(TQZ_C_BIT, TQZ_SQLVELK_CHAR, zero, 3, col(1208));
  EXPECT_EQ(hex(r.out), "302020");
  r = toHost(TQZ_C_BIT, TQZ_SQLVELK_CHAR, one, 0, col(37));
  EXPECT_EQ(r.rc, rc::kConvNotRepresentable);
  // Unlike CHAR, a VARCHAR with no room still has its 2-byte length, which must be written as
  // zero.
  r = toHost(TQZ_C_BIT, TQZ_SQLVELK_VARCHAR, one, 0, col(37));
  EXPECT_EQ(r.rc, rc::kConvNotRepresentable);  // an empty field cannot say 1
  EXPECT_EQ(hex(r.out), "0000");
  // A CLOB has a 4-byte length in front, and the room of 2 covers only the data: the digit and one
  // blank.
  r = toHost(TQZ_C_BIT, TQZ_SQLVELK_CLOB, one, 2, col(37));
  EXPECT_EQ(hex(r.out), "00000001F140");
  r = toHost(TQZ_C_BIT, TQZ_SQLVELK_GRAPHIC, one, 6, col(1200));
  EXPECT_EQ(r.rc, 0u);
  // One UTF-16 unit is reported as 2 here, a count of bytes, while the numeric and integer sources
  // report graphic lengths in units.
  EXPECT_EQ(r.outLen, 2u);
  EXPECT_EQ(hex(r.out), "003100200020");
  r = toHost(TQZ_C_BIT, TQZ_SQLVELK_GRAPHIC, one, 1, col(1200));
  EXPECT_EQ(r.rc, rc::kConvHostFieldTooSmall);
  EXPECT_EQ(r.out, Bytes(1, kFill));
  // One byte cannot hold a unit. The count is written as 0 and the odd byte keeps its fill value
  // CC.
  r = toHost(TQZ_C_BIT, TQZ_SQLVELK_VARGRAPHIC, one, 1, col(1200));
  EXPECT_EQ(r.rc, rc::kConvNotRepresentable);
  EXPECT_EQ(hex(r.out), "0000CC");
  // The length prefix counts units, so the two bytes 0030 are counted as 1.
  r = toHost(TQZ_C_BIT, TQZ_SQLVELK_DBCLOB, zero, 2, col(61952));
  EXPECT_EQ(hex(r.out), "000000010030");
  r = toHost(TQZ_C_BIT, TQZ_SQLVELK_VARGRAPHIC, one, 2, col(37));
  EXPECT_EQ(r.rc, rc::kConvNotSupported);
  EXPECT_EQ(hex(r.out), "0000CCCC");  // no unit written, so none counted
  r = toHost(TQZ_C_BIT, TQZ_SQLVELK_SMALLINT, one, 2, col());
  EXPECT_EQ(hex(r.out), "0001");
  r = toHost(TQZ_C_BIT, TQZ_SQLVELK_BIGINT, one, 8, col());
  EXPECT_EQ(hex(r.out), "0000000000000001");
  // A with-scale column holds the value times 10^scale: 1 is 100 at scale 2.
  r = toHost(TQZ_C_BIT, TQZ_SQLVELK_SMALLINT, one, 2, col(37, 2));
  EXPECT_EQ(hex(r.out), "0064");
  // 10^9 is 3B9ACA00 and is the largest power of ten that a signed 4-byte integer holds.
  r = toHost(TQZ_C_BIT, TQZ_SQLVELK_INTEGER, one, 4, col(37, 9));
  EXPECT_EQ(hex(r.out), "3B9ACA00");
  // 10^5 is above 32767, so 1 cannot be stored at this scale. Zero goes into the same column
  // below, since scaling leaves it zero.
  r = toHost(TQZ_C_BIT, TQZ_SQLVELK_SMALLINT, one, 2, col(37, 5));
  EXPECT_EQ(r.rc, rc::kConvNotRepresentable);
  EXPECT_EQ(r.out, Bytes(2, kFill));
  r = toHost(TQZ_C_BIT, TQZ_SQLVELK_SMALLINT, zero, 2, col(37, 5));
  EXPECT_EQ(hex(r.out), "0000");
  // The room picks the format: 4 bytes give a single and 8 bytes give a double.
  r = toHost(TQZ_C_BIT, TQZ_SQLVELK_FLOAT, one, 4, col());
  EXPECT_EQ(hex(r.out), "3F800000");
  r = toHost(TQZ_C_BIT, TQZ_SQLVELK_FLOAT, one, 8, col());
  EXPECT_EQ(hex(r.out), "3FF0000000000000");
  r = toHost(TQZ_C_BIT, TQZ_SQLVELK_PACKED_DEC, one, 2, decimal(3, 0));
  EXPECT_EQ(hex(r.out), "001F");
  // With one fraction place 1 is held as 010, so the digit lands in the middle byte.
  r = toHost(TQZ_C_BIT, TQZ_SQLVELK_ZONED_DEC, one, 3, decimal(3, 1));
  EXPECT_EQ(hex(r.out), "F0F1F0");
  r = toHost(TQZ_C_BIT, TQZ_SQLVELK_BOOLEAN, zero, 1, col());
  EXPECT_EQ(hex(r.out), "F0");
}

// Turns an image written as hex, most significant byte first, into the value with those bits.
// Eight digits are read as a single and any other length as a double.
double fromImage(const std::string& hexImage) {
  const Bytes b = fromHex(hexImage);
  std::uint64_t bits = 0;
  for (unsigned char c : b) bits = (bits << 8) | c;
  if (b.size() == 4) {
    const auto narrow = static_cast<std::uint32_t>(bits);
    float f;
    std::memcpy(&f, &narrow, 4);
    // Widening a finite single to double is exact, so the caller can cast back to float and have
    // the same value again.
    return f;
  }
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

TEST(FloatingToHost, TextReadsBackToTheSameBits) {
  const auto lines = oracle({"floats", "300"});
  // A lower bound that stops the loop from passing over an empty or badly cut oracle run.
  ASSERT_GT(lines.size(), 600u);
  for (const std::string& line : lines) {
    const auto w = split(line);
    SCOPED_TRACE(line);
    // The first column is the width in bytes and the second the image. Doubles go through VARCHAR
    // and singles through CHAR, so both text layouts are covered.
    if (w[0] == "8") {
      const double v = fromImage(w[1]);
      const Result r = toHost(TQZ_C_DOUBLE, TQZ_SQLVELK_VARCHAR, raw(v), 40, col(1208));
      ASSERT_EQ(r.rc, 0u);
      // The text starts after the 2-byte VARCHAR length. outLen does not include that length,
      // hence the offset of 2 at both ends.
      const std::string text(r.out.begin() + 2, r.out.begin() + 2 + static_cast<long>(r.outLen));
      const double back = std::strtod(text.c_str(), nullptr);
      // Comparing bytes instead of values also catches a lost sign on zero, because -0.0 == 0.0 is
      // true.
      EXPECT_EQ(std::memcmp(&back, &v, 8), 0) << text;
    } else {
      const float v = static_cast<float>(fromImage(w[1]));
      const Result r = toHost(TQZ_C_FLOAT, TQZ_SQLVELK_CHAR, raw(v), 40, col(1208));
      ASSERT_EQ(r.rc, 0u);
      const std::string text(r.out.begin(), r.out.begin() + static_cast<long>(r.outLen));
      // strtof rounds once, straight to single. Reading with strtod and then narrowing would round
      // twice and could miss the original by one bit.
      const float back = std::strtof(text.c_str(), nullptr);
      EXPECT_EQ(std::memcmp(&back, &v, 4), 0) << text;
    }
  }
}

TEST(FloatingToHost, ThePartsCasesAsMended) {
  Result r = toHost(TQZ_C_FLOAT, TQZ_SQLVELK_CHAR, raw(1.5f), 5, col(37));
  EXPECT_EQ(hex(r.out), "F14BF54040");
  EXPECT_EQ(r.outLen, 3u);
  // The shortest text, not six significant digits.
  r = toHost(TQZ_C_FLOAT, TQZ_SQLVELK_CHAR, raw(1234567.0f), 10, col(1208));
  EXPECT_EQ(r.rc, 0u);
  EXPECT_EQ(std::string(r.out.begin(), r.out.end()), "1234567   ");
  r = toHost(TQZ_C_DOUBLE, TQZ_SQLVELK_PACKED_DEC, raw(12.345), 3, decimal(5, 2));
  EXPECT_EQ(r.rc, 0u);
  EXPECT_EQ(hex(r.out), "01235F");
  // -0.5 at scale 2 has the digits 050, and the minus sign goes into the zone of the last digit:
  // F0 F5 D0.
  r = toHost(TQZ_C_DOUBLE, TQZ_SQLVELK_ZONED_DEC, raw(-0.5), 3, decimal(3, 2));
  EXPECT_EQ(hex(r.out), "F0F5D0");
  // Too large for the field: refused before any text is made.
  r = toHost(TQZ_C_DOUBLE, TQZ_SQLVELK_PACKED_DEC, raw(1e300), 16, decimal(31, 2));
  EXPECT_EQ(r.rc, rc::kConvOutOfRange);
  EXPECT_EQ(hex(r.out), std::string(32, 'C'));
  // Precision 5 with scale 2 leaves three whole digits, and 1000 needs four.
  r = toHost(TQZ_C_DOUBLE, TQZ_SQLVELK_ZONED_DEC, raw(1000.0), 5, decimal(5, 2));
  EXPECT_EQ(r.rc, rc::kConvOutOfRange);
  r = toHost(TQZ_C_DOUBLE, TQZ_SQLVELK_PACKED_DEC, raw(std::nan("")), 3, decimal(5, 2));
  EXPECT_EQ(r.rc, rc::kConvNotRepresentable);
  // Binary integers: range-tested in both rows, nothing stored outside.
  for (int ctype : {TQZ_C_FLOAT, TQZ_C_DOUBLE}) {
    SCOPED_TRACE(ctype);
    // Encodes the number in the width that ctype calls for. The finite numbers passed in are exact
    // in single precision, so both rows test the same value.
    const auto value = [&](double d) { return ctype == TQZ_C_FLOAT ? raw(static_cast<float>(d)) : raw(d); };
    r = toHost(ctype, TQZ_SQLVELK_SMALLINT, value(50000.0), 2, col());
    EXPECT_EQ(r.rc, rc::kConvNotRepresentable);
    EXPECT_EQ(r.out, Bytes(2, kFill));
    r = toHost(ctype, TQZ_SQLVELK_SMALLINT, value(-32768.0), 2, col());
    EXPECT_EQ(hex(r.out), "8000");
    r = toHost(ctype, TQZ_SQLVELK_SMALLINT, value(-12.0), 2, col());
    EXPECT_EQ(r.rc, 0u);
    EXPECT_EQ(hex(r.out), "FFF4");
    // This is 2^63, one above the largest 64-bit integer. That largest integer rounds to 2^63 as a
    // double, so a "not greater than" test against it would wrongly let this value through.
    r = toHost(ctype, TQZ_SQLVELK_BIGINT, value(9223372036854775808.0), 8, col());
    EXPECT_EQ(r.rc, rc::kConvNotRepresentable);
    for (int host : {TQZ_SQLVELK_SMALLINT, TQZ_SQLVELK_INTEGER, TQZ_SQLVELK_BIGINT}) {
      // The room is 8 for all three widths, so the check covers the bytes past a narrower target
      // as well.
      r = toHost(ctype, host, value(std::nan("")), 8, col());
      EXPECT_EQ(r.rc, rc::kConvNotRepresentable);
      EXPECT_EQ(r.out, Bytes(8, kFill));
      r = toHost(ctype, host, value(-std::numeric_limits<double>::infinity()), 8, col());
      EXPECT_EQ(r.rc, rc::kConvNotRepresentable);
    }
  }
  // The whole part would fit, but the value itself is above the maximum, so it is refused and not
  // cut to 2147483647.
  r = toHost(TQZ_C_DOUBLE, TQZ_SQLVELK_INTEGER, raw(2147483647.5), 4, col());
  EXPECT_EQ(r.rc, rc::kConvNotRepresentable);
  r = toHost(TQZ_C_DOUBLE, TQZ_SQLVELK_INTEGER, raw(-2147483648.0), 4, col());
  EXPECT_EQ(hex(r.out), "80000000");
  // With scale: decimal scaling of the shortest text.
  r = toHost(TQZ_C_DOUBLE, TQZ_SQLVELK_SMALLINT, raw(1.25), 2, col(37, 2));
  EXPECT_EQ(hex(r.out), "007D");
  r = toHost(TQZ_C_DOUBLE, TQZ_SQLVELK_SMALLINT, raw(0.57), 2, col(37, 2));
  EXPECT_EQ(hex(r.out), "0039");  // 57, where 0.57 * 100 in binary is 56.99999999999999
  // The nearest single to 0.57 is about 0.569999993. Widening it to double before scaling would
  // leave 56, while its shortest text "0.57" gives 57.
  r = toHost(TQZ_C_FLOAT, TQZ_SQLVELK_INTEGER, raw(0.57f), 4, col(37, 2));
  EXPECT_EQ(hex(r.out), "00000039");
  // Scaled, this is 32768, one past the largest 2-byte integer.
  r = toHost(TQZ_C_DOUBLE, TQZ_SQLVELK_SMALLINT, raw(327.68), 2, col(37, 2));
  EXPECT_EQ(r.rc, rc::kConvNotRepresentable);
  EXPECT_EQ(r.out, Bytes(2, kFill));
  r = toHost(TQZ_C_DOUBLE, TQZ_SQLVELK_INTEGER, raw(std::nan("")), 4, col(37, 2));
  EXPECT_EQ(r.rc, rc::kConvNotRepresentable);
  // Into FLOAT.
  r = toHost(TQZ_C_DOUBLE, TQZ_SQLVELK_FLOAT, raw(1e300), 4, col());
  EXPECT_EQ(r.rc, rc::kConvNotRepresentable);
  // A nonzero value that would become zero in single precision is refused, just as one that is too
  // large is.
  r = toHost(TQZ_C_DOUBLE, TQZ_SQLVELK_FLOAT, raw(1e-50), 4, col());
  EXPECT_EQ(r.rc, rc::kConvNotRepresentable);
  r = toHost(TQZ_C_DOUBLE, TQZ_SQLVELK_FLOAT, raw(0.1), 4, col());
  EXPECT_EQ(hex(r.out), "3DCCCCCD");
  // The single is widened bit for bit, which leaves the zeros at the end. Going through the text
  // "0.1" would give 3FB999999999999A instead.
  r = toHost(TQZ_C_FLOAT, TQZ_SQLVELK_FLOAT, raw(0.1f), 8, col());
  EXPECT_EQ(hex(r.out), "3FB99999A0000000");
  // DECFLOAT: 16 significant digits of a double.
  r = toHost(TQZ_C_DOUBLE, TQZ_SQLVELK_DECFLOAT, raw(0.1), 8, col(0, 0, 16));
  EXPECT_EQ(r.rc, 0u);
  // The decimal image is checked by converting it back to text, which also shows the zeros that
  // fill its 16 digits.
  Result text = convert(TQZ_SQLVELK_DECFLOAT, TQZ_C_CHAR, r.out, 32, col(0, 0, 16));
  EXPECT_EQ(text.text(), "0.1000000000000000");
  // Graphic and text.
  r = toHost(TQZ_C_FLOAT, TQZ_SQLVELK_VARGRAPHIC, raw(2.5f), 10, col(13488));
  EXPECT_EQ(hex(r.out), "0003" + hex(utf16be(u"2.5  ")));
  r = toHost(TQZ_C_DOUBLE, TQZ_SQLVELK_GRAPHIC, raw(2.5), 10, col(37));
  EXPECT_EQ(r.rc, rc::kConvNotSupported);
  r = toHost(TQZ_C_DOUBLE, TQZ_SQLVELK_CLOB, raw(-1e300), 6, col(37));
  EXPECT_EQ(r.rc, rc::kConvHostFieldTooSmall);
  // outLen is the full length the text needs, not the six bytes that were stored, so a caller can
  // tell how much room to give.
  EXPECT_EQ(r.outLen, 7u);  // "-1E+300"
  r = toHost(TQZ_C_DOUBLE, TQZ_SQLVELK_CHAR, raw(std::nan("")), 8, col(37));
  EXPECT_EQ(r.rc, rc::kConvNotRepresentable);
  EXPECT_EQ(r.out, Bytes(8, kFill));
}

TEST(FloatingToHost, AFractionTheTargetCannotHoldIsReportedOverTheWholePart) {
  // Each row gives a source, a target and the expected code and bytes. Integers and decimals
  // without fraction places are cut toward zero and the loss is reported: -12.7 becomes -12 (FFF4)
  // and 12.7 becomes 00012F, not 13. At column scale 2, 0.005 is 0.5 and is cut to 0, again with
  // the code.
  const struct {
    int ctype;
    int host;
    double value;
    TqzDbColInfo column;
    std::uint64_t room;
    unsigned rc;
    const char* field;
  } cases[] = {
      {TQZ_C_DOUBLE, TQZ_SQLVELK_INTEGER, 12.7, col(), 4, rc::kConvHostFieldTooSmall, "0000000C"},
      {TQZ_C_FLOAT, TQZ_SQLVELK_SMALLINT, 12.7, col(), 2, rc::kConvHostFieldTooSmall, "000C"},
      {TQZ_C_DOUBLE, TQZ_SQLVELK_BIGINT, -12.7, col(), 8, rc::kConvHostFieldTooSmall, "FFFFFFFFFFFFFFF4"},
      {TQZ_C_DOUBLE, TQZ_SQLVELK_INTEGER, 12.0, col(), 4, 0, "0000000C"},
      {TQZ_C_DOUBLE, TQZ_SQLVELK_INTEGER, 0.005, col(37, 2), 4, rc::kConvHostFieldTooSmall, "00000000"},
      {TQZ_C_DOUBLE, TQZ_SQLVELK_SMALLINT, 0.57, col(37, 2), 2, 0, "0039"},
      {TQZ_C_DOUBLE, TQZ_SQLVELK_PACKED_DEC, 12.7, decimal(5, 0), 3, rc::kConvHostFieldTooSmall, "00012F"},
      {TQZ_C_FLOAT, TQZ_SQLVELK_ZONED_DEC, 12.7, decimal(3, 0), 3, rc::kConvHostFieldTooSmall, "F0F1F2"},
      // With fraction places a binary value is rounded to them.
      {TQZ_C_DOUBLE, TQZ_SQLVELK_PACKED_DEC, 12.345, decimal(5, 2), 3, 0, "01235F"},
      {TQZ_C_DOUBLE, TQZ_SQLVELK_PACKED_DEC, 59.97000000000001, decimal(5, 2), 3, 0, "05997F"},
      {TQZ_C_DOUBLE, TQZ_SQLVELK_PACKED_DEC, 12.0, decimal(5, 0), 3, 0, "00012F"},
      // A negative value that comes to zero keeps its negative sign.
      {TQZ_C_DOUBLE, TQZ_SQLVELK_PACKED_DEC, -0.0, decimal(5, 2), 3, 0, "00000D"},
      {TQZ_C_DOUBLE, TQZ_SQLVELK_PACKED_DEC, -0.001, decimal(5, 2), 3, 0, "00000D"},
      {TQZ_C_DOUBLE, TQZ_SQLVELK_ZONED_DEC, -0.001, decimal(3, 2), 3, 0, "F0F0D0"},
      {TQZ_C_DOUBLE, TQZ_SQLVELK_PACKED_DEC, -0.4, decimal(5, 0), 3, rc::kConvHostFieldTooSmall, "00000D"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.ctype) + " " + std::to_string(c.host) + " " + std::to_string(c.value));
    // The table holds doubles, so FLOAT rows are narrowed here. 12.7 changes slightly, but its
    // whole part stays 12.
    const Bytes source = c.ctype == TQZ_C_FLOAT ? raw(static_cast<float>(c.value)) : raw(c.value);
    const Result r = toHost(c.ctype, c.host, source, c.room, c.column);
    EXPECT_EQ(r.rc, c.rc);
    EXPECT_EQ(hex(r.out), c.field);
  }
}

// The C integer types with their ranges.
struct IntType {
  int ctype;
  const char* name;
  // The limits need a long double with at least 64 bits of precision. In a plain double
  // 18446744073709551615 would round up to 2^64, and the steps of one past a limit would vanish.
  long double low, high;
};
const IntType kIntTypes[] = {
    {TQZ_C_TINYINT, "TINYINT", -128.0L, 127.0L},
    {TQZ_C_UTINYINT, "UTINYINT", 0, 255.0L},
    {TQZ_C_SHORT, "SHORT", -32768.0L, 32767.0L},
    {TQZ_C_USHORT, "USHORT", 0, 65535.0L},
    {TQZ_C_LONG, "LONG", -2147483648.0L, 2147483647.0L},
    {TQZ_C_ULONG, "ULONG", 0, 4294967295.0L},
    {TQZ_C_BIGINT, "BIGINT", -9223372036854775808.0L, 9223372036854775807.0L},
    {TQZ_C_UBIGINT, "UBIGINT", 0, 18446744073709551615.0L},
};

// Gives the source bytes of v in the C type. v must lie in that type's range, because converting
// an out-of-range floating value to an integer is undefined. UBIGINT takes the default branch.
Bytes intBytes(int ctype, long double v) {
  switch (ctype) {
    case TQZ_C_TINYINT: return raw(static_cast<std::int8_t>(v));
    case TQZ_C_UTINYINT: return raw(static_cast<std::uint8_t>(v));
    case TQZ_C_SHORT: return raw(static_cast<std::int16_t>(v));
    case TQZ_C_USHORT: return raw(static_cast<std::uint16_t>(v));
    case TQZ_C_LONG: return raw(static_cast<std::int32_t>(v));
    case TQZ_C_ULONG: return raw(static_cast<std::uint32_t>(v));
    case TQZ_C_BIGINT: return raw(static_cast<std::int64_t>(v));
    default: return raw(static_cast<std::uint64_t>(v));
  }
}

TEST(IntegerToHost, RangeTableCellByCell) {
  const struct {
    int host;
    unsigned width;
    long double low, high;
  } targets[] = {{TQZ_SQLVELK_SMALLINT, 2, -32768.0L, 32767.0L},
                 {TQZ_SQLVELK_INTEGER, 4, -2147483648.0L, 2147483647.0L},
                 {TQZ_SQLVELK_BIGINT, 8, -9223372036854775808.0L, 9223372036854775807.0L}};
  for (const IntType& t : kIntTypes) {
    for (const auto& target : targets) {
      // Tries both ends of the source range, both ends of the target range with one step past
      // each, and 0 and -1.
      for (long double v : {t.low, t.high, target.low - 1, target.low, target.high, target.high + 1, 0.0L, -1.0L}) {
        // Values the source type cannot hold are skipped, which also keeps the casts in intBytes
        // defined. For UTINYINT only 0 and 255 remain.
        if (v < t.low || v > t.high) continue;
        // The number in the trace is only a label: as a double, the largest BIGINT prints one too
        // high.
        SCOPED_TRACE(std::string(t.name) + " " + std::to_string(static_cast<double>(v)) + " into " +
                     std::to_string(target.width) + " bytes");
        const Result r = toHost(t.ctype, target.host, intBytes(t.ctype, v), target.width, col());
        // The length is the width of the target even when the value is refused.
        EXPECT_EQ(r.outLen, target.width);
        if (v >= target.low && v <= target.high) {
          EXPECT_EQ(r.rc, 0u);
          // Negative values go through the signed type first, since converting a negative floating
          // value straight to unsigned is undefined. -1 then becomes all FF bytes.
          const std::uint64_t bits = v < 0 ? static_cast<std::uint64_t>(static_cast<std::int64_t>(v))
                                           : static_cast<std::uint64_t>(v);
          EXPECT_EQ(hex(r.out), hex(bigEndian(bits, static_cast<int>(target.width))));
        } else {
          // The table's codes: 31012 for ULONG into SMALLINT and INTEGER, 31004 elsewhere.
          EXPECT_EQ(r.rc, t.ctype == TQZ_C_ULONG ? rc::kConvOutOfRange : rc::kConvNotRepresentable);
          EXPECT_EQ(r.out, Bytes(target.width, kFill));
        }
      }
    }
  }
}

TEST(IntegerToHost, ScaledTargets) {
  // 327 * 100 is 32700 (7FBC) and still fits, while 328 * 100 is 32800 and does not. The range
  // test has to look at the scaled value.
  Result r = toHost(TQZ_C_LONG, TQZ_SQLVELK_SMALLINT, raw(std::int32_t{327}), 2, col(37, 2));
  EXPECT_EQ(hex(r.out), "7FBC");
  r = toHost(TQZ_C_LONG, TQZ_SQLVELK_SMALLINT, raw(std::int32_t{328}), 2, col(37, 2));
  EXPECT_EQ(r.rc, rc::kConvNotRepresentable);
  EXPECT_EQ(r.out, Bytes(2, kFill));
  r = toHost(TQZ_C_TINYINT, TQZ_SQLVELK_SMALLINT, raw(std::int8_t{-3}), 2, col(37, 1));
  EXPECT_EQ(hex(r.out), "FFE2");
  // 2^63 has the top bit set, so it must be scaled as unsigned and not be taken for a negative
  // number.
  r = toHost(TQZ_C_UBIGINT, TQZ_SQLVELK_INTEGER, raw(std::uint64_t{9223372036854775808u}), 4, col(37, 1));
  EXPECT_EQ(r.rc, rc::kConvNotRepresentable);
  r = toHost(TQZ_C_ULONG, TQZ_SQLVELK_INTEGER, raw(std::uint32_t{4294967295u}), 4, col(37, 1));
  EXPECT_EQ(r.rc, rc::kConvNotRepresentable);  // ULONG too: every scaled cell says 31004
  r = toHost(TQZ_C_SHORT, TQZ_SQLVELK_INTEGER, raw(std::int16_t{-32768}), 4, col(37, 4));
  EXPECT_EQ(hex(r.out), "EC780000");  // -327680000
  // 10^60000 is far beyond any integer here, so 1 is refused. Zero needs no scaling and is stored
  // even at this scale.
  r = toHost(TQZ_C_LONG, TQZ_SQLVELK_INTEGER, raw(std::int32_t{1}), 4, col(37, 60000));
  EXPECT_EQ(r.rc, rc::kConvNotRepresentable);
  r = toHost(TQZ_C_LONG, TQZ_SQLVELK_INTEGER, raw(std::int32_t{0}), 4, col(37, 60000));
  EXPECT_EQ(hex(r.out), "00000000");
}

TEST(IntegerToHost, TextGraphicDecimalAndOtherTargets) {
  Result r = toHost(TQZ_C_TINYINT, TQZ_SQLVELK_CHAR, raw(std::int8_t{-5}), 4, col(37));
  EXPECT_EQ(hex(r.out), "60F54040");
  EXPECT_EQ(r.outLen, 2u);
  r = toHost(TQZ_C_TINYINT, TQZ_SQLVELK_CHAR, raw(std::int8_t{-5}), 4, col(1208));
  EXPECT_EQ(hex(r.out), "2D352020");
  // The length prefix gives the 10 bytes stored, while outLen gives the 20 digits the whole number
  // needs.
  r = toHost(TQZ_C_UBIGINT, TQZ_SQLVELK_VARCHAR, raw(std::uint64_t{18446744073709551615u}), 10, col(1208));
  EXPECT_EQ(r.rc, rc::kConvHostFieldTooSmall);
  EXPECT_EQ(r.outLen, 20u);
  EXPECT_EQ(hex(r.out), "000A" + hex(ascii("1844674407")));
  r = toHost(TQZ_C_SHORT, TQZ_SQLVELK_CHAR, raw(std::int16_t{0}), 1, col(37));
  EXPECT_EQ(hex(r.out), "F0");
  r = toHost(TQZ_C_SHORT, TQZ_SQLVELK_VARGRAPHIC, raw(std::int16_t{-123}), 10, col(13488));
  EXPECT_EQ(hex(r.out), "0004002D0031003200330020");
  EXPECT_EQ(r.outLen, 4u);
  r = toHost(TQZ_C_SHORT, TQZ_SQLVELK_GRAPHIC, raw(std::int16_t{-123}), 6, col(13488));
  EXPECT_EQ(r.rc, rc::kConvHostFieldTooSmall);
  EXPECT_EQ(hex(r.out), "002D00310032");
  EXPECT_EQ(r.outLen, 4u);
  r = toHost(TQZ_C_SHORT, TQZ_SQLVELK_VARGRAPHIC, raw(std::int16_t{-123}), 10, col(37));
  EXPECT_EQ(r.rc, rc::kConvNotSupported);
  EXPECT_EQ(r.outLen, 0u);
  EXPECT_EQ(hex(r.out).substr(0, 4), "0000");
  // Seven bytes hold three whole units. The last byte cannot hold half a unit and keeps its fill
  // value.
  r = toHost(TQZ_C_TINYINT, TQZ_SQLVELK_GRAPHIC, raw(std::int8_t{42}), 7, col(1200));
  EXPECT_EQ(hex(r.out), "003400320020CC");
  // A single has 24 bits of precision, so 4294967295 rounds up to 2^32. The 64-bit maximum below
  // rounds to 2^64 in a double in the same way.
  r = toHost(TQZ_C_ULONG, TQZ_SQLVELK_FLOAT, raw(std::uint32_t{4294967295u}), 4, col());
  EXPECT_EQ(hex(r.out), "4F800000");
  r = toHost(TQZ_C_UBIGINT, TQZ_SQLVELK_FLOAT, raw(std::uint64_t{18446744073709551615u}), 8, col());
  EXPECT_EQ(hex(r.out), "43F0000000000000");
  // Precision 5 with scale 2 has room for three whole digits, so 12345 is refused. With precision
  // 7 it is stored as 1234500.
  r = toHost(TQZ_C_LONG, TQZ_SQLVELK_PACKED_DEC, raw(std::int32_t{12345}), 3, decimal(5, 2));
  EXPECT_EQ(r.rc, rc::kConvOutOfRange);
  EXPECT_EQ(r.outLen, 3u);
  r = toHost(TQZ_C_LONG, TQZ_SQLVELK_PACKED_DEC, raw(std::int32_t{12345}), 4, decimal(7, 2));
  EXPECT_EQ(hex(r.out), "1234500F");
  r = toHost(TQZ_C_LONG, TQZ_SQLVELK_PACKED_DEC, raw(std::int32_t{-7}), 2, decimal(3, 0));
  EXPECT_EQ(hex(r.out), "007D");
  r = toHost(TQZ_C_SHORT, TQZ_SQLVELK_ZONED_DEC, raw(std::int16_t{-12}), 4, decimal(4, 0));
  EXPECT_EQ(hex(r.out), "F0F0F1D2");
  // The value has 17 significant digits and the target holds 16, so the last one is rounded away
  // and reported.
  r = toHost(TQZ_C_BIGINT, TQZ_SQLVELK_DECFLOAT, raw(std::int64_t{12345678901234567}), 8, col(0, 0, 16));
  EXPECT_EQ(r.rc, rc::kConvDecInexact);
  r = toHost(TQZ_C_UBIGINT, TQZ_SQLVELK_DECFLOAT, raw(std::uint64_t{10000000000000000000u}), 8, col(0, 0, 16));
  EXPECT_EQ(r.rc, rc::kConvBinaryTruncated);
  r = toHost(TQZ_C_BIGINT, TQZ_SQLVELK_BOOLEAN, raw(std::int64_t{-1}), 1, col());
  EXPECT_EQ(hex(r.out), "F1");
  r = toHost(TQZ_C_BIGINT, TQZ_SQLVELK_BOOLEAN, raw(std::int64_t{0}), 1, col());
  EXPECT_EQ(hex(r.out), "F0");
  // A locator is copied byte for byte, without the change of byte order that the integer targets
  // get.
  r = toHost(TQZ_C_LONG, TQZ_SQLVELK_BLOB_LOCATOR, fromHex("04030201"), 4, col());
  EXPECT_EQ(hex(r.out), "04030201");
  EXPECT_EQ(r.outLen, 4u);
  r = toHost(TQZ_C_SHORT, TQZ_SQLVELK_BLOB_LOCATOR, raw(std::int16_t{1}), 4, col());
  EXPECT_EQ(r.rc, rc::kConvNotSupported);
  // The unused same-width member is a plain byte swap.
  std::uint64_t outLen = 0;
  unsigned char dst[2];
  // The two bytes differ, so a copy without the swap would show up as 0201 on a little-endian
  // machine.
  const std::int16_t v = 0x0102;
  const TqzDbColInfo c = col();
  const TqzDbConvInfo info{};
  EXPECT_EQ(tqzConv_C_SHORT_to_SQLVELK_SMALLINT(reinterpret_cast<const unsigned char*>(&v), dst, 2, 2, c, c, outLen,
                                                nullptr, info),
            0u);
  EXPECT_EQ(hex(Bytes(dst, dst + 2)), "0102");
}

}  // namespace
