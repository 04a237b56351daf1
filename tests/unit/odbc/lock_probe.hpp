#pragma once
// Whether another thread can take a handle lock now (the caller's own hold
// does not count: the lock is recursive).
#include <future>

#include "frame/odbclock.hpp"

namespace odbctest {

inline bool lockIsFree(odbcRecursiveLock& lock) {
  return std::async(std::launch::async, [&] {
           if (!lock.try_lock()) return false;
           lock.unlock();
           return true;
         }).get();
}

}  // namespace odbctest
