#pragma once
// For tests of who gets a lock first. ThreadHold keeps threads where they
// stand: a signal whose handler sleeps until the test lets them go. A thread
// held so cannot run to take a lock that was let go, while a lock handed to
// it is its own all the same; so a test sees for certain which of the two a
// lock does. threadSleeps tells a thread asleep in the kernel (in a lock's
// wait, where a test has put nothing else to sleep on) from one that runs.
#include <pthread.h>
#include <linux/futex.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <fstream>
#include <string>
#include <thread>

namespace tqztest {

inline pid_t currentThreadId() { return static_cast<pid_t>(syscall(SYS_gettid)); }

// Whether the thread of this process sleeps in the kernel now ("S" in its
// /proc stat), rather than running or waiting to run.
inline bool threadSleeps(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return false;
  const std::string::size_type close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
}

template <class Ready>
bool waitUntil(Ready&& ready, std::chrono::seconds limit = std::chrono::seconds(20)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > until) return ready();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// Holds threads until releaseAll(); one ThreadHold at a time in a process.
// Under ThreadSanitizer, which runs a signal's handler only at the thread's
// next call that it intercepts (never inside a raw futex wait), hold() does
// nothing: a test must pass without the hold, which only makes certain that
// a lock merely let go is seen taken back by the thread that let it go.
class ThreadHold {
 public:
  ThreadHold() {
    released().store(0);
    struct sigaction action = {};
    action.sa_handler = &ThreadHold::onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(kSignal, &action, &saved_);
  }
  ~ThreadHold() {
    releaseAll();
    while (held().load() != 0) std::this_thread::yield();
    sigaction(kSignal, &saved_, nullptr);
  }
  ThreadHold(const ThreadHold&) = delete;
  ThreadHold& operator=(const ThreadHold&) = delete;

  static constexpr bool kHolds =
#if defined(__SANITIZE_THREAD__)
      false;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
      false;
#else
      true;
#endif
#else
      true;
#endif

  // Holds the thread where it stands, once its handler runs (false if it
  // never did).
  bool hold(pthread_t thread) {
    if (!kHolds) return true;
    const int before = entered().load();
    if (pthread_kill(thread, kSignal) != 0) return false;
    return waitUntil([&] { return entered().load() > before; });
  }
  void releaseAll() {
    released().store(1);
    syscall(SYS_futex, reinterpret_cast<int*>(&released()), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
  }

 private:
  static constexpr int kSignal = SIGUSR2;
  static std::atomic<int>& released() {
    static std::atomic<int> value{0};
    return value;
  }
  static std::atomic<int>& entered() {
    static std::atomic<int> value{0};
    return value;
  }
  static std::atomic<int>& held() {
    static std::atomic<int> value{0};
    return value;
  }
  static void onSignal(int) {
    const int saved = errno;
    held().fetch_add(1);
    entered().fetch_add(1);
    while (released().load() == 0) {
      syscall(SYS_futex, reinterpret_cast<int*>(&released()), FUTEX_WAIT_PRIVATE, 0, nullptr, nullptr, 0);
    }
    held().fetch_sub(1);
    errno = saved;
  }

  struct sigaction saved_ = {};
};

}  // namespace tqztest
