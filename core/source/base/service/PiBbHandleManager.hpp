#pragma once
// The handle table of the C interface: callers get slot indexes instead of
// pointers. Slot 0 is never handed out, so handle 0 is never valid.
//
// The table maps; whether it also owns depends on how its slots are cleared:
// release() hands the object back to the caller, retire() deletes it. A call
// that works on a handle's object holds it (hold()) for its whole length, so
// that a retire() in another thread only clears the slot and leaves the
// deletion to the last hold. Every look-up, hold and release takes the table's
// lock, since getHandle may be growing the slot array at the same time.
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/service/free_slots.hpp"
#include "platform/export.hpp"
#include "base/os/fork_guard.hpp"

template <class T>
class TQZ_EXPORT PiBbHandleManager {
 public:
  static constexpr std::uint64_t kFirstSlots = 100;
  static constexpr std::uint64_t kGrowBy = 500;

  // One call's use of a handle's object: the object is not deleted while a
  // hold on it exists. Empty when the handle named nothing.
  class Hold {
   public:
    Hold() = default;
    Hold(Hold&& other) noexcept : table_(other.table_), object_(other.object_) {
      other.table_ = nullptr;
      other.object_ = nullptr;
    }
    Hold& operator=(Hold&& other) noexcept {
      if (this != &other) {
        reset();
        std::swap(table_, other.table_);
        std::swap(object_, other.object_);
      }
      return *this;
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    ~Hold() { reset(); }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }
    void reset() {
      if (table_ != nullptr) table_->unhold(object_);
      table_ = nullptr;
      object_ = nullptr;
    }

   private:
    friend class PiBbHandleManager;
    Hold(PiBbHandleManager* table, T* object) : table_(table), object_(object) {}
    PiBbHandleManager* table_ = nullptr;
    T* object_ = nullptr;
  };

  PiBbHandleManager() : handles(kFirstSlots, nullptr) { free_.grow(kFirstSlots); }
  PiBbHandleManager(const PiBbHandleManager&) = delete;
  PiBbHandleManager& operator=(const PiBbHandleManager&) = delete;
  virtual ~PiBbHandleManager() = default;

  // Stores object in a free slot and returns the slot's index. Slots are
  // handed out in rotation: first the free slots above the last one handed
  // out, then those from 1 up to it, and only then does the table grow.
  unsigned long getHandle(T* object) {
    std::lock_guard<std::recursive_mutex> hold(lock);
    const std::uint64_t n = handles.size();
    std::uint64_t chosen = free_.next(lastHandle + 1);
    if (chosen == tqz::service::FreeSlots::kNone && lastHandle != 0) chosen = free_.next(1);
    if (chosen == tqz::service::FreeSlots::kNone) {
      handles.resize(n + growBy, nullptr);  // throws with the old slots kept
      free_.grow(n + growBy);
      chosen = n;
    }
    handles[chosen] = object;
    free_.take(chosen);
    lastHandle = chosen;
    return static_cast<unsigned long>(chosen);
  }

  // The object a handle names, or null for 0, a handle past the table and a
  // free slot. Without a hold the object may go at any time: for tables
  // whose objects are only released by their owner's own thread.
  T* find(unsigned long handle) {
    std::lock_guard<std::recursive_mutex> hold(lock);
    return handle != 0 && handle < handles.size() ? handles[handle] : nullptr;
  }

  // The object a handle names, held until the hold ends.
  Hold hold(unsigned long handle) {
    std::lock_guard<std::recursive_mutex> guard(lock);
    T* object = handle != 0 && handle < handles.size() ? handles[handle] : nullptr;
    if (object == nullptr) return Hold();
    ++uses_[object].count;
    return Hold(this, object);
  }

  // Clears the handle's slot and returns what it held (null when it named
  // nothing); the caller deletes or keeps the object.
  T* release(unsigned long handle) {
    std::lock_guard<std::recursive_mutex> hold(lock);
    if (handle == 0 || handle >= handles.size()) return nullptr;
    T* object = handles[handle];
    if (object != nullptr) clearSlot(handle);
    return object;
  }

  // Clears the handle's slot and deletes its object (made with new): at once
  // when no call holds it, otherwise when the last hold ends. False when the
  // handle named nothing.
  bool retire(unsigned long handle) {
    T* object = nullptr;
    {
      std::lock_guard<std::recursive_mutex> hold(lock);
      if (handle == 0 || handle >= handles.size() || handles[handle] == nullptr) return false;
      object = handles[handle];
      clearSlot(handle);
      auto at = uses_.find(object);
      if (at != uses_.end()) {
        at->second.retired = true;
        return true;
      }
    }
    delete object;
    return true;
  }

  std::uint64_t slotCount() {
    std::lock_guard<std::recursive_mutex> hold(lock);
    return handles.size();
  }

  std::vector<T*> handles;
  std::uint64_t growBy = kGrowBy;
  std::uint64_t lastHandle = 0;
  std::recursive_mutex lock;
  tqz::os::ForkHoldMember lockForFork{lock};

 private:
  struct Uses {
    unsigned long count = 0;
    bool retired = false;
  };

  void clearSlot(unsigned long handle) {
    handles[handle] = nullptr;
    free_.give(handle);
  }

  void unhold(T* object) {
    bool destroy = false;
    {
      std::lock_guard<std::recursive_mutex> hold(lock);
      auto at = uses_.find(object);
      if (at == uses_.end()) return;
      if (--at->second.count == 0) {
        destroy = at->second.retired;
        uses_.erase(at);
      }
    }
    if (destroy) delete object;
  }

  tqz::service::FreeSlots free_;
  std::unordered_map<const T*, Uses> uses_;
};
