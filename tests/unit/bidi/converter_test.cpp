// Whole conversions through the national-language converter's bidirectional
// pairs, checked against ICU (ubidi, u_shapeArabic and its code-page
// converters).
#include <gtest/gtest.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ushape.h>

#include <string>
#include <vector>

#include "nls/PiNlConverter.hpp"

namespace {

using Bytes = std::vector<unsigned char>;

// Writes the high byte first whatever the byte order of the host, as the converter expects: U+05E9
// becomes 05 E9.
Bytes bigEndian(const std::u16string& s) {
  Bytes b;
  for (char16_t c : s) {
    b.push_back(static_cast<unsigned char>(c >> 8));
    b.push_back(static_cast<unsigned char>(c));
  }
  return b;
}

std::u16string fromBigEndian(const Bytes& b) {
  std::u16string s;
  // The condition needs a whole pair, so an odd last byte is ignored and an empty input gives an
  // empty string.
  for (std::size_t i = 0; i + 1 < b.size(); i += 2) s += static_cast<char16_t>(b[i] << 8 | b[i + 1]);
  return s;
}

// Returns the text in display order, left to right. A paragraph level of 1 makes the line right to
// left and 0 left to right; the option value 0 asks for plain reordering, without mirrored
// brackets.
std::u16string icuVisual(const std::u16string& text, UBiDiLevel paragraph) {
  UErrorCode status = U_ZERO_ERROR;
  UBiDi* b = ubidi_open();
  ubidi_setPara(b, text.data(), static_cast<int32_t>(text.size()), paragraph, nullptr, &status);
  std::u16string out(text.size(), 0);
  const int32_t n = ubidi_writeReordered(b, out.data(), static_cast<int32_t>(out.size()), 0, &status);
  ubidi_close(b);
  EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
  out.resize(n);
  return out;
}

// Shapes or unshapes Arabic letters as the options say. The output has the room of the input and
// is then cut to the length ICU reports, since combining letters can shorten the text.
std::u16string icuShape(const std::u16string& text, uint32_t options) {
  UErrorCode status = U_ZERO_ERROR;
  std::u16string out(text.size(), 0);
  const int32_t n = u_shapeArabic(text.data(), static_cast<int32_t>(text.size()), out.data(),
                                  static_cast<int32_t>(out.size()), options, &status);
  EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
  out.resize(n);
  return out;
}

std::u16string icuDecode(const char* converter, const Bytes& b) {
  UErrorCode status = U_ZERO_ERROR;
  // ICU fills the UTF-16 string directly as little-endian bytes, which gives correct characters
  // only on a little-endian host. The room is passed in bytes and the result comes back in bytes,
  // hence the division by 2 below.
  std::u16string out(b.size() * 2 + 2, 0);
  const int32_t n = ucnv_convert("UTF-16LE", converter, reinterpret_cast<char*>(out.data()),
                                 static_cast<int32_t>(out.size() * 2), reinterpret_cast<const char*>(b.data()),
                                 static_cast<int32_t>(b.size()), &status);
  EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
  out.resize(n / 2);
  return out;
}

Bytes icuEncode(const char* converter, const std::u16string& s) {
  UErrorCode status = U_ZERO_ERROR;
  // Four bytes for each unit is ample for the single-byte code pages used here, and resize then
  // keeps just what was written.
  Bytes out(s.size() * 4 + 4, 0);
  const int32_t n = ucnv_convert(converter, "UTF-16LE", reinterpret_cast<char*>(out.data()),
                                 static_cast<int32_t>(out.size()), reinterpret_cast<const char*>(s.data()),
                                 static_cast<int32_t>(s.size() * 2), &status);
  EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
  out.resize(n);
  return out;
}

struct Converted {
  unsigned rc;
  Bytes out;
};

// Converts UTF-16 to a bidirectional code page with a fresh converter. The output starts as 0xAA
// filler and is cut to bytesWritten, so a wrong count shows up as missing or extra bytes in the
// comparison.
Converted toBidi(unsigned long ccsid, const Bytes& utf16be, std::size_t room) {
  PiNlConverter c(1200, ccsid, true, PiNlConverter::g_pad[0], nullptr, PiNlConverter::kNoSystemObject);
  Converted r{0, Bytes(room, 0xAA)};
  PiNlConversionDetail d;
  r.rc = c.convertUTF16ToBidi(utf16be.data(), r.out.data(), utf16be.size(), room, d);
  r.out.resize(d.bytesWritten);
  return r;
}

// The way back, with the two code pages swapped and the other conversion method; the room is again
// in bytes, and each UTF-16 unit takes two.
Converted fromBidi(unsigned long ccsid, const Bytes& bytes, std::size_t room) {
  PiNlConverter c(ccsid, 1200, true, PiNlConverter::g_pad[0], nullptr, PiNlConverter::kNoSystemObject);
  Converted r{0, Bytes(room, 0xAA)};
  PiNlConversionDetail d;
  r.rc = c.convertBidiToUTF16(bytes.data(), r.out.data(), bytes.size(), room, d);
  r.out.resize(d.bytesWritten);
  return r;
}

// "Peace be upon you, 2024" in Hebrew.
const std::u16string kHebrew = u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05DC\u05D9\u05DB\u05DD 2024";

TEST(BidiConverter, HebrewFrom1200To424IsIcusVisualOrder) {
  const Converted r = toBidi(424, bigEndian(kHebrew), 64);
  ASSERT_EQ(r.rc, 0u);
  // 13488 is contextual (a Hebrew first letter: right to left); 424 is visual left to right.
  EXPECT_EQ(r.out, icuEncode("cp424", icuVisual(kHebrew, 1)));
  // The round trip must restore the logical order. The text has 15 characters, so it takes 30 of
  // the 64 bytes.
  const Converted back = fromBidi(424, r.out, 64);
  ASSERT_EQ(back.rc, 0u);
  EXPECT_EQ(fromBigEndian(back.out), kHebrew);
}

// "Welcome to you 2024" in Arabic, without lam-alef.
const std::u16string kArabic = u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0643\u0645 2024";

// The base letter of a presentation form or letter, and whether the form
// joins the letter after it (initial and medial forms), which is what a 420
// byte tells apart.
std::pair<char16_t, bool> glyph(char16_t c) {
  const std::u16string one(1, c);
  // Unshaping a string of one character gives its base letter; a character that is not a
  // presentation form comes back as it is.
  const std::u16string nominal = icuShape(one, U_SHAPE_LETTERS_UNSHAPE);
  // The decomposition type tells how a presentation form joins. Isolated and final forms give
  // false, and so do plain letters, digits and spaces.
  const int kind = u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE);
  const bool joinsOn = kind == U_DT_INITIAL || kind == U_DT_MEDIAL;
  return {nominal.empty() ? c : nominal[0], joinsOn};
}

