#include "base/os/tqzTimer.hpp"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <list>
#include <ostream>

#include "base/trace/PiSvTrcData.hpp"
#include "platform/thread_id.hpp"
#include "platform/lasting.hpp"

namespace {

// One pending timer.
struct mytimer {
  unsigned long long id;
  std::int64_t timeLeft;  // after the previous entry's expiry (the head: after now), never below 0
  std::uint64_t lastTick;
  unsigned long long interval;
  tqzTimer::Callback callback;
  void* context;
  bool repeat;
};

class MonotonicClock : public tqzTimer::Clock {
 public:
  std::uint64_t nowMs() override {
    struct timespec t;
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::uint64_t>(t.tv_sec) * 1000u + static_cast<std::uint64_t>(t.tv_nsec) / 1000000u;
  }
  void wait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, std::uint64_t ms) override {
    // The wait's deadline is counted in nanoseconds: a delay of centuries
    // would overflow it into the past and the thread would spin. Waking once
    // a day is harmless, as the caller looks at the time again.
    constexpr std::uint64_t kLongestWaitMs = 24ull * 60 * 60 * 1000;
    cv.wait_for(lock, std::chrono::milliseconds(std::min(ms, kLongestWaitMs)));
  }
};

}  // namespace

// Everything the thread shares with the timer object. The thread holds it
// too, so a timer destroyed from its own callback leaves the thread a valid
// place to find out that it is to stop.
struct tqzTimer::Core {
  explicit Core(Clock& c) : clock(c) {}

  void updateTimeLeft(std::uint64_t now);
  void addTimer(mytimer entry, std::uint64_t now);
  void tqzTimerThreadProc();

  Clock& clock;
  std::mutex mutex;  // guards everything below
  std::condition_variable cv;
  std::list<mytimer> timers;
  std::uint32_t nextId = 1000;
  bool running = false;  // a thread is serving the list
  bool stopping = false;
};

tqzTimer::Clock::~Clock() = default;

tqzTimer::Clock& tqzTimer::monotonicClock() {
  static MonotonicClock& clock = tqz::keep<MonotonicClock>();
  return clock;
}

void tqzTimer::Core::updateTimeLeft(std::uint64_t now) {
  if (timers.empty()) return;
  auto it = timers.begin();
  it->timeLeft += static_cast<std::int64_t>(it->lastTick) - static_cast<std::int64_t>(now);
  it->lastTick = now;
  std::int64_t r = it->timeLeft;
  if (r < 0) it->timeLeft = 0;
  if (r > 0) return;
  // Time past the head's expiry is taken off the entries behind it.
  for (++it; it != timers.end(); ++it) {
    it->timeLeft += r;
    it->lastTick = now;
    r = it->timeLeft;
    if (r < 0) it->timeLeft = 0;
    if (r > 0) break;
  }
}

void tqzTimer::Core::addTimer(mytimer entry, std::uint64_t now) {
  // Delays are kept as signed times left: one of 2^63 ms or more (about 292
  // million years) is held at the largest, instead of turning negative and
  // firing at once.
  constexpr std::uint64_t kLongest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  const std::int64_t interval = static_cast<std::int64_t>(std::min<std::uint64_t>(entry.interval, kLongest));
  std::int64_t sum = 0;
  auto it = timers.begin();
  // Ties go in front of the existing entry.
  while (it != timers.end() && sum + it->timeLeft < interval) {
    sum += it->timeLeft;
    ++it;
  }
  entry.timeLeft = interval - sum;
  entry.lastTick = now;
  if (it != timers.end()) {
    it->timeLeft -= entry.timeLeft;
    it->lastTick = now;
  }
  timers.insert(it, entry);
}

