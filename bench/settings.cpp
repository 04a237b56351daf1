// getAttribute on a per-user settings file of 100 and 1,000 keys: every read
// opens, locks and parses the whole file, so its cost grows with the file.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/settings/PiAdConfiguration.hpp"
#include "base/settings/PiBbProduct.hpp"
#include "platform/build_config.hpp"

namespace {

struct TempHome {
  std::string root;
  TempHome() {
    char pattern[] = "/tmp/tqzbench.XXXXXX";
    root = ::mkdtemp(pattern);
    std::filesystem::create_directories(root + "/home");
    std::filesystem::create_directories(root + "/install/etc");
    ::setenv("HOME", (root + "/home").c_str(), 1);
    tqz::platform::setInstallDirForTesting(root + "/install");
  }
  ~TempHome() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
};

void BM_GetAttribute(benchmark::State& state) {
  TempHome home;
  PiBbProduct::did_mkdir = false;
  const long keys = state.range(0);
  PiAdConfiguration cfg(L"", L"Bench", TQZCF_TARGET_CURRENT_USER, static_cast<TQZCF_SCOPE>(2), TQZCF_NON_VOLATILE);
  // Filler keys with a few values each, then the one read.
  for (long i = 0; i < keys; ++i) {
    std::wstring comp = L"Filler" + std::to_wstring(i);
    cfg.setAttributeEx("Value", "some text of a typical length", static_cast<TQZCF_SCOPE>(2), nullptr,
                       PiNlWString::other(comp.c_str()).c_str(), nullptr, nullptr, TQZCF_TARGET_OBJECT,
                       TQZCF_NON_VOLATILE);
  }
  cfg.setAttribute("Target", "found");
  for (auto _ : state) {
    PiNlString v = cfg.getAttribute("Target", "", TQZCF_LOOKUP_CONFIGURED);
    benchmark::DoNotOptimize(v);
  }
  state.counters["file_bytes"] = static_cast<double>(
      std::filesystem::file_size(std::string(PiBbProduct::getUserProductPath()) + "/tqz_userprefs.ini"));
}

BENCHMARK(BM_GetAttribute)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
