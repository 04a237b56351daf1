#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "decimal_test_support.hpp"
#include "support/test_support.hpp"

namespace {

std::vector<std::string> split(const std::string& line, char sep) {
  std::vector<std::string> out;
  std::string item;
  std::istringstream in(line);
  while (std::getline(in, item, sep)) out.push_back(item);
  if (!line.empty() && line.back() == sep) out.push_back("");
  return out;
}

uint32_t conditions(const std::string& names) {
  static const std::map<std::string, uint32_t> bits = {
      {"Clamped", DEC_CLAMPED},        {"Division_by_zero", DEC_DIVISION_BY_ZERO},
      {"Inexact", DEC_INEXACT},        {"Overflow", DEC_OVERFLOW},
      {"Rounded", DEC_ROUNDED},        {"Subnormal", DEC_SUBNORMAL},
      {"Underflow", DEC_UNDERFLOW},    {"Invalid_operation", DEC_INVALID_OPERATION}};
  uint32_t out = 0;
  std::istringstream in(names);
  std::string word;
  while (in >> word) out |= bits.at(word);
  return out;
}

// Runs every case line of the oracle script's output through the library.
void checkOracleCases(const std::string& out, int atLeast) {
  static const std::map<std::string, rounding> modes = {
      {"ROUND_CEILING", ROUND_CEILING},     {"ROUND_UP", ROUND_UP},
      {"ROUND_HALF_UP", ROUND_HALF_UP},     {"ROUND_HALF_EVEN", ROUND_HALF_EVEN},
      {"ROUND_HALF_DOWN", ROUND_HALF_DOWN}, {"ROUND_DOWN", ROUND_DOWN},
      {"ROUND_FLOOR", ROUND_FLOOR}};
  std::istringstream lines(out);
  std::string line;
  int cases = 0;
  while (std::getline(lines, line)) {
    std::vector<std::string> f = split(line, '|');
    ASSERT_EQ(f.size(), 8u) << line;
    const std::string& op = f[0];
    decContext c = dectest::quietContext(0);
    c.digits = std::stoi(f[1]);
    c.round = modes.at(f[2]);
    c.emax = std::stoi(f[3]);
    c.emin = 1 - c.emax;
    c.clamp = 1;
    dectest::Num a = dectest::exact(f[4]);
    dectest::Num b = f[5].empty() ? dectest::Num() : dectest::exact(f[5]);
    dectest::Num r(c.digits);
    if (op == "add") NurvakAdd(r, a, b, &c);
    if (op == "subtract") NurvakSubtract(r, a, b, &c);
    if (op == "multiply") NurvakMultiply(r, a, b, &c);
    if (op == "divide") NurvakDivide(r, a, b, &c);
    if (op == "remainder") NurvakRemainder(r, a, b, &c);
    if (op == "squareroot") NurvakSquareRoot(r, a, &c);
    if (op == "exp") NurvakExp(r, a, &c);
    if (op == "ln") NurvakLn(r, a, &c);
    if (op == "log10") NurvakLog10(r, a, &c);
    if (op == "power") NurvakPower(r, a, b, &c);
    if (op == "quantize") NurvakQuantize(r, a, b, &c);
    // Python reports its own condition for an impossible division.
    uint32_t got = c.status;
    if (got & (DEC_DIVISION_IMPOSSIBLE | DEC_DIVISION_UNDEFINED)) got = DEC_INVALID_OPERATION;
    EXPECT_EQ(dectest::str(r), f[6]) << line;
    EXPECT_EQ(got, conditions(f[7])) << line;
    ++cases;
  }
  EXPECT_GE(cases, atLeast);
}

// Python's decimal module is an independent implementation of the same
// arithmetic: random operands, every rounding mode, 16 and 34 digits.
TEST(DecimalOracle, RandomCasesAgreeWithPythonDecimal) {
  checkOracleCases(tqztest::runPython("tests/unit/decimal/python_oracle_cases.py",
                                      {"20240611", "3000"}),
                   2500);
}

// The 128- and 256-bit short paths of the four basic operations round exactly
// as the general arithmetic does: carries into a new digit, exact halves, the
// 16 and 34 digit boundaries, and results at the ends of the exponent range.
TEST(DecimalOracle, BasicOperationsOnRoundingAndRangeEdgesAgreeWithPythonDecimal) {
  checkOracleCases(tqztest::runPython("tests/unit/decimal/python_oracle_cases.py",
                                      {"5150", "6000", "edges"}),
                   6000);
}

// exp, ln, log10 and fractional powers are correctly rounded at any precision.
TEST(DecimalOracle, MathFunctionsAreCorrectlyRoundedAtManyPrecisions) {
  checkOracleCases(tqztest::runPython("tests/unit/decimal/python_oracle_cases.py",
                                      {"77", "1500", "math"}),
                   1500);
}

}  // namespace
