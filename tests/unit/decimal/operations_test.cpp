/*
 * Checks the arithmetic on Nurvak records: rounding, traps, special values, the short paths for
 * small operands, and storage for very long ones. Operands are mostly built with exact(), which
 * converts in a context of its own, so the status of the tested context comes from the operation
 * alone. Results are compared as text, which also shows the exponent and the sign of zero. The
 * SIGFPE handler and the allocation limit act on the whole process, so a test that changes one
 * puts it back before it ends.
 */
#include <gtest/gtest.h>

#include "decimal/NvSmallVec.hpp"
#include "decimal_test_support.hpp"

namespace {

using dectest::exact;
using dectest::Num;
using dectest::str;

TEST(DecimalRounding, UnknownModeIsInvalidContextOnlyWhenRoundingIsNeeded) {
  decContext c = dectest::quietContext(0);
  c.round = static_cast<rounding>(7);
  Num r;
  // 1/3 never terminates and must be rounded, so the mode is needed. The sum 3 and the quotient
  // 0.25 below fit in 9 digits exactly, and the same bad mode goes unnoticed.
  NurvakDivide(r, exact("1"), exact("3"), &c);
  EXPECT_EQ(str(r), "NaN");
  EXPECT_TRUE(c.status & DEC_INVALID_CONTEXT);
  decContext d = dectest::quietContext(0);
  d.round = static_cast<rounding>(7);
  NurvakAdd(r, exact("1"), exact("2"), &d);
  EXPECT_EQ(str(r), "3");
  EXPECT_EQ(d.status, 0u);
  NurvakDivide(r, exact("1"), exact("4"), &d);
  EXPECT_EQ(str(r), "0.25");
  EXPECT_EQ(d.status, 0u);
}

// The trap handler sees the finished result: the signal comes after it is stored.
Nurvak* gWatched = nullptr;
// The handler is a plain function pointer, so its lambda cannot capture, and the record and the
// text it saw must pass through globals.
std::string gSeenInHandler;

TEST(DecimalTraps, TrapIsRaisedOnceAfterTheResultIsComplete) {
  struct sigaction sa = {}, old;
  sa.sa_handler = [](int) { gSeenInHandler = str(gWatched); };
  sigemptyset(&sa.sa_mask);
  sigaction(SIGFPE, &sa, &old);
  decContext c;
  decContextDefault(&c, DEC_INIT_BASE);
  Num r;
  // Points into the storage of r, so it must be set before the division raises the signal and used
  // only while r lives.
  gWatched = r;
  NurvakDivide(r, exact("-5"), exact("0"), &c);
  sigaction(SIGFPE, &old, nullptr);
  EXPECT_EQ(gSeenInHandler, "-Infinity");
  EXPECT_EQ(c.status, DEC_DIVISION_BY_ZERO);
}

TEST(DecimalTraps, UntrappedConditionsOnlyAccumulate) {
  dectest::TrapCounter traps;
  decContext c;
  decContextDefault(&c, DEC_INIT_BASE);
  Num r;
  NurvakDivide(r, exact("1"), exact("3"), &c);  // Inexact and Rounded are not trapped
  // 1E-999999999 is exactly at the default emin, so this sum is neither subnormal nor inexact and
  // adds no status bit.
  NurvakAdd(r, exact("1E-999999999"), exact("0"), &c);
  EXPECT_EQ(traps.raised(), 0);
  EXPECT_EQ(c.status, DEC_INEXACT | DEC_ROUNDED);
  // The product would be 1E+1000000000, one above the default emax of 999999999.
  NurvakMultiply(r, exact("1E+999999999"), exact("10"), &c);  // Overflow is trapped
  EXPECT_EQ(traps.raised(), 1);
  EXPECT_EQ(str(r), "Infinity");
}

TEST(DecimalOperations, ToIntegralValueLeavesTheStatusAlone) {
  decContext c = dectest::quietContext(0);
  // The default mode, half-up, would turn 2.5 into 3. With half-even both ties go to the even
  // neighbour, 2 and -4. The discarded fraction is not reported as Inexact, but a signaling NaN
  // still sets its bit.
  c.round = ROUND_HALF_EVEN;
  Num r;
  NurvakToIntegralValue(r, exact("2.5"), &c);
  EXPECT_EQ(str(r), "2");
  NurvakToIntegralValue(r, exact("-3.5"), &c);
  EXPECT_EQ(str(r), "-4");
  EXPECT_EQ(c.status, 0u);
  NurvakToIntegralValue(r, exact("sNaN"), &c);
  EXPECT_EQ(c.status, DEC_INVALID_OPERATION);
}

TEST(DecimalOperations, LnOfTenDoesNotDependOnThePointCharacter) {
  for (char point : {'.', ','}) {
    decContext c = dectest::quietContext(64);
    c.decimalPoint = point;
    Num r;
    NurvakLn(r, exact("10"), &c);
    // The result is printed with a context of its own, so the comma in c can affect only the
    // calculation and not the expected text.
    decContext plain = dectest::quietContext(64);
    EXPECT_EQ(str(r, &plain), "2.302585092994046");
    EXPECT_EQ(c.status, DEC_INEXACT | DEC_ROUNDED);
  }
}

TEST(DecimalOperations, MathFunctionsRefuseContextsBeyondTheirLimits) {
  decContext c = dectest::quietContext(0);
  // The record below has room for 64 digits only, so the refusal must come before any long result
  // is written.
  c.digits = 1000000;
  Num r;
  NurvakExp(r, exact("1"), &c);
  EXPECT_EQ(str(r), "NaN");
  EXPECT_EQ(c.status, DEC_INVALID_CONTEXT);
}

TEST(DecimalOperations, NamedCasesOfCompareMaxAddPowerLog) {
  struct Row {
    const char* op;
    const char* a;
    const char* b;
    rounding round;
    const char* result;
    uint32_t status;
  };
  // Compare looks at values, so 1.0 equals 1. Max and min break such ties by exponent: among
  // positive equals the larger exponent counts as greater, among negative ones the smaller. One
  // quiet NaN loses to a number in max, while a signaling one turns quiet, keeps its payload and
  // sets the status. A sum takes the smaller exponent, so 0E-5 + 12 shows five decimals. The
  // square root halves the exponent and rounds it down, from -3 to -2, hence -0.00.
  const Row rows[] = {
      {"compare", "1.0", "1", ROUND_HALF_UP, "0", 0},
      {"compare", "1", "2", ROUND_HALF_UP, "-1", 0},
      {"compare", "-0", "0", ROUND_HALF_UP, "0", 0},
      {"compare", "2", "NaN", ROUND_HALF_UP, "NaN", 0},
      {"compare", "2", "sNaN7", ROUND_HALF_UP, "NaN7", DEC_INVALID_OPERATION},
      {"max", "1", "1.0", ROUND_HALF_UP, "1", 0},
      {"max", "-1", "-1.0", ROUND_HALF_UP, "-1.0", 0},
      {"max", "0", "-0", ROUND_HALF_UP, "0", 0},
      {"max", "NaN", "3", ROUND_HALF_UP, "3", 0},
      {"min", "1", "1.0", ROUND_HALF_UP, "1.0", 0},
      {"add", "1", "-1", ROUND_HALF_UP, "0", 0},
      {"add", "1", "-1", ROUND_FLOOR, "-0", 0},
      {"add", "0E-5", "12", ROUND_HALF_UP, "12.00000", 0},
      {"power", "-2", "3", ROUND_HALF_UP, "-8", 0},
      {"power", "-2", "0.5", ROUND_HALF_UP, "NaN", DEC_INVALID_OPERATION},
      {"log10", "1000", nullptr, ROUND_HALF_UP, "3", 0},
      {"log10", "0", nullptr, ROUND_HALF_UP, "-Infinity", 0},
      {"sqrt", "-0E-3", nullptr, ROUND_HALF_UP, "-0.00", 0},
  };
  for (const Row& row : rows) {
    decContext c = dectest::quietContext(64);
    c.round = row.round;
    Num r;
    Num a = exact(row.a);
    // Operations with one operand have no b; the empty record is only a placeholder and is not
    // passed to them.
    Num b = row.b ? exact(row.b) : Num();
    std::string op = row.op;
    if (op == "compare") NurvakCompare(r, a, b, &c);
    if (op == "max") NurvakMax(r, a, b, &c);
    if (op == "min") NurvakMin(r, a, b, &c);
    if (op == "add") NurvakAdd(r, a, b, &c);
    if (op == "power") NurvakPower(r, a, b, &c);
    if (op == "log10") NurvakLog10(r, a, &c);
    if (op == "sqrt") NurvakSquareRoot(r, a, &c);
    EXPECT_EQ(str(r), row.result) << op << " " << row.a;
    EXPECT_EQ(c.status, row.status) << op << " " << row.a;
  }
}

// The short paths read coefficients a word at a time: units past a record's
// digits (left by a longer value written there before), leading zero units in
// a record built by hand, and a result written over an operand must change
// nothing. Expected values from Python's decimal at decimal64.
TEST(DecimalShortPaths, StaleUnitsLeadingZerosAndOverlapChangeNothing) {
  struct Row {
    const char* op;
    const char* a;
    const char* b;
    const char* result;
    uint32_t status;
  };
  constexpr uint32_t kInexact = DEC_INEXACT | DEC_ROUNDED;
  // Some operands are longer than the 16 digits of the context and must not be rounded before the
  // operation. In the last row both would round to 1234567890123457 and the difference would be 0
  // instead of -0.01.
  const Row rows[] = {
      {"add", "1234567890123456E-3", "9876543210987654E-9", "1234577766666.667", kInexact},
      {"subtract", "1E+2", "1234567890123457E-20", "99.99998765432110", kInexact},
      {"multiply", "9999999999999999", "9999999999999999", "9.999999999999998E+31", kInexact},
      {"multiply", "0E-3", "1234567890123456", "0.000", 0},
      {"divide", "1", "3", "0.3333333333333333", kInexact},
      {"divide", "12345678901234567E-5", "7", "17636684144.62081", 0},
      {"add", "0E-5", "123.45", "123.45000", 0},
      {"subtract", "123456789012345678E-2", "123456789012345679E-2", "-0.01", 0},
  };
  using Op = Nurvak* (*)(Nurvak*, const Nurvak*, const Nurvak*, decContext*);
  // Every name other than the first three selects the division, so a new operation in the table
  // needs its own line here.
  auto opOf = [](const std::string& name) -> Op {
    if (name == "add") return NurvakAdd;
    if (name == "subtract") return NurvakSubtract;
    if (name == "multiply") return NurvakMultiply;
    return NurvakDivide;
  };
  // Each operand as parsed, with every unit past its digits set to 9, and
  // with two leading zero units.
  enum Form { kPlain, kStale, kLeadingZeros, kOverlap };
  // Units are stored lowest first, so those from index digits upward lie above the number. Raising
  // digits by two after clearing them turns 3 into 003, with the same value. The plain and overlap
  // forms leave the record as parsed.
  auto shape = [](Num& n, Form form) {
    Nurvak* r = n.get();
    if (form == kStale)
      for (int i = r->digits; i < NURVAK_DIGITS; ++i) r->units[i] = 9;
    if (form == kLeadingZeros) {
      r->units[r->digits] = 0;
      r->units[r->digits + 1] = 0;
      r->digits += 2;
    }
  };
  for (const Row& row : rows) {
    for (Form form : {kPlain, kStale, kLeadingZeros, kOverlap}) {
      decContext c = dectest::quietContext(DEC_INIT_DECIMAL64);
      // The operands are built anew for each form, because shaping changes them and the overlap
      // form overwrites a with the result.
      Num a = exact(row.a), b = exact(row.b), r(NURVAK_DIGITS);
      shape(a, form);
      shape(b, form);
      Nurvak* out = form == kOverlap ? a.get() : r.get();
      opOf(row.op)(out, a, b, &c);
      EXPECT_EQ(str(out), row.result) << row.op << " " << row.a << " " << row.b << " form " << form;
      EXPECT_EQ(c.status, row.status) << row.op << " " << row.a << " " << row.b << " form " << form;
    }
  }
}

TEST(DecimalStorage, LongOperandsAtHighPrecisionAreExact) {
  // (10^3000 - 1) * (10^3000 + 1) = 10^6000 - 1, and back by division.
  std::string nines(3000, '9');
  // 1, then 2999 zeros, then 1: the 3001 digits of 10^3000 + 1.
  std::string big = "1" + std::string(2999, '0') + "1";
  decContext c = dectest::quietContext(0);
  // Exactly the length of the product, so the multiplication needs no rounding and the status
  // stays 0.
  c.digits = 6000;
  Num r(6000), q(6000);
  NurvakMultiply(r, exact(nines), exact(big), &c);
  EXPECT_EQ(c.status, 0u);
  EXPECT_EQ(r.get()->digits, 6000);
  EXPECT_EQ(str(r), std::string(6000, '9'));
  NurvakDivide(q, r, exact(big), &c);
  EXPECT_EQ(str(q), nines);
  // The sum 10^6000 has 6001 digits, one too many. Only a zero is dropped, so the result is
  // Rounded but not Inexact: a 1 with 5999 zeros and exponent 1, printed as E+6000.
  NurvakAdd(q, r, exact("1"), &c);
  EXPECT_EQ(str(q), "1.000000000000000000000000000000000000000000000000000000000000" +
                        std::string(6000 - 61, '0') + "E+6000");
  EXPECT_EQ(c.status, DEC_ROUNDED);
}

TEST(DecimalStorage, FailedAllocationIsInsufficientStorageNotACrash) {
  std::string longA(4000, '7'), longB(4000, '3');
  // The operands are converted before the limit is set, because it would apply to their conversion
  // as well.
  Num a = exact(longA), b = exact(longB);
  tqz::dec::allocationLimitForTesting() = 1024;
  dectest::TrapCounter traps;
  decContext c;
  decContextDefault(&c, DEC_INIT_BASE);  // Insufficient storage traps
  c.digits = 8000;
  Num r(8000);
  NurvakMultiply(r, a, b, &c);
  // The limit is global, so it is lifted directly after the call, before a failed check or a later
  // operation can meet it.
  tqz::dec::allocationLimitForTesting() = 0;
  EXPECT_EQ(str(r), "NaN");
  EXPECT_EQ(c.status, DEC_INSUFFICIENT_STORAGE);
  EXPECT_EQ(traps.raised(), 1);
  decContext t = dectest::quietContext(0);
  tqz::dec::allocationLimitForTesting() = 64;
  Num n(8000);
  // The context keeps only 9 digits, but the conversion needs working storage for the 4000-digit
  // text and fails at the limit of 64. Traps are off here, so the failure shows only in the NaN
  // and the status.
  NurvakFromString(n, longA.c_str(), &t);
  tqz::dec::allocationLimitForTesting() = 0;
  EXPECT_EQ(str(n), "NaN");
  EXPECT_EQ(t.status, DEC_INSUFFICIENT_STORAGE);
}

}  // namespace
