// C CHAR text into host types. Every source sits in a buffer of its exact
// size with no NUL after it, so a member that reads up to a NUL shows under
// AddressSanitizer.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <string>

#include "hostconv_test_util.hpp"
#include "platform/return_codes.hpp"

using namespace hostconvtest;
namespace rc = tqz::rc;

namespace {

// One row of a conversion table. dstLen is the room for data alone: the two-byte prefix of a
// VARCHAR or the four-byte one of a BLOB comes on top of it, so a VARCHAR row with dstLen 4 lists
// six bytes in out. outLen likewise leaves the prefix out, and on a short target it can exceed
// dstLen.
struct Case {
  const char* text;
  int host;
  TqzDbColInfo dst;
  std::uint64_t dstLen;
  std::uint32_t rc;
  std::string out;  // hex of the whole target; ".." for bytes left untouched
  std::uint64_t outLen;
};

// Runs one row through toHost with the source column at CCSID 1208 and compares return code,
// reported length and every target byte. The guard check catches a write outside the target even
// when the bytes inside it match. The trace carries the text and host type, since all rows of a
// table share the same expectation lines.
void run(const Case& c, const TqzDbConvInfo* info = nullptr, int ctype = TQZ_C_CHAR) {
  SCOPED_TRACE(std::string("'") + c.text + "' into host type " + std::to_string(c.host));
  const Result r = toHost(ctype, c.host, ascii(c.text), c.dstLen, c.dst, info, col(1208));
  EXPECT_EQ(r.rc, c.rc);
  EXPECT_EQ(r.outLen, c.outLen);
  EXPECT_TRUE(r.guardsIntact);
  std::string got = hex(r.out);
  const std::string& expected = c.out;
  // A ".." matches only where the target still holds the fill byte CC. If the conversion wrote
  // something else there, the real byte stays in got and the comparison below fails. Both sizes
  // bound the loop, so an output of the wrong length also reaches that comparison instead of being
  // read past its end.
  for (std::size_t i = 0; i + 1 < expected.size() && i + 1 < got.size(); i += 2)
    if (expected.compare(i, 2, "..") == 0 && got.compare(i, 2, "CC") == 0) got.replace(i, 2, "..");
  EXPECT_EQ(got, expected);
}

// The scale moves the decimal point of a binary integer: "1.5" at scale 2 is stored as 150, hex
// 0096.
TqzDbColInfo scaled(std::uint16_t scale) { return col(37, scale); }
// Takes precision first, as in DECIMAL(5,2), while col() wants the scale before the precision.
// Swapping the two here would silently change every decimal row.
TqzDbColInfo decimal(std::uint16_t precision, std::uint16_t scale) { return col(37, scale, precision); }

// Digits lost after the decimal point are cut toward zero, and the shortened value is still
// stored: "12.7" gives 12 and "-7.9" gives -7, both with kConvHostFieldTooSmall. Out of range also
// writes the target. For SMALLINT, 50000 leaves its low 16 bits, C350, while 123456 leaves zeros,
// as do the INTEGER and BIGINT overflows. Text that is no number leaves the target alone. The
// scale is applied before the range check, so "327.68" at scale 2 becomes 32768 and no longer
// fits.
TEST(CharToHost, BinaryIntegers) {
  const Case cases[] = {
      {"  -123  ", TQZ_SQLVELK_SMALLINT, col(), 2, 0, "FF85", 2},
      {"12.7", TQZ_SQLVELK_SMALLINT, col(), 2, rc::kConvHostFieldTooSmall, "000C", 2},
      {"50000", TQZ_SQLVELK_SMALLINT, col(), 2, rc::kConvOutOfRange, "C350", 2},
      {"-50000", TQZ_SQLVELK_SMALLINT, col(), 2, rc::kConvOutOfRange, "3CB0", 2},
      {"123456", TQZ_SQLVELK_SMALLINT, col(), 2, rc::kConvOutOfRange, "0000", 2},
      {"0", TQZ_SQLVELK_SMALLINT, col(), 2, 0, "0000", 2},
      {"0.000", TQZ_SQLVELK_SMALLINT, col(), 2, 0, "0000", 2},
      {"abc", TQZ_SQLVELK_SMALLINT, col(), 2, rc::kConvInvalidChar, "....", 2},
      {"12 34", TQZ_SQLVELK_SMALLINT, col(), 2, rc::kConvInvalidChar, "....", 2},
      // Exponents are applied, not read as the end of the number.
      {"1E3", TQZ_SQLVELK_SMALLINT, col(), 2, 0, "03E8", 2},
      {"-1.5e1", TQZ_SQLVELK_SMALLINT, col(), 2, 0, "FFF1", 2},
      {"2.5E-1", TQZ_SQLVELK_INTEGER, col(), 4, rc::kConvHostFieldTooSmall, "00000000", 4},
      {"2147483647", TQZ_SQLVELK_INTEGER, col(), 4, 0, "7FFFFFFF", 4},
      {"-2147483648", TQZ_SQLVELK_INTEGER, col(), 4, 0, "80000000", 4},
      {"2147483648", TQZ_SQLVELK_INTEGER, col(), 4, rc::kConvOutOfRange, "00000000", 4},
      {"-2147483649", TQZ_SQLVELK_INTEGER, col(), 4, rc::kConvOutOfRange, "00000000", 4},
      {"9223372036854775807", TQZ_SQLVELK_BIGINT, col(), 8, 0, "7FFFFFFFFFFFFFFF", 8},
      {"-9223372036854775808", TQZ_SQLVELK_BIGINT, col(), 8, 0, "8000000000000000", 8},
      {"9223372036854775808", TQZ_SQLVELK_BIGINT, col(), 8, rc::kConvOutOfRange, "0000000000000000", 8},
      {"-7.9", TQZ_SQLVELK_BIGINT, col(), 8, rc::kConvHostFieldTooSmall, "FFFFFFFFFFFFFFF9", 8},
      {"1.5", TQZ_SQLVELK_SMALLINT, scaled(2), 2, 0, "0096", 2},
      {"1.234", TQZ_SQLVELK_SMALLINT, scaled(2), 2, rc::kConvHostFieldTooSmall, "007B", 2},
      {"327.68", TQZ_SQLVELK_SMALLINT, scaled(2), 2, rc::kConvOutOfRange, "8000", 2},
      {"2E-3", TQZ_SQLVELK_INTEGER, scaled(3), 4, 0, "00000002", 4},
      // A target shorter than the integer is refused before anything is written.
      {"1", TQZ_SQLVELK_INTEGER, col(), 3, rc::kConvHostFieldTooSmall, "......", 4},
  };
  for (const Case& c : cases) run(c);
}

// A packed field of precision p takes p/2+1 bytes, so DECIMAL(5,2) needs 3; when only 2 are given,
// nothing is written and outLen still says 3. The last half byte is the sign, F or D; zoned puts
// it in the upper half of the last byte, so -123.4 would end in D4 just as -012.34 does. "123"
// into DECIMAL(3,1) would need the four digits 1230 and is out of range. On invalid text the
// packed target is zeroed, whereas the zoned one stays untouched.
TEST(CharToHost, PackedAndZonedDecimals) {
  const Case cases[] = {
      {"12.345", TQZ_SQLVELK_PACKED_DEC, decimal(5, 2), 3, rc::kConvHostFieldTooSmall, "01234F", 3},
      {"-1", TQZ_SQLVELK_PACKED_DEC, decimal(4, 0), 3, 0, "00001D", 3},
      {"123", TQZ_SQLVELK_PACKED_DEC, decimal(3, 1), 2, rc::kConvOutOfRange, "0000", 2},
      {"x", TQZ_SQLVELK_PACKED_DEC, decimal(3, 1), 2, rc::kConvInvalidChar, "0000", 2},
      {"1.5E2", TQZ_SQLVELK_PACKED_DEC, decimal(5, 2), 3, 0, "15000F", 3},
      {"-0.05", TQZ_SQLVELK_PACKED_DEC, decimal(2, 3), 2, 0, "050D", 2},
      {"9999999999999999999999999999999", TQZ_SQLVELK_PACKED_DEC, decimal(31, 0), 16, 0,
       "9999999999999999999999999999999F", 16},
      {"1", TQZ_SQLVELK_PACKED_DEC, decimal(5, 2), 2, rc::kConvHostFieldTooSmall, "....", 3},
      {"-12.345", TQZ_SQLVELK_ZONED_DEC, decimal(5, 2), 5, rc::kConvHostFieldTooSmall, "F0F1F2F3D4", 5},
      {"1.5E2", TQZ_SQLVELK_ZONED_DEC, decimal(5, 2), 5, 0, "F1F5F0F0F0", 5},
      {"x", TQZ_SQLVELK_ZONED_DEC, decimal(3, 0), 3, rc::kConvInvalidChar, "......", 3},
  };
  for (const Case& c : cases) run(c);
}

// The target length picks the format: 4 bytes for single, 8 for double, and 6 is refused with 8
// reported as the length. A comma is taken as the decimal point. Values beyond the format are
// refused in both directions: 1e39 is above the largest single, near 3.4e38, and 1e-50 is below
// its smallest nonzero value, so it isn't rounded to zero. A refused value leaves the target
// untouched.
TEST(CharToHost, FloatingPoint) {
  const Case cases[] = {
      {"1E999", TQZ_SQLVELK_FLOAT, col(), 8, 0, "7FF0000000000000", 8},
      {"-1E999", TQZ_SQLVELK_FLOAT, col(), 4, 0, "FF800000", 4},
      {"1,5", TQZ_SQLVELK_FLOAT, col(), 8, 0, "3FF8000000000000", 8},
      {"0.1", TQZ_SQLVELK_FLOAT, col(), 4, 0, "3DCCCCCD", 4},
      {"1e39", TQZ_SQLVELK_FLOAT, col(), 4, rc::kConvNotRepresentable, "........", 4},
      {"1e-50", TQZ_SQLVELK_FLOAT, col(), 4, rc::kConvNotRepresentable, "........", 4},
      {"1E400", TQZ_SQLVELK_FLOAT, col(), 8, rc::kConvNotRepresentable, "................", 8},
      {"nan", TQZ_SQLVELK_FLOAT, col(), 8, rc::kConvInvalidChar, "................", 8},
      // Only 1E999 itself stands for infinity; larger exponents are out of range.
      {"1E9999", TQZ_SQLVELK_FLOAT, col(), 8, rc::kConvNotRepresentable, "................", 8},
      {"1", TQZ_SQLVELK_FLOAT, col(), 6, rc::kConvHostFieldTooSmall, "............", 8},
  };
  for (const Case& c : cases) run(c);
}

// The result is one character, F1 or F0, which are the EBCDIC digits 1 and 0. Surrounding blanks
// and a capital letter are accepted, but the whole word has to match: "truest" is refused although
// it starts with a true word. Empty text is refused too, and the code is kConversionNotSupported
// rather than kConvInvalidChar.
TEST(CharToHost, BooleanWords) {
  const Case cases[] = {
      {" yes ", TQZ_SQLVELK_BOOLEAN, col(), 1, 0, "F1", 1},  {"Off", TQZ_SQLVELK_BOOLEAN, col(), 1, 0, "F0", 1},
      {"t", TQZ_SQLVELK_BOOLEAN, col(), 1, 0, "F1", 1},      {"0", TQZ_SQLVELK_BOOLEAN, col(), 1, 0, "F0", 1},
      {"maybe", TQZ_SQLVELK_BOOLEAN, col(), 1, rc::kConversionNotSupported, "..", 1},
      {"", TQZ_SQLVELK_BOOLEAN, col(), 1, rc::kConversionNotSupported, "..", 1},
      {"truest", TQZ_SQLVELK_BOOLEAN, col(), 1, rc::kConversionNotSupported, "..", 1},
  };
  for (const Case& c : cases) run(c);
}

// Each pair of digits makes one byte, and leftover room is filled with 40. A bad digit counts as
// zero and the conversion carries on, so "C1G2" gives C1 02 plus the fill along with
// kConvInvalidChar. An odd last digit is dropped without notice when there is room, as in "C1C2C".
// With a 2-byte target, the fifth digit of "ABCDE" lies past the four that fit, and the result is
// kConvHostFieldTooSmall. Prefix and outLen count the converted bytes, not the fill.
TEST(CharToHost, HexadecimalText) {
  const Case cases[] = {
      {"C1c2", TQZ_SQLVELK_CHAR, col(65535), 4, 0, "C1C24040", 2},
      {"C1G2", TQZ_SQLVELK_CHAR, col(65535), 4, rc::kConvInvalidChar, "C1024040", 2},
      {"C1C2C3", TQZ_SQLVELK_CHAR, col(65535), 2, rc::kConvHostFieldTooSmall, "C1C2", 2},
      {"C1C2C", TQZ_SQLVELK_VARCHAR, col(65535), 4, 0, "0002C1C24040", 2},
      {"ABCDE", TQZ_SQLVELK_BLOB, col(37), 2, rc::kConvHostFieldTooSmall, "00000002ABCD", 2},
      {"0a0B", TQZ_SQLVELK_BLOB, col(37), 3, 0, "000000020A0B40", 2},
  };
  for (const Case& c : cases) run(c);
}

// Format 5 with separator 1 writes yyyy-mm-dd; format 1 writes mm/dd/yy. A timestamp source gives
// up its date, and a time of day or fraction other than zero turns the code into
// kConvDateTimePartLost with the date still written. The two kinds of refusal differ in their
// code: kConvInvalidChar when the fields can't be read, kConvDateNotFormattable when they can but
// name no day, as 2023-02-29 does. Both leave the target alone and report length 0.
TEST(CharToHost, DatesFromEscapeClausesAndIsoText) {
  TqzDbColInfo iso = col(37);
  iso.dateTimeFormat = 5;
  iso.dateTimeSeparator = 1;
  TqzDbColInfo mdy = col(37);
  mdy.dateTimeFormat = 1;
  const std::string leap = hex(ebcdic("2024-02-29"));
  const Case cases[] = {
      {"{d '2024-02-29'}", TQZ_SQLVELK_DATE, iso, 10, 0, leap, 10},
      {"2024-02-29", TQZ_SQLVELK_DATE, iso, 10, 0, leap, 10},
      {"{ts '2024-02-29 00:00:00.000000'}", TQZ_SQLVELK_DATE, iso, 10, 0, leap, 10},
      {"{ts '2024-02-29 10:00:00.000000'}", TQZ_SQLVELK_DATE, iso, 10, rc::kConvDateTimePartLost, leap, 10},
      {"{ts '2024-02-29 00:00:00.5'}", TQZ_SQLVELK_DATE, iso, 10, rc::kConvDateTimePartLost, leap, 10},
      // The output length is the text's, here 8 for mm/dd/yy.
      {"2024-02-29", TQZ_SQLVELK_DATE, mdy, 10, 0, "F0F261F2F961F2F44040", 8},
      {"2024-02-29", TQZ_SQLVELK_DATE, iso, 6, rc::kConvHostFieldTooSmall, "F2F0F2F460F0", 10},
      // Texts that end before the fields do, or hold no digits where they are.
      {"{d '2024-02", TQZ_SQLVELK_DATE, iso, 10, rc::kConvInvalidChar, "....................", 0},
      {"{ts '2024-02-29 10:0", TQZ_SQLVELK_DATE, iso, 10, rc::kConvInvalidChar, "....................", 0},
      {"2024-0x-29", TQZ_SQLVELK_DATE, iso, 10, rc::kConvInvalidChar, "....................", 0},
      // Not a real date.
      {"2023-02-29", TQZ_SQLVELK_DATE, iso, 10, rc::kConvDateNotFormattable, "....................", 0},
      {"{d '2024-13-01'}", TQZ_SQLVELK_DATE, iso, 10, rc::kConvDateNotFormattable, "....................", 0},
  };
  for (const Case& c : cases) run(c);
}

// "29.02.2024" is not in the year-first form, so its characters are converted to the column's code
// page in the order given, without being rearranged to format 5. Ten characters go into 12 bytes,
// and outLen stays 10 because the two blanks of fill are not counted.
TEST(CharToHost, DateTextOfAnotherFormGoesAsItStands) {
  installTables();
  TqzDbColInfo iso = col(37);
  iso.dateTimeFormat = 5;
  TqzDbConvInfo info{};
  info.textCcsid = 1208;
  const Result r = toHost(TQZ_C_CHAR, TQZ_SQLVELK_DATE, ascii("29.02.2024"), 12, iso, &info);
  EXPECT_EQ(r.rc, 0u);
  EXPECT_EQ(r.outLen, 10u);
  EXPECT_EQ(r.out, ebcdic("29.02.2024  "));
  // A UTF-8 column is filled with its own blank.
  const Result utf8 = toHost(TQZ_C_CHAR, TQZ_SQLVELK_DATE, ascii("29.02.2024"), 12, col(1208), &info);
  EXPECT_EQ(utf8.rc, 0u);
  EXPECT_EQ(utf8.out, ascii("29.02.2024  "));
}

// Format 1 writes the 12-hour clock, so five past midnight becomes "12:05 AM". A fraction of one
// microsecond in a timestamp source is enough for kConvDateTimePartLost. A target of 5 bytes gets
// the first five characters and the full length 8. "24:00:00" can be read but is no valid time,
// which gives kConvUnknownTimeFormat; "10:11" lacks its seconds and gives kConvInvalidChar.
TEST(CharToHost, Times) {
  TqzDbColInfo hms = col(37);
  TqzDbColInfo usa = col(37);
  usa.dateTimeFormat = 1;
  const std::string tenEleven = hex(ebcdic("10:11:12"));
  const Case cases[] = {
      {"10:11:12", TQZ_SQLVELK_TIME, hms, 8, 0, tenEleven, 8},
      {"{t '10:11:12'}", TQZ_SQLVELK_TIME, hms, 8, 0, tenEleven, 8},
      {"{ts '2024-02-29 10:11:12'}", TQZ_SQLVELK_TIME, hms, 8, 0, tenEleven, 8},
      {"{ts '2024-02-29 10:11:12.000001'}", TQZ_SQLVELK_TIME, hms, 8, rc::kConvDateTimePartLost, tenEleven,
       8},
      {"00:05:00", TQZ_SQLVELK_TIME, usa, 8, 0, hex(ebcdic("12:05 AM")), 8},
      {"10:11:12", TQZ_SQLVELK_TIME, hms, 5, rc::kConvHostFieldTooSmall, "F1F07AF1F1", 8},
      {"24:00:00", TQZ_SQLVELK_TIME, hms, 8, rc::kConvUnknownTimeFormat, "................", 0},
      {"10:11", TQZ_SQLVELK_TIME, hms, 8, rc::kConvInvalidChar, "................", 0},
      {"{t '10:1", TQZ_SQLVELK_TIME, hms, 8, rc::kConvInvalidChar, "................", 0},
  };
  for (const Case& c : cases) run(c);
}

// The target length decides how many fraction digits are written: 19 characters reach the seconds,
// then come a period and the digits, so 21 holds one digit, 26 six and 29 nine. A target below 19,
// such as 10, gets the leading characters with kConvHostFieldTooSmall and a reported length of 26.
// Month and day may have one digit, and parts that the text leaves out are written as zeros.
TEST(CharToHost, Timestamps) {
  const Case cases[] = {
      {"2024-1-5", TQZ_SQLVELK_TIMESTAMP, col(37), 26, 0, hex(ebcdic("2024-01-05-00.00.00.000000")), 26},
      {"2024-01-05 10:11:12.5", TQZ_SQLVELK_TIMESTAMP, col(37), 26, 0,
       hex(ebcdic("2024-01-05-10.11.12.500000")), 26},
      {"{ts '2024-01-05 10:11:12.123456789'}", TQZ_SQLVELK_TIMESTAMP, col(1208), 29, 0,
       hex(ascii("2024-01-05-10.11.12.123456789")), 29},
      {"2024-01-05 10:11:12.5", TQZ_SQLVELK_TIMESTAMP, col(37), 10, rc::kConvHostFieldTooSmall,
       hex(ebcdic("2024-01-05")), 26},
      {"24", TQZ_SQLVELK_TIMESTAMP, col(1208), 26, 0, hex(ascii("0024-00-00-00.00.00.000000")), 26},
      // Fraction digits beyond the field: zeros are dropped, any other digit
      // refuses the value with nothing written.
      {"2024-01-05 10:11:12.000000000", TQZ_SQLVELK_TIMESTAMP, col(1208), 26, 0,
       hex(ascii("2024-01-05-10.11.12.000000")), 26},
      {"2024-01-05 10:11:12.5000", TQZ_SQLVELK_TIMESTAMP, col(37), 21, 0, hex(ebcdic("2024-01-05-10.11.12.5")),
       21},
      {"{ts '2024-01-05 10:11:12.123456789'}", TQZ_SQLVELK_TIMESTAMP, col(1208), 26, rc::kConvDateTimePartLost,
       std::string(52, '.'), 26},
      {"2024-01-05 10:11:12.5", TQZ_SQLVELK_TIMESTAMP, col(37), 19, rc::kConvDateTimePartLost,
       std::string(38, '.'), 19},
      // No timestamp at all: refused, nothing written.
      {"now", TQZ_SQLVELK_TIMESTAMP, col(1208), 26, rc::kConvInvalidChar, std::string(52, '.'), 0},
      {"hello", TQZ_SQLVELK_TIMESTAMP, col(37), 26, rc::kConvInvalidChar, std::string(52, '.'), 0},
      {"", TQZ_SQLVELK_TIMESTAMP, col(37), 26, rc::kConvInvalidChar, std::string(52, '.'), 0},
  };
  for (const Case& c : cases) run(c);
}

// One source value for every numeric target makes the rows comparable: -12.5 cut to -12 is FFF4,
// at scale 1 it is -125 or FF83, and at scale 2 it is -1250 or FB1E. In the DECFLOAT row the
// coefficient 125 sits in the low ten bits as 0A5, and the exponent -1 is stored with a bias of
// 398, that is as 397.
TEST(CharToHost, EveryNumericTargetReadsTheSourceByItsLength) {
  // The helper hands over "-12.5" in a 5-byte buffer; after it the heap
  // redzone, so a read up to a NUL fails here.
  const struct {
    int host;
    TqzDbColInfo dst;
    std::uint64_t dstLen;
    std::uint32_t rc;
    // Unlike Case, these rows have no ".." notation: each target here is written in full, so the
    // hex is compared directly.
    const char* out;
  } cases[] = {
      {TQZ_SQLVELK_SMALLINT, col(), 2, rc::kConvHostFieldTooSmall, "FFF4"},
      {TQZ_SQLVELK_SMALLINT, scaled(1), 2, 0, "FF83"},
      {TQZ_SQLVELK_INTEGER, col(), 4, rc::kConvHostFieldTooSmall, "FFFFFFF4"},
      {TQZ_SQLVELK_INTEGER, scaled(2), 4, 0, "FFFFFB1E"},
      {TQZ_SQLVELK_BIGINT, col(), 8, rc::kConvHostFieldTooSmall, "FFFFFFFFFFFFFFF4"},
      {TQZ_SQLVELK_PACKED_DEC, decimal(5, 1), 3, 0, "00125D"},
      {TQZ_SQLVELK_ZONED_DEC, decimal(4, 1), 4, 0, "F0F1F2D5"},
      {TQZ_SQLVELK_FLOAT, col(), 8, 0, "C029000000000000"},
      {TQZ_SQLVELK_FLOAT, col(), 4, 0, "C1480000"},
      {TQZ_SQLVELK_DECFLOAT, col(0, 0, 16), 8, 0, "A2340000000000A5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    const Result r = toHost(TQZ_C_CHAR, c.host, ascii("-12.5"), c.dstLen, c.dst);
    EXPECT_EQ(r.rc, c.rc);
    EXPECT_EQ(hex(r.out), c.out);
  }
  // Texts and targets are crossed without regard to whether they fit together, such as a time into
  // DATE or a cut-off escape clause into BOOLEAN. The outcome differs from pair to pair, so the
  // guards are the one thing asserted; a read past the end of the text would stop the run by
  // itself.
  for (const char* text : {"2024-02-29", "{d '2024-02-29'}", "10:11:12", "{ts '2024-02-29 10:11:12.1", "yes"}) {
    for (int host : {TQZ_SQLVELK_DATE, TQZ_SQLVELK_TIME, TQZ_SQLVELK_TIMESTAMP, TQZ_SQLVELK_BOOLEAN}) {
      const Result r = toHost(TQZ_C_CHAR, host, ascii(text), 26, col(37));
      EXPECT_TRUE(r.guardsIntact) << text;
    }
  }
}

// glibc iconv as the oracle of the code-page path.
Bytes iconvTo(const char* to, const std::string& utf8) {
  iconv_t cd = iconv_open(to, "UTF-8");
  // A non-fatal check is needed, because the ASSERT macros return without a value and can't be
  // used in a function that returns Bytes.
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  // Room for the widest target used here: UTF-16 takes two bytes for each ASCII character, and
  // CP037 never takes more bytes than the UTF-8 source. The whole text can therefore go through in
  // one iconv call.
  Bytes out(utf8.size() * 4 + 8);
  // iconv takes a non-const pointer to its input although it does not change the text.
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  char* o = reinterpret_cast<char*>(out.data());
  std::size_t outLeft = out.size();
  iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  // iconv lowers outLeft by what it writes, so the difference is the length of the converted text.
  out.resize(out.size() - outLeft);
  return out;
}

TEST(CharToHost, Utf8TextIntoEbcdicCharMatchesIconv) {
  installTables();
  // The literal is split after \x9F because a hex escape runs on over every hex digit that
  // follows, and the "e" would become part of it. The text has 14 characters but 16 bytes in
  // UTF-8, so a length counted in source bytes shows up as a wrong number below.
  const std::string text = "Gr\xC3\xBC\xC3\x9F" "e, 123 ABC";  // "Grüße, 123 ABC"
  const Bytes cp037 = iconvTo("CP037", text);
  ASSERT_EQ(cp037.size(), 14u);
  // The pad flag matters on this path: with it on, the six bytes after the text are blanks, 40;
  // with it off, they keep the fill value. The length is 14 either way.
  for (bool pad : {true, false}) {
    SCOPED_TRACE(pad ? "pad on" : "pad off");
    TqzDbConvInfo info{};
    info.padOutput = pad;
    const Result r = toHost(TQZ_C_CHAR, TQZ_SQLVELK_CHAR, ascii(text), 20, col(37), &info, col(1208));
    EXPECT_EQ(r.rc, 0u);
    EXPECT_EQ(r.outLen, 14u);
    Bytes expected = cp037;
    expected.resize(20, pad ? 0x40 : kFill);
    EXPECT_EQ(hex(r.out), hex(expected));
    // VARCHAR: the prefix counts the bytes converted.
    const Result v = toHost(TQZ_C_CHAR, TQZ_SQLVELK_VARCHAR, ascii(text), 20, col(37), &info, col(1208));
    EXPECT_EQ(hex(v.out).substr(0, 4), "000E");
    EXPECT_EQ(hex(Bytes(v.out.begin() + 2, v.out.end())), hex(expected));
  }
  // Graphic: UTF-16 units, blank units when padding.
  TqzDbConvInfo info{};
  info.padOutput = 1;
  // The target length is in bytes while the prefix counts characters: 14 characters take 28 of the
  // 32 bytes, the prefix is 000E, and two blank units 0020 fill the rest.
  const Result g = toHost(TQZ_C_CHAR, TQZ_SQLVELK_VARGRAPHIC, ascii(text), 32, col(1200), &info, col(1208));
  EXPECT_EQ(g.rc, 0u);
  // The BE form is named so that iconv writes no byte order mark, which would shift every unit in
  // the comparison.
  Bytes units = iconvTo("UTF-16BE", text);
  EXPECT_EQ(hex(g.out).substr(0, 4), "000E");
  for (std::size_t i = units.size(); i < 32; i += 2) units.insert(units.end(), {0x00, 0x20});
  EXPECT_EQ(hex(Bytes(g.out.begin() + 2, g.out.end())), hex(units));
  // A text cut by its target: the prefix covers only the bytes written.
  const Result cut = toHost(TQZ_C_CHAR, TQZ_SQLVELK_VARCHAR, ascii(text), 5, col(37), &info, col(1208));
  EXPECT_EQ(cut.rc, rc::kBufferOverflow);  // the converter's own code
  EXPECT_EQ(hex(cut.out), "0005" + hex(Bytes(cp037.begin(), cp037.begin() + 5)));
  EXPECT_TRUE(cut.guardsIntact);
}

// A source column whose CCSID has no converter still gets its VARCHAR prefix set to zero, so the
// host reads an empty value instead of a stale length. The bytes after the prefix are deliberately
// not checked here.
TEST(CharToHost, NoConverterLeavesAZeroPrefix) {
  const Result r = toHost(TQZ_C_CHAR, TQZ_SQLVELK_VARCHAR, ascii("abc"), 8, col(37), nullptr, col(4242));
  EXPECT_EQ(r.rc, rc::kConvInvalidChar);
  EXPECT_EQ(r.outLen, 0u);
  EXPECT_EQ(hex(r.out).substr(0, 4), "0000");
}

}  // namespace
