// Host BLOB values as hex text and bytes, and host BOOLEAN values.
#include <gtest/gtest.h>

#include "hostconv_test_util.hpp"
#include "platform/return_codes.hpp"

using namespace hostconvtest;
namespace rc = tqz::rc;

namespace {

// The offset counts value bytes behind the prefix, not hex digits: at(2) on 0102FF gives "FF".
TqzDbColInfo at(std::uint64_t offset) {
  TqzDbColInfo c = col(65535);
  c.offset = offset;
  return c;
}

TEST(BlobText, HexTextCutIsTerminatedWithTheFullLength) {
  const Bytes blob = withPrefix4(fromHex("0102FF"), 3);
  struct Case {
    std::uint64_t size;
    const char* text;
    std::uint64_t outLen;
    std::uint32_t code;
  };
  // Three bytes make six digits, so 7 is the smallest size that holds the whole text. Size 6
  // leaves room for five digits, and narrow text may end in half a byte. outLen stays 6, which
  // tells the caller what the full text needs.
  for (const Case& c : {Case{7, "0102FF", 6, 0}, Case{6, "0102F", 6, rc::kConvCharTruncated},
                        Case{5, "0102", 6, rc::kConvCharTruncated}, Case{1, "", 6, rc::kConvCharTruncated}}) {
    const Result r = convert(TQZ_SQLVELK_BLOB, TQZ_C_CHAR, blob, c.size, at(0));
    EXPECT_EQ(r.text(), c.text) << c.size;
    EXPECT_EQ(r.outLen, c.outLen) << c.size;
    EXPECT_EQ(r.rc, c.code) << c.size;
    EXPECT_TRUE(r.guardsIntact);
  }
  Result r = convert(TQZ_SQLVELK_BLOB, TQZ_C_CHAR, blob, 7, at(2));
  EXPECT_EQ(r.text(), "FF");
  EXPECT_EQ(r.outLen, 2u);
  EXPECT_EQ(r.rc, rc::kOk);
  // With no room even for the terminator the cut is still reported, and the guards must stay
  // intact.
  r = convert(TQZ_SQLVELK_BLOB, TQZ_C_CHAR, blob, 0, at(0));
  EXPECT_EQ(r.rc, rc::kConvCharTruncated);
  EXPECT_TRUE(r.guardsIntact);
}

TEST(BlobText, WideHexText) {
  const Bytes blob = withPrefix4(fromHex("0102FF"), 3);
  Result r = convert(TQZ_SQLVELK_BLOB, TQZ_C_WCHAR, blob, 14, at(0));
  EXPECT_EQ(r.wide(), u"0102FF");
  EXPECT_EQ(r.rc, rc::kOk);
  // 13 bytes hold six whole units. One is the terminator, and of the five left only four are used:
  // wide text ends on a whole byte, unlike the narrow form. outLen counts bytes, 6 digits of 2
  // each.
  r = convert(TQZ_SQLVELK_BLOB, TQZ_C_WCHAR, blob, 13, at(0));
  EXPECT_EQ(r.wide(), u"0102");
  EXPECT_EQ(r.outLen, 12u);
  EXPECT_EQ(r.rc, rc::kConvCharTruncated);
  EXPECT_TRUE(r.guardsIntact);
}

TEST(BlobBytes, CopiesFromTheOffsetAndClampsPrefixAndOffset) {
  const Bytes blob = withPrefix4(fromHex("0102FF"), 3);
  // outLen is what remains from the offset, 2, though only one byte fits. An offset of 9 leaves
  // nothing and is no error, a huge prefix is cut down to the three bytes present, and a source
  // shorter than its prefix is an empty value.
  Result r = convert(TQZ_SQLVELK_BLOB, TQZ_C_BINARY, blob, 1, at(1));
  EXPECT_EQ(hex(r.out), "02");
  EXPECT_EQ(r.outLen, 2u);
  EXPECT_EQ(r.rc, rc::kConvBinaryTruncated);
  r = convert(TQZ_SQLVELK_BLOB, TQZ_C_BINARY, blob, 4, at(9));
  EXPECT_EQ(r.outLen, 0u);
  EXPECT_EQ(r.rc, rc::kOk);
  r = convert(TQZ_SQLVELK_BLOB, TQZ_C_BINARY, withPrefix4(fromHex("0102FF"), 0xFFFFFFF0), 8, at(0));
  EXPECT_EQ(r.outLen, 3u);
  EXPECT_EQ(hex(Bytes(r.out.begin(), r.out.begin() + 3)), "0102FF");
  r = convert(TQZ_SQLVELK_BLOB, TQZ_C_CHAR, fromHex("0000"), 8, at(0));
  EXPECT_EQ(r.text(), "");
  EXPECT_EQ(r.rc, rc::kOk);
}

TEST(Boolean, TextBitNumericAndIntegers) {
  EXPECT_EQ(convert(TQZ_SQLVELK_BOOLEAN, TQZ_C_CHAR, {0xF1}, 2, col()).text(), "1");
  EXPECT_EQ(convert(TQZ_SQLVELK_BOOLEAN, TQZ_C_CHAR, {0xF0}, 2, col()).text(), "0");
  // The byte 00 gives the text "1" but BIT 0, so the two targets cannot share one test for true.
  EXPECT_EQ(convert(TQZ_SQLVELK_BOOLEAN, TQZ_C_CHAR, {0x00}, 2, col()).text(), "1");
  EXPECT_EQ(convert(TQZ_SQLVELK_BOOLEAN, TQZ_C_BIT, {0x00}, 1, col()).out[0], 0);
  EXPECT_EQ(convert(TQZ_SQLVELK_BOOLEAN, TQZ_C_BIT, {0xF1}, 1, col()).out[0], 1);
  Result r = convert(TQZ_SQLVELK_BOOLEAN, TQZ_C_NUMERIC, {0xF1}, 19, col(), col(37, 0, 1));
  EXPECT_EQ(r.rc, rc::kOk);
  // Precision 1, scale 0, sign 1 for plus, then the value 1 in 16 bytes, lowest first.
  EXPECT_EQ(hex(r.out), "01000101000000000000000000000000000000");
  for (int ctype : {TQZ_C_TINYINT, TQZ_C_UTINYINT}) {
    r = convert(TQZ_SQLVELK_BOOLEAN, ctype, {0xF1}, 1, col());
    EXPECT_EQ(r.out[0], 1);
    EXPECT_EQ(r.outLen, 1u);
  }
  for (int ctype : {TQZ_C_BIGINT, TQZ_C_UBIGINT}) {
    r = convert(TQZ_SQLVELK_BOOLEAN, ctype, {0xF1}, 8, col());
    EXPECT_EQ(r.as<std::uint64_t>(), 1u);
  }
  r = convert(TQZ_SQLVELK_BOOLEAN, TQZ_C_WCHAR, {0xF0}, 6, col());
  EXPECT_EQ(r.wide(), u"0");
  // Zeros run past the terminator to the end of the target. One digit and its terminator need four
  // bytes, so size 3 is refused.
  EXPECT_EQ(hex(r.out), "300000000000");
  EXPECT_EQ(r.rc, rc::kOk);
  r = convert(TQZ_SQLVELK_BOOLEAN, TQZ_C_WCHAR, {0xF0}, 3, col());
  EXPECT_EQ(r.rc, rc::kConvHostFieldTooSmall);
}

TEST(Boolean, OneByteCharTargetGetsOnlyTheTerminator) {
  Result r = convert(TQZ_SQLVELK_BOOLEAN, TQZ_C_CHAR, {0xF1}, 1, col());
  EXPECT_EQ(r.rc, rc::kConvCharTruncated);
  EXPECT_EQ(r.out[0], 0);
  EXPECT_TRUE(r.guardsIntact);
  r = convert(TQZ_SQLVELK_BOOLEAN, TQZ_C_CHAR, {0xF1}, 0, col());
  EXPECT_EQ(r.rc, rc::kConvCharTruncated);
  EXPECT_TRUE(r.guardsIntact);
}

TEST(Boolean, EmptySourceOrShortTargetIsRefused) {
  EXPECT_EQ(convert(TQZ_SQLVELK_BOOLEAN, TQZ_C_LONG, {}, 4, col()).rc, rc::kConvInvalidChar);
  // LONG needs four bytes; a target of two is refused, not given half a number.
  const Result r = convert(TQZ_SQLVELK_BOOLEAN, TQZ_C_LONG, {0xF1}, 2, col());
  EXPECT_EQ(r.rc, rc::kConvNotRepresentable);
  EXPECT_TRUE(r.guardsIntact);
}

}  // namespace
