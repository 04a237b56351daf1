// Logical to visual reordering of one line of 16, 80 and 4,096 characters
// (Hebrew and Latin words, digits, spaces, an Arabic word now and then):
// the engine's wide transform, ICU's ubidi and GNU FriBidi; and the whole
// conversion entry for Hebrew and Arabic host text.
#include <benchmark/benchmark.h>
#include <fribidi.h>
#include <unicode/ubidi.h>
#include <unicode/ushape.h>
#include <unicode/utypes.h>

#include <string>
#include <vector>

#include "bidi/layout.hpp"
#include "bidi/qtqibidi.hpp"

namespace {

// Adds the seven pieces in turn until there are at least n characters, then cuts to exactly n. One
// round is 39 characters, so 80 takes two rounds (78) and two letters of a third. A line of 16
// ends after "2024 " and so has no Arabic word. All the characters fit in one UTF-16 unit, which
// lets the callers narrow them one for one.
std::u32string makeLine(std::size_t n) {
  static const std::u32string words[] = {U"\u05E9\u05DC\u05D5\u05DD ", U"hello ", U"2024 ", U"\u05E2\u05D5\u05DC\u05DD ",
                                         U"\u0645\u0631\u062D\u0628\u0627 ", U"(x) ", U"\u05D0\u05D1 12.5 "};
  std::u32string s;
  for (std::size_t i = 0; s.size() < n; ++i) s += words[i % 7];
  s.resize(n);
  return s;
}

void Engine(benchmark::State& state) {
  const std::u32string line = makeLine(static_cast<std::size_t>(state.range(0)));
  const std::vector<std::uint32_t> in(line.begin(), line.end());
  std::vector<std::uint32_t> out(in.size());
  // The layout object is made once, outside the loop, so the time is that of the transform alone.
  // The Entry benchmarks below include making it.
  LayoutObject o = m_create_layout("Unicode.13488", nullptr);
  for (auto _ : state) {
    // Passed by address, so it is set to the full capacity again for every call.
    std::size_t size = out.size();
    benchmark::DoNotOptimize(
        m_wtransform_layout(o, in.data(), in.size(), out.data(), &size, nullptr, nullptr, nullptr, nullptr));
    // Makes the compiler treat the output buffer as observed, so the writes to it can't be
    // dropped.
    benchmark::ClobberMemory();
  }
  m_destroy_layout(o);
  // Items are characters, so the reported rate can be compared across line lengths and libraries.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}

void Icu(benchmark::State& state) {
  const std::u32string line = makeLine(static_cast<std::size_t>(state.range(0)));
  const std::u16string in(line.begin(), line.end());
  std::u16string out(in.size(), 0);
  UErrorCode openStatus = U_ZERO_ERROR;
  // Allocates for the line length up front. The 0 leaves the memory for runs to be obtained when
  // it is needed.
  UBiDi* b = ubidi_openSized(static_cast<int32_t>(in.size()), 0, &openStatus);
  if (U_FAILURE(openStatus)) {
    state.SkipWithError("ubidi_openSized failed");
    return;
  }
  for (auto _ : state) {
    // ICU calls do nothing when handed a status that already holds a failure, so each round starts
    // with a fresh one.
    UErrorCode status = U_ZERO_ERROR;
    // The 0 is the paragraph level: left to right, whatever the first letter is. The FriBidi
    // benchmark asks for the same direction.
    ubidi_setPara(b, in.data(), static_cast<int32_t>(in.size()), 0, nullptr, &status);
    benchmark::DoNotOptimize(
        ubidi_writeReordered(b, out.data(), static_cast<int32_t>(out.size()), UBIDI_DO_MIRRORING, &status));
    benchmark::ClobberMemory();
    if (U_FAILURE(status)) state.SkipWithError(u_errorName(status));
  }
  ubidi_close(b);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}

void FriBidi(benchmark::State& state) {
  const std::u32string line = makeLine(static_cast<std::size_t>(state.range(0)));
  const std::vector<FriBidiChar> in(line.begin(), line.end());
  std::vector<FriBidiChar> out(in.size() + 1);
  for (auto _ : state) {
    // FriBidi writes the resolved direction back through this pointer, so the request is set again
    // each round.
    FriBidiParType base = FRIBIDI_PAR_LTR;
    // The three null arguments are the two position maps and the embedding levels; only the
    // reordered text is asked for.
    benchmark::DoNotOptimize(fribidi_log2vis(in.data(), static_cast<FriBidiStrIndex>(in.size()), &base, out.data(),
                                             nullptr, nullptr, nullptr));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}

// The conversion entry: Hebrew 424 visual bytes to 13488 and Unicode to 420
// shaped visual bytes, each call making and freeing its layout object.
void Entry424To13488(benchmark::State& state) {
  std::vector<unsigned char> in(static_cast<std::size_t>(state.range(0)));
  // Groups of five bytes alternate between 0x41 to 0x45 and 0xC1 to 0xC5, with 0x40 after each
  // group. Indexes 0 to 4 give 0x41 to 0x45, 5 gives 0x40, 6 to 10 give 0xC2, 0xC3, 0xC4, 0xC5,
  // 0xC1, and 11 gives 0x40.
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = (i % 6 == 5) ? 0x40 : (i % 12 < 6 ? 0x41 + i % 5 : 0xC1 + i % 5);
  // Each input byte may become one two-byte unit, so 16 bytes in need 32 out.
  std::vector<unsigned char> out(2 * in.size());
  for (auto _ : state) {
    std::uint32_t sst, tst, outLength, index;
    std::uint64_t rc = 0;
    QTQIBIDI(424, &sst, in.data(), static_cast<std::int32_t>(in.size()), 13488, &tst,
             static_cast<std::int32_t>(out.size()), out.data(), &outLength, &index, &rc);
    benchmark::DoNotOptimize(rc);
    if (rc != 0) state.SkipWithError("conversion failed");
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}

void Entry13488To420(benchmark::State& state) {
  const std::u32string line = makeLine(static_cast<std::size_t>(state.range(0)));
  const std::u16string in(line.begin(), line.end());
  std::vector<unsigned char> out(in.size());
  for (auto _ : state) {
    std::uint32_t sst, tst, outLength, index;
    std::uint64_t rc = 0;
    // The input length is in bytes, not characters: 80 characters are passed as 160. The output
    // has one byte for each character.
    QTQIBIDI(13488, &sst, reinterpret_cast<const unsigned char*>(in.data()), static_cast<std::int32_t>(2 * in.size()),
             420, &tst, static_cast<std::int32_t>(out.size()), out.data(), &outLength, &index, &rc);
    benchmark::DoNotOptimize(rc);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}

// ICU's nearest equivalent of the last: reorder, then shape the visual text.
void IcuReorderAndShape(benchmark::State& state) {
  const std::u32string line = makeLine(static_cast<std::size_t>(state.range(0)));
  const std::u16string in(line.begin(), line.end());
  std::u16string visual(in.size(), 0), shaped(in.size(), 0);
  UErrorCode openStatus = U_ZERO_ERROR;
  UBiDi* b = ubidi_openSized(static_cast<int32_t>(in.size()), 0, &openStatus);
  if (U_FAILURE(openStatus)) {
    state.SkipWithError("ubidi_openSized failed");
    return;
  }
  for (auto _ : state) {
    UErrorCode status = U_ZERO_ERROR;
    // Here the paragraph direction comes from the first strong character. The line starts with a
    // Hebrew word, so it is laid out right to left, unlike in the Icu benchmark.
    ubidi_setPara(b, in.data(), static_cast<int32_t>(in.size()), UBIDI_DEFAULT_LTR, nullptr, &status);
    // The count actually written is what the shaping step gets. If an earlier call fails, the
    // shared status turns the later ones into no-ops, and the one check at the end catches it.
    const int32_t n =
        ubidi_writeReordered(b, visual.data(), static_cast<int32_t>(visual.size()), UBIDI_DO_MIRRORING, &status);
    // Shaping comes second and into a buffer of its own. The visual flag tells ICU that the
    // letters are already in display order.
    benchmark::DoNotOptimize(u_shapeArabic(visual.data(), n, shaped.data(), static_cast<int32_t>(shaped.size()),
                                           U_SHAPE_LETTERS_SHAPE | U_SHAPE_TEXT_DIRECTION_VISUAL_LTR, &status));
    if (U_FAILURE(status)) state.SkipWithError(u_errorName(status));
  }
  ubidi_close(b);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}

}  // namespace

BENCHMARK(Engine)->Arg(16)->Arg(80)->Arg(4096);
BENCHMARK(Icu)->Arg(16)->Arg(80)->Arg(4096);
BENCHMARK(FriBidi)->Arg(16)->Arg(80)->Arg(4096);
BENCHMARK(Entry424To13488)->Arg(16)->Arg(80)->Arg(4096);
BENCHMARK(Entry13488To420)->Arg(16)->Arg(80)->Arg(4096);
BENCHMARK(IcuReorderAndShape)->Arg(16)->Arg(80)->Arg(4096);
