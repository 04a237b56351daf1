// Conversions that run in two steps through UTF-16: what they report about
// substitutions is about the caller's text, not the intermediate one.
#include <gtest/gtest.h>

#include "hostcp_test_util.hpp"
#include "tqznl.h"

using namespace hostcptest;

namespace {

class TwoStep : public ::testing::Test {
 protected:
  void SetUp() override { installTables(); }
};

TEST_F(TwoStep, TheCInterfaceReportsTheFirstSubstitutionAtItsOffsetInTheSource) {
  struct Case {
    unsigned long source, target;
    const char* in;
    const char* out;
    unsigned long first;
  } cases[] = {
      // The currency sign of 37 (9F) has no place in 1140, where 9F is the euro.
      {37, 1140, "c1c29fc3", "c1c23fc3", 2},
      // "ABC", the euro sign (three bytes, from offset 3), "D".
      {1208, 37, "414243e282ac44", "c1c2c33fc4", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.source) + " -> " + std::to_string(c.target) + " " + c.in);
    const Bytes in = fromHex(c.in);
    Bytes out(32, 0xAA);
    unsigned long subs = 0, first = 99, needed = 0;
    EXPECT_EQ(tqzNL_ConvertCodePagesEx(c.source, c.target, in.size(), out.size(), in.data(), out.data(), &subs,
                                       &first, &needed, 0),
              6107u);
    out.resize(needed);
    EXPECT_EQ(hex(out), c.out);
    EXPECT_EQ(subs, 1u);
    EXPECT_EQ(first, c.first);
  }
}

// Each row: where the steps substitute, and the source offset the caller must
// get. The two steps are run as the converter dispatches them and directly.
TEST_F(TwoStep, SubstitutionsOfEitherStepAreReportedInSourceBytes) {
  struct Case {
    unsigned long source, target;
    const char* in;
    const char* out;  // null: only the counts are checked
    std::uint64_t count;
    std::uint64_t first;
  } cases[] = {
      // Second step only.
      {37, 1140, "c1c29fc3", "c1c23fc3", 1, 2},
      {37, 1140, "9f", "3f", 1, 0},
      {1208, 37, "414243e282ac44", "c1c2c33fc4", 1, 3},
      {1208, 37, "41c3a9e282ac", "c1513f", 1, 3},  // "A", e-acute (two bytes), the euro
      {1232, 37, "00000041" "00000042" "00000043" "000020ac" "00000044", nullptr, 1, 12},  // UTF-32: four bytes each
      {37, 367, "c1c29fc3", "41427f43", 1, 2},
      // Two halfwidth katakana A (three bytes each), e-acute: 930 has no e-acute.
      {1208, 930, "efbdb1efbdb1c3a9", nullptr, 1, 6},
      // Both steps: an ill-formed UTF-8 byte is replaced in the first step and
      // its replacement again in the second; the euro only in the second.
      {1208, 37, "41ff42e282ac", "c13fc23f", 3, 1},
      {1208, 37, "e282ac41ff", "3fc13f", 3, 0},
      // A byte ASCII lacks, replaced by iconv in the first step and again in the second.
      {367, 37, "41804243", "c13fc2c3", 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.source) + " -> " + std::to_string(c.target) + " " + c.in);
    const PiNlConverter& conv = converter(c.source, c.target);
    ASSERT_TRUE(conv.isSupported());
    const Bytes in = fromHex(c.in);
    Result r = run(conv, in, 64);
    EXPECT_EQ(r.rc, 6107u);
    if (c.out != nullptr) {
      EXPECT_EQ(hex(r.written), c.out);
    }
    EXPECT_EQ(r.d.substitutionCount, c.count);
    EXPECT_EQ(r.d.firstSubstitutionIndex, c.first);

    if (conv.conversionType() != 47) continue;
    PiNlConversionDetail d;
    Bytes out(64);
    EXPECT_EQ(conv.convertTwoStep(in.data(), out.data(), in.size(), out.size(), d), 6107u);
    EXPECT_EQ(d.substitutionCount, c.count);
    EXPECT_EQ(d.firstSubstitutionIndex, c.first);
  }
}

}  // namespace

// Decoders that hold a letter back, to join a mark that may follow it, give
// it up only when told the text has ended: the last letter is not lost.
TEST_F(TwoStep, ALetterHeldBackForAMarkIsNotLostAtTheEndOfTheText) {
  struct Case {
    unsigned long source, target;
    const char* in;
    const char* out;
  } cases[] = {
      {1258, 13488, "41", "0041"},
      {1258, 37, "4142", "c1c2"},
      {1255, 13488, "e0", "05d0"},
      {1258, 1208, "41cc42", "c38042"},  // A and a grave accent joined, then B
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.source) + " -> " + std::to_string(c.target) + " " + c.in);
    const PiNlConverter& conv = converter(c.source, c.target);
    if (!conv.isSupported()) continue;
    Result r = run(conv, fromHex(c.in), 16);
    EXPECT_EQ(hex(r.written), c.out);
  }
  // No room for the held letter: the full point is before it, and measuring
  // counts it.
  const PiNlConverter& conv = converter(1258, 13488);
  if (!conv.isSupported()) return;
  Result r = run(conv, fromHex("4142"), 2);
  EXPECT_EQ(r.rc, 111u);
  EXPECT_EQ(hex(r.written), "0041");
  EXPECT_EQ(r.d.bytesRead, 1u);
  EXPECT_EQ(r.d.requiredLength, 4u);
}
