// The calling thread's bound on its socket waits.
#include "comm/wait_bound.hpp"

#include <algorithm>

namespace tqz::comm {

namespace {

thread_local const WaitBound* innermost = nullptr;

}  // namespace

WaitBound::WaitBound() : outer_(innermost) { innermost = this; }

WaitBound::WaitBound(std::uint64_t totalMs, std::uint64_t eachMs) : WaitBound() { arm(totalMs, eachMs); }

// Scopes end in the reverse order of their start (they live on the stack).
WaitBound::~WaitBound() { innermost = outer_; }

void WaitBound::arm(std::uint64_t totalMs, std::uint64_t eachMs) {
  hasDeadline_ = totalMs != 0;
  started_ = false;
  totalMs_ = totalMs;
  eachMs_ = eachMs;
}

// Nothing has waited yet: nothing of the allowance is spent.
bool WaitBound::expired() const { return hasDeadline_ && started_ && Clock::now() >= deadline_; }

long long WaitBound::limitFor(std::uint64_t ownMs) {
  long long limit = ownMs != 0 ? static_cast<long long>(std::min<std::uint64_t>(ownMs, 1ull << 40)) : -1;
  auto tighten = [&limit](long long ms) {
    if (limit < 0 || ms < limit) limit = ms;
  };
  // The clock is read once, and only when some scope has an allowance.
  bool haveNow = false;
  Clock::time_point now{};
  for (const WaitBound* b = innermost; b != nullptr; b = b->outer_) {
    if (b->eachMs_ != 0) tighten(static_cast<long long>(std::min<std::uint64_t>(b->eachMs_, 1ull << 40)));
    if (b->hasDeadline_) {
      if (!haveNow) {
        now = Clock::now();
        haveNow = true;
      }
      if (!b->started_) {
        b->deadline_ = now + std::chrono::milliseconds(b->totalMs_);
        b->started_ = true;
      }
      if (now >= b->deadline_) return 0;
      // Rounded up, so a wait never asks for zero (which a socket takes as
      // no time-out at all).
      const auto left = std::chrono::duration_cast<std::chrono::microseconds>(b->deadline_ - now).count();
      tighten((left + 999) / 1000);
    }
  }
  return limit;
}

}  // namespace tqz::comm
