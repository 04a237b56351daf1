// Host GRAPHIC, VARGRAPHIC and DBCLOB values into C types.
#include <gtest/gtest.h>

#include <string>

#include "hostconv_test_util.hpp"
#include "platform/return_codes.hpp"

using namespace hostconvtest;
namespace rc = tqz::rc;

namespace {

// Digits are read only when the column's CCSID is one of the UTF-16 ones tried here. With CCSID
// 300 the same four source bytes give kConvNotSupported, and the out length is still set to 2, the
// size of the C short, instead of keeping its 0xDEAD start value.
TEST(GraphicNumbers, UnicodeDigitsNarrowAndOtherCcsidsAreRefused) {
  Result r = convert(TQZ_SQLVELK_GRAPHIC, TQZ_C_SHORT, utf16be(u"12"), 2, col(13488));
  EXPECT_EQ(r.rc, rc::kOk);
  EXPECT_EQ(r.as<std::int16_t>(), 12);
  r = convert(TQZ_SQLVELK_GRAPHIC, TQZ_C_SHORT, utf16be(u"12"), 2, col(300));
  EXPECT_EQ(r.rc, rc::kConvNotSupported);
  EXPECT_EQ(r.outLen, 2u);
  for (std::uint16_t ccsid : {1200, 13488, 61952}) {
    // Blanks on both sides and an exponent are part of the accepted number text, so " -1E3 "
    // becomes -1 times 1000.
    r = convert(TQZ_SQLVELK_GRAPHIC, TQZ_C_LONG, utf16be(u" -1E3 "), 4, col(ccsid));
    EXPECT_EQ(r.rc, rc::kOk) << ccsid;
    EXPECT_EQ(r.as<std::int32_t>(), -1000) << ccsid;
  }
}

TEST(GraphicNumbers, UnitsAboveAsciiAreNoDigitsWhateverTheirLowByte) {
  // U+FF11 (full-width one) and U+0131 (dotless i, low byte 0x31 = '1').
  for (const std::u16string& text : {std::u16string(u"\uFF11"), std::u16string(u"\u0131"), std::u16string(u"1\u0132")}) {
    // The last text, "1" followed by U+0132, has the low bytes 0x31 0x32 and would read as 12 if
    // units were simply cut to a byte. Each target type must refuse it.
    for (int ctype : {TQZ_C_SHORT, TQZ_C_DOUBLE, TQZ_C_BIT, TQZ_C_NUMERIC}) {
      const Result r = convert(TQZ_SQLVELK_GRAPHIC, ctype, utf16be(text), 19, col(13488), col(13488, 0, 5));
      EXPECT_EQ(r.rc, rc::kConvInvalidChar) << ctype;
      // A refused text must leave the target untouched, so all 19 bytes still hold the fill value.
      EXPECT_EQ(r.out, Bytes(19, kFill));
    }
  }
}

TEST(GraphicNumbers, BitFollowsTheOdbcRule) {
  // The prefix counts characters, not bytes: 2 announces the four bytes of "00". Leading zeros do
  // not matter, as the value alone decides the bit.
  Result r = convert(TQZ_SQLVELK_VARGRAPHIC, TQZ_C_BIT, withPrefix2(utf16be(u"00"), 2), 1, col(13488));
  EXPECT_EQ(r.rc, rc::kOk);
  EXPECT_EQ(r.out[0], 0);
  r = convert(TQZ_SQLVELK_VARGRAPHIC, TQZ_C_BIT, withPrefix2(utf16be(u"1"), 1), 1, col(13488));
  EXPECT_EQ(r.out[0], 1);
  r = convert(TQZ_SQLVELK_VARGRAPHIC, TQZ_C_BIT, withPrefix2(utf16be(u"10"), 2), 1, col(13488));
  EXPECT_EQ(r.rc, rc::kConvOutOfRange);
  // A value between 0 and 1 is cut to 0 and reported as a lost fraction, while 10 above is out of
  // range altogether.
  r = convert(TQZ_SQLVELK_GRAPHIC, TQZ_C_BIT, utf16be(u"0.25"), 1, col(1200));
  EXPECT_EQ(r.rc, rc::kConvFractionTruncated);
  EXPECT_EQ(r.out[0], 0);
  // The bytes are a valid UTF-16 "1", so the refusal comes from CCSID 835 and not from the text.
  r = convert(TQZ_SQLVELK_GRAPHIC, TQZ_C_BIT, utf16be(u"1"), 1, col(835));
  EXPECT_EQ(r.rc, rc::kConvNotSupported);
}

TEST(GraphicBinary, CopiesAndReportsTheFullLength) {
  // Six source bytes meet a four byte target: the first four are copied, and the out length still
  // names all six so that a caller can see how much room the value needs.
  Result r = convert(TQZ_SQLVELK_GRAPHIC, TQZ_C_BINARY, fromHex("004100420043"), 4, col(13488));
  EXPECT_EQ(hex(r.out), "00410042");
  EXPECT_EQ(r.outLen, 6u);
  EXPECT_EQ(r.rc, rc::kConvBinaryTruncated);
  // The announced 3 is again in characters, giving 6 data bytes. The two prefix bytes are neither
  // copied nor counted.
  r = convert(TQZ_SQLVELK_VARGRAPHIC, TQZ_C_BINARY, withPrefix2(fromHex("004100420043"), 3), 8, col(13488));
  EXPECT_EQ(r.outLen, 6u);
  EXPECT_EQ(r.rc, rc::kOk);
}

TEST(GraphicText, Utf16ToUtf8AndToUtf16) {
  // Eight UTF-16 units, 16 bytes. In UTF-8 they take 14: four ASCII characters of one byte, two of
  // two bytes and two of three.
  const std::u16string text = u"Gr\u00FC\u00DFe \u4E2D\u6587";
  Result r = convert(TQZ_SQLVELK_GRAPHIC, TQZ_C_CHAR, utf16be(text), 32, col(13488), col(1208));
  EXPECT_EQ(r.rc, rc::kOk);
  // The literal is split before the "e" because a hex escape takes in every hex digit that
  // follows, and \x9Fe would be a different, too large character.
  EXPECT_EQ(r.text(), "Gr\xC3\xBC\xC3\x9F" "e \xE4\xB8\xAD\xE6\x96\x87");
  EXPECT_EQ(r.outLen, 14u);
  r = convert(TQZ_SQLVELK_VARGRAPHIC, TQZ_C_WCHAR, withPrefix2(utf16be(text), 8), 32, col(13488), col(1202));
  EXPECT_EQ(r.rc, rc::kOk);
  EXPECT_EQ(r.wide(), text);
  EXPECT_EQ(r.outLen, 16u);
  // Cut: terminated inside the target, full length reported.
  r = convert(TQZ_SQLVELK_DBCLOB, TQZ_C_WCHAR, withPrefix4(utf16be(text), 8), 8, col(13488), col(1202));
  // Eight bytes hold three units and the two byte terminator, so the text stops after the third
  // character.
  EXPECT_EQ(r.wide(), u"Gr\u00FC");
  EXPECT_EQ(r.outLen, 16u);
  EXPECT_TRUE(r.guardsIntact);
}

TEST(GraphicText, OffsetAtOrPastTheEndGivesAnEmptyText) {
  TqzDbColInfo src = col(13488);
  // The offset counts bytes: "AB" is four bytes long, so 4 points exactly at its end.
  src.offset = 4;
  Result r = convert(TQZ_SQLVELK_GRAPHIC, TQZ_C_CHAR, utf16be(u"AB"), 8, src, col(1208));
  EXPECT_EQ(r.rc, rc::kOk);
  EXPECT_EQ(r.text(), "");
  EXPECT_EQ(r.outLen, 0u);
  src.offset = 99;
  r = convert(TQZ_SQLVELK_VARGRAPHIC, TQZ_C_WCHAR, withPrefix2(utf16be(u"AB"), 2), 8, src, col(1202));
  EXPECT_EQ(r.wide(), u"");
  EXPECT_EQ(r.outLen, 0u);
  // Two bytes skip the "A" and not the length prefix, which shows that the offset starts at the
  // data behind the prefix.
  src.offset = 2;
  r = convert(TQZ_SQLVELK_VARGRAPHIC, TQZ_C_CHAR, withPrefix2(utf16be(u"AB"), 2), 8, src, col(1208));
  EXPECT_EQ(r.text(), "B");
}

TEST(GraphicBounds, PrefixesAndLongValues) {
  // A prefix announcing more characters than follow, and an odd byte count.
  Result r = convert(TQZ_SQLVELK_VARGRAPHIC, TQZ_C_LONG, withPrefix2(utf16be(u"42"), 0x7FFF), 4, col(13488));
  // The announced length is limited to the bytes really present, so "42" is still read correctly
  // and nothing behind the source is touched.
  EXPECT_EQ(r.rc, rc::kOk);
  EXPECT_EQ(r.as<std::int32_t>(), 42);
  // Three characters are announced but five bytes follow: two whole units and a single 0x00. The
  // half unit must not count as a character.
  Bytes odd = withPrefix4(utf16be(u"42"), 3);
  odd.push_back(0x00);
  r = convert(TQZ_SQLVELK_DBCLOB, TQZ_C_LONG, odd, 4, col(13488));
  EXPECT_EQ(r.as<std::int32_t>(), 42);
  // The value is padded to n bytes with UTF-16 blanks, a 0x00 at even positions and a 0x20 at odd
  // ones. For 201 and 203 the padding ends in half a unit, which must be ignored too.
  for (std::size_t n : {200, 201, 202, 203, 256}) {
    Bytes v = utf16be(u"-7");
    while (v.size() < n) v.push_back(v.size() % 2 ? 0x20 : 0x00);
    r = convert(TQZ_SQLVELK_GRAPHIC, TQZ_C_LONG, v, 4, col(13488));
    EXPECT_EQ(r.rc, rc::kOk) << n;
    EXPECT_EQ(r.as<std::int32_t>(), -7) << n;
    r = convert(TQZ_SQLVELK_GRAPHIC, TQZ_C_DOUBLE, v, 8, col(13488));
    EXPECT_EQ(r.as<double>(), -7.0) << n;
  }
}

TEST(GraphicDates, StructuresFromUnicodeText) {
  TqzDbColInfo iso = col(13488);
  iso.dateTimeFormat = 5;
  Result r = convert(TQZ_SQLVELK_GRAPHIC, TQZ_C_TYPE_DATE, utf16be(u"2024-02-29"), 6, iso);
  EXPECT_EQ(r.rc, rc::kOk);
  EXPECT_EQ(r.as<TqzDbDate>().month, 2);
  r = convert(TQZ_SQLVELK_GRAPHIC, TQZ_C_TYPE_TIMESTAMP, utf16be(u"2024-02-29-13.45.30.123456"), 16, iso);
  EXPECT_EQ(r.as<TqzDbTimestamp>().second, 30);
  // This column leaves dateTimeFormat as col() made it, and the time with points is still
  // understood.
  TqzDbColInfo hms = col(13488);
  r = convert(TQZ_SQLVELK_GRAPHIC, TQZ_C_TYPE_TIME, utf16be(u"13.45.30"), 6, hms);
  EXPECT_EQ(r.rc, rc::kOk);
  EXPECT_EQ(r.as<TqzDbTime>().minute, 45);
  // A time without its seconds is refused rather than completed with zero.
  r = convert(TQZ_SQLVELK_GRAPHIC, TQZ_C_TYPE_TIME, utf16be(u"13.45"), 6, hms);
  EXPECT_EQ(r.rc, rc::kConvInvalidChar);
}

}  // namespace
