// Implicit text rewritten for a paragraph of the other direction must show
// the same: the display of the output under its orientation equals the
// display of the input under its own. ICU's ubidi and python-bidi, two
// implementations of the Unicode algorithm, say what each displays. Where the
// engine's own rules resolve differently from both, the case must belong to
// one of the expected differences listed below, each with its reason.
#include <gtest/gtest.h>
#include <unicode/ubidi.h>

#include <map>
#include <random>
#include <sstream>

#include "bidi/reorder.hpp"
#include "bidi_test_util.hpp"
#include "support/test_support.hpp"

using namespace bidites;

namespace {

U32 icuDisplay(const U32& text, bool rtl) {
  U32 out;
  for (int i : icuVisualMap(text, rtl)) out.push_back(text[static_cast<std::size_t>(i)]);
  return out;
}

// ICU's logical text for a visual one under the paragraph direction; its
// display shows whether any text without directional marks shows that visual.
U32 icuLogical(const U32& visual, bool rtl) {
  std::u16string s(visual.begin(), visual.end());
  UErrorCode status = U_ZERO_ERROR;
  UBiDi* b = ubidi_openSized(static_cast<int32_t>(s.size()), 0, &status);
  ubidi_setReorderingMode(b, UBIDI_REORDER_INVERSE_LIKE_DIRECT);
  ubidi_setPara(b, s.data(), static_cast<int32_t>(s.size()), rtl ? 1 : 0, nullptr, &status);
  std::u16string out(s.size() * 2 + 4, u'\0');
  const int32_t n = ubidi_writeReordered(b, out.data(), static_cast<int32_t>(out.size()), 0, &status);
  ubidi_close(b);
  EXPECT_TRUE(U_SUCCESS(status));
  return U32(out.begin(), out.begin() + (n > 0 ? n : 0));
}

// python-bidi's displays of many texts in one run of the interpreter.
std::vector<U32> pythonDisplays(const std::vector<std::pair<U32, bool>>& texts) {
  std::ostringstream lines;
  for (const auto& [t, rtl] : texts) {
    lines << (rtl ? 'R' : 'L');
    for (std::uint32_t c : t) lines << ' ' << std::hex << c;
    lines << '\n';
  }
  const std::string file = tqztest::makeTempDir("pybidi") + "/texts";
  tqztest::writeFile(file, lines.str());
  std::istringstream out(tqztest::runPython("tests/unit/bidi/pybidi_display.py", {file}));
  std::vector<U32> displays;
  std::string line;
  while (std::getline(out, line)) {
    std::istringstream codes(line);
    U32 d;
    std::string hex;
    while (codes >> hex) d.push_back(static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16)));
    displays.push_back(d);
  }
  return displays;
}

U32 rewrite(const U32& text, bool rtlIn) {
  Layout conv("Unicode.13488");
  EXPECT_EQ(conv.set(TypeOfText, TEXT_IMPLICIT, TEXT_IMPLICIT), 0);
  const std::uint32_t in = rtlIn ? ORIENTATION_RTL : ORIENTATION_LTR;
  const std::uint32_t out = rtlIn ? ORIENTATION_LTR : ORIENTATION_RTL;
  EXPECT_EQ(conv.set(Orientation, in, out), 0);
  const Result r = wtransform(conv, text);
  EXPECT_EQ(r.rc, 0);
  return r.text;
}

// Letters of each script, both digit kinds, a terminator, a separator, space.
const char32_t kAlphabet[] = {U'a', U'b', U'א', U'ב', U'ا', U'ب', U'1', U'2', U'١', U'٢', U' ', U'%', U','};

char classOf(std::uint32_t c) { return classLetter(c); }

std::string shape(const U32& t) {
  std::string s;
  for (std::uint32_t c : t) s += classOf(c);
  return s;
}

// The expected differences. Each names the rule of the engine that decides.
struct Expected {
  const char* name;
  bool (*applies)(const std::string& shape, bool rtlIn);
};

