#pragma once
// The handle table of the C interface: callers get slot indexes instead of
// pointers. The table only maps; it neither counts uses nor owns the objects
// (the caller creates an object before registering it and deletes it after
// clearing its slot). Slot 0 is never handed out, so handle 0 is never valid.
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/export.hpp"

template <class T>
class TQZ_EXPORT PiBbHandleManager {
 public:
  static constexpr std::uint64_t kFirstSlots = 100;
  static constexpr std::uint64_t kGrowBy = 500;

  PiBbHandleManager() : handles(kFirstSlots, nullptr) {}
  PiBbHandleManager(const PiBbHandleManager&) = delete;
  PiBbHandleManager& operator=(const PiBbHandleManager&) = delete;
  virtual ~PiBbHandleManager() = default;

  // Stores object in a free slot and returns the slot's index. Slots are
  // handed out in rotation: first the free slots above the last one handed
  // out, then those from 1 up to it, and only then does the table grow.
  unsigned long getHandle(T* object) {
    std::lock_guard<std::recursive_mutex> hold(lock);
    const std::uint64_t n = handles.size();
    std::uint64_t chosen = 0;
    for (std::uint64_t i = lastHandle + 1; i < n && chosen == 0; ++i)
      if (handles[i] == nullptr) chosen = i;
    for (std::uint64_t i = 1; i <= lastHandle && chosen == 0; ++i)
      if (handles[i] == nullptr) chosen = i;
    if (chosen == 0) {
      handles.resize(n + growBy, nullptr);  // throws with the old slots kept
      chosen = n;
    }
    handles[chosen] = object;
    lastHandle = chosen;
    return static_cast<unsigned long>(chosen);
  }

  // The object a handle names, or null for 0, a handle past the table and a
  // free slot. Taken under the table's lock, since getHandle may be growing
  // the slot array in another thread.
  T* find(unsigned long handle) {
    std::lock_guard<std::recursive_mutex> hold(lock);
    return handle != 0 && handle < handles.size() ? handles[handle] : nullptr;
  }

  // Clears the handle's slot and returns what it held (null when it named
  // nothing); the caller deletes or keeps the object.
  T* release(unsigned long handle) {
    std::lock_guard<std::recursive_mutex> hold(lock);
    if (handle == 0 || handle >= handles.size()) return nullptr;
    T* object = handles[handle];
    handles[handle] = nullptr;
    return object;
  }

  std::uint64_t slotCount() {
    std::lock_guard<std::recursive_mutex> hold(lock);
    return handles.size();
  }

  std::vector<T*> handles;
  std::uint64_t growBy = kGrowBy;
  std::uint64_t lastHandle = 0;
  std::recursive_mutex lock;
};
