// The fork guard library's calls, as the libraries that can be unloaded use
// them: a fork that never waits while it holds anything, no fork in the
// middle of a library's load or unload work, and the libraries' part of the
// end run by exit at most once, or taken back before it runs.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>

namespace {

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

struct Guard {
  int (*attachFork)(int (*)(), void (*)(), void (*)()) = nullptr;
  void (*detachFork)(int (*)(), void (*)(), void (*)()) = nullptr;
  void (*keepForksOut)() = nullptr;
  void (*letForksIn)() = nullptr;
  int (*attachEnd)(void (*)()) = nullptr;
  int (*claimEnd)(void (*)()) = nullptr;

  Guard() {
    void* lib = dlopen(TQZ_FORKGUARD_SO, RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return;
    attachFork = reinterpret_cast<decltype(attachFork)>(dlsym(lib, "tqzBB_AttachForkHandlers"));
    detachFork = reinterpret_cast<decltype(detachFork)>(dlsym(lib, "tqzBB_DetachForkHandlers"));
    keepForksOut = reinterpret_cast<decltype(keepForksOut)>(dlsym(lib, "tqzBB_KeepForksOut"));
    letForksIn = reinterpret_cast<decltype(letForksIn)>(dlsym(lib, "tqzBB_LetForksIn"));
    attachEnd = reinterpret_cast<decltype(attachEnd)>(dlsym(lib, "tqzBB_AttachEnd"));
    claimEnd = reinterpret_cast<decltype(claimEnd)>(dlsym(lib, "tqzBB_ClaimEnd"));
  }
  bool whole() const { return attachFork && detachFork && keepForksOut && letForksIn && attachEnd && claimEnd; }
};

const Guard& guard() {
  static const Guard g;
  return g;
}

// A forked child's exit status, or -signal; waits at most `limit`.
int statusOf(pid_t child, std::chrono::seconds limit = std::chrono::seconds(300)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return -1000;
    }
    usleep(1000);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// ---- a fork never waits holding anything

std::mutex g_first;   // taken by the handlers attached second (prepared first)
std::mutex g_second;  // taken by the handlers attached first (prepared after)

int takeFirst() { return g_first.try_lock() ? 1 : 0; }
void letFirstGo() { g_first.unlock(); }
int takeSecond() { return g_second.try_lock() ? 1 : 0; }
void letSecondGo() { g_second.unlock(); }

TEST(ForkGuard, AForkFindingALockBusyLetsGoOfWhatItTookSoItsHolderCanGoOn) {
  const Guard& g = guard();
  ASSERT_TRUE(g.whole());
  // Prepared last-attached first: g_first, then g_second.
  ASSERT_EQ(g.attachFork(&takeSecond, &letSecondGo, &letSecondGo), 0);
  ASSERT_EQ(g.attachFork(&takeFirst, &letFirstGo, &letFirstGo), 0);
  // A thread holds g_second and, a moment later, wants g_first: a fork
  // that kept g_first while it waited for g_second would never end.
  std::atomic<bool> holding{false};
  std::thread holder([&] {
    std::lock_guard<std::mutex> second(g_second);
    holding = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::lock_guard<std::mutex> first(g_first);
  });
  while (!holding.load()) std::this_thread::yield();
  const pid_t child = fork();
  if (child == 0) _exit(0);
  holder.join();
  EXPECT_EQ(statusOf(child), 0);
  g.detachFork(&takeFirst, &letFirstGo, &letFirstGo);
  g.detachFork(&takeSecond, &letSecondGo, &letSecondGo);
}

TEST(ForkGuard, AForkComesAfterALibrarysLoadWorkUnderWay) {
  const Guard& g = guard();
  ASSERT_TRUE(g.whole());
  int order[2] = {-1, -1};
  if (pipe(order) != 0) FAIL() << "pipe";
  std::atomic<bool> working{false};
  std::thread loader([&] {
    g.keepForksOut();
    working = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    (void)!write(order[1], "L", 1);
    g.letForksIn();
  });
  while (!working.load()) std::this_thread::yield();
  const pid_t child = fork();
  if (child == 0) _exit(0);
  (void)!write(order[1], "F", 1);
  loader.join();
  char seen[3] = {};
  ASSERT_EQ(read(order[0], seen, 2), 2);
  close(order[0]);
  close(order[1]);
  EXPECT_STREQ(seen, "LF");
  EXPECT_EQ(statusOf(child), 0);
}

// ---- the end

int g_report = -1;

void endA() { (void)!write(g_report, "A", 1); }
void endB() { (void)!write(g_report, "B", 1); }

// What a child wrote to the pipe before it ended with status 0, or a
// description of how it ended otherwise.
template <typename Body>
std::string reportOf(Body body) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    g_report = pipeFds[1];
    body();
    std::exit(0);
  }
  close(pipeFds[1]);
  std::string out;
  char buffer[64];
  ssize_t n;
  while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
  close(pipeFds[0]);
  const int status = statusOf(child);
  return status == 0 ? out : out + " (status " + std::to_string(status) + ")";
}

TEST(ForkGuardEnd, ExitRunsEachAttachedEndOnceNewestFirstButNoneTakenBack) {
  const Guard& g = guard();
  ASSERT_TRUE(g.whole());
  struct Case {
    const char* name;
    void (*body)();
    const char* expected;
  } cases[] = {
      {"both run, newest first", [] { guard().attachEnd(&endA), guard().attachEnd(&endB); }, "BA"},
      {"one taken back", [] {
         guard().attachEnd(&endA);
         guard().attachEnd(&endB);
         (void)!write(g_report, guard().claimEnd(&endA) == 1 ? "c" : "x", 1);
       }, "cB"},
      {"taken back twice", [] {
         guard().attachEnd(&endA);
         const int first = guard().claimEnd(&endA);
         const int second = guard().claimEnd(&endA);
         (void)!write(g_report, first == 1 && second == 0 ? "c" : "x", 1);
       }, "c"},
  };
  for (const Case& c : cases) EXPECT_EQ(reportOf(c.body), c.expected) << c.name;
}

TEST(ForkGuardEnd, AnEndRacingItsClaimRunsOnlyWhereTheClaimLost) {
  const Guard& g = guard();
  ASSERT_TRUE(g.whole());
  std::mt19937 random(20261218);
  // A sanitized process forks and ends slowly: fewer rounds there.
  for (int round = 0; round < (kSanitized ? 40 : 120); ++round) {
    const unsigned pause = random() % 300;
    const std::string seen = reportOf([pause] {
      guard().attachEnd(&endA);
      std::thread([pause] {
        usleep(pause);
        // Whoever gets it: a claim of 1 means exit never ran it, 0 that it did.
        (void)!write(g_report, guard().claimEnd(&endA) == 1 ? "1" : "0", 1);
      }).detach();
      usleep(150);
    });
    // The claim may not have come at all before the process ended.
    EXPECT_TRUE(seen == "A" || seen == "A0" || seen == "1") << "round " << round << ": " << seen;
  }
}

}  // namespace
