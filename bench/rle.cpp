// Run-length compression and expansion throughput on three kinds of data,
// against a plain copy of the same size; and the compression of a parameter
// array as the driver sends one for a multi-row INSERT.
#include <benchmark/benchmark.h>

#include <cstdio>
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

// The value buffer of a 1,000-row INSERT of (INTEGER, VARCHAR(30),
// DECIMAL(15,2), TIMESTAMP): the indicators (2 bytes a value, all 0), then
// 70-byte rows of host values in a zero-filled buffer: a 4-byte integer, a
// 2-byte length and the text, packed decimal, EBCDIC timestamp text. With
// full-length text nothing in a row repeats five times (the array without
// runs); with short text the rest of each VARCHAR is zeros.
constexpr std::size_t kArrayRows = 1000;

std::vector<std::uint8_t> parameterArray(bool fullText) {
  constexpr std::size_t kRow = 4 + 32 + 8 + 26;
  std::vector<std::uint8_t> d(kArrayRows * (2 * 4 + kRow), 0);
  std::mt19937 rng(7);
  std::uint8_t* row = d.data() + kArrayRows * 2 * 4;
  for (std::size_t r = 0; r < kArrayRows; ++r, row += kRow) {
    const std::uint32_t id = static_cast<std::uint32_t>(1000 + r);
    row[0] = static_cast<std::uint8_t>(id >> 24);
    row[1] = static_cast<std::uint8_t>(id >> 16);
    row[2] = static_cast<std::uint8_t>(id >> 8);
    row[3] = static_cast<std::uint8_t>(id);
    const std::size_t textLength = fullText ? 30 : 6 + rng() % 12;
    row[5] = static_cast<std::uint8_t>(textLength);
    for (std::size_t i = 0; i < textLength; ++i)  // EBCDIC upper-case letters and digits
      row[6 + i] = static_cast<std::uint8_t>(i % 3 == 2 ? 0xF0 + rng() % 10 : 0xC1 + rng() % 9);
    std::uint64_t cents = rng() % 100000000;  // up to 999,999.99
    std::uint8_t* packed = row + 36;
    packed[7] = static_cast<std::uint8_t>((cents % 10) << 4 | 0x0C);
    cents /= 10;
    for (int i = 6; i >= 0; --i, cents /= 100)
      packed[i] = static_cast<std::uint8_t>((cents / 10 % 10) << 4 | cents % 10);
    char stamp[27];
    const auto below = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
    std::snprintf(stamp, sizeof stamp, "2024-%02u-%02u-%02u.%02u.%02u.%06u", 1 + below(12), 1 + below(28), below(24),
                  below(60), below(60), below(1000000));
    for (int i = 0; i < 26; ++i)
      row[44 + i] = static_cast<std::uint8_t>(stamp[i] == '-' ? 0x60 : stamp[i] == '.' ? 0x4B : 0xF0 + (stamp[i] - '0'));
  }
  return d;
}

// Arg 1: full-length text (no runs in the rows); 0: short text.
void BM_CompressParameterArray(benchmark::State& state) {
  const auto in = parameterArray(state.range(0) != 0);
  std::vector<std::uint8_t> out(2 * in.size());
  std::uint32_t packed = 0;
  for (auto _ : state) {
    std::uint32_t s = static_cast<std::uint32_t>(in.size()), t = static_cast<std::uint32_t>(out.size());
    benchmark::DoNotOptimize(tqzBB_CompressRLE(in.data(), &s, out.data(), &t, nullptr, kEsc));
    packed = t;
    benchmark::ClobberMemory();
  }
  state.counters["ratio"] = static_cast<double>(packed) / static_cast<double>(in.size());
  state.counters["rows/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * kArrayRows), benchmark::Counter::kIsRate);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * in.size()));
}

BENCHMARK(BM_Compress)->DenseRange(kMixed, kRandom);
BENCHMARK(BM_CompressParameterArray)->Arg(0)->Arg(1);
BENCHMARK(BM_Decompress)->DenseRange(kMixed, kRandom);
BENCHMARK(BM_Memcpy);

}  // namespace
