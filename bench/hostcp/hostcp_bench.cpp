// Host code-page conversions: ours against glibc iconv and ICU, for 37 and
// 939 to and from UTF-16, at 16 bytes, 1 KB and 1 MB of source, one thread and
// eight. What each engine runs, per iteration, on one open converter:
//   ours   PiNlConverter::convert of a cached converter (C++ interface)
//   capi   tqzNL_Convert on a handle from tqzNL_CreateConverterEx (C interface)
//   glibc  iconv on a descriptor, then iconv's flush call
//   icu    ucnv_toUChars / ucnv_fromUChars
// UTF-16 is big-endian for 13488 (ours, capi, glibc's UTF-16BE) and host order
// (little-endian here) for 1202, glibc's UTF-16LE and ICU's UChar strings.
// The target buffer holds 4 bytes per source byte + 16 (ICU: one UChar per
// source byte + 16), so no engine ever runs out of room.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <unicode/ucnv.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tqznl.h"
#include "nls/PiNlConverter.hpp"
#include "platform/build_config.hpp"
#include "shared/startup.hpp"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes glibcConvert(const char* to, const char* from, const Bytes& in) {
  iconv_t cd = iconv_open(to, from);
  Bytes out(in.size() * 4 + 16);
  char* ip = const_cast<char*>(reinterpret_cast<const char*>(in.data()));
  size_t il = in.size();
  char* op = reinterpret_cast<char*>(out.data());
  size_t ol = out.size();
  if (cd == reinterpret_cast<iconv_t>(-1) || iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) ||
      iconv(cd, nullptr, nullptr, &op, &ol) == static_cast<size_t>(-1))
    throw std::runtime_error(std::string("iconv ") + from + " to " + to);
  iconv_close(cd);
  out.resize(out.size() - ol);
  return out;
}

// UTF-16BE text of about `size` bytes, whole characters, from a sample.
Bytes utf16Text(const std::u16string& sample, std::size_t size) {
  Bytes out;
  while (out.size() < size)
    for (char16_t u : sample) {
      if (out.size() >= size) break;
      out.push_back(static_cast<unsigned char>(u >> 8));
      out.push_back(static_cast<unsigned char>(u));
    }
  return out;
}

const std::u16string kLatin = u"Invoice 2024-118: 3 crates of oranges, delivered to Main St. (paid).\n";
const std::u16string kJapanese = u"\u6771\u4EAC\u90FD Tokyo 100-0001 \u30AB\u30BF\u30AB\u30CA\u3068\u3072\u3089\u304C\u306A ";

enum class Engine { kOurs, kGlibc, kIcu, kCapi };

struct Pair {
  unsigned long source, target;  // CCSIDs
  const char* glibcFrom;
  const char* glibcTo;
  const char* icuName;  // the host side
  bool toUnicode;
  const std::u16string* sample;
};

const Pair kPairs[] = {
    {37, 13488, "CP037", "UTF-16BE", "cp37", true, &kLatin},
    {37, 1202, "CP037", "UTF-16LE", "cp37", true, &kLatin},
    {13488, 37, "UTF-16BE", "CP037", "cp37", false, &kLatin},
    {939, 13488, "CP939", "UTF-16BE", "cp939", true, &kJapanese},
    {13488, 939, "UTF-16BE", "CP939", "cp939", false, &kJapanese},
};

