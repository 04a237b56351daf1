#pragma once
// Callbacks after a delay, once or repeatedly, from one background thread
// per timer object. Pending timers form a delta list: each entry keeps only
// the milliseconds between its predecessor's expiry and its own.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "base/os/picoos.hpp"
#include "platform/export.hpp"

class TQZ_EXPORT tqzTimer {
 public:
  using Callback = unsigned int (*)(unsigned long long id, void* context);

  // Where the timer takes its time from. Elapsed time is measured on a
  // monotonic clock (the wall clock jumps when it is set); tests give a clock
  // of their own so that they need no long sleeps.
  class TQZ_EXPORT Clock {
   public:
    virtual ~Clock();
    virtual std::uint64_t nowMs() = 0;
    // Blocks until cv is notified or ms have passed on this clock (it may
    // return earlier: the caller looks at the time again).
    virtual void wait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, std::uint64_t ms) = 0;
  };
  static Clock& monotonicClock();

  tqzTimer();
  // The clock must outlive the timer and its thread.
  explicit tqzTimer(Clock& clock);
  tqzTimer(const tqzTimer&) = delete;
  tqzTimer& operator=(const tqzTimer&) = delete;
  // Cancels everything and waits for the thread; from within one of this
  // timer's own callbacks it lets the thread finish on its own instead.
  ~tqzTimer();

  unsigned long long setTqzTimer(unsigned long long interval, Callback callback, void* context, bool repeat);
  // 0, also for an unknown id.
  unsigned int killTqzTimer(unsigned long long id);
  // 0 with the milliseconds until the timer fires, or 6 (and 0 ms) for an
  // unknown id.
  unsigned int timeleftTqzTimer(unsigned long long id, unsigned long long* milliseconds);

  struct Core;

 private:
  static unsigned int tqzTimerThreadStub(void* argument);

  std::shared_ptr<Core> core_;
  PiCoThread thread_;
};
