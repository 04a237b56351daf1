// ns per value through tqzDbConvSQLtoC: packed(15,2) to CHAR, DOUBLE and
// BIGINT, and CHAR(20) CCSID 37 to UTF-8, each beside what the C library or
// glibc iconv takes for the comparable step; through tqzDbConvCtoSQL and
// tqzDbConvDecFloat: DECFLOAT(16) to and from CHAR beside the decimal
// library's own text conversions (python_decfloat_bench.py times Python's
// decimal), DOUBLE to CHAR beside std::to_chars and snprintf, and CHAR to
// PACKED_DEC(15,2). The "allocs" counter is the heap allocations per value
// (expected 0: values up to 100 bytes use the stack).
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "decimal64.h"
#include "platform/build_config.hpp"
#include "shared/startup.hpp"
#include "tqzdbconv.h"

namespace {
// Counts calls to the replaced operator new below; memory a library takes straight from malloc
// does not show here. The benchmarks read it as the difference of two loads, so whatever was
// allocated earlier drops out.
std::atomic<long> allocations{0};
void* allocate(std::size_t n) {
  // Relaxed order is enough: the counter is a plain tally and publishes no other data.
  allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null; asking for 1 byte instead makes null mean only that memory has run
  // out.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

// These replace the global operators for the whole program, so they stand outside the unnamed
// namespace. Memory comes from malloc in both forms of new, so each delete form has to end in
// free.
void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Fifteen digits and a closing sign half-byte make 16 half-bytes: hence the source length 8 that
// goes with precision 15 and scale 2.
const unsigned char kPacked[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0x01, 0x23, 0x4C};  // 1234567890123.45
const char kPackedText[] = "1234567890123.45";

// Shared loop of the SQL-to-C benchmarks. The column descriptions come by value, so the converter
// gets the addresses of this call's own copies.
void run(benchmark::State& state, int host, int ctype, const unsigned char* src, std::uint64_t srcLen,
         TqzDbColInfo srcCol, TqzDbColInfo dstCol) {
  unsigned char target[64];
  std::uint64_t outLen = 0;
  const TqzDbConvInfo info{};
  // One call before the count starts keeps allocations that happen only on a first call out of the
  // "allocs" figure.
  tqzDbConvSQLtoC(host, ctype, src, target, srcLen, sizeof target, &srcCol, &dstCol, &outLen, nullptr, &info);
  const long before = allocations.load();
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        tqzDbConvSQLtoC(host, ctype, src, target, srcLen, sizeof target, &srcCol, &dstCol, &outLen, nullptr, &info));
    benchmark::DoNotOptimize(target);
  }
  // kAvgIterations divides by the iterations: 2,000 allocations in 1,000 iterations show as 2.
  state.counters["allocs"] =
      benchmark::Counter(static_cast<double>(allocations.load() - before), benchmark::Counter::kAvgIterations);
}

// Scale comes before precision, the reverse of the SQL notation: packed(15,2) is column(37, 2,
// 15). Fields not set here are zero.
TqzDbColInfo column(std::uint16_t ccsid, std::uint16_t scale = 0, std::uint16_t precision = 0) {
  TqzDbColInfo c{};
  c.ccsid = ccsid;
  c.scale = scale;
  c.precision = precision;
  return c;
}

void BM_PackedToChar(benchmark::State& s) { run(s, 484, TQZ_C_CHAR, kPacked, 8, column(37, 2, 15), column(0)); }
void BM_PackedToDouble(benchmark::State& s) { run(s, 484, TQZ_C_DOUBLE, kPacked, 8, column(37, 2, 15), column(0)); }
void BM_PackedToBigint(benchmark::State& s) { run(s, 484, TQZ_C_BIGINT, kPacked, 8, column(37, 2, 15), column(0)); }

// CHAR(20) in CCSID 37: "ABCDEFGHIJ0123456789".
const unsigned char kChar20[20] = {0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xD1,
                                   0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9};
void BM_Char37ToUtf8(benchmark::State& s) { run(s, 452, TQZ_C_CHAR, kChar20, 20, column(37), column(1208)); }

// The C library and glibc doing comparable steps.
void BM_SnprintfDecimal(benchmark::State& state) {
  char text[32];
  // The amount in hundredths: v / 100 gives 1234567890123 and v % 100 gives 45. The %02 keeps a
  // leading zero, so a remainder of 5 would print as 05.
  const long long v = 123456789012345LL;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::snprintf(text, sizeof text, "%lld.%02lld", v / 100, v % 100));
    benchmark::DoNotOptimize(text);
  }
}

void BM_Strtod(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(std::strtod(kPackedText, nullptr));
}

void BM_ToCharsDouble(benchmark::State& state) {
  char text[32];
  double v = 1234567890123.45;
  for (auto _ : state) {
    // Without a format argument, to_chars writes the shortest text that reads back as the same
    // double, and no terminating null.
    benchmark::DoNotOptimize(std::to_chars(text, text + sizeof text, v));
    benchmark::DoNotOptimize(text);
  }
}

void BM_IconvCp037ToUtf8(benchmark::State& state) {
  iconv_t cd = iconv_open("UTF-8", "CP037");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    state.SkipWithError("iconv has no CP037");
    return;
  }
  char out[64];
  for (auto _ : state) {
    // iconv advances both pointers and counts both lengths down, so all four are set again for
    // each pass; left as they were, the second pass would find no input. The cast only suits
    // iconv's signature.
    char* ip = const_cast<char*>(reinterpret_cast<const char*>(kChar20));
    size_t il = sizeof kChar20;
    char* op = out;
    size_t ol = sizeof out;
    benchmark::DoNotOptimize(iconv(cd, &ip, &il, &op, &ol));
    benchmark::DoNotOptimize(out);
  }
  iconv_close(cd);
}