void convert(benchmark::State& state, const Pair& p, Engine engine) {
  // The source buffer is about range(0) bytes, whichever side it is.
  const char* host = p.toUnicode ? p.glibcFrom : p.glibcTo;
  std::size_t size = static_cast<std::size_t>(state.range(0));
  if (p.toUnicode) {
    const Bytes one = utf16Text(*p.sample, 2 * p.sample->size());
    size = size * one.size() / glibcConvert(host, "UTF-16BE", one).size();
  }
  const Bytes text = utf16Text(*p.sample, size & ~std::size_t(1));
  const Bytes source = p.toUnicode ? glibcConvert(host, "UTF-16BE", text) : text;
  Bytes target(source.size() * 4 + 16);
  if (engine == Engine::kOurs) {
    const PiNlConverter* c =
        PiNlConverter::getMeAConverter(p.source, p.target, true, {}, nullptr, PiNlConverter::kNoSystemObject);
    for (auto _ : state) {
      PiNlConversionDetail d;
      unsigned rc = c->convert(source.data(), target.data(), source.size(), target.size(), d);
      if (rc != 0) state.SkipWithError("conversion failed");
      benchmark::DoNotOptimize(target.data());
    }
  } else if (engine == Engine::kCapi) {
    unsigned long handle = 0;
    if (tqzNL_CreateConverterEx(p.source, p.target, &handle, 0, 1, 0, nullptr) != 0)
      state.SkipWithError("no converter handle");
    for (auto _ : state) {
      unsigned long substitutions = 0, first = 0, needed = 0;
      unsigned rc = tqzNL_Convert(handle, source.size(), target.size(), source.data(), target.data(), &substitutions,
                                  &first, &needed, 0);
      if (rc != 0) state.SkipWithError("conversion failed");
      benchmark::DoNotOptimize(target.data());
    }
    tqzNL_DeleteConverter(handle, 0);
  } else if (engine == Engine::kGlibc) {
    iconv_t cd = iconv_open(p.glibcTo, p.glibcFrom);
    for (auto _ : state) {
      char* ip = const_cast<char*>(reinterpret_cast<const char*>(source.data()));
      size_t il = source.size();
      char* op = reinterpret_cast<char*>(target.data());
      size_t ol = target.size();
      iconv(cd, &ip, &il, &op, &ol);
      iconv(cd, nullptr, nullptr, &op, &ol);
      benchmark::DoNotOptimize(target.data());
    }
    iconv_close(cd);
  } else {
    UErrorCode err = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open(p.icuName, &err);
    std::vector<UChar> uchars(source.size() + 16);
    for (std::size_t i = 0; i + 1 < text.size() && !p.toUnicode; i += 2)
      uchars[i / 2] = static_cast<UChar>(text[i] << 8 | text[i + 1]);
    const int32_t units = static_cast<int32_t>(text.size() / 2);
    for (auto _ : state) {
      err = U_ZERO_ERROR;
      if (p.toUnicode) {
        ucnv_toUChars(cnv, uchars.data(), static_cast<int32_t>(uchars.size()),
                      reinterpret_cast<const char*>(source.data()), static_cast<int32_t>(source.size()), &err);
        benchmark::DoNotOptimize(uchars.data());
      } else {
        ucnv_fromUChars(cnv, reinterpret_cast<char*>(target.data()), static_cast<int32_t>(target.size()),
                        uchars.data(), units, &err);
        benchmark::DoNotOptimize(target.data());
      }
      if (U_FAILURE(err)) state.SkipWithError("ICU conversion failed");
    }
    ucnv_close(cnv);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.size()));
}

void registerAll() {
  // Every one-thread run comes first: after eight threads have used a shared
  // converter or the C interface, one thread's calls measured later in the
  // same process come out slower.
  const char* engines[] = {"ours", "glibc", "icu", "capi"};
  for (int threads : {1, 8}) {
    for (const Pair& p : kPairs) {
      for (int e = 0; e < 4; ++e) {
        std::string name = std::to_string(p.source) + "_to_" + std::to_string(p.target) + "/" + engines[e];
        benchmark::RegisterBenchmark(name.c_str(), [&p, e](benchmark::State& s) { convert(s, p, static_cast<Engine>(e)); })
            ->Arg(16)
            ->Arg(1024)
            ->Arg(1 << 20)
            ->Threads(threads)
            ->UseRealTime();
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  tqz::platform::setInstallDirForTesting(HOSTCP_BENCH_INSTALL);
  tqz::platform::initializeLibrary();
  registerAll();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
