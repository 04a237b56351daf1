// Run-length compression and expansion throughput on three kinds of data,
// against a plain copy of the same size.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "base/stream/rle.hpp"

namespace {

constexpr std::size_t kSize = 1 << 20;
constexpr unsigned char kEsc = 27;

enum Kind { kMixed, kZeros, kRandom };

// Row buffers as a result set sends them: text columns padded with blanks,
// numeric columns with zeros, a few escape bytes.
std::vector<std::uint8_t> makeData(Kind kind) {
  std::vector<std::uint8_t> d(kSize, 0);
  std::mt19937 rng(42);
  if (kind == kRandom) {
    for (auto& b : d) b = static_cast<std::uint8_t>(rng());
  } else if (kind == kMixed) {
    std::size_t i = 0;
    const char* words[] = {"ANDERSON", "ORDER 4711", "Paris", "\x1b", "2024-01-31"};
    while (i < kSize) {
      const char* w = words[rng() % 5];
      for (const char* p = w; *p && i < kSize; ++p) d[i++] = static_cast<std::uint8_t>(*p);
      std::size_t pad = rng() % 24;
      std::uint8_t fill = (rng() % 2) ? ' ' : 0;
      for (; pad > 0 && i < kSize; --pad) d[i++] = fill;
    }
  }
  return d;
}

std::vector<std::uint8_t> compress(const std::vector<std::uint8_t>& in) {
  std::vector<std::uint8_t> out(2 * in.size());
  std::uint32_t s = static_cast<std::uint32_t>(in.size()), t = static_cast<std::uint32_t>(out.size());
  tqzBB_CompressRLE(in.data(), &s, out.data(), &t, nullptr, kEsc);
  out.resize(t);
  return out;
}

void label(benchmark::State& state, Kind kind) {
  static const char* names[] = {"mixed", "zeros", "random"};
  state.SetLabel(names[kind]);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

void BM_Compress(benchmark::State& state) {
  const Kind kind = static_cast<Kind>(state.range(0));
  const auto in = makeData(kind);
  std::vector<std::uint8_t> out(2 * kSize);
  std::uint32_t packed = 0;
  for (auto _ : state) {
    std::uint32_t s = kSize, t = static_cast<std::uint32_t>(out.size());
    benchmark::DoNotOptimize(tqzBB_CompressRLE(in.data(), &s, out.data(), &t, nullptr, kEsc));
    packed = t;
    benchmark::ClobberMemory();
  }
  state.counters["ratio"] = static_cast<double>(packed) / kSize;
  label(state, kind);
}

void BM_Decompress(benchmark::State& state) {
  const Kind kind = static_cast<Kind>(state.range(0));
  const auto packed = compress(makeData(kind));
  std::vector<std::uint8_t> out(kSize);
  for (auto _ : state) {
    std::uint32_t s = static_cast<std::uint32_t>(packed.size()), t = kSize;
    benchmark::DoNotOptimize(tqzBB_DecompressRLE(packed.data(), &s, out.data(), &t, nullptr, kEsc));
    benchmark::ClobberMemory();
  }
  label(state, kind);  // counted in expanded bytes
}

void BM_Memcpy(benchmark::State& state) {
  const auto in = makeData(kMixed);
  std::vector<std::uint8_t> out(kSize);
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), kSize);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

BENCHMARK(BM_Compress)->DenseRange(kMixed, kRandom);
BENCHMARK(BM_Decompress)->DenseRange(kMixed, kRandom);
BENCHMARK(BM_Memcpy);

}  // namespace