void tqzTimer::Core::tqzTimerThreadProc() {
  dTraceCO << "Timer:tqzTimerThreadProc Entry tid=" << static_cast<unsigned long>(tqz::platform::currentThreadId())
           << std::endl;
  std::unique_lock<std::mutex> lock(mutex);
  for (;;) {
    if (stopping || timers.empty()) {
      running = false;
      break;
    }
    const std::uint64_t now = clock.nowMs();
    updateTimeLeft(now);
    if (timers.front().timeLeft > 0) {
      clock.wait(lock, cv, static_cast<std::uint64_t>(timers.front().timeLeft));
      continue;
    }
    const mytimer due = timers.front();
    timers.pop_front();
    if (due.repeat) addTimer(due, now);
    if (due.id != 0 && due.callback != nullptr) {
      // Without the lock: the callback may set, kill or ask, and other
      // threads are not held up while it runs.
      lock.unlock();
      due.callback(due.id, due.context);
      lock.lock();
    }
  }
  lock.unlock();
  dTraceCO << "Timer:tqzTimerThreadProc Exit tid=" << static_cast<unsigned long>(tqz::platform::currentThreadId())
           << std::endl;
}

unsigned int tqzTimer::tqzTimerThreadStub(void* argument) {
  std::shared_ptr<Core> core = std::move(*static_cast<std::shared_ptr<Core>*>(argument));
  delete static_cast<std::shared_ptr<Core>*>(argument);
  core->tqzTimerThreadProc();
  return 0;
}

tqzTimer::tqzTimer() : tqzTimer(monotonicClock()) {}

tqzTimer::tqzTimer(Clock& clock) : core_(std::make_shared<Core>(clock)) {}

tqzTimer::~tqzTimer() {
  {
    std::lock_guard<std::mutex> hold(core_->mutex);
    core_->stopping = true;
    core_->timers.clear();
  }
  core_->cv.notify_all();
  if (thread_.isCurrentThread()) {
    thread_.detach();  // a thread cannot wait for itself
  } else {
    thread_.waitThread(PiCoThread::kInfinite);
  }
}

unsigned long long tqzTimer::setTqzTimer(unsigned long long interval, Callback callback, void* context, bool repeat) {
  unsigned long long id;
  {
    std::lock_guard<std::mutex> hold(core_->mutex);
    const std::uint64_t now = core_->clock.nowMs();
    core_->updateTimeLeft(now);
    id = core_->nextId++;
    core_->addTimer(mytimer{id, 0, now, interval, callback, context, repeat}, now);
    if (!core_->running) {
      // A thread that found the list empty has ended or is about to: it
      // needs the lock no more, so it can be joined here.
      if (thread_.isStarted()) thread_.waitThread(PiCoThread::kInfinite);
      auto* argument = new std::shared_ptr<Core>(core_);
      core_->running = thread_.createThread(tqzTimerThreadStub, argument);
      if (!core_->running) delete argument;
    }
  }
  core_->cv.notify_all();
  return id;
}

unsigned int tqzTimer::killTqzTimer(unsigned long long id) {
  {
    std::lock_guard<std::mutex> hold(core_->mutex);
    const std::uint64_t now = core_->clock.nowMs();
    core_->updateTimeLeft(now);
    for (auto it = core_->timers.begin(); it != core_->timers.end(); ++it) {
      if (it->id != id) continue;
      const std::int64_t left = it->timeLeft;
      it = core_->timers.erase(it);
      if (it != core_->timers.end()) {
        it->timeLeft += left;
        it->lastTick = now;
      }
      break;
    }
  }
  core_->cv.notify_all();
  return 0;
}

unsigned int tqzTimer::timeleftTqzTimer(unsigned long long id, unsigned long long* milliseconds) {
  std::lock_guard<std::mutex> hold(core_->mutex);
  core_->updateTimeLeft(core_->clock.nowMs());
  std::int64_t sum = 0;
  for (const mytimer& t : core_->timers) {
    sum += t.timeLeft;
    if (t.id == id) {
      if (milliseconds) *milliseconds = static_cast<unsigned long long>(sum);
      return 0;
    }
  }
  if (milliseconds) *milliseconds = 0;
  return 6;
}
