#pragma once
// A watchdog for tests whose threads could deadlock: a hang would otherwise
// stall the whole suite until CTest's time-out, with nothing said of where.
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
// deadlock between two calls would otherwise hang the suite.
class Watchdog {
 public:
  Watchdog(std::string what, std::chrono::seconds limit)
      : thread_([this, what = std::move(what), limit] {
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
