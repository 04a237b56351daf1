// The Thai and Vietnamese transforms.
#include <gtest/gtest.h>

#include <cerrno>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "bidi_test_util.hpp"

using namespace bidites;

namespace {

// Runs ThaiTransform and VNTransform over short UTF-32 texts and compares the text, the levels,
// the input-to-output map, the result and errno with fixed values or with ICU. The helpers thai
// and vn build a layout, prefill the buffers, make one call and pack what came back into this
// record, so a test can look at it after the layout is gone. The size query and the small
// character functions are called directly.
struct Out {
  int rc;
  int err;
  U32 text;
  std::vector<unsigned char> levels;
  std::vector<std::uint64_t> inToOut;
};

// room is the capacity offered, in UTF-32 units. The levels and the map are sized by the input,
// since they hold one entry per input character.
Out thai(const U32& in, std::size_t room = 64, const char* modifier = nullptr) {
  Layout l("Thai.TIS-620", modifier);
  Out o{};
  o.text.assign(room, 0);
  // An entry the transform leaves unwritten keeps 0xEE or 99, neither of which the tests expect.
  o.levels.assign(in.size(), 0xEE);
  o.inToOut.assign(in.size(), 99);
  std::size_t n = room;
  // Cleared first, so that err cannot hold a value left by an earlier call.
  errno = 0;
  o.rc = ThaiTransform(l.get(), in.data(), in.size(), o.text.data(), &n, o.inToOut.data(), nullptr, o.levels.data());
  o.err = errno;
  // n went in as the capacity and came back as the length written, on failure too, so comparing
  // text also checks the length.
  o.text.resize(n);
  return o;
}

TEST(Thai, ToneMarkOnAConsonant) {
  // The offsets are decimal: 0E48 + 33 is the lowered 0E69, 0E34 + 48 is 0E64, 0E48 + 40 is 0E70
  // and 0E48 + 47 is 0E77. A SARA AM or a leading mark makes the output one longer than the input.
  const struct {
    std::u32string in, out;
  } cases[] = {
      {U"\u0E01\u0E48", U"\u0E01\u0E69"},                  // lowered: no above vowel
      {U"\u0E01\u0E34\u0E48", U"\u0E01\u0E34\u0E48"},      // above vowel in the cell: kept
      {U"\u0E1B\u0E34\u0E48", U"\u0E1B\u0E64\u0E70"},      // tall consonant: vowel + 48, tone + 40
      {U"\u0E1B\u0E48", U"\u0E1B\u0E77"},                  // tall consonant, no vowel: tone + 47
      {U"\u0E01\u0E33", U"\u0E01\u0E6E\u0E32"},            // SARA AM splits
      {U"\u0E2C\u0E33", U"\u0E2C\u0E4D\u0E32"},
      {U"\u0E01\u0E48\u0E33", U"\u0E01\u0E48\u0E6E\u0E32"},  // the lowered tone goes back
      {U"\u0E48", U" \u0E48"},                             // a mark first gets a space
      {U"\u0E0E\u0E38", U"\u0E0E\u0E3C"},                  // below vowel shifts under 0E0E
      {U"\u0E51\u0E52", U"12"},                            // nominal numerals: Thai digits to ASCII
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(show(utf32(c.in)));
    const Out o = thai(utf32(c.in));
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(o.text, utf32(c.out));
  }
}

TEST(Thai, LevelsAndMapOfACell) {
  const Out o = thai(utf32(U"\u0E01\u0E34\u0E48\u0E02"));
  ASSERT_EQ(o.rc, 0);
  // 128 stands at the character that opens a cell, and the two marks stacked on it get 0.
  EXPECT_EQ(o.levels, (std::vector<unsigned char>{128, 0, 0, 128}));
  EXPECT_EQ(o.inToOut, (std::vector<std::uint64_t>{0, 1, 2, 3}));
  const Out spaced = thai(utf32(U"\u0E48\u0E01"));
  EXPECT_EQ(spaced.levels[0], 128);      // a mark written after an inserted space
  // The output is space, mark, consonant, so the second input character lands at index 2.
  EXPECT_EQ(spaced.inToOut[1], 2u);
}

TEST(Thai, LatinLetterEndsTheTransform) {
  const Out o = thai(utf32(U"\u0E01a\u0E02"));
  EXPECT_EQ(o.rc, -1);
  EXPECT_EQ(o.err, EILSEQ);
  // What was converted before the Latin letter is kept; the consonant after it is not reached.
  EXPECT_EQ(o.text, utf32(U"\u0E01"));
}

TEST(Thai, OutputTooSmallAndSizeQuery) {
  // The SARA AM splits, so two characters need three units and a room of 2 fails.
  const Out o = thai(utf32(U"\u0E01\u0E33"), 2);
  EXPECT_EQ(o.rc, -1);
  EXPECT_EQ(o.err, E2BIG);
  Layout l("Thai.TIS-620");
  const U32 in = utf32(U"\u0E01\u0E02\u0E03");
  std::size_t n = 0;
  EXPECT_EQ(ThaiTransform(l.get(), in.data(), in.size(), nullptr, &n, nullptr, nullptr, nullptr), 0);
  // Without an output buffer the call succeeds and reports twice the three input characters.
  EXPECT_EQ(n, 6u);
}

Out vn(const U32& in, std::size_t room = 64) {
  Layout l("Vietnamese.1258");
  Out o{};
  o.text.assign(room, 0);
  o.levels.assign(in.size(), 0xEE);
  o.inToOut.assign(in.size(), 99);
  std::size_t n = room;
  errno = 0;
  o.rc = VNTransform(l.get(), in.data(), in.size(), o.text.data(), &n, o.inToOut.data(), nullptr, o.levels.data());
  o.err = errno;
  o.text.resize(n);
  return o;
}

TEST(Vietnamese, ToneCompositionAgreesWithCanonicalComposition) {
  // These must stay precomposed in the source: a decomposed letter would put its mark into the
  // loop as a vowel of its own.
  const std::u32string vowels = U"AaĂăÂâEeÊêIiOoÔôƠơUuƯưYy";
  const char32_t tones[] = {0x300, 0x301, 0x303, 0x309, 0x323};
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  ASSERT_TRUE(U_SUCCESS(status));
  for (char32_t v : vowels)
    for (char32_t t : tones) {
      icu::UnicodeString s;
      s.append(static_cast<UChar32>(v)).append(static_cast<UChar32>(t));
      const icu::UnicodeString composed = nfc->normalize(s, status);
      // char32At(0) below stands for the whole composition only when it is a single code point.
      ASSERT_EQ(composed.countChar32(), 1);
      const Out o = vn(U32{U'x', v, t});
      ASSERT_EQ(o.rc, 0);
      EXPECT_EQ(o.text, (U32{U'x', static_cast<std::uint32_t>(composed.char32At(0))})) << std::hex << v << " " << t;
      // The x keeps its place, and vowel and tone both map to the one composed letter.
      EXPECT_EQ(o.inToOut, (std::vector<std::uint64_t>{0, 1, 1}));
    }
}

TEST(Vietnamese, Cases) {
  EXPECT_EQ(vn(utf32(U"a\u0300")).text, utf32(U"\u00E0"));
  EXPECT_EQ(vn(utf32(U"a\u0340")).text, utf32(U"\u00E0"));  // U+0340 counts as U+0300
  EXPECT_EQ(vn(utf32(U"\u0102\u0306")).text, utf32(U"\u0102"));
  // A tone with no letter before it becomes a spacing character, here an apostrophe, and opens a
  // cell with level 0x80.
  EXPECT_EQ(vn(utf32(U"\u0301a")).text, utf32(U"'a"));
  EXPECT_EQ(vn(utf32(U"\u0301a")).levels[0], 0x80);
  EXPECT_EQ(vn(utf32(U"b\u0300")).text, utf32(U"b\u0300"));  // no composed letter: appended
  EXPECT_EQ(VNcomposedTone(U'A', 0x309), 0x1EA2u);
  EXPECT_EQ(VNcomposedTone(U'a', 0x323), 0x1EA1u);
  EXPECT_EQ(VNcomposedDiac(0x102, 0x306), 0x102u);
  // 0 means that the pair has no composed letter.
  EXPECT_EQ(VNcomposedDiac(0x102, 0x302), 0u);
  EXPECT_EQ(IsEnglish(0xFF), 1);
  EXPECT_EQ(IsVN(0x100), 0);
}

TEST(Vietnamese, EmptyInputAndOutputCapacity) {
  const Out empty = vn(U32{});
  // Empty input is an error here, not an empty success.
  EXPECT_EQ(empty.rc, -1);
  EXPECT_EQ(empty.err, EINVAL);
  const Out small = vn(utf32(U"abc"), 2);
  EXPECT_EQ(small.rc, -1);
  EXPECT_EQ(small.err, E2BIG);
  // The units that fitted are kept, and the reported length is 2.
  EXPECT_EQ(small.text, utf32(U"ab"));
}

}  // namespace
