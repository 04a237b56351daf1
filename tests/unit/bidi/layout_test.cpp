// Layout objects: creation and modifiers, setting and getting values, and the
// size and index rules of the transforms.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "bidi/engine.hpp"
#include "bidi_test_util.hpp"

using namespace bidites;

namespace {

// The pair starts at zero because a query can OR bits into what the caller passes in, as the
// option pairs do; the record with name 0 ends the list. A failed query is only recorded as a test
// failure, so the caller then compares whatever the pair holds.
LayoutTextDescriptorRec get(LayoutObject o, std::uint32_t id) {
  LayoutTextDescriptorRec d{0, 0};
  LayoutValueRecord r[2] = {{id, &d}, {0, nullptr}};
  int index = 0;
  EXPECT_EQ(m_getvalues_layout(o, r, &index), 0);
  return d;
}

// A value with a colon gives input then output, so vis:imp sets inp visual and out implicit; a
// single value such as rtl goes to both sides. The shortened keys typ and ori are enough to name
// their settings.
TEST(Modifier, KeyAndValuePrefixesSetBothSides) {
  Layout l("Arabic.420", "@ls typ=vis:imp,ori=rtl");
  ASSERT_NE(l.get(), nullptr);
  const auto t = get(l.get(), TypeOfText);
  EXPECT_EQ(t.inp, TEXT_VISUAL);
  EXPECT_EQ(t.out, TEXT_IMPLICIT);
  const auto o = get(l.get(), Orientation);
  EXPECT_EQ(o.inp, ORIENTATION_RTL);
  EXPECT_EQ(o.out, ORIENTATION_RTL);
}

// The accepted rows show what the parser tolerates: blanks and tabs before @ls, blanks round the
// colon, a colon in place of the equals sign, and stray separators that change nothing. The
// refused rows cover a wrong introducer, an unknown key or value, a missing value on either side
// of the colon, and a key with an extra letter at its end.
TEST(Modifier, ParserCases) {
  struct Case {
    const char* modifier;
    bool created;
    // Rows that expect no object carry zeros here; the loop moves on before reading them.
    std::uint32_t id, in, out;  // a value to check when created
  } cases[] = {
      {"  \t@ls", true, Orientation, ORIENTATION_LTR, ORIENTATION_LTR},
      {"@ls orientation=contextual", true, Orientation, ORIENTATION_CONTEXTUAL, ORIENTATION_CONTEXTUAL},
      {"@ls swapping=no : yes", true, Swapping, SWAPPING_NO, SWAPPING_YES},
      {"@ls shaping=shf", true, TextShaping, TEXT_SHFORM1, TEXT_SHFORM1},
      {"@ls context:rtl", true, Context, CONTEXT_RTL, CONTEXT_RTL},
      {"@ls ,,==::", true, TypeOfText, TEXT_IMPLICIT, TEXT_VISUAL},
      {"ls typ=vis", false, 0, 0, 0},
      {"@lx typ=vis", false, 0, 0, 0},
      {"@ls nosuchkey=vis", false, 0, 0, 0},
      {"@ls typ=sideways", false, 0, 0, 0},
      {"@ls typ", false, 0, 0, 0},
      {"@ls typ=vis:", false, 0, 0, 0},
      {"@ls typ=vis:nope", false, 0, 0, 0},
      {"@ls typeoftextx=vis", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.modifier);
    // Cleared on each pass so that an EINVAL left by an earlier row can't satisfy the check for
    // this one.
    errno = 0;
    Layout l("Arabic.420", c.modifier);
    if (!c.created) {
      EXPECT_EQ(l.get(), nullptr);
      EXPECT_EQ(errno, EINVAL);
      continue;
    }
    // A null object here ends the whole test, not just this row, so the rows after it would go
    // unchecked.
    ASSERT_NE(l.get(), nullptr);
    const auto d = get(l.get(), c.id);
    EXPECT_EQ(d.inp, c.in);
    EXPECT_EQ(d.out, c.out);
  }
}

// Unlike an unknown key or value, a value that parses but that the object doesn't accept doesn't
// prevent creation: Hebrew.424 keeps its nominal numerals. Check mode behaves the same way,
// although setting it directly through its identifier is refused.
TEST(Modifier, ARefusedValueStillCreatesTheObject) {
  Layout hebrew("Hebrew.424", "@ls numerals=national");
  ASSERT_NE(hebrew.get(), nullptr);
  EXPECT_EQ(get(hebrew.get(), Numerals).out, NUMERALS_NOMINAL);
  Layout check("Arabic.420", "@ls checkmode=stream");
  EXPECT_NE(check.get(), nullptr);
}

// Eighteen characters go in and the first fourteen come back. This value is a string, so the
// record points at a character buffer and not at a pair of numbers.
TEST(Modifier, ShapcharsetTakesAtMostFourteenCharacters) {
  Layout l("Arabic.420", "@ls shapcharset=123456789012345678");
  ASSERT_NE(l.get(), nullptr);
  char text[32] = {};
  LayoutValueRecord r[2] = {{ShapeCharset, text}, {0, nullptr}};
  int index = 0;
  ASSERT_EQ(m_getvalues_layout(l.get(), r, &index), 0);
  EXPECT_STREQ(text, "12345678901234");
}

// The errno tells the two creation failures apart: EBADF for the name, EINVAL for a modifier that
// doesn't parse.
TEST(LayoutObject, NameWithoutDotGivesNoObject) {
  errno = 0;
  EXPECT_EQ(m_create_layout("C", nullptr), nullptr);
  EXPECT_EQ(errno, EBADF);
}

// Numerals and shaping start out differently for the two code sets, so a test that relies on a
// starting value must pick its layout name with care.
TEST(LayoutObject, DefaultsDependOnTheCodeSet) {
  Layout arabic("Arabic.420"), hebrew("Hebrew.424");
  EXPECT_EQ(get(arabic.get(), Numerals).out, NUMERALS_CONTEXTUAL);
  EXPECT_EQ(get(arabic.get(), TextShaping).out, TEXT_SHAPED);
  EXPECT_EQ(get(hebrew.get(), Numerals).out, NUMERALS_NOMINAL);
  EXPECT_EQ(get(hebrew.get(), TextShaping).out, TEXT_NOMINAL);
  const auto t = get(hebrew.get(), TypeOfText);
  EXPECT_EQ(t.inp, TEXT_IMPLICIT);
  EXPECT_EQ(t.out, TEXT_VISUAL);
}

// The zeroed record stands for an object that m_create_layout didn't make. Destroying and
// transforming report EBADF, whereas setting values reports EINVAL and also writes the index.
TEST(LayoutObject, BadMagicIsRefused) {
  LayoutObjectRec fake{};
  errno = 0;
  EXPECT_EQ(m_destroy_layout(&fake), -1);
  EXPECT_EQ(errno, EBADF);
  // Starts at 5 so that the -1 afterwards must have been written by the call; no record was
  // reached, so there is no position to name.
  int index = 5;
  EXPECT_EQ(m_setvalues_layout(&fake, nullptr, &index), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(index, -1);
  std::size_t size = 4;
  EXPECT_EQ(m_transform_layout(&fake, "ab", 2, nullptr, &size, nullptr, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(errno, EBADF);
}

// Setting a list is not all or nothing. Records are applied in order until one is refused, and
// index gives its position from zero: here the second orientation, at 1, fails after the first has
// taken effect.
TEST(Values, RefusedRecordStopsTheWalkAndNamesItsPosition) {
  Layout l("Hebrew.424");
  LayoutTextDescriptorRec rtl{ORIENTATION_RTL, ORIENTATION_RTL}, bad{0x7, 0x7}, yes{SWAPPING_YES, SWAPPING_YES};
  // The record after the bad one uses another identifier, so its untouched default shows that the
  // walk ended.
  LayoutValueRecord r[4] = {{Orientation, &rtl}, {Orientation, &bad}, {Swapping, &yes}, {0, nullptr}};
  int index = 0;
  errno = 0;
  EXPECT_EQ(m_setvalues_layout(l.get(), r, &index), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(get(l.get(), Orientation).inp, ORIENTATION_RTL);  // the record before stays
  EXPECT_EQ(get(l.get(), Swapping).inp, SWAPPING_NO);         // the one after is not applied
}

TEST(Values, IdentifiersThatCannotBeSetAreRefused) {
  Layout l("Arabic.420");
  // The list's element type is spelled out so that the identifiers and the plain number share one
  // type in the loop.
  for (std::uint32_t id : std::initializer_list<std::uint32_t>{ActiveDirectional, ActiveShapeEditing, ShapeCharsetSize, ShapeContextSize,
                           InOutTextDescrMask, CheckMode, QueryValueSize, 0x30000001u}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(l.set(id, 1, 1), -1);
  }
}

// Setting the text type has a side effect on another value: with both sides visual, contextual
// numerals drop to nominal, and asking for them again is refused. The first check matters because
// it shows that nominal wasn't the starting value.
TEST(Values, VisualBothSidesTurnContextualNumeralsNominal) {
  Layout l("Arabic.420");
  EXPECT_EQ(get(l.get(), Numerals).out, NUMERALS_CONTEXTUAL);
  EXPECT_EQ(l.set(TypeOfText, TEXT_VISUAL, TEXT_VISUAL), 0);
  EXPECT_EQ(get(l.get(), Numerals).out, NUMERALS_NOMINAL);
  EXPECT_EQ(l.set(Numerals, NUMERALS_NOMINAL, NUMERALS_CONTEXTUAL), -1);
}

// With QueryValueSize ORed into the name, the value pointer receives a byte count in place of the
// value: 8 for an input and output pair, 4 for the others here. All three queries write the same
// variable, and the 8 in the middle shows that the last 4 is a fresh answer.
TEST(Values, SizeQueries) {
  Layout l("Arabic.420");
  std::uint32_t size = 0;
  LayoutValueRecord r[2] = {{ShapeCharset | QueryValueSize, &size}, {0, nullptr}};
  int index = 0;
  ASSERT_EQ(m_getvalues_layout(l.get(), r, &index), 0);
  EXPECT_EQ(size, 4u);
  r[0].name = Orientation | QueryValueSize;
  ASSERT_EQ(m_getvalues_layout(l.get(), r, &index), 0);
  EXPECT_EQ(size, 8u);
  r[0].name = CheckMode | QueryValueSize;
  ASSERT_EQ(m_getvalues_layout(l.get(), r, &index), 0);
  EXPECT_EQ(size, 4u);
}

// An unknown code set name is accepted when set and shows up only when read back, as three
// question marks. The buffer still holds 62211 at that point, so the final match also needs the
// terminator to be written after the third mark.
TEST(Values, ShapcharsetOfANonArabicObjectNamesItsOutputCodeSet) {
  Layout l("Hebrew.424");
  ASSERT_EQ(l.setText(ShapeCharset, "62211"), 0);
  char text[32] = {};
  LayoutValueRecord r[2] = {{ShapeCharset, text}, {0, nullptr}};
  int index = 0;
  ASSERT_EQ(m_getvalues_layout(l.get(), r, &index), 0);
  EXPECT_STREQ(text, "62211");
  ASSERT_EQ(l.setText(ShapeCharset, "99999"), 0);
  ASSERT_EQ(m_getvalues_layout(l.get(), r, &index), 0);
  EXPECT_STREQ(text, "???");
}

// Reading an option pair keeps the caller's bits: 0x1 | 0xB0000000 gives 0xB0000001. A caller who
// wants the bare option word must zero the pair first, as get does.
TEST(Values, OptionPairsAreOredIntoTheCallersPair) {
  Layout l("Arabic.420");
  LayoutTextDescriptorRec d{0x1, 0x2};
  LayoutValueRecord r[2] = {{OptionPair3, &d}, {0, nullptr}};
  int index = 0;
  ASSERT_EQ(m_getvalues_layout(l.get(), r, &index), 0);
  EXPECT_EQ(d.inp, 0xB0000001u);
  EXPECT_EQ(d.out, 0xB0000002u);
  EXPECT_EQ(l.set(OptionPair3, 0x90000000u, 0), -1);  // neither 0, 0xA0000000 nor 0xB0000000
}

// A zero output size is a query, not an E2BIG failure: the call returns 0 and stores the size
// needed, 5 for five characters.
TEST(Transform, OutputSizeZeroAsksForTheSize) {
  Layout l("Arabic.420");
  std::size_t size = 0;
  unsigned char out[8];
  EXPECT_EQ(m_transform_layout(l.get(), "abcde", 5, out, &size, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(size, 5u);
  Layout h("Hebrew.424");
  // The first call stored 5 here, so it must go back to zero for the second call to be a query as
  // well.
  size = 0;
  EXPECT_EQ(m_transform_layout(h.get(), "abcde", 5, out, &size, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(size, 5u);
}

// Five characters reverse end to end, so position 1 goes to 3 and position 3 to 1; that is why
// both index maps hold the same numbers. The parenthesis moves without being mirrored.
TEST(Transform, VisualToVisualWithOppositeOrientationsReverses) {
  Layout l("Unicode.13488");
  ASSERT_EQ(l.set(TypeOfText, TEXT_VISUAL, TEXT_VISUAL), 0);
  ASSERT_EQ(l.set(Orientation, ORIENTATION_LTR, ORIENTATION_RTL), 0);
  const U32 in = utf32(U"ab(cd");
  const Result r = wtransform(l, in);
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(r.text, utf32(U"dc(ba"));
  for (std::size_t i = 0; i < in.size(); ++i) {
    EXPECT_EQ(r.inToOut[i], in.size() - 1 - i);
    EXPECT_EQ(r.outToIn[i], in.size() - 1 - i);
  }
}

// Too little room gives an error and a usable prefix together: with room for four of the six
// characters, the first four are still delivered.
TEST(Transform, InputLongerThanTheOutputIsReportedAndCut) {
  Layout l("Unicode.13488");
  const U32 in = utf32(U"abcdef");
  const Result r = wtransform(l, in, 4);
  EXPECT_EQ(r.rc, -1);
  EXPECT_EQ(r.err, E2BIG);
  EXPECT_EQ(r.text, utf32(U"abcd"));
}

TEST(Transform, InputIndexPastTheInputIsRefused) {
  Layout l("Unicode.13488");
  const U32 in = utf32(U"abc");
  std::uint32_t out[8];
  // Index 4 is one past the end position 3 of the three characters, which is what gets it refused.
  std::size_t size = 8, index = 4;
  errno = 0;
  EXPECT_EQ(m_wtransform_layout(l.get(), in.data(), in.size(), out, &size, nullptr, nullptr, nullptr, &index), -1);
  EXPECT_EQ(errno, EINVAL);
  index = 1;
  // Size is both the room on entry and the count on return, so it is set afresh before each call.
  size = 8;
  EXPECT_EQ(m_wtransform_layout(l.get(), in.data(), in.size(), out, &size, nullptr, nullptr, nullptr, &index), 0);
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(out[0], U'b');
  // The index returns as a position in the whole input, not a count of characters handled:
  // starting at 1 and taking two characters ends at 3.
  EXPECT_EQ(index, 3u);
}

// A null output is refused when a size comes with it, while a null input with no output arguments
// succeeds and does nothing that the caller can see.
TEST(Transform, NullOutputAndNullInput) {
  Layout l("Unicode.13488");
  const U32 in = utf32(U"abc");
  std::size_t size = 8;
  errno = 0;
  EXPECT_EQ(m_wtransform_layout(l.get(), in.data(), in.size(), nullptr, &size, nullptr, nullptr, nullptr, nullptr),
            -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(m_wtransform_layout(l.get(), nullptr, 3, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
}

TEST(Transform, SizeOfAllOnesReadsUpToTheTerminator) {
  Layout l("Unicode.13488");
  // The zero at position 2 ends the text; the c and d behind it would raise the count if the
  // reading went on. The terminator itself is not counted.
  const U32 in{U'a', U'b', 0, U'c', U'd'};
  std::uint32_t out[8];
  std::size_t size = 8;
  EXPECT_EQ(m_wtransform_layout(l.get(), in.data(), static_cast<std::size_t>(-1), out, &size, nullptr, nullptr,
                                nullptr, nullptr),
            0);
  EXPECT_EQ(size, 2u);
}

TEST(Reorder, LatinThenHebrewComesOutWithTheHebrewReversed) {
  Layout l("Unicode.13488");
  const Result r = wtransform(l, utf32(U"abcאבג"));
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(r.text, utf32(U"abcגבא"));
  // Levels are compared whole here, so the top bit must be clear in each of them.
  const std::vector<unsigned char> levels{0, 0, 0, 1, 1, 1};
  EXPECT_EQ(r.levels, levels);
}

// The digits sit at level 2 inside level 1 text. Reversing 12 and then the whole line restores the
// digits' own order while the two letters trade places.
TEST(Reorder, DigitsBetweenHebrewLettersKeepTheirOrder) {
  Layout l("Unicode.13488");
  const Result r = wtransform(l, utf32(U"א12ב"));
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(r.text, utf32(U"ב12א"));
  // The mask drops the top bit, which is a flag and not part of the level.
  EXPECT_EQ(r.levels[1] & 0x7F, 2);
}

TEST(Reorder, EmbeddingControlOpensNoEmbedding) {
  Layout l("Unicode.13488");
  const Result r = wtransform(l, utf32(U"a\u202Bbc"));
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(r.text, utf32(U"a\u202Bbc"));
}

// With swapping off on both sides, the parenthesis in reversed text comes out mirrored; with
// swapping on for both, it keeps its shape. The second transform uses the same object, so a
// changed value takes effect on the next call.
TEST(Reorder, ParenthesisAtAnOddLevelIsSwapped) {
  Layout l("Unicode.13488");
  const Result r = wtransform(l, utf32(U"אב(ג"));
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(r.text, utf32(U"ג)בא"));
  ASSERT_EQ(l.set(Swapping, SWAPPING_YES, SWAPPING_YES), 0);
  EXPECT_EQ(wtransform(l, utf32(U"אב(ג")).text, utf32(U"ג(בא"));
}

TEST(Reorder, SingleCharacterKeepsItsPositionWithTheLevelTopBitFlipped) {
  Layout l("Unicode.13488");
  const Result r = wtransform(l, utf32(U"א"));
  ASSERT_EQ(r.rc, 0);
  EXPECT_EQ(r.text, utf32(U"א"));
  // Level 1 with the top bit set: 0x80 | 0x01.
  EXPECT_EQ(r.levels[0], 0x81);
}

TEST(Reorder, ImplicitToImplicitKeepsWhatIsDisplayed) {
  // Logical text of a left-to-right line rewritten for a right-to-left line:
  // both show the same visual text.
  const U32 in = utf32(U"ab אב 12");
  Layout conv("Unicode.13488");
  ASSERT_EQ(conv.set(TypeOfText, TEXT_IMPLICIT, TEXT_IMPLICIT), 0);
  ASSERT_EQ(conv.set(Orientation, ORIENTATION_LTR, ORIENTATION_RTL), 0);
  const Result logicalRtl = wtransform(conv, in);
  ASSERT_EQ(logicalRtl.rc, 0);
  Layout showLtr("Unicode.13488"), showRtl("Unicode.13488");
  // The output side is left-to-right so that this result is stored in the same direction as the
  // other one and the two strings can be compared directly.
  ASSERT_EQ(showRtl.set(Orientation, ORIENTATION_RTL, ORIENTATION_LTR), 0);
  EXPECT_EQ(wtransform(showRtl, logicalRtl.text).text, wtransform(showLtr, in).text);
}

}  // namespace

namespace {

// Through the single-byte entry the output size counts bytes, also when the
// output code set is Unicode and each character takes four of them.
TEST(Transform, SingleByteEntryWithUnicodeOutputStaysInsideItsBytes) {
  Layout l("Hebrew.424");
  ASSERT_EQ(l.setText(ShapeCharset, "13488"), 0);
  // Eight bytes of room, then sixteen guard bytes. If the size were taken as eight characters, all
  // four would fit and fill sixteen bytes, overwriting guards 8 to 15.
  std::vector<unsigned char> out(8 + 16, 0xEE);
  std::size_t size = 8;
  errno = 0;
  EXPECT_EQ(m_transform_layout(l.get(), "\xC1\xC2\xC3\xC4", 4, out.data(), &size, nullptr, nullptr, nullptr,
                               nullptr),
            -1);
  EXPECT_EQ(errno, E2BIG);
  EXPECT_EQ(size, 8u);
  for (std::size_t i = 8; i < out.size(); ++i) EXPECT_EQ(out[i], 0xEE) << i;
  std::uint32_t units[2];
  // Copied out because the byte buffer can't properly be read through a 32-bit pointer. Eight
  // bytes hold two whole characters, A and B.
  std::memcpy(units, out.data(), 8);
  EXPECT_EQ(units[0], U'A');
  EXPECT_EQ(units[1], U'B');
}

}  // namespace
