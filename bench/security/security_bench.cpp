// A level-4 password substitute (one PBKDF2-HMAC-SHA-512 of 10,022 iterations
// plus a few SHA-512 and SHA-256 blocks) against the same derivation done by
// Python's hashlib.pbkdf2_hmac and by the `openssl kdf` command. The outside
// tools are timed without their start-up: Python times its calls itself, and
// the command's best time for one iteration is taken off its best time for
// 10,022 (which favours the command).
// The run ends with best-of-nine ratios; the substitute should be no slower.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/build_config.hpp"
#include "platform/hash.hpp"
#include "security/password_substitutes.hpp"

namespace {

const unsigned char kSequence[8] = {0, 0, 0, 0, 0, 0, 0, 1};
const unsigned char kClient[8] = {1, 2, 3, 4, 5, 6, 7, 8};
const unsigned char kServer[8] = {8, 7, 6, 5, 4, 3, 2, 1};
// What the level-4 token derives from "Secret#2024": its UTF-8 bytes and a 32-byte salt.
const char kPassword[] = "Secret#2024";
const char kSaltHex[] = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

double g_ours = 0, g_pbkdf2 = 0;  // seconds per call

double perIteration(const benchmark::State& state, std::chrono::steady_clock::duration total) {
  return std::chrono::duration<double>(total).count() / static_cast<double>(state.iterations());
}

void BM_Level4Substitute(benchmark::State& state) {
  unsigned char substitute[64], verify[64];
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (encryptPassword_LVL4("USER01", L"Secret#2024", kSequence, kClient, kServer, substitute, verify) != 0)
      state.SkipWithError("level-4 substitute failed");
    benchmark::DoNotOptimize(substitute);
  }
  g_ours = perIteration(state, std::chrono::steady_clock::now() - start);
}
BENCHMARK(BM_Level4Substitute)->Unit(benchmark::kMillisecond);

void BM_Level4Pbkdf2Alone(benchmark::State& state) {
  unsigned char salt[32], key[64];
  for (int i = 0; i < 32; ++i) salt[i] = static_cast<unsigned char>(i);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    tqz::platform::pbkdf2HmacSha512(kPassword, sizeof kPassword - 1, salt, sizeof salt, 10022, key, sizeof key);
    benchmark::DoNotOptimize(key);
  }
  g_pbkdf2 = perIteration(state, std::chrono::steady_clock::now() - start);
}
BENCHMARK(BM_Level4Pbkdf2Alone)->Unit(benchmark::kMillisecond);

std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
    pclose(p);
  }
  return out;
}

// Python times 20 derivations per process; the iteration's time is their mean.
void BM_PythonHashlibPbkdf2(benchmark::State& state) {
  const std::string command = std::string(TQZ_BENCH_PYTHON) +
                              " -c \"import hashlib,timeit;s=bytes.fromhex('" + kSaltHex +
                              "');print(min(timeit.repeat(lambda: hashlib.pbkdf2_hmac('sha512',b'" + kPassword +
                              "',s,10022,64),number=20,repeat=1))/20)\"";
  for (auto _ : state) {
    const double seconds = std::atof(run(command).c_str());
    if (seconds <= 0) state.SkipWithError("python3 did not answer");
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_PythonHashlibPbkdf2)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

double timeCommand(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  run(command);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_OpensslKdfCommand(benchmark::State& state) {
  auto command = [](int iterations) {
    return std::string(TQZ_BENCH_OPENSSL) + " kdf -keylen 64 -kdfopt digest:SHA512 -kdfopt pass:" + kPassword +
           " -kdfopt hexsalt:" + kSaltHex + " -kdfopt iter:" + std::to_string(iterations) +
           " PBKDF2 >/dev/null 2>&1";
  };
  const std::string full = command(10022), startUp = command(1);
  for (auto _ : state) {
    // Several of each, the fastest counted, so that a busy moment does not decide.
    double best = 1e9, bestStart = 1e9;
    for (int i = 0; i < 3; ++i) {
      best = std::min(best, timeCommand(full));
      bestStart = std::min(bestStart, timeCommand(startUp));
    }
    const double seconds = best > bestStart ? best - bestStart : 1e-9;
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_OpensslKdfCommand)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Best of nine batches for each contestant, interleaved, so that a busy
// moment of a shared machine does not decide the verdict.
void verdict() {
  double ours = 1e9, python = 1e9, full = 1e9, startUp = 1e9;
  unsigned char substitute[64], verify[64];
  const std::string pythonCommand = std::string(TQZ_BENCH_PYTHON) +
                                    " -c \"import hashlib,timeit;s=bytes.fromhex('" + kSaltHex +
                                    "');print(min(timeit.repeat(lambda: hashlib.pbkdf2_hmac('sha512',b'" + kPassword +
                                    "',s,10022,64),number=5,repeat=1))/5)\"";
  auto opensslCommand = [](int iterations) {
    return std::string(TQZ_BENCH_OPENSSL) + " kdf -keylen 64 -kdfopt digest:SHA512 -kdfopt pass:" + kPassword +
           " -kdfopt hexsalt:" + kSaltHex + " -kdfopt iter:" + std::to_string(iterations) +
           " PBKDF2 >/dev/null 2>&1";
  };
  for (int round = 0; round < 9; ++round) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i)
      encryptPassword_LVL4("USER01", L"Secret#2024", kSequence, kClient, kServer, substitute, verify);
    ours = std::min(ours, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 5);
    const double p = std::atof(run(pythonCommand).c_str());
    if (p > 0) python = std::min(python, p);
    full = std::min(full, timeCommand(opensslCommand(10022)));
    startUp = std::min(startUp, timeCommand(opensslCommand(1)));
  }
  std::printf("best of nine: level-4 substitute %.2f ms, hashlib.pbkdf2_hmac %.2f ms, openssl kdf %.2f ms\n",
              ours * 1e3, python * 1e3, (full - startUp) * 1e3);
  std::printf("level-4 substitute / hashlib.pbkdf2_hmac: %.2f (1.00 or less: no slower)\n", ours / python);
  if (full > startUp)
    std::printf("level-4 substitute / openssl kdf:         %.2f (1.00 or less: no slower)\n", ours / (full - startUp));
}

}  // namespace

int main(int argc, char** argv) {
  tqz::platform::setInstallDirForTesting(TQZ_BENCH_INSTALL);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_pbkdf2 > 0 && g_ours > 0)
    std::printf("key derivation share of the substitute: %.0f%%\n", 100.0 * g_pbkdf2 / g_ours);
  verdict();
  return 0;
}
