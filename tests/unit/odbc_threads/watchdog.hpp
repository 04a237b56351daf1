#pragma once
// A watchdog for tests whose threads could deadlock: a hang would otherwise
// stall the whole suite until CTest's time-out, with nothing said of where.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace connecttest {

// Ends the process with a message when a test has not finished in time: a
// deadlock between two calls would otherwise hang the suite. A deadlock
// waits forever, while a machine that other work keeps busy stretches a
// test's waits many times over (the simulated host's small sleeps most):
// the watchdog allows at least kAtLeast, whatever limit a test names, and
// stays under CTest's time-out of a test.
class Watchdog {
 public:
  static constexpr std::chrono::seconds kAtLeast{300};

  Watchdog(std::string what, std::chrono::seconds named)
      : thread_([this, what = std::move(what), limit = std::max(named, kAtLeast)] {
          std::unique_lock<std::mutex> hold(lock_);
          if (!done_.wait_for(hold, limit, [this] { return finished_; })) {
            std::fprintf(stderr, "deadlock: %s did not end within %lld s\n", what.c_str(),
                         static_cast<long long>(limit.count()));
            std::_Exit(1);
          }
        }) {}
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      finished_ = true;
    }
    done_.notify_all();
    thread_.join();
  }

 private:
  std::mutex lock_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread thread_;
};

}  // namespace connecttest
