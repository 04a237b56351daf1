// Children forked again and again while other threads of the process are
// inside the libraries' calls into the C library that take one of its own
// process-wide locks, which glibc's fork leaves in the child as the
// parent's threads held them: the converters' (iconv_open and iconv_close,
// through a converter's opening and closing and a message file's text) and
// the time zone's (localtime_r and mktime, through today's date and a
// sign-on record's date). Each child makes the same calls itself and ends.
// A child not ended within a minute is counted as hung, its stacks are
// shown and it is killed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "hostconv/datetime_format.hpp"
#include "nls/PiNlStrFile.hpp"
#include "nls/charset_names.hpp"
#include "signon/PiSySecurity.hpp"
#include "support/message_files.hpp"
#include "support/forked_children.hpp"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

#if defined(__SANITIZE_THREAD__)
constexpr bool kThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kThreadSanitizer = true;
#else
constexpr bool kThreadSanitizer = false;
#endif
#else
constexpr bool kThreadSanitizer = false;
#endif

// Only ends a hang: a child does a few calls.
constexpr auto kHangBound = std::chrono::seconds(60);
// Children alive at once: the forks come back to back without piling up.
constexpr std::size_t kMostAlive = 8;

// ---- what the parent's threads repeat and each child does

// Pairs iconv serves whose code pages glibc keeps in modules of their own;
// several of the table's names are not glibc's, and each such open is
// tried again under glibc's name. glibc unloads a module no descriptor uses
// after a few other closes, so turning through them loads and unloads
// modules under the converters' lock.
constexpr unsigned long kIconvPairs[][2] = {
    {420, 13488}, {13488, 424}, {37, 1200}, {1200, 273}, {500, 13488}, {13488, 875}, {1140, 1200}, {1200, 1025},
};
constexpr std::size_t kPairCount = sizeof kIconvPairs / sizeof kIconvPairs[0];
constexpr unsigned int kTextId = 4011;
std::string g_text;  // the message's text as the parent read it

bool openAndClose(std::size_t pair) {
  void* descriptor = tqz::getIconvTable(kIconvPairs[pair][0], kIconvPairs[pair][1]);
  if (descriptor == reinterpret_cast<void*>(-1)) return false;
  tqz::freeIconvTable(descriptor);
  return true;
}

std::string messageText() {
  char text[512] = {};
  CO_MsgFile.gets(kTextId, text, sizeof text);
  return text;
}

bool converterSetUp() {
  tqztest::installMessageFiles();
  g_text = messageText();
  for (std::size_t pair = 0; pair < kPairCount; ++pair) {
    if (!openAndClose(pair)) {
      ADD_FAILURE() << "no iconv converter from " << kIconvPairs[pair][0] << " to " << kIconvPairs[pair][1];
      return false;
    }
  }
  if (g_text.empty() || g_text.compare(0, 5, "TQZNL") == 0) {
    ADD_FAILURE() << "message " << kTextId << ": " << g_text;
    return false;
  }
  return true;
}

void converterThread(unsigned round) {
  if (round % 4 == 3) {
    (void)messageText();
  } else {
    (void)openAndClose(round % kPairCount);
  }
}

// Half the children read the text first: either call may be the one to meet
// a lock held at the fork.
bool converterChild() {
  const auto pid = static_cast<std::size_t>(getpid());
  if (pid % 2 == 0) return messageText() == g_text && openAndClose(pid / 2 % kPairCount);
  return openAndClose(pid / 2 % kPairCount) && messageText() == g_text;
}

constexpr _tqz_DateTime kSignonDate = {2024, 3, 31, 0, 0, 0, 0};
long g_signonSeconds = 0;  // the sign-on date's seconds as the parent made them

bool timeZoneSetUp() {
  g_signonSeconds = PiSySecurity::createDate(&kSignonDate);
  return g_signonSeconds > 0;
}

void timeZoneThread(unsigned round) {
  if (round % 2 == 0) {
    (void)tqz::hostconv::currentLocalDate();
  } else {
    (void)PiSySecurity::createDate(&kSignonDate);
  }
}

bool timeZoneChild() {
  const tqz::hostconv::LocalDate today = tqz::hostconv::currentLocalDate();
  return today.year >= 2024 && PiSySecurity::createDate(&kSignonDate) == g_signonSeconds;
}

struct Storm {
  const char* name;
  bool (*setUp)();               // in the parent, before its threads start
  void (*threadWork)(unsigned);  // repeated by each of the parent's threads
  bool (*childWork)();           // a child's own calls: true when they went right
};

void PrintTo(const Storm& storm, std::ostream* out) { *out << storm.name; }

const Storm kStorms[] = {
    {"Converters", converterSetUp, converterThread, converterChild},
    {"TimeZone", timeZoneSetUp, timeZoneThread, timeZoneChild},
};

// ---- the forks

struct Outcome {
  int children = 0;
  int hung = 0;
  int runtime = 0;  // hung in the thread sanitizer's own state (its runtime's, not ours)
  int failed = 0;
  std::string firstHang;
};

Outcome forkWhileThreadsCall(const Storm& storm, int threads, int children) {
  std::atomic<bool> stop{false};
  std::atomic<int> started{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      started.fetch_add(1);
      for (unsigned round = static_cast<unsigned>(t); !stop.load(std::memory_order_relaxed); ++round)
        storm.threadWork(round);
    });
  }
  while (started.load() < threads) std::this_thread::yield();

  Outcome outcome;
  tqztest::ForkedChildren alive(kHangBound, kMostAlive);
  const auto ended = [&](const tqztest::ChildEnd& end) {
    if (end.kind == tqztest::ChildEnd::kEnded) {
      if (!WIFEXITED(end.status) || WEXITSTATUS(end.status) != 0) ++outcome.failed;
    } else if (end.kind == tqztest::ChildEnd::kHungInTheRuntime) {
      ++outcome.runtime;
    } else if (outcome.hung++ == 0) {
      outcome.firstHang = "child " + std::to_string(end.pid) + ":\n" + end.stacks;
    }
  };
  // The first hang ends the forks: each one found costs the bound.
  for (int c = 0; c < children && outcome.hung == 0; ++c) {
    const pid_t pid = fork();
    if (pid == 0) _exit(storm.childWork() ? 0 : 1);
    if (pid < 0) {
      ++outcome.failed;
      break;
    }
    ++outcome.children;
    alive.add(pid, ended);
  }
  alive.reapAll(ended);
  stop = true;
  for (auto& w : workers) w.join();
  return outcome;
}

class CLibraryFork : public ::testing::TestWithParam<Storm> {};

TEST_P(CLibraryFork, ChildrenForkedWhileThreadsAreInsideTheCallMakeItThemselves) {
  if (kAddressSanitizer) GTEST_SKIP() << "the address sanitizer's allocator is not fork-safe";
  const Storm& storm = GetParam();
  ASSERT_TRUE(storm.setUp());
  // Fewer in the thread sanitizer's build, whose forks are slow.
  const Outcome o = forkWhileThreadsCall(storm, 4, kThreadSanitizer ? 300 : 3000);
  std::printf("%s: children=%d hung=%d runtime=%d failed=%d\n", storm.name, o.children, o.hung, o.runtime,
              o.failed);
  EXPECT_EQ(o.hung, 0) << "the first hung " << o.firstHang;
  EXPECT_EQ(o.failed, 0);
}

INSTANTIATE_TEST_SUITE_P(Calls, CLibraryFork, ::testing::ValuesIn(kStorms),
                         [](const ::testing::TestParamInfo<Storm>& p) { return std::string(p.param.name); });

}  // namespace
