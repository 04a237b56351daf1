/*
 * Checks the decContext functions: the defaults for each kind, the translation between status bits
 * and their texts, and the moment a status bit raises SIGFPE. The kTexts table is used in both
 * directions, from bit to text and from text to bit. Tests that expect a signal create a
 * TrapCounter first, because an unhandled SIGFPE would end the process; the others use
 * quietContext, which clears the traps.
 */
#include <gtest/gtest.h>

#include "decContext.h"
#include "decimal_test_support.hpp"

namespace {

using dectest::TrapCounter;

struct KindRow {
  int32_t kind;
  int32_t digits, emax, emin;
  rounding round;
  uint32_t traps, status;
  uint8_t clamp;
};

// In the sized formats emin is 1 - emax, for example 1 - 384 = -383. The last three kinds are
// unknown: they get the values of kind 0 plus status 128, Invalid operation. The trap mask 0x22DF
// holds the kTexts bits except Inexact, Clamped, Rounded and Subnormal.
const KindRow kKinds[] = {
    {0, 9, 999999999, -999999999, ROUND_HALF_UP, 0x22DF, 0, 0},
    {32, 7, 96, -95, ROUND_HALF_EVEN, 0, 0, 1},
    {64, 16, 384, -383, ROUND_HALF_EVEN, 0, 0, 1},
    {128, 34, 6144, -6143, ROUND_HALF_EVEN, 0, 0, 1},
    {96, 9, 999999999, -999999999, ROUND_HALF_UP, 0x22DF, 128, 0},
    {1, 9, 999999999, -999999999, ROUND_HALF_UP, 0x22DF, 128, 0},
    {-1, 9, 999999999, -999999999, ROUND_HALF_UP, 0x22DF, 128, 0},
};

TEST(DecContext, EveryKindGetsItsDefaultsAndUnknownKindsTrapInvalidOperation) {
  for (const KindRow& row : kKinds) {
    TrapCounter traps;
    decContext c;
    // The fill pattern exposes a field that decContextDefault leaves unset, which might otherwise
    // pass by chance.
    memset(&c, 0x5A, sizeof c);
    decContextDefault(&c, row.kind);
    SCOPED_TRACE(row.kind);
    EXPECT_EQ(c.digits, row.digits);
    EXPECT_EQ(c.emax, row.emax);
    EXPECT_EQ(c.emin, row.emin);
    EXPECT_EQ(c.round, row.round);
    EXPECT_EQ(c.traps, row.traps);
    EXPECT_EQ(c.status, row.status);
    EXPECT_EQ(c.clamp, row.clamp);
    EXPECT_EQ(c.decimalPoint, '.');
    // Status 128 is part of the default trap mask, so an unknown kind raises one signal and a
    // known kind none.
    EXPECT_EQ(traps.raised(), row.status ? 1 : 0);
  }
}

struct TextRow {
  uint32_t bit;
  const char* text;
};

const TextRow kTexts[] = {
    {1, "Conversion syntax"},   {2, "Division by zero"},   {4, "Division impossible"},
    {8, "Division undefined"},  {16, "Insufficient storage"}, {32, "Inexact"},
    {64, "Invalid context"},    {128, "Invalid operation"}, {512, "Overflow"},
    {1024, "Clamped"},          {2048, "Rounded"},          {4096, "Subnormal"},
    {8192, "Underflow"},
};

TEST(DecContext, StatusTextsNameSingleBitsOnly) {
  decContext c = dectest::quietContext(0);
  EXPECT_STREQ(decContextStatusToString(&c), "No status");
  for (const TextRow& row : kTexts) {
    c.status = row.bit;
    EXPECT_STREQ(decContextStatusToString(&c), row.text);
  }
  // 32 + 2048 = 2080 equals no single entry of the table, so the general text is returned.
  c.status = DEC_INEXACT | DEC_ROUNDED;
  EXPECT_STREQ(decContextStatusToString(&c), "Multiple status");
  c.status = 256;  // the unused bit is no condition
  EXPECT_STREQ(decContextStatusToString(&c), "Multiple status");
}

TEST(DecContext, StatusFromTextSetsExactlyThatBit) {
  for (const TextRow& row : kTexts) {
    decContext c = dectest::quietContext(0);
    EXPECT_EQ(decContextSetStatusFromString(&c, row.text), &c) << row.text;
    EXPECT_EQ(c.status, row.bit) << row.text;
    EXPECT_STREQ(decContextStatusToString(&c), row.text);
  }
}

TEST(DecContext, UnknownOrMiscasedStatusTextIsRefusedAndChangesNothing) {
  for (const char* text : {"Lost digits", "inexact", "Inexact ", "", "Multiple status"}) {
    decContext c = dectest::quietContext(0);
    // A bit set beforehand shows whether a refused text clears or adds anything.
    c.status = DEC_CLAMPED;
    EXPECT_EQ(decContextSetStatusFromString(&c, text), nullptr) << text;
    EXPECT_EQ(c.status, DEC_CLAMPED) << text;
  }
  decContext c = dectest::quietContext(0);
  EXPECT_EQ(decContextSetStatusFromString(&c, "No status"), &c);
  EXPECT_EQ(c.status, 0u);
}

TEST(DecContext, StatusFromTextRaisesTheTrapWhenEnabled) {
  TrapCounter traps;
  decContext c;
  decContextDefault(&c, DEC_INIT_BASE);
  EXPECT_EQ(decContextSetStatusFromString(&c, "Underflow"), &c);
  // 8192 is in the default trap mask. The handler returns, so the call still delivers its context
  // and the stored bit can be checked.
  EXPECT_EQ(c.status, 8192u);
  EXPECT_EQ(traps.raised(), 1);
}

TEST(DecContext, SetStatusTrapsOnlyOnEnabledBitsAndNeverClears) {
  TrapCounter traps;
  decContext c;
  decContextDefault(&c, DEC_INIT_BASE);
  decContextSetStatus(&c, DEC_INEXACT | DEC_ROUNDED);
  EXPECT_EQ(traps.raised(), 0);
  EXPECT_EQ(c.status, DEC_INEXACT | DEC_ROUNDED);
  // Division by zero is in the trap mask, while the two earlier bits are not. They stay set beside
  // the new one: 32 + 2048 + 2 = 2082.
  decContextSetStatus(&c, DEC_DIVISION_BY_ZERO);
  EXPECT_EQ(traps.raised(), 1);
  EXPECT_EQ(c.status, DEC_INEXACT | DEC_ROUNDED | DEC_DIVISION_BY_ZERO);
}

}  // namespace
