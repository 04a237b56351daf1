/*
 * Checks when and in what order tqzTimer runs its callbacks, and that timers can be set, killed or
 * deleted while one is running. Most tests drive the timer from a clock they advance by hand, so
 * due times are exact and only the thread's reaction takes real time. Callbacks run on the timer's
 * thread and record their ids under a mutex, and the test thread waits for a given number of them.
 * Where nothing may fire, the test sleeps briefly and then checks the count.
 */
#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "base/os/tqzTimer.hpp"

namespace {

// A clock that moves only when the test says so. The timer thread looks at it
// again every few real milliseconds.
class ManualClock : public tqzTimer::Clock {
 public:
  std::uint64_t nowMs() override { return now_.load(); }
  // The deadline is ignored, because advance() wakes nobody: a wait for the full time would miss
  // the moved clock. wait_for gives up the lock while it sleeps, so other threads can change the
  // timer between looks.
  void wait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, std::uint64_t) override {
    cv.wait_for(lock, std::chrono::milliseconds(2));
  }
  void advance(std::uint64_t ms) { now_ += ms; }

 private:
  // Atomic because the test thread advances it while the timer thread reads it.
  std::atomic<std::uint64_t> now_{1000000};
};

// Records the ids of the callbacks in the order they ran.
struct Fired {
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<unsigned long long> ids;

  // The context must be a Fired that outlives every timer set with it.
  static unsigned int record(unsigned long long id, void* context) {
    auto* self = static_cast<Fired*>(context);
    std::lock_guard<std::mutex> hold(self->mutex);
    self->ids.push_back(id);
    self->cv.notify_all();
    return 0;
  }
  // Waits (in real time) until count callbacks ran; the ids so far.
  std::vector<unsigned long long> waitFor(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex);
    // After ten seconds the short list is returned, so a callback that never comes fails the
    // comparison instead of hanging the test.
    cv.wait_for(lock, std::chrono::seconds(10), [&] { return ids.size() >= count; });
    return ids;
  }
  std::size_t count() {
    std::lock_guard<std::mutex> hold(mutex);
    return ids.size();
  }
};

unsigned long long timeLeft(tqzTimer& timer, unsigned long long id) {
  // A start value that no test expects shows up if the call leaves ms unwritten.
  unsigned long long ms = 12345;
  EXPECT_EQ(timer.timeleftTqzTimer(id, &ms), 0u);
  return ms;
}

// A timer on a manual clock, with a record of its callbacks.
class ManualTimer : public ::testing::Test {
 protected:
  ManualClock clock;
  Fired fired;
  // Declared last so that it is destroyed first, while the clock and the record its thread uses
  // still exist.
  tqzTimer timer{clock};
};

TEST_F(ManualTimer, ThreeTimersFireInDueOrder) {
  auto t300 = timer.setTqzTimer(300, Fired::record, &fired, false);
  auto t100 = timer.setTqzTimer(100, Fired::record, &fired, false);
  auto t200 = timer.setTqzTimer(200, Fired::record, &fired, false);
  EXPECT_EQ(t300, 1000u) << "identifiers start at 1000";
  EXPECT_EQ(timeLeft(timer, t100), 100u);
  EXPECT_EQ(timeLeft(timer, t200), 200u);
  EXPECT_EQ(timeLeft(timer, t300), 300u);
  clock.advance(99);
  // Twenty milliseconds are about ten looks at the clock, enough for a timer that is wrongly due
  // to fire.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(fired.count(), 0u) << "nothing is due before its time";
  clock.advance(1);
  EXPECT_EQ(fired.waitFor(1), (std::vector<unsigned long long>{t100}));
  EXPECT_EQ(timeLeft(timer, t200), 100u);
  clock.advance(200);
  EXPECT_EQ(fired.waitFor(3), (std::vector<unsigned long long>{t100, t200, t300}));
}