// The C-to-host direction and DECFLOAT.
template <typename Body>
void counted(benchmark::State& state, Body body) {
  // The same warm-up as in run, made with the body itself. The body must return a value, because
  // the loop hands its result to DoNotOptimize.
  body();
  const long before = allocations.load();
  for (auto _ : state) benchmark::DoNotOptimize(body());
  state.counters["allocs"] =
      benchmark::Counter(static_cast<double>(allocations.load() - before), benchmark::Counter::kAvgIterations);
}

const char kDecText[] = "1234567890123.45";

decimal64 decimal64Of(const char* text) {
  decContext ctx;
  // The decimal64 defaults give 16 digits of precision, so the 15 digits of kDecText are held
  // without rounding.
  decContextDefault(&ctx, DEC_INIT_DECIMAL64);
  decimal64 d;
  decimal64FromString(&d, text, &ctx);
  return d;
}

void BM_DecFloat16ToCharEntry(benchmark::State& state) {
  const decimal64 image = decimal64Of(kDecText);
  char text[64];
  std::uint64_t outLen = 0;
  counted(state, [&] {
    // The arguments go in pairs, source before target: types, lengths, then buffers.
    // BM_CharToDecFloat16Entry passes the same pairs the other way round.
    return tqzDbConvDecFloat(TQZ_SQLVELK_DECFLOAT, TQZ_C_CHAR, 8, sizeof text, image.bytes, text, &outLen, 0, 0, 0);
  });
}

void BM_Decimal64ToString(benchmark::State& state) {
  const decimal64 image = decimal64Of(kDecText);
  decContext ctx;
  decContextDefault(&ctx, DEC_INIT_DECIMAL64);
  char text[64];
  counted(state, [&] { return decimal64ToString(&image, text, &ctx); });
}

void BM_CharToDecFloat16Entry(benchmark::State& state) {
  unsigned char image[8];
  std::uint64_t outLen = 0;
  counted(state, [&] {
    // The length leaves out the terminating null: 17 - 1 = 16 characters.
    return tqzDbConvDecFloat(TQZ_C_CHAR, TQZ_SQLVELK_DECFLOAT, sizeof kDecText - 1, 8, kDecText, image, &outLen, 0, 0,
                             0);
  });
}

void BM_Decimal64FromString(benchmark::State& state) {
  decimal64 image;
  counted(state, [&] {
    // A context collects status flags, so each pass starts with a fresh one; its set-up is
    // therefore part of the time measured.
    decContext ctx;
    decContextDefault(&ctx, DEC_INIT_DECIMAL64);
    return decimal64FromString(&image, kDecText, &ctx);
  });
}

// Counterpart of run for the C-to-host direction. The caller gives the target length, which must
// not exceed the 64 bytes of the local buffer; source text is described as CCSID 1208.
void toHost(benchmark::State& state, int ctype, int host, const void* src, std::uint64_t srcLen, std::uint64_t dstLen,
            TqzDbColInfo dstCol) {
  unsigned char target[64];
  std::uint64_t outLen = 0;
  const TqzDbColInfo srcCol = column(1208);
  const TqzDbConvInfo info{};
  counted(state, [&] {
    return tqzDbConvCtoSQL(ctype, host, static_cast<const unsigned char*>(src), target, srcLen, dstLen, &srcCol,
                           &dstCol, &outLen, nullptr, &info);
  });
}

const double kDouble = 1234567890123.45;

void BM_DoubleToChar(benchmark::State& s) { toHost(s, TQZ_C_DOUBLE, 452, &kDouble, 8, 32, column(1208)); }
void BM_CharToPacked15_2(benchmark::State& s) {
  // The text has 13 digits before the point and 2 after it, which just fills precision 15 and
  // scale 2, so nothing is cut off.
  toHost(s, TQZ_C_CHAR, 484, kDecText, sizeof kDecText - 1, 8, column(37, 2, 15));
}

void BM_SnprintfDouble17g(benchmark::State& state) {
  char text[32];
  for (auto _ : state) {
    // 17 significant digits bring any double back unchanged. Here they are 1234567890123.4500, and
    // %g drops the trailing zeros.
    benchmark::DoNotOptimize(std::snprintf(text, sizeof text, "%.17g", kDouble));
    benchmark::DoNotOptimize(text);
  }
}

// Registration happens while statics are initialized and runs nothing yet; main starts the
// benchmarks once the library is up.
BENCHMARK(BM_PackedToChar);
BENCHMARK(BM_PackedToDouble);
BENCHMARK(BM_PackedToBigint);
BENCHMARK(BM_Char37ToUtf8);
BENCHMARK(BM_SnprintfDecimal);
BENCHMARK(BM_Strtod);
BENCHMARK(BM_ToCharsDouble);
BENCHMARK(BM_IconvCp037ToUtf8);
BENCHMARK(BM_DecFloat16ToCharEntry);
BENCHMARK(BM_Decimal64ToString);
BENCHMARK(BM_CharToDecFloat16Entry);
BENCHMARK(BM_Decimal64FromString);
BENCHMARK(BM_DoubleToChar);
BENCHMARK(BM_SnprintfDouble17g);
BENCHMARK(BM_CharToPacked15_2);

}  // namespace

int main(int argc, char** argv) {
  // Set first, so that the folder is already in place when the library initializes.
  tqz::platform::setInstallDirForTesting(HOSTCONV_BENCH_INSTALL);
  tqz::platform::initializeLibrary();
  benchmark::Initialize(&argc, argv);
  // Initialize takes the flags it knows out of argv; anything left over ends the program with 1
  // before a measurement starts.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
