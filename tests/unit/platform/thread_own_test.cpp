// A thread's own objects: destroyed as their thread ends, also those a
// pthread_key destructor of the thread builds after the thread's
// thread-local destructors ran (built again, or built there first): nothing
// is left registered that the thread never runs.
#include "platform/thread_own.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <thread>

namespace {

std::atomic<int> g_built{0};
std::atomic<int> g_destroyed{0};

struct Counted {
  Counted() { g_built.fetch_add(1); }
  ~Counted() { g_destroyed.fetch_add(1); }
  int value = 7;
};

thread_local tqz::ThreadOwn<Counted> t_counted;

// Uses the thread's object from its key destructor, as a program's
// per-thread connection closed there does.
void useFromKeyDestructor(void*) { EXPECT_EQ(t_counted.get().value, 7); }

struct Case {
  const char* name;
  bool usedBefore;  // the thread used its object before it ended
};

class ThreadOwnAtThreadEnd : public ::testing::TestWithParam<Case> {};

TEST_P(ThreadOwnAtThreadEnd, EveryObjectAKeyDestructorBuildsIsDestroyed) {
  pthread_key_t key;
  ASSERT_EQ(pthread_key_create(&key, &useFromKeyDestructor), 0);
  g_built = 0;
  g_destroyed = 0;
  const bool usedBefore = GetParam().usedBefore;
  constexpr int kThreads = 20;
  for (int i = 0; i < kThreads; ++i) {
    std::thread([&] {
      if (usedBefore) (void)t_counted.get();
      pthread_setspecific(key, &key);
    }).join();
  }
  pthread_key_delete(key);
  // Built once as the thread ran (if it did) and once more in its key
  // destructor; each destroyed as its thread ended.
  EXPECT_EQ(g_built.load(), kThreads * (usedBefore ? 2 : 1));
  EXPECT_EQ(g_destroyed.load(), g_built.load());
}

INSTANTIATE_TEST_SUITE_P(Uses, ThreadOwnAtThreadEnd,
                         ::testing::Values(Case{"UsedBeforeAndBuiltAgain", true}, Case{"FirstBuiltThere", false}),
                         [](const ::testing::TestParamInfo<Case>& c) { return c.param.name; });

}  // namespace