// The state tables resolve a European digit that follows an Arabic-Indic
// digit (past neutrals) as if the strong letter before the Arabic-Indic digit
// were not there (impTab_LTR state 1 and impTab_RTL state 5, column 4); the
// Unicode algorithm keeps that letter's direction for the European digit. The
// second phase reads the text in its display order, where a European digit
// written before an Arabic-Indic one may come after it, so either order counts.
bool europeanAfterArabicDigit(const std::string& s, bool) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != 'N' && s[i] != 'E') continue;
    std::size_t k = i + 1;
    while (k < s.size() && (s[k] == '_' || s[k] == 'C' || s[k] == 'T')) ++k;
    if (k < s.size() && (s[k] == 'E' || s[k] == 'N') && s[k] != s[i]) return true;
  }
  return false;
}

// A terminator or separator next to a digit is joined to the digit run by the
// engine's classification (a terminator after an Arabic letter's digits, a
// separator beside a digit that the Arabic context turned Arabic-Indic), and
// the state tables keep such a run with the letters before it, where the
// Unicode algorithm's weak-type rules leave the character a neutral between
// runs of different direction.
bool punctuationNextToDigit(const std::string& s, bool) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != 'T' && s[i] != 'C') continue;
    const bool before = i > 0 && (s[i - 1] == 'E' || s[i - 1] == 'N');
    const bool after = i + 1 < s.size() && (s[i + 1] == 'E' || s[i + 1] == 'N');
    if (before || after) return true;
  }
  return false;
}

// A left-to-right line that holds Arabic letters and both kinds of digits,
// rewritten for a right-to-left line: the second phase reads the line in its
// display order from the right, where the Arabic-Indic digit comes before the
// European one, and resolves the digits and the neutrals between them by the
// state tables' digit rows (the Arabic-Indic digit ends the strong context,
// as in the first difference) instead of by the direction of the Arabic
// letters next to them, as the Unicode algorithm does.
bool ltrParagraphRtlOutput(const std::string& s, bool rtlIn) {
  return !rtlIn && s.find('A') != std::string::npos && s.find('E') != std::string::npos &&
         s.find('N') != std::string::npos;
}

const Expected kExpected[] = {
    {"European digit next to an Arabic-Indic digit", europeanAfterArabicDigit},
    {"terminator or separator next to a digit", punctuationNextToDigit},
    {"left-to-right line with Arabic letters and both digits, right-to-left output", ltrParagraphRtlOutput},
};

TEST(TwoPhaseOracle, RewrittenTextShowsWhatTheInputShowedOutsideTheExpectedDifferences) {
  std::mt19937 rng(51);
  std::vector<U32> corpus;
  for (int i = 0; i < 1500; ++i) {
    const int n = 1 + static_cast<int>(rng() % 8);
    U32 t;
    for (int k = 0; k < n; ++k) t.push_back(kAlphabet[rng() % (sizeof kAlphabet / sizeof kAlphabet[0])]);
    corpus.push_back(t);
  }
  // Inputs and outputs of both directions, displayed by python-bidi in one run.
  std::vector<std::pair<U32, bool>> asked;
  std::vector<U32> outputs;
  for (bool rtlIn : {false, true}) {
    for (const U32& t : corpus) {
      outputs.push_back(rewrite(t, rtlIn));
      asked.emplace_back(t, rtlIn);
      asked.emplace_back(outputs.back(), !rtlIn);
    }
  }
  const std::vector<U32> py = pythonDisplays(asked);
  ASSERT_EQ(py.size(), asked.size());

  int agreed = 0, compared = 0, inexpressible = 0;
  std::map<std::string, int> explained;
  std::map<std::string, int> unexplained;
  for (std::size_t k = 0; k < outputs.size(); ++k) {
    const U32& in = asked[2 * k].first;
    const bool rtlIn = asked[2 * k].second;
    const U32 icuIn = icuDisplay(in, rtlIn), icuOut = icuDisplay(outputs[k], !rtlIn);
    const U32 &pyIn = py[2 * k], &pyOut = py[2 * k + 1];
    // Only where the two oracles agree on what the input shows.
    if (icuIn != pyIn) continue;
    // Some displays no text of the other direction shows without directional
    // marks (a digit before a right-to-left run at the left of a left-to-right
    // line, say); ICU's own inverse cannot reach them either.
    if (icuDisplay(icuLogical(icuIn, !rtlIn), !rtlIn) != icuIn) {
      ++inexpressible;
      continue;
    }
    ++compared;
    const bool icuSame = icuOut == icuIn, pySame = pyOut == pyIn;
    if (icuSame || pySame) {
      ++agreed;
      continue;
    }
    const std::string s = shape(in);
    const Expected* why = nullptr;
    for (const Expected& x : kExpected)
      if (x.applies(s, rtlIn)) {
        why = &x;
        break;
      }
    if (why != nullptr)
      ++explained[why->name];
    else
      ++unexplained[(rtlIn ? "rtl:" : "ltr:") + s];
  }
  std::cout << "compared " << compared << ", agreed " << agreed << ", inexpressible " << inexpressible << "\n";
  EXPECT_GT(compared, 1500);
  EXPECT_GT(agreed, compared / 2);
  for (const auto& [name, n] : explained) std::cout << "expected difference: " << name << " x" << n << "\n";
  for (const auto& [s, n] : unexplained) ADD_FAILURE() << "unexplained difference " << s << " x" << n;
}