TEST(Timer, RealMonotonicClockFiresInOrder) {
  Fired fired;
  tqzTimer timer;
  // Apart by far more than setting a timer takes on a loaded machine (20 ms
  // apart, a busy sanitizer run once set the third after the first had fired).
  auto a = timer.setTqzTimer(600, Fired::record, &fired, false);
  auto b = timer.setTqzTimer(200, Fired::record, &fired, false);
  auto c = timer.setTqzTimer(400, Fired::record, &fired, false);
  EXPECT_EQ(fired.waitFor(3), (std::vector<unsigned long long>{b, c, a}));
}

TEST_F(ManualTimer, LaterTimerOfSameIntervalFiresFirst) {
  auto first = timer.setTqzTimer(100, Fired::record, &fired, false);
  auto second = timer.setTqzTimer(100, Fired::record, &fired, false);
  clock.advance(100);
  EXPECT_EQ(fired.waitFor(2), (std::vector<unsigned long long>{second, first}));
}

TEST_F(ManualTimer, KillBeforeFiringKeepsOthersOnTime) {
  auto first = timer.setTqzTimer(100, Fired::record, &fired, false);
  auto second = timer.setTqzTimer(200, Fired::record, &fired, false);
  clock.advance(50);
  // After 50 ms the second timer has 200 - 50 = 150 ms left, and removing the one ahead of it must
  // not change that. It therefore stays quiet for 149 more and fires on the next.
  EXPECT_EQ(timer.killTqzTimer(first), 0u);
  EXPECT_EQ(timer.killTqzTimer(424242), 0u) << "an unknown id is not an error";
  EXPECT_EQ(timeLeft(timer, second), 150u) << "the killed timer's time moved to the next";
  clock.advance(149);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(fired.count(), 0u);
  clock.advance(1);
  EXPECT_EQ(fired.waitFor(1), (std::vector<unsigned long long>{second}));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(fired.count(), 1u) << "the killed timer never fires";
}

TEST(Timer, UnknownIdHasNoTimeLeft) {
  tqzTimer timer;
  unsigned long long ms = 99;
  EXPECT_EQ(timer.timeleftTqzTimer(1000, &ms), 6u);
  EXPECT_EQ(ms, 0u);
}

TEST_F(ManualTimer, RepeatingTimerRearmsFromWhenItFired) {
  auto id = timer.setTqzTimer(100, Fired::record, &fired, true);
  clock.advance(100);
  fired.waitFor(1);
  // Read as soon as the callback has recorded its id, so this counts on the timer being back in
  // the list by then. The clock stands still, which makes the new interval exactly 100.
  EXPECT_EQ(timeLeft(timer, id), 100u);
  clock.advance(100);
  EXPECT_EQ(fired.waitFor(2), (std::vector<unsigned long long>{id, id}));
  timer.killTqzTimer(id);
  clock.advance(500);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(fired.count(), 2u);
}

TEST_F(ManualTimer, SetAfterThreadEndedStillFires) {
  auto a = timer.setTqzTimer(10, Fired::record, &fired, false);
  clock.advance(10);
  fired.waitFor(1);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the list is empty: the thread ends
  auto b = timer.setTqzTimer(10, Fired::record, &fired, false);
  clock.advance(10);
  EXPECT_EQ(fired.waitFor(2), (std::vector<unsigned long long>{a, b}));
}

// The callback holds no lock of the timer: while it runs, another thread can
// set and kill timers on the same object.
struct Blocking {
  tqzTimer* timer = nullptr;
  std::promise<void> entered;
  std::promise<void> release;
  std::atomic<bool> releasedInTime{false};
  static unsigned int run(unsigned long long, void* context) {
    auto* self = static_cast<Blocking*>(context);
    self->entered.set_value();
    // The limit keeps the test from deadlocking: if setting or killing waited for this callback,
    // the wait would run out and leave the flag false.
    self->releasedInTime = self->release.get_future().wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    return 0;
  }
};

