// Arabic shaping: Unicode shaping against ICU's u_shapeArabic, the lam-alef
// placements, tashkeel removal and the code page 864 byte shaper.
#include <gtest/gtest.h>
#include <unicode/ushape.h>

#include <random>

#include "bidi/sbcs.hpp"
#include "bidi/shape_unicode.hpp"
#include "bidi_test_util.hpp"

using namespace bidites;

namespace {

U32 icuShape(const U32& logical, uint32_t options) {
  std::u16string s(logical.begin(), logical.end());
  std::u16string out(s.size() * 2 + 4, 0);
  UErrorCode status = U_ZERO_ERROR;
  const int32_t n = u_shapeArabic(s.data(), static_cast<int32_t>(s.size()), out.data(),
                                  static_cast<int32_t>(out.size()), options, &status);
  EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
  return U32(out.begin(), out.begin() + n);
}

// Logical Arabic text shaped by the engine: implicit to visual right to left,
// which for Arabic letters and spaces keeps the logical order (a visual
// right-to-left line is stored from its right end).
U32 engineShape(const U32& logical) {
  Layout l("Unicode.13488");
  EXPECT_EQ(l.set(TextShaping, TEXT_NOMINAL, TEXT_SHAPED), 0);
  EXPECT_EQ(l.set(Orientation, ORIENTATION_RTL, ORIENTATION_RTL), 0);
  const Result r = wtransform(l, logical);
  EXPECT_EQ(r.rc, 0);
  return r.text;
}

const char32_t kLetters[] = {U'\u0627', U'\u0628', U'\u062A', U'\u062C', U'\u062F', U'\u0631', U'\u0633',
                             U'\u0639', U'\u0641', U'\u0645', U'\u0646', U'\u0647', U'\u0648', U'\u064A',
                             U'\u0629', U'\u0622', U'\u0626', U'\u0649', U' '};

std::vector<U32> words() {
  std::mt19937 rng(104);
  std::vector<U32> out;
  for (int i = 0; i < 1500; ++i) {
    U32 t;
    const int n = 1 + static_cast<int>(rng() % 8);
    for (int k = 0; k < n; ++k) t.push_back(kLetters[rng() % (sizeof kLetters / sizeof kLetters[0])]);
    out.push_back(t);
  }
  return out;
}

TEST(ShapeOracle, ShapedFormsAgreeWithIcu) {
  for (const U32& w : words()) {
    SCOPED_TRACE(show(w));
    EXPECT_EQ(engineShape(w), icuShape(w, U_SHAPE_LETTERS_SHAPE | U_SHAPE_TEXT_DIRECTION_LOGICAL));
  }
}

TEST(ShapeOracle, NominalTurnsIcusFormsBackIntoLetters) {
  for (const U32& w : words()) {
    SCOPED_TRACE(show(w));
    const U32 shaped = icuShape(w, U_SHAPE_LETTERS_SHAPE | U_SHAPE_TEXT_DIRECTION_LOGICAL);
    Layout l("Unicode.13488");
    ASSERT_EQ(l.set(TypeOfText, TEXT_VISUAL, TEXT_IMPLICIT), 0);
    ASSERT_EQ(l.set(TextShaping, TEXT_SHAPED, TEXT_NOMINAL), 0);
    ASSERT_EQ(l.set(Orientation, ORIENTATION_RTL, ORIENTATION_RTL), 0);
    const Result r = wtransform(l, shaped);
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.text, icuShape(shaped, U_SHAPE_LETTERS_UNSHAPE | U_SHAPE_TEXT_DIRECTION_LOGICAL));
  }
}

// Hamza (U+0621) is passed over by the engine's joining (its link is
// transparent), where the Unicode joining classes make it non-joining: the
// letters on both sides of it join through it.
TEST(ShapeOracle, HamzaIsPassedOverUnlikeIcu) {
  const U32 w = utf32(U"\u0628\u0621\u0628");
  EXPECT_EQ(engineShape(w), utf32(U"\uFE91\u0621\uFE90"));
  EXPECT_EQ(icuShape(w, U_SHAPE_LETTERS_SHAPE | U_SHAPE_TEXT_DIRECTION_LOGICAL), utf32(U"\uFE8F\u0621\uFE8F"));
}

TEST(Shape, SingleLetterIsolatedAndTwoJoiningLettersInitialAndFinal) {
  EXPECT_EQ(engineShape(utf32(U" \u0628 ")), utf32(U" \uFE8F "));
  EXPECT_EQ(engineShape(utf32(U"\u0628\u0628")), utf32(U"\uFE91\uFE90"));
}