TEST(BidiConverter, ArabicFrom13488To420IsShapedVisualText) {
  const Converted r = toBidi(420, bigEndian(kArabic), 64);
  ASSERT_EQ(r.rc, 0u);
  // ICU: visual order of the right-to-left line, then shaped as visual text.
  const std::u16string expected =
      icuShape(icuVisual(kArabic, 1), U_SHAPE_LETTERS_SHAPE | U_SHAPE_TEXT_DIRECTION_VISUAL_LTR);
  const std::u16string got = icuDecode("cp420", r.out);
  // The loop below indexes both strings by the same position, so their lengths must agree before
  // it starts.
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    // The comparison is by base letter and joining instead of by code point, so two forms of a
    // letter that join alike, such as initial and medial, count as equal.
    EXPECT_EQ(glyph(got[i]), glyph(expected[i]));
  }
}

TEST(BidiConverter, ArabicFrom420Back) {
  const Converted there = toBidi(420, bigEndian(kArabic), 64);
  ASSERT_EQ(there.rc, 0u);
  const Converted back = fromBidi(420, there.out, 64);
  ASSERT_EQ(back.rc, 0u);
  EXPECT_EQ(fromBigEndian(back.out), kArabic);
  // ICU's road back: decode, unshape, and take the visual line to logical order.
  const std::u16string icu = icuVisual(icuShape(icuDecode("cp420", there.out),
                                                U_SHAPE_LETTERS_UNSHAPE | U_SHAPE_TEXT_DIRECTION_VISUAL_LTR),
                                       1);
  // Reordering a visual line once more at level 1 brings back the logical text: the letters are
  // reversed a second time, while "2024" keeps its digit order in both passes.
  EXPECT_EQ(icu, kArabic);
}

TEST(BidiConverter, TargetTooSmallGives111) {
  PiNlConverter c(424, 1200, true, PiNlConverter::g_pad[0], nullptr, PiNlConverter::kNoSystemObject);
  // Each of the ten input bytes becomes one two-byte unit, so 20 bytes are needed and the 8
  // provided cannot hold them.
  const Bytes in(10, 0xC1);
  Bytes out(8);
  PiNlConversionDetail d;
  // The flag is set before the call so that the overflow also reports the full length needed, not
  // just the error.
  d.measureOnOverflow = 1;
  EXPECT_EQ(c.convertBidiToUTF16(in.data(), out.data(), in.size(), out.size(), d), 111u);
  EXPECT_EQ(d.requiredLength, 20u);
}

}  // namespace
