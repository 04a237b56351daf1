// The handle locks' recursive lock: recursion on one thread, exclusion
// between threads (a plain counter under it comes out exact, and the
// ThreadSanitizer tree would report a race if the lock did not order the
// increments), try_lock from another thread, and sleepers woken on unlock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "frame/odbclock.hpp"
#include "lock_probe.hpp"

namespace {

using odbctest::lockIsFree;

TEST(RecursiveLock, TheOwnerTakesItAgainAndOtherThreadsWaitForTheLastUnlock) {
  odbcRecursiveLock lock;
  EXPECT_TRUE(lockIsFree(lock));
  constexpr int kDepth = 5;
  lock.lock();
  for (int i = 1; i < kDepth; ++i) {
    if (i % 2 != 0) {
      EXPECT_TRUE(lock.try_lock());
    } else {
      lock.lock();
    }
  }
  for (int i = 0; i < kDepth; ++i) {
    EXPECT_FALSE(lockIsFree(lock)) << "after " << i << " of " << kDepth << " unlocks";
    lock.unlock();
  }
  EXPECT_TRUE(lockIsFree(lock));
  // Taken again from the start, through the standard guards.
  {
    std::unique_lock<odbcRecursiveLock> outer(lock, std::try_to_lock);
    ASSERT_TRUE(outer.owns_lock());
    std::lock_guard<odbcRecursiveLock> inner(lock);
    EXPECT_FALSE(lockIsFree(lock));
  }
  EXPECT_TRUE(lockIsFree(lock));
}

TEST(RecursiveLock, ThreadsIncrementingAPlainCounterUnderItLoseNoIncrement) {
  odbcRecursiveLock lock;
  long counter = 0;  // deliberately not atomic: the lock alone orders it
  constexpr int kThreads = 8;
  constexpr int kRounds = 20000;
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
      for (int i = 0; i < kRounds; ++i) {
        if ((i + t) % 3 == 0) {
          // A nested take, as a call that locks an object twice does.
          std::lock_guard<odbcRecursiveLock> outer(lock);
          std::lock_guard<odbcRecursiveLock> inner(lock);
          ++counter;
        } else if ((i + t) % 3 == 1) {
          while (!lock.try_lock()) std::this_thread::yield();
          ++counter;
          lock.unlock();
        } else {
          std::lock_guard<odbcRecursiveLock> hold(lock);
          ++counter;
        }
      }
    });
  }
  go.store(true, std::memory_order_release);
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(counter, static_cast<long>(kThreads) * kRounds);
  EXPECT_TRUE(lockIsFree(lock));
}

// Waiters that find the lock held go to sleep; each unlock must wake the next
// one, or the joins below never return.
TEST(RecursiveLock, SleepersAreWokenOneAfterAnotherWhenTheHolderLetsGo) {
  odbcRecursiveLock lock;
  constexpr int kWaiters = 6;
  bool holderDone = false;  // written under the lock, read under it by every waiter
  int entered = 0;
  std::atomic<int> started{0};
  std::vector<int> sawHolderDone(kWaiters, 0);
  lock.lock();
  std::vector<std::thread> waiters;
  for (int w = 0; w < kWaiters; ++w) {
    waiters.emplace_back([&, w] {
      started.fetch_add(1);
      std::lock_guard<odbcRecursiveLock> hold(lock);
      sawHolderDone[w] = holderDone ? 1 : 0;
      ++entered;
      // Hold it a moment so that the others stay asleep behind this one.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
  }
  while (started.load() < kWaiters) std::this_thread::yield();
  // Long enough for every waiter to have found the lock held and gone to sleep.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(lock.try_lock()) << "the holder takes it again while others sleep on it";
  lock.unlock();
  holderDone = true;
  lock.unlock();
  for (std::thread& t : waiters) t.join();
  std::lock_guard<odbcRecursiveLock> hold(lock);
  EXPECT_EQ(entered, kWaiters);
  for (int w = 0; w < kWaiters; ++w) EXPECT_EQ(sawHolderDone[w], 1) << "waiter " << w << " got in while held";
}

}  // namespace
