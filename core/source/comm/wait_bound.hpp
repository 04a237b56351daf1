#pragma once
// A bound on the socket waits of the calling thread: an allowance for a whole
// sequence of waits (a connect with its sign-on, start-server and attribute
// exchanges; the replies of one statement) and a limit on each single wait.
// Every read, write and TCP connect of the thread waits at most what the
// innermost bound leaves, whatever connection it is on, so waits on private
// connections (sign-on, password change) are bounded as well. Scopes nest;
// the tighter bound wins. A thread's bound is its own: other threads using
// the same connection keep theirs.
#include <chrono>
#include <cstdint>

#include "platform/export.hpp"

namespace tqz::comm {

class TQZ_EXPORT WaitBound {
 public:
  // Unarmed: no bound of its own until `arm`.
  WaitBound();
  // totalMs: the whole scope's allowance from now (0: none); eachMs: the
  // longest single wait (0: none).
  WaitBound(std::uint64_t totalMs, std::uint64_t eachMs);
  ~WaitBound();
  WaitBound(const WaitBound&) = delete;
  WaitBound& operator=(const WaitBound&) = delete;

  // Sets this scope's bound. Its allowance counts from the first wait that
  // really starts under it, so a scope whose exchanges never have to wait
  // never reads the clock.
  void arm(std::uint64_t totalMs, std::uint64_t eachMs);
  // The scope's allowance has run out.
  bool expired() const;

  // What one wait of the calling thread may take, given the socket's own
  // time-out (0: none): -1 no limit, 0 nothing left, else milliseconds (at
  // least 1). Call it when a wait starts: it starts the allowances of the
  // scopes that have not waited yet.
  static long long limitFor(std::uint64_t ownMs);

 private:
  using Clock = std::chrono::steady_clock;
  const WaitBound* outer_;
  bool hasDeadline_ = false;
  // The allowance waits for its first wait to become a deadline.
  mutable bool started_ = false;
  std::uint64_t totalMs_ = 0;
  mutable Clock::time_point deadline_{};
  std::uint64_t eachMs_ = 0;
};

}  // namespace tqz::comm