TEST(Timer, SetAndKillDoNotWaitForRunningCallback) {
  ManualClock clock;
  Blocking blocking;
  {
    tqzTimer timer(clock);
    timer.setTqzTimer(10, Blocking::run, &blocking, false);
    clock.advance(10);
    blocking.entered.get_future().wait();
    // The callback is running and waits for us.
    Fired fired;
    auto other = timer.setTqzTimer(1000, Fired::record, &fired, false);
    EXPECT_EQ(timeLeft(timer, other), 1000u);
    // fired is destroyed before timer at the end of the block, so no timer may still point to it.
    timer.killTqzTimer(other);
    unsigned long long ms = 0;
    EXPECT_EQ(timer.timeleftTqzTimer(other, &ms), 6u);
    blocking.release.set_value();
  }
  EXPECT_TRUE(blocking.releasedInTime);
}

struct SelfDelete {
  tqzTimer* timer = nullptr;
  std::promise<void> done;
  static unsigned int run(unsigned long long, void* context) {
    auto* self = static_cast<SelfDelete*>(context);
    // Nothing may touch the timer after this; the callback goes on with self alone, which belongs
    // to the test.
    delete self->timer;  // from the timer's own thread
    self->timer = nullptr;
    self->done.set_value();
    return 0;
  }
};

TEST(Timer, TimerDeletedFromItsOwnCallbackDoesNotJoinItself) {
  ManualClock clock;
  SelfDelete self;
  self.timer = new tqzTimer(clock);
  Fired fired;
  self.timer->setTqzTimer(10, SelfDelete::run, &self, false);
  self.timer->setTqzTimer(20, Fired::record, &fired, false);
  // Both timers are due at once, so the second would fire if the thread went on with its list
  // after the delete.
  clock.advance(30);
  std::future<void> done = self.done.get_future();
  ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(fired.count(), 0u) << "a deleted timer fires nothing more";
}

}  // namespace

namespace {

// Delays far beyond any run of the process: they must mean "not for a very
// long time", never "now", and the thread must sleep instead of spinning.
TEST_F(ManualTimer, HugeIntervalsNeverFireEarly) {
  // Values around the 32-bit and signed 64-bit limits. Added to the clock's 1000000, the largest
  // would wrap round to 999999, which is already past, and fire at once.
  const unsigned long long huge[] = {0xFFFFFFFEull, 0x7FFFFFFFFFFFFFFFull, 0x8000000000000000ull,
                                     0xFFFFFFFFFFFFFFFFull};
  for (unsigned long long interval : huge) {
    SCOPED_TRACE(interval);
    auto id = timer.setTqzTimer(interval, Fired::record, &fired, false);
    // The time left may be capped at the largest signed 64-bit value, and the 1000 allows a little
    // slack below it.
    EXPECT_GE(timeLeft(timer, id), std::min(interval, 0x7FFFFFFFFFFFFFFFull) - 1000);
  }
  auto soon = timer.setTqzTimer(100, Fired::record, &fired, false);
  clock.advance(100);
  EXPECT_EQ(fired.waitFor(1), (std::vector<unsigned long long>{soon}));
  // This is about 17 minutes, while the smallest huge interval is nearly 50 days.
  clock.advance(1000000);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(fired.count(), 1u) << "a huge interval fired";
}

std::uint64_t processCpuMs() {
  // This clock adds up the CPU time of all threads in the process, so it includes the timer thread
  // but not time spent asleep.
  struct timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<std::uint64_t>(t.tv_sec) * 1000 + static_cast<std::uint64_t>(t.tv_nsec) / 1000000;
}

TEST(Timer, ThreadSleepsThroughAVeryLongDelayOnTheRealClock) {
  Fired fired;
  tqzTimer timer;
  timer.setTqzTimer(10000000000000ull, Fired::record, &fired, false);  // about 317 years
  // Lets the thread start and reach its wait, so that start-up cost stays out of the measurement.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const std::uint64_t before = processCpuMs();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // A spinning thread would use close to the whole 200 ms; a sleeping one uses almost nothing.
  EXPECT_LT(processCpuMs() - before, 100u) << "the timer thread spins";
  EXPECT_EQ(fired.count(), 0u);
}

}  // namespace
