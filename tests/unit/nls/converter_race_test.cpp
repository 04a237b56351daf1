// First conversions of pairs served by iconv, made by several threads at once
// in a fresh process: the table's channel list grows under its lock while
// other threads ask whether the table is served by iconv.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "nls/PiNlConverter.hpp"
#include "nls_test_util.hpp"

using namespace nlstest;

namespace {

struct Pair {
  unsigned long source, target;
  Bytes text;
};

// One fresh process: every thread converts every pair, starting together.
int raceOnce() {
  const std::vector<Pair> pairs = {
      {420, 13488, fromHex("C1 C2 C3 40 F1 F2")},
      {13488, 420, fromHex("00 41 00 42 00 20 00 31")},
      {424, 1200, fromHex("C1 C2 40 F1")},
      {1200, 424, fromHex("00 41 00 42 00 20 00 31")},
  };
  constexpr int kThreads = 4;
  std::atomic<int> ready{0};
  std::atomic<int> failed{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) {
      }
      for (std::size_t k = 0; k < pairs.size(); ++k) {
        const Pair& p = pairs[(k + static_cast<std::size_t>(i)) % pairs.size()];
        PiNlConverter* c = PiNlConverter::getMeAConverter(p.source, p.target, true, {}, nullptr,
                                                          PiNlConverter::kNoSystemObject);
        unsigned char out[64];
        PiNlConversionDetail d;
        if (c == nullptr || c->convert(p.text.data(), out, p.text.size(), sizeof out, d) != 0) failed.fetch_add(1);
      }
    });
  }
  for (auto& t : threads) t.join();
  return failed.load() == 0 ? 0 : 1;
}

TEST(ConverterRace, ThreadsMakingFirstConversionsOfIconvPairsAtOnceAgree) {
  // Each round in a child process, so every round starts with empty caches.
  for (int round = 0; round < 20; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(raceOnce());
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "round " << round << " ended by signal " << WTERMSIG(status);
    ASSERT_EQ(WEXITSTATUS(status), 0) << "round " << round;
  }
}

}  // namespace
