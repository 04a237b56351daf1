/*
 * Reads the time through a replaceable clock and measures the age of cache stamps against a time
 * the caller passes in.
 */
#include <atomic>
#include <ctime>

#include "security/signon_types.hpp"

namespace tqz::security {
namespace {

std::atomic<SignonClock> g_clock{nullptr};

}  // namespace

std::int64_t signonNow() {
  // Loaded once so the null test and the call use the same pointer.
  SignonClock clock = g_clock.load();
  return clock != nullptr ? clock() : static_cast<std::int64_t>(std::time(nullptr));
}

void setSignonClockForTesting(SignonClock clock) { g_clock.store(clock); }

bool cacheStampFresh(std::int64_t stamp, std::int64_t now) {
  const std::int64_t age = now - stamp;
  return age >= 0 && age <= kCacheWindowSeconds;
}

}  // namespace tqz::security
