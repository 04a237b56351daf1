// Cost of one text request: the lookup in the mapped file alone, and the whole
// request with the conversion to the locale's code set.
#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "nls/PiNlStrFile.hpp"
#include "platform/build_config.hpp"

namespace {

// The built message files lie in <build>/messages/mri2924/, which is where the
// library looks when the install folder is <build>/messages.
const PiNlStrFile& coreFile() {
  static const bool ready = [] {
    std::setlocale(LC_ALL, "C.UTF-8");
    tqz::platform::setInstallDirForTesting(TQZ_BENCH_MESSAGES_DIR);
    return true;
  }();
  (void)ready;
  return CO_MsgFile;
}

void BM_FindTextInMappedFile(benchmark::State& state) {
  std::string all;
  if (std::FILE* f = std::fopen(TQZ_BENCH_MESSAGES_DIR "/mri2924/tqzcomsg.dll", "rb")) {
    char chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) all.append(chunk, n);
    std::fclose(f);
  }
  const auto* data = reinterpret_cast<const unsigned char*>(all.data());
  tqz::nls::mri::StringTables where;
  if (!tqz::nls::mri::locateStringTables(data, all.size(), where)) {
    state.SkipWithError("core message file not readable");
    return;
  }
  for (auto _ : state) {
    const unsigned char* units = nullptr;
    std::size_t count = 0;
    benchmark::DoNotOptimize(tqz::nls::mri::findText(data, all.size(), where, 2007, &units, &count));
    benchmark::DoNotOptimize(units);
  }
}
BENCHMARK(BM_FindTextInMappedFile);

void BM_GetsNarrow(benchmark::State& state) {
  const PiNlStrFile& file = coreFile();
  char buffer[1000];
  for (auto _ : state) benchmark::DoNotOptimize(file.gets(2007, buffer, sizeof buffer));
  if (std::string(buffer).rfind("TQZNL020", 0) == 0) state.SkipWithError(buffer);
}
BENCHMARK(BM_GetsNarrow);

void BM_GetwWide(benchmark::State& state) {
  const PiNlStrFile& file = coreFile();
  for (auto _ : state) benchmark::DoNotOptimize(file.getw(2007));
}
BENCHMARK(BM_GetwWide);

void BM_MissingNumber(benchmark::State& state) {
  const PiNlStrFile& file = coreFile();
  char buffer[100];
  for (auto _ : state) benchmark::DoNotOptimize(file.gets(1139, buffer, sizeof buffer));
}
BENCHMARK(BM_MissingNumber);

}  // namespace
