// The process-wide FIPS mode, decided once from the security settings.
#include <atomic>
#include <mutex>

#include "comm/PiCoParms.hpp"
#include "security/PiSySecurityConfig.hpp"
#include "base/os/fork_guard.hpp"

namespace {

// Holds one process-wide mode that leaves kUndecided at the first call and never returns to it.
// The plain call reads the security settings under fipsLock and stores 1 or 0. The call with an
// override can replace a mode that is already decided.
std::atomic<unsigned int> fipsMode{PiCoFIPSProcessParms::kUndecided};

std::recursive_mutex& fipsLock() {
  static std::recursive_mutex lock;
  static const tqz::os::ForkHold forFork(lock);
  return lock;
}

}  // namespace

unsigned int PiCoFIPSProcessParms::getAndLockFIPSMode() {
  unsigned int mode = fipsMode.load(std::memory_order_acquire);
  if (mode != kUndecided) return mode;
  std::lock_guard<std::recursive_mutex> hold(fipsLock());
  // Another thread may have decided while this one waited for the lock; the second load keeps the
  // settings from being read again.
  mode = fipsMode.load(std::memory_order_acquire);
  if (mode == kUndecided) {
    mode = PiSySecurityConfig().isFIPSModeSwitchOn() ? 1 : 0;
    fipsMode.exchange(mode);
  }
  return mode;
}

unsigned int PiCoFIPSProcessParms::getAndLockFIPSMode(FIPS_OVERRIDE override) {
  if (override == FIPS_OVERRIDE_FORCE_ON) {
    fipsMode.exchange(1);
    return 1;
  }
  if (override == FIPS_OVERRIDE_FORCE_OFF) {
    fipsMode.exchange(0);
    return 0;
  }
  unsigned int mode = getAndLockFIPSMode();
  // Only a mode of 1 is relaxed: 0 stays 0, and a mode already at 2 is returned as it is.
  if (override == FIPS_OVERRIDE_RELAX && mode == 1) {
    fipsMode.exchange(2);
    return 2;
  }
  return mode;
}
