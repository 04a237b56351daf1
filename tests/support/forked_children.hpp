#pragma once
// Children a test forks one after another, a few alive at once: each is
// reaped as it ends, or, once it has overstayed a bound, read for its stacks
// and killed as hung. A child hung in a sanitizer's own state that its fork
// does not keep (sanitizer_heap.hpp) is told apart from one hung in ours.
// Header only, for programs that link none of our code too.
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "support/sanitizer_heap.hpp"

namespace tqztest {

struct ChildEnd {
  enum Kind { kEnded, kHung, kHungInTheRuntime } kind;
  pid_t pid;
  int status;          // waitpid's, where it ended
  std::string stacks;  // gdb's, where it hung
};

class ForkedChildren {
 public:
  ForkedChildren(std::chrono::seconds bound, std::size_t mostAlive, int stackFrames = 30)
      : bound_(bound), mostAlive_(mostAlive), frames_(stackFrames) {}

  // A child just forked; returns once fewer than the most are alive, each
  // child that ended meanwhile given to onEnd(const ChildEnd&).
  template <typename OnEnd>
  void add(pid_t pid, OnEnd&& onEnd) {
    alive_.push_back({pid, std::chrono::steady_clock::now()});
    reap(false, onEnd);
    while (alive_.size() >= mostAlive_) reap(true, onEnd);
  }

  // Waits for every child.
  template <typename OnEnd>
  void reapAll(OnEnd&& onEnd) {
    while (!alive_.empty()) reap(true, onEnd);
  }

 private:
  struct Child {
    pid_t pid;
    std::chrono::steady_clock::time_point born;
  };

  template <typename OnEnd>
  void reap(bool wait, OnEnd& onEnd) {
    for (std::size_t i = 0; i < alive_.size();) {
      int status = 0;
      const pid_t pid = alive_[i].pid;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        onEnd(ChildEnd{ChildEnd::kEnded, pid, status, {}});
      } else if (std::chrono::steady_clock::now() - alive_[i].born > bound_) {
        std::string stacks = threadStacks(pid, frames_);
        const auto kind = waitsForTheSanitizersRuntime(stacks) ? ChildEnd::kHungInTheRuntime : ChildEnd::kHung;
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        onEnd(ChildEnd{kind, pid, status, std::move(stacks)});
      } else {
        ++i;
        continue;
      }
      alive_.erase(alive_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (wait && !alive_.empty()) usleep(1000);
  }

  std::chrono::seconds bound_;
  std::size_t mostAlive_;
  int frames_;
  std::vector<Child> alive_;
};

}  // namespace tqztest
