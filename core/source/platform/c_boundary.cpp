/*
 * Holds the escape reporter and the test seam that the guard templates call on, in atomics, so
 * threads read them without a lock.
 */
#include "platform/c_boundary.hpp"

#include <atomic>
#include <cstring>
#include <stdexcept>

namespace tqz::boundary {
namespace {
std::atomic<EscapeReporter> g_reporter{nullptr};
std::atomic<const char*> g_throwFor{nullptr};
std::atomic<bool> g_throwBadAlloc{false};
}  // namespace

void setEscapeReporter(EscapeReporter reporter) noexcept { g_reporter.store(reporter); }

void reportEscape(const char* function, const char* what) noexcept {
  // Loaded once, so the pointer tested is the one called; without a reporter the escape is
  // dropped.
  if (EscapeReporter r = g_reporter.load()) r(function, what);
}

void setThrowBeforeForTesting(const char* function, bool badAlloc) noexcept {
  g_throwBadAlloc.store(badAlloc);
  // Only the pointer is kept, so the name must outlive the setting.
  g_throwFor.store(function);
}

void throwIfAskedForTesting(const char* function) {
  const char* target = g_throwFor.load(std::memory_order_relaxed);
  if (target == nullptr || function == nullptr || std::strcmp(target, function) != 0) return;
  if (g_throwBadAlloc.load()) throw std::bad_alloc();
  throw std::runtime_error("test seam");
}

}  // namespace tqz::boundary
