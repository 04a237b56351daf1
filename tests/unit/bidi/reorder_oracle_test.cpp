// Reordering of strong letters, digits and spaces against ICU's ubidi and GNU
// FriBidi.
#include <fribidi.h>
#include <gtest/gtest.h>
#include <unicode/ubidi.h>

#include <map>
#include <random>

#include "bidi_test_util.hpp"

using namespace bidites;

namespace {

// Visual order (display, left to right) as logical positions.
std::vector<int> icuVisual(const U32& text, bool rtl) { return icuVisualMap(text, rtl); }

std::vector<int> fribidiVisual(const U32& text, bool rtl) {
  std::vector<FriBidiChar> s(text.begin(), text.end());
  const auto n = static_cast<FriBidiStrIndex>(s.size());
  std::vector<FriBidiCharType> types(s.size());
  std::vector<FriBidiBracketType> brackets(s.size());
  std::vector<FriBidiLevel> levels(s.size());
  std::vector<FriBidiStrIndex> map(s.size());
  fribidi_get_bidi_types(s.data(), n, types.data());
  fribidi_get_bracket_types(s.data(), n, types.data(), brackets.data());
  FriBidiParType base = rtl ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
  const FriBidiLevel max = fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &base, levels.data());
  EXPECT_GT(max, 0);
  for (FriBidiStrIndex i = 0; i < n; ++i) map[i] = i;
  const FriBidiLevel done =
      fribidi_reorder_line(FRIBIDI_FLAGS_DEFAULT, types.data(), n, 0, base, levels.data(), nullptr, map.data());
  EXPECT_GT(done, 0);
  return std::vector<int>(map.begin(), map.end());
}

std::vector<int> engineVisual(const U32& text, bool rtl) {
  Layout layout("Unicode.13488");
  const std::uint32_t o = rtl ? ORIENTATION_RTL : ORIENTATION_LTR;
  EXPECT_EQ(layout.set(Orientation, o, o), 0);
  const Result r = wtransform(layout, text);
  EXPECT_EQ(r.rc, 0);
  std::vector<int> map(r.outToIn.begin(), r.outToIn.end());
  if (rtl) std::reverse(map.begin(), map.end());  // right-to-left visual text is stored from the right
  return map;
}

const char32_t kAlphabet[] = {U'a', U'b', U'א', U'ב', U'ا', U'ب', U'1', U'2', U'١', U'٢', U' '};

std::vector<U32> corpus() {
  std::mt19937 rng(15);
  std::vector<U32> out;
  for (int i = 0; i < 4000; ++i) {
    const int n = 1 + static_cast<int>(rng() % 10);
    U32 t;
    for (int k = 0; k < n; ++k) t.push_back(kAlphabet[rng() % (sizeof kAlphabet / sizeof kAlphabet[0])]);
    out.push_back(t);
  }
  return out;
}

char letterClass(std::uint32_t c) { return classLetter(c); }

// The engine's state tables leave the strong context behind at an Arabic
// digit: after one, a European digit is resolved as if no strong letter came
// before the Arabic digit (impTab_LTR state 1, impTab_RTL state 5, column 4).
// The Unicode algorithm keeps the letter before in mind. Every disagreement
// must show that pattern: an Arabic digit, then (past spaces) a European one.
bool arabicThenEuropeanDigit(const U32& t) {
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (letterClass(t[i]) != 'N') continue;
    std::size_t k = i + 1;
    while (k < t.size() && letterClass(t[k]) == '_') ++k;
    if (k < t.size() && letterClass(t[k]) == 'E') return true;
  }
  return false;
}

TEST(ReorderOracle, StrongLettersDigitsAndSpacesAgreeWithIcuAndFriBidiOutsideTheArabicDigitRows) {
  std::map<std::string, int> unexplained;
  int compared = 0, explained = 0;
  for (bool rtl : {false, true}) {
    for (const U32& t : corpus()) {
      const auto icu = icuVisual(t, rtl);
      if (icu != fribidiVisual(t, rtl)) continue;
      ++compared;
      if (engineVisual(t, rtl) == icu) continue;
      if (arabicThenEuropeanDigit(t)) {
        ++explained;
        continue;
      }
      std::string shape(rtl ? "rtl:" : "ltr:");
      for (auto c : t) shape += letterClass(c);
      ++unexplained[shape];
    }
  }
  EXPECT_GT(compared, 7000);
  EXPECT_LT(explained, compared / 10);
  for (const auto& [shape, n] : unexplained) ADD_FAILURE() << "unexplained disagreement " << shape << " x" << n;
}

struct LevelCase {
  const char* name;
  std::u32string text;
  bool rtl;
  std::vector<unsigned char> engine;  // from the engine's state tables
  std::vector<unsigned char> uba;     // what ICU and FriBidi resolve
};

std::vector<unsigned char> icuLevels(const U32& text, bool rtl) {
  std::u16string s(text.begin(), text.end());
  UErrorCode status = U_ZERO_ERROR;
  UBiDi* b = ubidi_openSized(static_cast<int32_t>(s.size()), 0, &status);
  ubidi_setPara(b, s.data(), static_cast<int32_t>(s.size()), rtl ? 1 : 0, nullptr, &status);
  const UBiDiLevel* l = ubidi_getLevels(b, &status);
  std::vector<unsigned char> out(l, l + s.size());
  ubidi_close(b);
  return out;
}

// The rows that explain the disagreements above.
TEST(ReorderOracle, EuropeanDigitAfterArabicDigitFollowsTheStateTableRow) {
  const LevelCase cases[] = {
      // impTab_LTR: R -> state 3, AN -> state 1 (level 2), EN in state 1 -> state 0 (level 0).
      {"ltr R AN EN", U"א١1", false, {1, 2, 0}, {1, 2, 2}},
      // impTab_RTL: L -> state 7, AN -> state 5, EN -> state 2, space in state 2 -> state 0 (level 0 + base),
      // where the Unicode algorithm keeps the spaces between two left-to-right runs at level 2.
      {"rtl L AN EN sp L", U"a١1 b", true, {2, 2, 2, 1, 2}, {2, 2, 2, 2, 2}},
  };
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(c.name);
    const U32 t = utf32(c.text);
    EXPECT_EQ(icuLevels(t, c.rtl), c.uba);
    Layout layout("Unicode.13488");
    const std::uint32_t o = c.rtl ? ORIENTATION_RTL : ORIENTATION_LTR;
    ASSERT_EQ(layout.set(Orientation, o, o), 0);
    const Result r = wtransform(layout, t);
    ASSERT_EQ(r.rc, 0);
    std::vector<unsigned char> levels;
    for (unsigned char l : r.levels) levels.push_back(l & 0x7F);
    EXPECT_EQ(levels, c.engine);
  }
}

}  // namespace