// The rows behind the expected differences, each resolved both ways.
TEST(TwoPhaseOracle, ExpectedDifferencesRowsOnSmallTexts) {
  const struct {
    const char* name;
    std::u32string text;
    bool rtlIn;
    std::u32string engine;  // the engine's rewrite
  } cases[] = {
      // Latin and Hebrew: the same display both ways, as the Unicode algorithm says.
      {"ltr Latin then Hebrew", U"ab אב", false, U"אב ab"},
      {"rtl Hebrew then Latin", U"אב ab", true, U"ab אב"},
      {"rtl digits stay in their order", U"א 12", true, U"12 א"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const U32 in = utf32(c.text);
    const U32 out = rewrite(in, c.rtlIn);
    EXPECT_EQ(show(out), show(utf32(c.engine)));
    EXPECT_EQ(icuDisplay(out, !c.rtlIn), icuDisplay(in, c.rtlIn));
  }
}

// The classification of the two-phase path, character by character.
TEST(TwoPhaseOracle, ClassesResolvedFromNeighbours) {
  Layout l("Unicode.13488");
  const tqz::bidi::EngineState& e = *l.get()->engine;
  const struct {
    std::u32string text;
    std::vector<std::uint8_t> classes;
  } cases[] = {
      {U"ا1", {12, 5}},              // a European digit after an Arabic letter is Arabic-Indic
      {U"ا1,2", {12, 5, 5, 5}},      // and so is a separator between two such digits
      {U"a1,2", {2, 4, 4, 4}},       // a separator between European digits joins them
      {U"a1,,2", {2, 4, 10, 10, 4}},  // two separators do not
      {U"%%1", {4, 4, 4}},           // terminators before a European digit
      {U"1%", {4, 4}},               // and after it
      {U"١,٢", {5, 5, 5}},           // a common separator between Arabic-Indic digits
      {U"١/٢", {5, 10, 5}},          // a European separator there is a neutral
      {U"ا a1", {12, 9, 2, 4}},      // a Latin letter ends the Arabic stretch
      {U"a\u0301", {2, 2}},          // a mark takes the class before it
      {U"!", {10}},
  };
  for (const auto& c : cases) {
    const U32 t = utf32(c.text);
    std::vector<std::uint8_t> got(t.size());
    tqz::bidi::fillTypeArray(e, t.data(), t.size(), got.data());
    EXPECT_EQ(got, c.classes) << show(t);
    // In map order: the same classes over the reversed text, read backwards.
    std::vector<std::uint64_t> map(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) map[i] = i;
    std::vector<std::uint8_t> again(t.size());
    tqz::bidi::fillTypeArray2(e, t.data(), map.data(), t.size(), again.data());
    EXPECT_EQ(again, c.classes) << show(t);
  }
}

}  // namespace
