// Decimal library against GCC's std::decimal::decimal64/decimal128 (add,
// multiply, divide) and on its own for quantize, text conversions, exp and ln
// (python_decimal_bench.py times Python's decimal for those).
#include <benchmark/benchmark.h>

#include <decimal/decimal>
#include <random>
#include <string>
#include <vector>

#include "decimal128.h"
#include "decimal64.h"

namespace {

// Operands are prepared before timing and reused in a cycle, so building them is not measured.
// With 64, a power of two, the index i % kValues is a cheap mask.
constexpr int kValues = 64;

// Operands of the given digit count with varied exponents, as text.
std::vector<std::string> operandTexts(int digits, unsigned seed) {
  // A fixed seed gives the same sequence in each run, so timings of separate runs concern the same
  // values.
  std::mt19937_64 rng(seed);
  std::vector<std::string> out;
  for (int i = 0; i < kValues; ++i) {
    // The first digit is 1 to 9, so there is no leading zero and the coefficient has exactly the
    // wanted number of digits.
    std::string s = std::to_string(1 + rng() % 9);
    while (static_cast<int>(s.size()) < digits) s += static_cast<char>('0' + rng() % 10);
    // The exponent runs from -13 to -3 for 16 digits and from -22 to -12 for 34. Operands of a
    // pair therefore often differ in exponent, and an addition has to align them. No text has a
    // sign, so sums never cancel.
    out.push_back(s + "E" + std::to_string(static_cast<int>(rng() % 11) - 5 - digits / 2));
  }
  return out;
}

// The context must be set before the first parse, because parse converts under its precision.
// Seeds 1 and 2 give the two sides different values; gccValues is called with the same seeds, so
// both libraries work on the same pairs.
struct Operands {
  decContext ctx;
  std::vector<Nurvak> lhs, rhs;
  Operands(int kind, int digits) {
    decContextDefault(&ctx, kind);
    for (const auto& t : operandTexts(digits, 1)) lhs.push_back(parse(t));
    for (const auto& t : operandTexts(digits, 2)) rhs.push_back(parse(t));
  }
  Nurvak parse(const std::string& t) {
    Nurvak n;
    NurvakFromString(&n, t.c_str(), &ctx);
    return n;
  }
};

using NurvakOp = Nurvak* (*)(Nurvak*, const Nurvak*, const Nurvak*, decContext*);

// The operation comes in as a function pointer, so its indirect call is part of the measured time.
// Left and right share one index, which makes 64 fixed pairs that recur. The result goes to a
// separate number, leaving the operands unchanged for the next pass.
void runNurvak(benchmark::State& state, int kind, int digits, NurvakOp op) {
  Operands o(kind, digits);
  Nurvak r;
  size_t i = 0;
  for (auto _ : state) {
    op(&r, &o.lhs[i % kValues], &o.rhs[i % kValues], &o.ctx);
    benchmark::DoNotOptimize(r);
    ++i;
  }
}

// Kind and digit count belong together: the context's precision is 16 or 34 digits, so operands
// fill it and parse without rounding. A product of two 16-digit coefficients has 31 or 32 digits
// and must be rounded back to 16.
void BM_Nurvak_Add16(benchmark::State& s) { runNurvak(s, DEC_INIT_DECIMAL64, 16, NurvakAdd); }
void BM_Nurvak_Add34(benchmark::State& s) { runNurvak(s, DEC_INIT_DECIMAL128, 34, NurvakAdd); }
void BM_Nurvak_Multiply16(benchmark::State& s) { runNurvak(s, DEC_INIT_DECIMAL64, 16, NurvakMultiply); }
void BM_Nurvak_Multiply34(benchmark::State& s) { runNurvak(s, DEC_INIT_DECIMAL128, 34, NurvakMultiply); }
void BM_Nurvak_Divide16(benchmark::State& s) { runNurvak(s, DEC_INIT_DECIMAL64, 16, NurvakDivide); }
void BM_Nurvak_Divide34(benchmark::State& s) { runNurvak(s, DEC_INIT_DECIMAL128, 34, NurvakDivide); }
BENCHMARK(BM_Nurvak_Add16);
BENCHMARK(BM_Nurvak_Add34);
BENCHMARK(BM_Nurvak_Multiply16);
BENCHMARK(BM_Nurvak_Multiply34);
BENCHMARK(BM_Nurvak_Divide16);
BENCHMARK(BM_Nurvak_Divide34);

// Quantize to two places (a currency rounding).
void runQuantize(benchmark::State& state, int kind, int digits) {
  Operands o(kind, digits);
  // Quantize takes the exponent of q, here -2, and not its value. As operand exponents are -3 or
  // lower, digits are dropped in each call: a 16-digit value with exponent -13 loses 11 of them.
  // The coefficient only gets shorter, so the result fits the precision.
  Nurvak q = o.parse("0.01"), r;
  size_t i = 0;
  for (auto _ : state) {
    NurvakQuantize(&r, &o.lhs[i % kValues], &q, &o.ctx);
    benchmark::DoNotOptimize(r);
    ++i;
  }
}
void BM_Nurvak_Quantize16(benchmark::State& s) { runQuantize(s, DEC_INIT_DECIMAL64, 16); }
void BM_Nurvak_Quantize34(benchmark::State& s) { runQuantize(s, DEC_INIT_DECIMAL128, 34); }
BENCHMARK(BM_Nurvak_Quantize16);
BENCHMARK(BM_Nurvak_Quantize34);

// The same arithmetic on interchange images: decode both, operate, encode.
template <class Image, Image* (*FromNumber)(Image*, const Nurvak*, decContext*),
          Nurvak* (*ToNumber)(const Image*, Nurvak*)>
void runImages(benchmark::State& state, int kind, int digits, NurvakOp op) {
  Operands o(kind, digits);
  // The images are encoded before timing. The loop then pays for two decodes, one operation and
  // one encode, so its excess over runNurvak with the same operation is roughly the cost of the
  // conversions.
  std::vector<Image> a(kValues), b(kValues);
  for (int i = 0; i < kValues; ++i) {
    FromNumber(&a[i], &o.lhs[i], &o.ctx);
    FromNumber(&b[i], &o.rhs[i], &o.ctx);
  }
  Nurvak x, y, r;
  Image out;
  size_t i = 0;
  for (auto _ : state) {
    ToNumber(&a[i % kValues], &x);
    ToNumber(&b[i % kValues], &y);
    op(&r, &x, &y, &o.ctx);
    FromNumber(&out, &r, &o.ctx);
    benchmark::DoNotOptimize(out);
    ++i;
  }
}
// Here decimal64 and decimal128 still mean the C types of the included headers. These functions
// must stay above the using declarations further down, after which the plain names mean GCC's
// classes.
void BM_Decimal64Image_Add(benchmark::State& s) {
  runImages<decimal64, decimal64FromNumber, decimal64ToNumber>(s, DEC_INIT_DECIMAL64, 16, NurvakAdd);
}
void BM_Decimal64Image_Multiply(benchmark::State& s) {
  runImages<decimal64, decimal64FromNumber, decimal64ToNumber>(s, DEC_INIT_DECIMAL64, 16, NurvakMultiply);
}
void BM_Decimal64Image_Divide(benchmark::State& s) {
  runImages<decimal64, decimal64FromNumber, decimal64ToNumber>(s, DEC_INIT_DECIMAL64, 16, NurvakDivide);
}
void BM_Decimal128Image_Add(benchmark::State& s) {
  runImages<decimal128, decimal128FromNumber, decimal128ToNumber>(s, DEC_INIT_DECIMAL128, 34, NurvakAdd);
}
void BM_Decimal128Image_Multiply(benchmark::State& s) {
  runImages<decimal128, decimal128FromNumber, decimal128ToNumber>(s, DEC_INIT_DECIMAL128, 34, NurvakMultiply);
}
void BM_Decimal128Image_Divide(benchmark::State& s) {
  runImages<decimal128, decimal128FromNumber, decimal128ToNumber>(s, DEC_INIT_DECIMAL128, 34, NurvakDivide);
}
BENCHMARK(BM_Decimal64Image_Add);
BENCHMARK(BM_Decimal64Image_Multiply);
BENCHMARK(BM_Decimal64Image_Divide);
BENCHMARK(BM_Decimal128Image_Add);
BENCHMARK(BM_Decimal128Image_Multiply);
BENCHMARK(BM_Decimal128Image_Divide);

// GCC's software decimal floating point on the same values.
template <class D>
std::vector<D> gccValues(int digits, unsigned seed) {
  // The draws follow the order of operandTexts: first digit, remaining digits, exponent. Changing
  // the order or number of draws in one function alone would give the two libraries different
  // values.
  std::mt19937_64 rng(seed);
  std::vector<D> out;
  for (int i = 0; i < kValues; ++i) {
    // Coefficient of `digits` digits built from two halves, exponent as above.
    D v = D(static_cast<long long>(1 + rng() % 9));
    // Appends one digit at a time: 4, 0, 7 gives 4, 40, 407. This stays exact as long as digits
    // does not exceed the precision of D.
    for (int k = 1; k < digits; ++k) v = v * D(10) + D(static_cast<long long>(rng() % 10));
    int e = static_cast<int>(rng() % 11) - 5 - digits / 2;
    // For 16 and 34 digits e is always negative, so only the division loop below runs. Dividing by
    // ten just lowers the decimal exponent, so the coefficient's digits are kept.
    for (; e > 0; --e) v *= D(10);
    for (; e < 0; ++e) v /= D(10);
    out.push_back(v);
  }
  return out;
}

// Op is the lambda's own type, so the compiler can inline the call to it, unlike the function
// pointer in runNurvak.
template <class D, class Op>
void runGcc(benchmark::State& state, int digits, Op op) {
  std::vector<D> a = gccValues<D>(digits, 1), b = gccValues<D>(digits, 2);
  size_t i = 0;
  for (auto _ : state) {
    D r = op(a[i % kValues], b[i % kValues]);
    benchmark::DoNotOptimize(r);
    ++i;
  }
}
using std::decimal::decimal128;
using std::decimal::decimal64;
void BM_Gcc_Add64(benchmark::State& s) { runGcc<decimal64>(s, 16, [](decimal64 x, decimal64 y) { return x + y; }); }
void BM_Gcc_Multiply64(benchmark::State& s) { runGcc<decimal64>(s, 16, [](decimal64 x, decimal64 y) { return x * y; }); }
void BM_Gcc_Divide64(benchmark::State& s) { runGcc<decimal64>(s, 16, [](decimal64 x, decimal64 y) { return x / y; }); }
void BM_Gcc_Add128(benchmark::State& s) { runGcc<decimal128>(s, 34, [](decimal128 x, decimal128 y) { return x + y; }); }
void BM_Gcc_Multiply128(benchmark::State& s) { runGcc<decimal128>(s, 34, [](decimal128 x, decimal128 y) { return x * y; }); }
void BM_Gcc_Divide128(benchmark::State& s) { runGcc<decimal128>(s, 34, [](decimal128 x, decimal128 y) { return x / y; }); }
BENCHMARK(BM_Gcc_Add64);
BENCHMARK(BM_Gcc_Multiply64);
BENCHMARK(BM_Gcc_Divide64);
BENCHMARK(BM_Gcc_Add128);
BENCHMARK(BM_Gcc_Multiply128);
BENCHMARK(BM_Gcc_Divide128);

// Text to and from the interchange formats.
template <class Image, Image* (*FromString)(Image*, const char*, decContext*)>
void runFromText(benchmark::State& state, int kind, int digits) {
  decContext ctx;
  decContextDefault(&ctx, kind);
  // Seed 3 is also used in runToText, so both directions convert the same numbers.
  std::vector<std::string> texts = operandTexts(digits, 3);
  Image out;
  size_t i = 0;
  for (auto _ : state) {
    FromString(&out, texts[i % kValues].c_str(), &ctx);
    benchmark::DoNotOptimize(out);
    ++i;
  }
}
template <class Image, Image* (*FromString)(Image*, const char*, decContext*),
          char* (*ToString)(const Image*, char*, const decContext*)>
void runToText(benchmark::State& state, int kind, int digits) {
  decContext ctx;
  decContextDefault(&ctx, kind);
  std::vector<Image> images(kValues);
  std::vector<std::string> texts = operandTexts(digits, 3);
  // Parsing happens before timing, so the loop measures formatting alone.
  for (int i = 0; i < kValues; ++i) FromString(&images[i], texts[i].c_str(), &ctx);
  // Sized for the longer decimal128 text, so it also holds a decimal64. With these exponents the
  // output is plain notation: 1234567890123456E-13 becomes 123.4567890123456.
  char buf[DECIMAL128_STRING];
  size_t i = 0;
  for (auto _ : state) {
    ToString(&images[i % kValues], buf, &ctx);
    benchmark::DoNotOptimize(buf);
    ++i;
  }
}
void BM_Decimal64_FromString(benchmark::State& s) {
  // The leading :: is needed from here on, because the unqualified name now means GCC's class,
  // which does not fit the C conversion functions.
  runFromText<::decimal64, decimal64FromString>(s, DEC_INIT_DECIMAL64, 16);
}
void BM_Decimal128_FromString(benchmark::State& s) {
  runFromText<::decimal128, decimal128FromString>(s, DEC_INIT_DECIMAL128, 34);
}
void BM_Decimal64_ToString(benchmark::State& s) {
  runToText<::decimal64, decimal64FromString, decimal64ToString>(s, DEC_INIT_DECIMAL64, 16);
}
void BM_Decimal128_ToString(benchmark::State& s) {
  runToText<::decimal128, decimal128FromString, decimal128ToString>(s, DEC_INIT_DECIMAL128, 34);
}
BENCHMARK(BM_Decimal64_FromString);
BENCHMARK(BM_Decimal128_FromString);
BENCHMARK(BM_Decimal64_ToString);
BENCHMARK(BM_Decimal128_ToString);

// exp and ln of values between 0.1 and 10.
using UnaryOp = Nurvak* (*)(Nurvak*, const Nurvak*, decContext*);
void runUnary(benchmark::State& state, int kind, int digits, UnaryOp op) {
  decContext ctx;
  decContextDefault(&ctx, kind);
  std::vector<Nurvak> xs;
  std::mt19937_64 rng(4);
  for (int i = 0; i < kValues; ++i) {
    std::string s = std::to_string(1 + rng() % 9);
    while (static_cast<int>(s.size()) < digits) s += static_cast<char>('0' + rng() % 10);
    // For 16 digits the exponent is -15 or -16, which puts the point after or before the first
    // digit: 7.xxx or 0.7xxx. Arguments are thus positive, as ln requires, and ln yields both
    // signs, while exp stays below e^10, about 22026, far from overflow.
    s += "E-" + std::to_string(digits - 1 + static_cast<int>(rng() % 2));
    Nurvak n;
    NurvakFromString(&n, s.c_str(), &ctx);
    xs.push_back(n);
  }
  Nurvak r;
  size_t i = 0;
  for (auto _ : state) {
    op(&r, &xs[i % kValues], &ctx);
    benchmark::DoNotOptimize(r);
    ++i;
  }
}
void BM_Nurvak_Exp16(benchmark::State& s) { runUnary(s, DEC_INIT_DECIMAL64, 16, NurvakExp); }
void BM_Nurvak_Exp34(benchmark::State& s) { runUnary(s, DEC_INIT_DECIMAL128, 34, NurvakExp); }
void BM_Nurvak_Ln16(benchmark::State& s) { runUnary(s, DEC_INIT_DECIMAL64, 16, NurvakLn); }
void BM_Nurvak_Ln34(benchmark::State& s) { runUnary(s, DEC_INIT_DECIMAL128, 34, NurvakLn); }
BENCHMARK(BM_Nurvak_Exp16);
BENCHMARK(BM_Nurvak_Exp34);
BENCHMARK(BM_Nurvak_Ln16);
BENCHMARK(BM_Nurvak_Ln34);

}  // namespace
