// Cost of one trace record: through a component that is not traced (one flag
// test per operation) and through one that writes to the detail-trace file.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "base/trace/PiSvRuntimeConfig.hpp"
#include "base/trace/PiSvTrcData.hpp"

namespace {

// The detail trace goes to a scratch file; the filter keeps "Quiet" off.
const std::string& traceFile() {
  static const std::string path = [] {
    char pattern[] = "/tmp/tqzbench.XXXXXX";
    const char* dir = mkdtemp(pattern);
    std::string p = std::string(dir ? dir : "/tmp") + "/detail.csv";
    tqz::trace::QueueSettings settings;
    settings.UseFilter = 1;
    settings.components = {"Loud"};
    tqz::trace::activateQueue(PiSvRuntimeConfig::DetailTrace, p, settings);
    return p;
  }();
  return path;
}

void BM_InactiveComponent(benchmark::State& state) {
  traceFile();
  PiSvTrcData quiet("Quiet", 0);
  int i = 0;
  for (auto _ : state) {
    quiet << "SVR:receive rc=" << i++ << " len=" << 4096u << std::endl;
    benchmark::ClobberMemory();
  }
  state.SetLabel(quiet.isActive() ? "ACTIVE?" : "inactive");
}
BENCHMARK(BM_InactiveComponent);

void BM_ActiveComponentToFile(benchmark::State& state) {
  traceFile();
  PiSvTrcData loud("Loud", 0);
  int i = 0;
  for (auto _ : state) {
    loud << "SVR:receive rc=" << i++ << " len=" << 4096u << std::endl;
  }
  state.SetLabel(loud.isActive() ? "active" : "INACTIVE?");
  ::unlink(traceFile().c_str());
}
BENCHMARK(BM_ActiveComponentToFile);

}  // namespace
