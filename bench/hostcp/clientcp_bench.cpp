// Host text to and from the client code sets that are not UTF-16: what one
// column value costs the converter a row. A program that never calls
// setlocale has ASCII (367) as its code set; UTF-8 (1208) clients insert into
// EBCDIC columns. Engines, per iteration, on one cached converter:
//   ours     PiNlConverter::convert (what the driver calls)
//   twostep  PiNlConverter::convertTwoStep of the same converter: the two
//            steps through UTF-16 that the pair took before it had a path of
//            its own (the same results, kept as the oracle of the tests)
//   glibc    iconv on a descriptor straight between the two code sets
// Values of 20 bytes (a short VARCHAR), 100 bytes and 1 KB; no value holds a
// character the target lacks, so every conversion returns 0.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "nls/PiNlConverter.hpp"
#include "platform/build_config.hpp"
#include "shared/startup.hpp"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes glibcConvert(const char* to, const char* from, const std::string& in) {
  iconv_t cd = iconv_open(to, from);
  Bytes out(in.size() * 4 + 16);
  char* ip = const_cast<char*>(in.data());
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

// UTF-8 text of `size` bytes or a little less (whole characters), from a sample.
std::string utf8Text(const std::string& sample, std::size_t size) {
  std::string out;
  while (out.size() < size) {
    for (std::size_t i = 0; i < sample.size();) {
      std::size_t n = 1;
      const unsigned char b = static_cast<unsigned char>(sample[i]);
      if (b >= 0xF0) n = 4;
      else if (b >= 0xE0) n = 3;
      else if (b >= 0xC0) n = 2;
      if (out.size() + n > size) return out;
      out.append(sample, i, n);
      i += n;
    }
  }
  return out;
}

const std::string kAscii = "Invoice 2024-118: 3 crates of oranges, delivered to Main St. (paid).\n";
const std::string kLatin = "M\xC3\xBCller & S\xC3\xB6hne, Caf\xC3\xA9 Cr\xC3\xA8me, Stra\xC3\x9F" "e 12; ";

enum class Engine { kOurs, kTwoStep, kGlibc };

struct Pair {
  const char* name;
  unsigned long source, target;  // CCSIDs
  const char* glibcFrom;
  const char* glibcTo;
  const std::string* sample;  // as UTF-8
};

const Pair kPairs[] = {
    {"37_to_367", 37, 367, "CP037", "ANSI_X3.4-1968", &kAscii},
    {"367_to_37", 367, 37, "ANSI_X3.4-1968", "CP037", &kAscii},
    {"1208_to_37", 1208, 37, "UTF-8", "CP037", &kAscii},
    {"1208_to_37_latin", 1208, 37, "UTF-8", "CP037", &kLatin},
    {"37_to_819", 37, 819, "CP037", "ISO-8859-1", &kLatin},
    {"819_to_37", 819, 37, "ISO-8859-1", "CP037", &kLatin},
};

void convert(benchmark::State& state, const Pair& p, Engine engine) {
  // range(0): the value's length in the source code set, about.
  const std::string text = utf8Text(*p.sample, static_cast<std::size_t>(state.range(0)));
  const Bytes source = glibcConvert(p.glibcFrom, "UTF-8", text);
  Bytes target(source.size() * 4 + 16);
  if (engine == Engine::kGlibc) {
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
    const PiNlConverter* c =
        PiNlConverter::getMeAConverter(p.source, p.target, true, {}, nullptr, PiNlConverter::kNoSystemObject);
    if (c->conversionType() != 47) state.SkipWithError("the pair does not run through UTF-16");
    const bool twoStep = engine == Engine::kTwoStep;
    for (auto _ : state) {
      PiNlConversionDetail d;
      unsigned rc = twoStep ? c->convertTwoStep(source.data(), target.data(), source.size(), target.size(), d)
                            : c->convert(source.data(), target.data(), source.size(), target.size(), d);
      if (rc != 0) state.SkipWithError("conversion failed");
      benchmark::DoNotOptimize(target.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.size()));
}

void registerAll() {
  const char* engines[] = {"ours", "twostep", "glibc"};
  for (const Pair& p : kPairs) {
    for (int e = 0; e < 3; ++e) {
      std::string name = std::string(p.name) + "/" + engines[e];
      benchmark::RegisterBenchmark(name.c_str(), [&p, e](benchmark::State& s) { convert(s, p, static_cast<Engine>(e)); })
          ->Arg(20)
          ->Arg(100)
          ->Arg(1024);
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