TEST(Shape, LamAlefInVisualOutput) {
  // Lam-alef mode none: the ligature, and a space where the alef was.
  Layout none("Unicode.13488");
  ASSERT_EQ(none.set(TextShaping, TEXT_NOMINAL, TEXT_SHAPED), 0);
  ASSERT_EQ(none.set(OptionPair3, 0, 0), 0);
  const Result r = wtransform(none, utf32(U"\u0644\u0627"));
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(r.text, utf32(U" \uFEFB"));  // visual: the alef's position (left) holds the filler
  // Automatic mode (the default): the filler is taken out and the line closes
  // up, the freed position becoming a space at the start.
  Layout autoMode("Unicode.13488");
  ASSERT_EQ(autoMode.set(TextShaping, TEXT_NOMINAL, TEXT_SHAPED), 0);
  const Result a = wtransform(autoMode, utf32(U"\u0628\u0644\u0627"));
  ASSERT_EQ(a.rc, 0);
  EXPECT_EQ(a.text, utf32(U" \uFEFC\uFE91"));
}

TEST(Shape, VisualSpecialModeClosesUpRightToLeftText) {
  // Six characters of right-to-left visual text holding two ligatures with
  // their fillers: the four others close up at the start, two spaces at the end.
  Layout l("Unicode.13488");
  ASSERT_EQ(l.set(TypeOfText, TEXT_VISUAL, TEXT_VISUAL), 0);
  ASSERT_EQ(l.set(Orientation, ORIENTATION_RTL, ORIENTATION_RTL), 0);
  ASSERT_EQ(l.set(TextShaping, TEXT_SHAPED, TEXT_NOMINAL), 0);
  ASSERT_EQ(l.set(OptionPair3, 0xA0000000u, 0xA0000000u), 0);
  auto& e = *l.get()->engine;
  const U32 in = utf32(U"\uFEFB\uF8FF\u0628\uFEFB\uF8FF\u0628");
  e.count = in.size();
  e.outSize = in.size();
  e.outOrient = 2;
  ASSERT_TRUE(e.uni2.reserve(in.size()) && e.scratchUnits.reserve(2 * in.size()));
  std::copy(in.begin(), in.end(), e.uni2.data);
  tqz::bidi::HandleLamAlefSpecial(e, *l.get(), 0xF8FF, 0, 2);
  EXPECT_EQ(U32(e.uni2.data, e.uni2.data + in.size()), utf32(U"\uFEFB\u0628\uFEFB\u0628  "));
}

TEST(Shape, ImplicitOutputGrowsByTheLigaturesWhenThereIsRoom) {
  // Visual shaped text with two lam-alef ligatures to implicit nominal text
  // with room for two more characters: each ligature becomes lam and alef.
  Layout l("Unicode.13488");
  ASSERT_EQ(l.set(TypeOfText, TEXT_VISUAL, TEXT_IMPLICIT), 0);
  ASSERT_EQ(l.set(TextShaping, TEXT_SHAPED, TEXT_NOMINAL), 0);
  ASSERT_EQ(l.set(OptionPair3, 0xA0000000u, 0xA0000000u), 0);
  const Result r = wtransform(l, utf32(U"\uFEFB \uFEFB"), 5);
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(r.text, utf32(U"\u0644\u0627 \u0644\u0627"));
}

TEST(Shape, RemovingTashkeelKeepsTheLength) {
  Layout l("Arabic.864");
  U32 t = utf32(U"\u0628\u064E\u0628\u0628\u0628");
  tqz::bidi::tashkeelwb(*l.get()->engine, *l.get(), t.data(), t.size());
  EXPECT_EQ(t, utf32(U" \u0628\u0628\u0628\u0628"));
  ASSERT_EQ(l.set(Orientation, ORIENTATION_RTL, ORIENTATION_RTL), 0);
  t = utf32(U"\u0628\u064E\u0628\u0628\u0628");
  tqz::bidi::tashkeelwb(*l.get()->engine, *l.get(), t.data(), t.size());
  EXPECT_EQ(t, utf32(U"\u0628\u0628\u0628\u0628 "));
}

// The code page 864 byte shaper.
std::vector<unsigned char> shape864(std::vector<unsigned char> b, std::uint32_t option1, std::uint32_t option4,
                                    std::uint32_t value = TEXT_SHAPED) {
  tqz::bidi::BidiShape(b.data(), b.size(), option1, option4, 0, value);
  return b;
}

TEST(Shape864, LamAlefMadda) {
  // Lam 0xE4 then alef madda 0xC2: isolated lam-alef 0xF7 in state L, and
  // 0xA0 where the alef was.
  EXPECT_EQ(shape864({0xE4, 0xC2}, 0, 0x10000000), (std::vector<unsigned char>{0xF7, 0xA0}));
  // 0xA2 folds to 0xC3, the alef of the third group.
  EXPECT_EQ(shape864({0xE4, 0xA2}, 0, 0x10000000), (std::vector<unsigned char>{0xF8, 0xA0}));
  // After a joining letter the connected form 0x9C.
  EXPECT_EQ(shape864({0xA8, 0xE4, 0xC2}, 0, 0x10000000), (std::vector<unsigned char>{0xA8, 0x9C, 0xA0}));
  // Without the ligature option: lam medial, alef in its special form 161.
  EXPECT_EQ(shape864({0xE4, 0xC2}, 0, 0), (std::vector<unsigned char>{0xF5, 161}));
}

