// C WCHAR text into host types: the same results as the narrow text for every
// target that reads the text, the converter fed with the units themselves,
// and hexadecimal digit pairs read from each unit's low byte.
#include <gtest/gtest.h>

#include <string>

#include "hostconv_test_util.hpp"
#include "platform/return_codes.hpp"

using namespace hostconvtest;
namespace rc = tqz::rc;

namespace {

std::u16string widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

TEST(WcharToHost, WideTextGivesTheNarrowResults) {
  TqzDbColInfo iso = col(37);
  iso.dateTimeFormat = 5;
  iso.dateTimeSeparator = 1;
  const struct {
    const char* text;
    int host;
    TqzDbColInfo dst;
    std::uint64_t dstLen;
  } cases[] = {
      {"123", TQZ_SQLVELK_SMALLINT, col(), 2},
      {"-1.5E2", TQZ_SQLVELK_INTEGER, col(), 4},
      {"12.34", TQZ_SQLVELK_SMALLINT, col(37, 1), 2},
      {"99999999999", TQZ_SQLVELK_INTEGER, col(37, 2), 4},
      {"-9223372036854775808", TQZ_SQLVELK_BIGINT, col(), 8},
      {"12.345", TQZ_SQLVELK_PACKED_DEC, col(37, 2, 5), 3},
      {"-12.345", TQZ_SQLVELK_ZONED_DEC, col(37, 2, 5), 5},
      {"0.1", TQZ_SQLVELK_FLOAT, col(), 4},
      {"1E999", TQZ_SQLVELK_FLOAT, col(), 8},
      {"12345678901234567", TQZ_SQLVELK_DECFLOAT, col(0, 0, 16), 8},
      {"{d '2024-02-29'}", TQZ_SQLVELK_DATE, iso, 10},
      {"{ts '2024-02-29 10:00:00.000000'}", TQZ_SQLVELK_DATE, iso, 10},
      {"{t '10:11:12'}", TQZ_SQLVELK_TIME, col(37), 8},
      {"2024-1-5 1:2:3.4", TQZ_SQLVELK_TIMESTAMP, col(37), 26},
      {" yes ", TQZ_SQLVELK_BOOLEAN, col(), 1},
      {"maybe", TQZ_SQLVELK_BOOLEAN, col(), 1},
      {"abc", TQZ_SQLVELK_SMALLINT, col(), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Result narrow = toHost(TQZ_C_CHAR, c.host, ascii(c.text), c.dstLen, c.dst);
    const Result wide = toHost(TQZ_C_WCHAR, c.host, hostconvtest::wide(widen(c.text)), c.dstLen, c.dst);
    EXPECT_EQ(wide.rc, narrow.rc);
    EXPECT_EQ(wide.outLen, narrow.outLen);
    EXPECT_EQ(hex(wide.out), hex(narrow.out));
  }
}

TEST(WcharToHost, UnitsOutsideAsciiAreNoDigits) {
  const Result r = toHost(TQZ_C_WCHAR, TQZ_SQLVELK_SMALLINT, wide(u"12\u0663"), 2, col());  // an Arabic-Indic digit
  EXPECT_EQ(r.rc, rc::kConvInvalidChar);
  EXPECT_EQ(r.out, Bytes(2, kFill));
  // U+0131 is no '1' although its low byte is 0x31.
  EXPECT_EQ(toHost(TQZ_C_WCHAR, TQZ_SQLVELK_INTEGER, wide(u"\u0131"), 4, col()).rc, rc::kConvInvalidChar);
}

TEST(WcharToHost, HexadecimalPairsFromTheLowBytes) {
  Result r = toHost(TQZ_C_WCHAR, TQZ_SQLVELK_BLOB, wide(u"C1C2"), 2, col());
  EXPECT_EQ(r.rc, 0u);
  EXPECT_EQ(hex(r.out), "00000002C1C2");
  r = toHost(TQZ_C_WCHAR, TQZ_SQLVELK_BLOB, wide(u"C1C2C3"), 2, col());
  EXPECT_EQ(r.rc, rc::kConvHostFieldTooSmall);
  EXPECT_EQ(hex(r.out), "00000002C1C2");
  r = toHost(TQZ_C_WCHAR, TQZ_SQLVELK_CHAR, wide(u"c1zz"), 3, col(65535));
  EXPECT_EQ(r.rc, rc::kConvInvalidChar);
  EXPECT_EQ(r.outLen, 2u);
  EXPECT_EQ(hex(r.out), "C10040");
  // An odd byte at the end is no unit.
  Bytes odd = wide(u"0A0B");
  odd.push_back(0x33);
  r = toHost(TQZ_C_WCHAR, TQZ_SQLVELK_VARCHAR, odd, 4, col(65535));
  EXPECT_EQ(r.rc, 0u);
  EXPECT_EQ(hex(r.out), "00020A0B4040");
}

TEST(WcharToHost, ConverterTargetsTakeTheUnitsInTheSourceCcsid) {
  installTables();
  TqzDbConvInfo pad{};
  pad.padOutput = 1;
  const std::string text = "Hello, 42";
  // UTF-16 in the client's order (CCSID 1202) and UTF-8 give the same EBCDIC.
  const Result fromWide = toHost(TQZ_C_WCHAR, TQZ_SQLVELK_CHAR, wide(widen(text)), 12, col(37), &pad, col(1202));
  const Result fromNarrow = toHost(TQZ_C_CHAR, TQZ_SQLVELK_CHAR, ascii(text), 12, col(37), &pad, col(1208));
  EXPECT_EQ(fromWide.rc, 0u);
  EXPECT_EQ(hex(fromWide.out), hex(fromNarrow.out));
  EXPECT_EQ(fromWide.out, [&] {
    Bytes b = ebcdic("Hello, 42");
    b.resize(12, 0x40);
    return b;
  }());
  // VARGRAPHIC: 6 bytes produced give a prefix of 3 characters.
  const Result g = toHost(TQZ_C_WCHAR, TQZ_SQLVELK_VARGRAPHIC, wide(u"abc"), 10, col(1200), nullptr, col(1202));
  EXPECT_EQ(g.rc, 0u);
  EXPECT_EQ(g.outLen, 6u);
  EXPECT_EQ(hex(g.out).substr(0, 16), "0003006100620063");
  // DBCLOB and CLOB never pad.
  const Result d = toHost(TQZ_C_WCHAR, TQZ_SQLVELK_DBCLOB, wide(u"ab"), 8, col(13488), &pad, col(1202));
  EXPECT_EQ(hex(d.out), "0000000200610062CCCCCCCC");
}

}  // namespace
