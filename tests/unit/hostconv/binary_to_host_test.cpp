// C BINARY and DATAXFER bytes into host values: framing, padding, prefixes
// and output lengths; no byte is read past the source or written past the
// target (the helper's exact-size source and guard bytes, under ASan).
#include <gtest/gtest.h>

#include "hostconv_test_util.hpp"
#include "platform/return_codes.hpp"

using namespace hostconvtest;
namespace rc = tqz::rc;

namespace {

TqzDbConvInfo padding(bool on) {
  TqzDbConvInfo info{};
  info.padOutput = on ? 1 : 0;
  return info;
}

// One conversion and its expected result. dstLen counts the data area alone: the VARCHAR row gives
// 2 but expects four bytes, 0002 and then 4142. For the prefixed types outLen leaves the prefix
// out as well.
struct Case {
  const char* what;
  int host;
  Bytes src;
  std::uint64_t dstLen;
  std::uint16_t ccsid;
  bool pad;
  std::uint32_t rc;
  std::uint64_t outLen;
  const char* out;  // hex of prefix and data area; '..' marks a byte left untouched
};

// SCOPED_TRACE puts the row's text into a failure message; without it the shared expectations
// below would not tell which row failed.
void check(const Case& c, const TqzDbColInfo& dstCol) {
  SCOPED_TRACE(c.what);
  const TqzDbConvInfo info = padding(c.pad);
  const Result r = toHost(TQZ_C_BINARY, c.host, c.src, c.dstLen, dstCol, &info);
  EXPECT_EQ(r.rc, c.rc);
  EXPECT_EQ(r.outLen, c.outLen);
  EXPECT_TRUE(r.guardsIntact);
  std::string expected = c.out;
  std::string got = hex(r.out);
  // Two hex digits make one byte, so i steps by 2. Where the expectation has '..' the result is
  // masked at the same place: in "414243.............." the first three bytes are compared and the
  // other seven match whatever the target holds.
  for (std::size_t i = 0; i + 1 < expected.size(); i += 2)
    if (expected.compare(i, 2, "..") == 0) got.replace(i, 2, "..");
  EXPECT_EQ(got, expected);
}

TEST(BinaryToHost, FramingOfEachTargetClass) {
  // Padding is not part of outLen: ABC in a CHAR of 10 reports 3. The byte that completes an odd
  // GRAPHIC copy is counted: 003100 becomes 00310000 and reports 4, then 0020 units fill the rest.
  // Graphic prefixes count two-byte characters, so six bytes give prefix 3.
  const Case cases[] = {
      {"CHAR pads with EBCDIC blanks", TQZ_SQLVELK_CHAR, ascii("ABC"), 10, 37, true, 0, 3, "41424340404040404040"},
      {"CHAR without the pad flag leaves the rest", TQZ_SQLVELK_CHAR, ascii("ABC"), 10, 37, false, 0, 3,
       "414243.............."},
      {"CHAR in UTF-8 pads with ASCII blanks", TQZ_SQLVELK_CHAR, ascii("AB"), 4, 1208, true, 0, 2, "41422020"},
      {"VARCHAR cut to its data area", TQZ_SQLVELK_VARCHAR, ascii("ABCDE"), 2, 37, true, rc::kConvHostFieldTooSmall,
       2, "00024142"},
      {"BINARY pads with zeros", TQZ_SQLVELK_BINARY, fromHex("0102"), 4, 65535, true, 0, 2, "01020000"},
      {"VARBINARY prefix counts bytes", TQZ_SQLVELK_VARBINARY, fromHex("010203"), 5, 65535, true, 0, 3,
       "00030102030000"},
      {"BLOB prefix of 4 bytes", TQZ_SQLVELK_BLOB, fromHex("AABB"), 3, 65535, true, 0, 2, "00000002AABB00"},
      {"CLOB prefix", TQZ_SQLVELK_CLOB, ascii("xy"), 2, 37, true, 0, 2, "000000027879"},
      {"GRAPHIC completes an odd copy and pads", TQZ_SQLVELK_GRAPHIC, fromHex("003100"), 8, 1200, true, 0, 4,
       "0031000000200020"},
      {"GRAPHIC pads DBCS blanks outside UTF-16", TQZ_SQLVELK_GRAPHIC, fromHex("4242"), 4, 300, true, 0, 2,
       "42424040"},
      {"VARGRAPHIC prefix counts characters", TQZ_SQLVELK_VARGRAPHIC, fromHex("003100320033"), 6, 1200, true, 0, 6,
       "0003003100320033"},
      {"DBCLOB prefix counts characters", TQZ_SQLVELK_DBCLOB, fromHex("0031"), 4, 13488, true, 0, 2,
       "0000000100310020"},
      {"SMALLINT takes the host's own bytes", TQZ_SQLVELK_SMALLINT, fromHex("0102"), 2, 0, false, 0, 2, "0102"},
      {"SMALLINT from a longer source takes two bytes", TQZ_SQLVELK_SMALLINT, fromHex("01020304"), 2, 0, false,
       rc::kConvHostFieldTooSmall, 2, "0102"},
      {"INTEGER", TQZ_SQLVELK_INTEGER, fromHex("01020304"), 4, 0, false, 0, 4, "01020304"},
      {"BIGINT", TQZ_SQLVELK_BIGINT, fromHex("0102030405060708"), 8, 0, false, 0, 8, "0102030405060708"},
      {"FLOAT reports the source length", TQZ_SQLVELK_FLOAT, fromHex("3FF0000000000000"), 8, 0, false, 0, 8,
       "3FF0000000000000"},
      {"DATE cut", TQZ_SQLVELK_DATE, ascii("2024-02-29"), 4, 0, false, rc::kConvHostFieldTooSmall, 10, "32303234"},
      {"TIMESTAMP reports the bytes copied", TQZ_SQLVELK_TIMESTAMP, ascii("2024"), 6, 0, false, 0, 4,
       "32303234...."},
      {"DECFLOAT image of 8 bytes", TQZ_SQLVELK_DECFLOAT, fromHex("2238000000000001"), 8, 0, false, 0, 8,
       "2238000000000001"},
      {"DECFLOAT of any other length is refused", TQZ_SQLVELK_DECFLOAT, fromHex("22380000000001"), 8, 0, false,
       rc::kConvNotRepresentable, 0, "................"},
      {"a locator column is binary", TQZ_SQLVELK_BLOB_LOCATOR, fromHex("01020304"), 4, 0, true, 0, 4, "01020304"},
      {"BOOLEAN has no binary form", TQZ_SQLVELK_BOOLEAN, fromHex("F1"), 1, 0, true, rc::kConvNotSupported, 0, ".."},
  };
  for (const Case& c : cases) check(c, col(c.ccsid));
}

TEST(BinaryToHost, PackedAndZonedReportTheColumnLength) {
  // The output length is the host field's, whatever the source length.
  const Result packed = toHost(TQZ_C_BINARY, TQZ_SQLVELK_PACKED_DEC, fromHex("12345F"), 4, col(37, 2, 7));
  EXPECT_EQ(packed.rc, 0u);
  EXPECT_EQ(packed.outLen, 4u);
  // Six zoned digits for a five-byte field: the first five bytes are kept, the sixth is dropped
  // with the too-small code, and the length stays 5.
  const Result zoned = toHost(TQZ_C_BINARY, TQZ_SQLVELK_ZONED_DEC, fromHex("F1F2F3F4F5F6"), 5, col(37, 0, 5));
  EXPECT_EQ(zoned.rc, rc::kConvHostFieldTooSmall);
  EXPECT_EQ(zoned.outLen, 5u);
  EXPECT_EQ(hex(zoned.out), "F1F2F3F4F5");
}

TEST(BinaryToHost, OddGraphicTargetGetsNoBytePastItsEnd) {
  // Seven bytes into a 7-byte GRAPHIC: the half character at the end cannot
  // be completed inside the target, so only three whole characters go in.
  for (std::uint64_t srcLen : {7u, 9u}) {
    // Seven bytes fill the target exactly and nine exceed it, yet both must stop at 6: rounding
    // the odd copy up to 8 would write into the guard bytes.
    SCOPED_TRACE(srcLen);
    const Result r =
        toHost(TQZ_C_BINARY, TQZ_SQLVELK_GRAPHIC, Bytes(srcLen, 0x41), 7, col(1200), nullptr);
    EXPECT_EQ(r.rc, rc::kConvHostFieldTooSmall);
    EXPECT_EQ(r.outLen, 6u);
    EXPECT_TRUE(r.guardsIntact);
    EXPECT_EQ(hex(r.out), "414141414141CC");
  }
  // Fewer bytes than the target: the odd copy is completed inside it.
  const TqzDbConvInfo pad = padding(true);
  // The third byte is completed with 00, giving 4142 4300 and so two characters in the prefix. The
  // pad unit 0020 takes bytes 5 and 6 of the data area.
  const Result r = toHost(TQZ_C_BINARY, TQZ_SQLVELK_VARGRAPHIC, fromHex("414243"), 7, col(1200), &pad);
  EXPECT_EQ(r.rc, 0u);
  EXPECT_EQ(hex(r.out), "0002414243000020CC");  // prefix 2; the pad unit stops before the odd last byte
}

// One source byte is too few for an integer of 2, 4 or 8 bytes. The target of 8 fits all three, so
// the refusal can only come from the source length; reading on would pass the end of the
// exact-size source.
TEST(BinaryToHost, ShortSourceForABinaryIntegerIsRefusedNotOverread) {
  for (int host : {TQZ_SQLVELK_SMALLINT, TQZ_SQLVELK_INTEGER, TQZ_SQLVELK_BIGINT}) {
    SCOPED_TRACE(host);
    const Result r = toHost(TQZ_C_BINARY, host, fromHex("7F"), 8, col());
    EXPECT_EQ(r.rc, rc::kConvHostFieldTooSmall);
    // The return code alone does not tell what was stored: a SMALLINT from four bytes gets the
    // same code but receives the first two.
    EXPECT_EQ(r.out, Bytes(8, kFill)) << "nothing written";
  }
  // A target shorter than the integer is refused too.
  const Result r = toHost(TQZ_C_BINARY, TQZ_SQLVELK_INTEGER, fromHex("01020304"), 2, col());
  EXPECT_EQ(r.rc, rc::kConvHostFieldTooSmall);
  EXPECT_EQ(r.out, Bytes(2, kFill));
}

// The last character carries both digit and sign: 's' is 73 in ASCII and becomes D3, 'p' is 70 and
// becomes D0. Short values are right-aligned behind F0 digits, so 12s in five bytes is F0F0F1F2D3.
TEST(DataxferToHost, ZonedFieldFromTheAsciiForm) {
  const struct {
    const char* src;
    std::uint64_t dstLen;
    std::uint32_t rc;
    const char* out;
  } cases[] = {
      {"12s", 5, 0, "F0F0F1F2D3"},            // 's' is a negative 3
      {"123", 3, 0, "F1F2F3"},
      {"12345", 3, rc::kConvHostFieldTooSmall, "F1F2F3"},  // the first bytes, right-aligned
      {"p", 2, 0, "F0D0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.src);
    const Result r = toHost(TQZ_C_DATAXFER, TQZ_SQLVELK_ZONED_DEC, ascii(c.src), c.dstLen, col(37, 0, 5));
    EXPECT_EQ(r.rc, c.rc);
    EXPECT_EQ(r.outLen, c.dstLen);
    EXPECT_EQ(hex(r.out), c.out);
  }
}

TEST(DataxferToHost, PassesHostBytesThroughOrSwapsThem) {
  // The text is EBCDIC already, so C1C2 must arrive unchanged behind its prefix; the rest of the
  // data area is not compared.
  const Result varchar = toHost(TQZ_C_DATAXFER, TQZ_SQLVELK_VARCHAR, ebcdic("AB"), 4, col(37));
  EXPECT_EQ(varchar.rc, 0u);
  EXPECT_EQ(hex(varchar.out).substr(0, 8), "0002C1C2");
  // A SMALLINT comes with its low byte first and is swapped to 0102, but a locator keeps the byte
  // order it came in.
  const Result smallint = toHost(TQZ_C_DATAXFER, TQZ_SQLVELK_SMALLINT, fromHex("0201"), 2, col());
  EXPECT_EQ(hex(smallint.out), "0102");
  const Result locator = toHost(TQZ_C_DATAXFER, TQZ_SQLVELK_CLOB_LOCATOR, fromHex("04030201"), 4, col());
  EXPECT_EQ(hex(locator.out), "04030201");
  // Host bytes are counted: a locator needs four of them.
  const Result shortLocator = toHost(TQZ_C_DATAXFER, TQZ_SQLVELK_CLOB_LOCATOR, fromHex("0403"), 4, col());
  EXPECT_EQ(shortLocator.rc, rc::kConvHostFieldTooSmall);
  EXPECT_EQ(shortLocator.out, Bytes(4, kFill));
  const Result unsupported = toHost(TQZ_C_DATAXFER, TQZ_SQLVELK_CHAR, ebcdic("AB"), 4, col(37));
  EXPECT_EQ(unsupported.rc, rc::kConvNotSupported);
}

}  // namespace