TEST(Shape864, SeenAtTheEndOfAWordTakesItsTail) {
  // Seen 0xD3 then a space: three-quarter seen 131 and the tail 0xF6.
  EXPECT_EQ(shape864({0xD3, 0x20}, 0, 0), (std::vector<unsigned char>{131, 0xF6}));
  EXPECT_EQ(shape864({0xD3, 0x20}, 0x40000000, 0), (std::vector<unsigned char>{0xD3, 0x20}));
}

TEST(Shape864, FormsByJoining) {
  // beh 0xA8: isolated between spaces, initial then final when doubled.
  EXPECT_EQ(shape864({0x20, 0xA8, 0x20}, 0, 0), (std::vector<unsigned char>{0x20, 0xCA, 0x20}));
  EXPECT_EQ(shape864({0xA8, 0xA8}, 0, 0), (std::vector<unsigned char>{0xA8, 0xCA}));
}

TEST(Shape864, FixedFormModes) {
  EXPECT_EQ(shape864({0xA8, 0xF6}, 0, 0, TEXT_NOMINAL), (std::vector<unsigned char>{0xCA, 0xA0}));
  EXPECT_EQ(shape864({0xF9, 0x20}, 0, 0, TEXT_NOMINAL), (std::vector<unsigned char>{228, 197}));
  EXPECT_EQ(shape864({0xCA}, 0, 0, TEXT_SHFORM1), (std::vector<unsigned char>{0xA8}));
  EXPECT_EQ(shape864({0x41}, 0, 0, TEXT_SHFORM1), (std::vector<unsigned char>{0x41}));
}

}  // namespace

namespace {

// Implicit output, special mode, room and spaces each short of the ligature
// count but enough together: every ligature gets its filler, the line grows
// into the room, and no position keeps stale text.
TEST(Shape, ImplicitSpecialPlacementLeavesNoStalePositions) {
  Layout l("Unicode.13488");
  ASSERT_EQ(l.set(TypeOfText, TEXT_VISUAL, TEXT_IMPLICIT), 0);
  auto& e = *l.get()->engine;
  const U32 in = utf32(U"  \uFEFB\uFEFB\uFEFB");
  e.count = in.size();
  e.outSize = 7;
  e.outOrient = 1;
  e.outCount = 0;
  ASSERT_TRUE(e.uni2.reserve(7) && e.scratchUnits.reserve(16));
  std::fill(e.uni2.data, e.uni2.data + 7, 0xDEAD);
  std::copy(in.begin(), in.end(), e.uni2.data);
  tqz::bidi::HandleLamAlefSpecial(e, *l.get(), 0xF8FF, 2, 3);
  EXPECT_EQ(e.outCount, 6u);
  EXPECT_EQ(U32(e.uni2.data, e.uni2.data + 6), utf32(U"\uFEFB\uF8FF\uFEFB\uF8FF\uFEFB\uF8FF"));
}

// Shaping state does not carry from one transform to the next.
TEST(Shape, EachTransformStartsAfresh) {
  Layout l("Unicode.13488");
  ASSERT_EQ(l.set(TextShaping, TEXT_NOMINAL, TEXT_SHAPED), 0);
  const U32 word = utf32(U"\u0628\u0628 \u0628");
  const Result first = wtransform(l, word);
  wtransform(l, utf32(U"\u206D\u0628\uFE91"));
  const Result again = wtransform(l, word);
  EXPECT_EQ(first.text, again.text);
  EXPECT_EQ(first.levels, again.levels);
}

}  // namespace

namespace {

// Visual 864 text through a layout object whose shaping sides differ: the
// copy path hands the output bytes to the byte shaper.
TEST(Shape864, VisualCopyPathShapesTheOutputBytes) {
  Layout l("Arabic.864", "@ls typeoftext=visual:visual shaping=nominal:shaped");
  ASSERT_NE(l.get(), nullptr);
  const std::vector<unsigned char> in{0x20, 0xE4, 0xC7, 0x20, 0xD3, 0x20};
  std::vector<unsigned char> out(in.size());
  std::size_t size = out.size();
  ASSERT_EQ(m_transform_layout(l.get(), reinterpret_cast<const char*>(in.data()), in.size(), out.data(), &size,
                               nullptr, nullptr, nullptr, nullptr),
            0);
  // Lam then alef: the lam medial and the special alef (option word 4 is 0);
  // the seen before a space: three-quarter form and its tail.
  EXPECT_EQ(out, (std::vector<unsigned char>{0x20, 0xF5, 165, 0x20, 131, 0xF6}));
  EXPECT_EQ(out, shape864(in, 0, 0));
}

}  // namespace
