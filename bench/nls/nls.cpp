// UTF-8 <-> UTF-16 through our converters, ICU and glibc iconv, at 16 bytes,
// 1 KiB and 1 MiB, on plain ASCII and on mixed text; and the cached converter
// lookup. UTF-16 is little-endian (CCSID 1202), ICU's own form here.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <string>
#include <vector>

#include "nls/PiNlConverter.hpp"

namespace {

// Deterministic text of about `bytes` UTF-8 bytes: ASCII, or a mix of ASCII
// words with Latin-1 accents, Greek, CJK and an emoji now and then.
std::string makeUtf8(std::size_t bytes, bool mixed) {
  // Together the pieces hold UTF-8 characters of 1, 2, 3 and 4 bytes. The loop below takes the
  // index modulo 8, so that number must change with the number of pieces.
  static const char* const pieces[] = {"select ", "name, ", "caf\xC3\xA9 ", "\xCE\xB1\xCE\xB2 ",
                                       "\xE4\xB8\x80\xE4\xBA\x8C ", "value=42 ", "\xF0\x9F\x98\x80 ",
                                       "from table "};
  std::string out;
  std::size_t i = 0;
  // Whole pieces are added until the text is long enough, then the surplus is cut. For 16 mixed
  // bytes the loop stops at 19; byte 16 is the lead byte C3, so the cut stays at 16 and leaves
  // "select name, caf". Had it been a continuation byte (10xxxxxx), n would step back to the start
  // of that character. When the length is met exactly, out[n] is the string's null, which ends the
  // search at once.
  while (out.size() < bytes) {
    const char* p = mixed ? pieces[i++ % 8] : (i++ % 2 ? "select name, " : "value=42 ");
    out += p;
  }
  // Cut at a character boundary.
  std::size_t n = bytes;
  while (n > 0 && (static_cast<unsigned char>(out[n]) & 0xC0) == 0x80) --n;
  out.resize(n);
  return out;
}

// Makes the input of all the UTF-16 to UTF-8 benchmarks, so every engine there reads the same
// bytes.
std::vector<unsigned char> ourUtf16(const std::string& u8) {
  PiNlConverter* c =
      PiNlConverter::getMeAConverter(1208, 1202, true, {}, nullptr, PiNlConverter::kNoSystemObject);
  // Two bytes out per byte in is the worst case, reached by ASCII; UTF-8 characters of 2, 3 and 4
  // bytes become 2, 2 and 4 bytes.
  std::vector<unsigned char> out(u8.size() * 2 + 4);
  PiNlConversionDetail d;
  c->convert(reinterpret_cast<const unsigned char*>(u8.data()), out.data(), u8.size(), out.size(), d);
  out.resize(d.bytesWritten);
  return out;
}

void setCounters(benchmark::State& state, std::size_t bytes) {
  // The rate counts source bytes. ASCII text made for 1024 bytes is 2048 bytes as UTF-16, so the
  // rates of the two directions do not compare directly.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// ---- UTF-8 to UTF-16 ----

void BM_Utf8ToUtf16_Ours(benchmark::State& state) {
  std::string in = makeUtf8(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
  PiNlConverter* c =
      PiNlConverter::getMeAConverter(1208, 1202, true, {}, nullptr, PiNlConverter::kNoSystemObject);
  std::vector<unsigned char> out(in.size() * 2 + 4);
  for (auto _ : state) {
    PiNlConversionDetail d;
    c->convert(reinterpret_cast<const unsigned char*>(in.data()), out.data(), in.size(), out.size(), d);
    benchmark::DoNotOptimize(out.data());
  }
  setCounters(state, in.size());
}

void BM_Utf8ToUtf16_IcuStrFromUTF8(benchmark::State& state) {
  std::string in = makeUtf8(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
  // Counted in UTF-16 units: no UTF-8 byte yields more than one, and a 4-byte character yields
  // two. The rest leaves room for ICU's terminating null.
  std::vector<UChar> out(in.size() + 2);
  for (auto _ : state) {
    // ICU functions return at once when the error code passed in already holds a failure, so it is
    // cleared for each pass.
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = 0;
    u_strFromUTF8(out.data(), static_cast<int32_t>(out.size()), &n, in.data(), static_cast<int32_t>(in.size()), &err);
    benchmark::DoNotOptimize(n);
  }
  setCounters(state, in.size());
}

// Converts through a pivot buffer of 1024 UTF-16 units. Long input passes through it in portions,
// unlike in the direct u_strFromUTF8 and u_strToUTF8 benchmarks.
void icuConvertEx(benchmark::State& state, const std::string& in, const char* fromName, const char* toName) {
  UErrorCode err = U_ZERO_ERROR;
  UConverter* from = ucnv_open(fromName, &err);
  UConverter* to = ucnv_open(toName, &err);
  std::vector<char> out(in.size() * 2 + 4);
  UChar pivot[1024];
  for (auto _ : state) {
    err = U_ZERO_ERROR;
    char* target = out.data();
    const char* source = in.data();
    // Equal read and write positions mean an empty pivot. With the two true arguments below, reset
    // and flush, each pass is a complete conversion that takes nothing over from the one before.
    UChar* ps = pivot;
    UChar* pt = pivot;
    ucnv_convertEx(to, from, &target, out.data() + out.size(), &source, in.data() + in.size(), pivot, &ps, &pt,
                   pivot + 1024, true, true, &err);
    benchmark::DoNotOptimize(target);
  }
  ucnv_close(from);
  ucnv_close(to);
  setCounters(state, in.size());
}

// The text comes by value because iconv wants a non-const char**; data() of an own string gives
// that without a cast.
void glibcIconv(benchmark::State& state, std::string in, const char* fromName, const char* toName) {
  iconv_t cd = iconv_open(toName, fromName);
  std::vector<char> out(in.size() * 2 + 4);
  for (auto _ : state) {
    // With null buffers iconv returns the descriptor to its initial state, so each pass starts
    // alike.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* ip = in.data();
    size_t il = in.size();
    char* op = out.data();
    size_t ol = out.size();
    iconv(cd, &ip, &il, &op, &ol);
    benchmark::DoNotOptimize(op);
  }
  iconv_close(cd);
  setCounters(state, in.size());
}

std::string utf16Input(const benchmark::State& state) {
  std::vector<unsigned char> u16 = ourUtf16(makeUtf8(static_cast<std::size_t>(state.range(0)), state.range(1) != 0));
  // The string only carries bytes. It is built from iterators because UTF-16 text is full of zero
  // bytes, at which a C string would end.
  return std::string(u16.begin(), u16.end());
}

void BM_Utf8ToUtf16_IcuConvertEx(benchmark::State& state) {
  // Naming the byte order keeps a byte order mark out of the output.
  icuConvertEx(state, makeUtf8(static_cast<std::size_t>(state.range(0)), state.range(1) != 0), "UTF-8", "UTF-16LE");
}

void BM_Utf8ToUtf16_GlibcIconv(benchmark::State& state) {
  glibcIconv(state, makeUtf8(static_cast<std::size_t>(state.range(0)), state.range(1) != 0), "UTF-8", "UTF-16LE");
}

// ---- UTF-16 to UTF-8 ----

void BM_Utf16ToUtf8_Ours(benchmark::State& state) {
  std::vector<unsigned char> in = ourUtf16(makeUtf8(static_cast<std::size_t>(state.range(0)), state.range(1) != 0));
  PiNlConverter* c =
      PiNlConverter::getMeAConverter(1202, 1208, true, {}, nullptr, PiNlConverter::kNoSystemObject);
  // More than enough: a 2-byte unit becomes at most 3 bytes of UTF-8.
  std::vector<unsigned char> out(in.size() * 2 + 4);
  for (auto _ : state) {
    PiNlConversionDetail d;
    c->convert(in.data(), out.data(), in.size(), out.size(), d);
    benchmark::DoNotOptimize(out.data());
  }
  setCounters(state, in.size());
}

void BM_Utf16ToUtf8_IcuStrToUTF8(benchmark::State& state) {
  std::vector<unsigned char> in = ourUtf16(makeUtf8(static_cast<std::size_t>(state.range(0)), state.range(1) != 0));
  std::vector<UChar> units(in.size() / 2);
  // The low byte comes first: E9 00 becomes the unit 00E9. This is done before the loop and is not
  // timed.
  for (std::size_t i = 0; i < units.size(); ++i) units[i] = static_cast<UChar>(in[2 * i] | in[2 * i + 1] << 8);
  std::vector<char> out(in.size() * 2 + 4);
  for (auto _ : state) {
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = 0;
    u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &n, units.data(), static_cast<int32_t>(units.size()),
                &err);
    benchmark::DoNotOptimize(n);
  }
  setCounters(state, in.size());
}

void BM_Utf16ToUtf8_IcuConvertEx(benchmark::State& state) { icuConvertEx(state, utf16Input(state), "UTF-16LE", "UTF-8"); }

void BM_Utf16ToUtf8_GlibcIconv(benchmark::State& state) { glibcIconv(state, utf16Input(state), "UTF-16LE", "UTF-8"); }

// ---- the cache ----

void BM_GetMeAConverter_CachedHit(benchmark::State& state) {
  // A few other converters in the list, as in a running driver.
  for (unsigned long t : {1200ul, 1232ul, 1234ul, 1208ul, 13488ul})
    PiNlConverter::getMeAConverter(1202, t, true, {}, nullptr, PiNlConverter::kNoSystemObject);
  // The set-up above does not request this pair, 1208 to 1202; unless an earlier benchmark has
  // asked for it, the first pass does.
  for (auto _ : state) {
    PiNlConverter* c =
        PiNlConverter::getMeAConverter(1208, 1202, true, {}, nullptr, PiNlConverter::kNoSystemObject);
    benchmark::DoNotOptimize(c);
  }
}

// Gives each benchmark six runs, three sizes for ASCII and three for mixed text. The order in Args
// is what the benchmarks rely on: range(0) is the size, range(1) the mixed flag. The names make a
// run show as bytes:16/mixed:0.
void sizes(benchmark::internal::Benchmark* b) {
  for (int mixed : {0, 1})
    for (int size : {16, 1024, 1 << 20}) b->Args({size, mixed});
  b->ArgNames({"bytes", "mixed"});
}

BENCHMARK(BM_Utf8ToUtf16_Ours)->Apply(sizes);
BENCHMARK(BM_Utf8ToUtf16_IcuStrFromUTF8)->Apply(sizes);
BENCHMARK(BM_Utf8ToUtf16_IcuConvertEx)->Apply(sizes);
BENCHMARK(BM_Utf8ToUtf16_GlibcIconv)->Apply(sizes);
BENCHMARK(BM_Utf16ToUtf8_Ours)->Apply(sizes);
BENCHMARK(BM_Utf16ToUtf8_IcuStrToUTF8)->Apply(sizes);
BENCHMARK(BM_Utf16ToUtf8_IcuConvertEx)->Apply(sizes);
BENCHMARK(BM_Utf16ToUtf8_GlibcIconv)->Apply(sizes);
// Registered without sizes, since the lookup reads no range.
BENCHMARK(BM_GetMeAConverter_CachedHit);

}  // namespace
