#pragma once
// The process-wide handle table. A handle is a number that indexes the table:
// (generation << 40) | (slot << 8) | 0x80. The generation of a slot grows each
// time the slot is freed, so a handle kept after SQLFreeHandle does not reach
// the object that reuses its slot; the first use of every slot has
// generation 0 (the first handles are 0x80, 0x180, ...). A handle resolves
// only when its slot lies in the table, is in use, has the handle's
// generation and holds an object of the kind the call expects; anything else
// is SQL_INVALID_HANDLE and changes nothing.
#include <sql.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "frame/odbclock.hpp"
#include "frame/odbcObject.hpp"
#include "frame/odbctext.hpp"

class htoobj {
 public:
  // Read and written under the lock; the object and the generation are
  // also read by a signal handler without it (resolveInHandler), so they
  // are written with atomic stores and read there with atomic loads.
  struct Entry {
    odbcObject* object = nullptr;
    std::uint8_t freeFlag = 1;
    std::uint64_t nextFree = 0;
    std::uint32_t generation = 0;
  };

  static constexpr std::uint64_t kLowByte = 0x80;
  static constexpr unsigned kGenerationShift = 40;
  static constexpr std::uint32_t kGenerationMask = 0x7FFFFF;  // 23 bits: the sign bit stays clear
  static constexpr std::size_t kGrowth = 33;

  static constexpr std::uint64_t encode(std::uint64_t slot, std::uint32_t generation) {
    return (static_cast<std::uint64_t>(generation) << kGenerationShift) | (slot << 8) | kLowByte;
  }
  static constexpr std::uint64_t slotOf(std::uint64_t handle) { return (handle >> 8) & 0xFFFFFFFFu; }

  // The table lock. Held while a handle is resolved and while the table
  // changes, never while its holder waits for anything else: no object lock
  // is waited for and nothing is sent to the host under it, so a call that
  // waits for a busy object keeps no other call from resolving its handle.
  // Taking it under an object lock is allowed; taking an object lock under
  // it is allowed only where try_lock does not wait.
  static odbcRecursiveLock& fast_();

  // Makes sure the next n allocations need no growth of the table. False
  // when there is no memory for it (nothing changed). Caller holds fast_.
  static bool reserve(std::size_t n);
  // Gives the object a slot and returns its handle; never fails after a
  // successful reserve() of at least one slot. Caller holds fast_.
  static std::uint64_t alloc(odbcObject* object);
  // Returns the handle's slot to the free chain. Caller holds fast_.
  static void free(std::uint64_t handle);

  // The object of a handle, or null (rc -2) when the handle does not resolve
  // (see above); kind kKindNone accepts every kind. Caller holds fast_.
  static odbcObject* resolve(std::uint64_t handle, odbcKind kind, int& rc);

  // resolve() for a signal handler that interrupted the driver, which may
  // hold the table lock on the handler's own thread: takes no lock and
  // allocates nothing. The caller counts itself among the handler's readers
  // (odbcinside::HandlerReads) first and reads the object only while it is
  // counted; the object is then alive, though it may be on its way out.
  static odbcObject* resolveInHandler(std::uint64_t handle, odbcKind kind) noexcept;

  // One reference on each object of the kind that `wanted` picks, asked
  // under the table lock (it must take no lock of its own); each given
  // back with odbcObject::release. May throw std::bad_alloc, nothing taken.
  static std::vector<odbcObject*> referenceWhere(odbcKind kind, bool (*wanted)(const odbcObject& object));

  // The object of a handle with one reference taken for the caller (given
  // back with odbcObject::release), or null when the handle does not
  // resolve. Takes the table lock for the look-up only, so the caller may
  // then wait for the object's lock.
  static odbcObject* reference(std::uint64_t handle, odbcKind kind);
  // Whether the handle still resolves to the object, asked after a wait for
  // its lock: another thread may have freed the handle meanwhile (the
  // reference kept the memory). Takes the table lock for the look-up.
  static bool stillResolves(std::uint64_t handle, const odbcObject* object);
  // reference(), then the object's lock; null (nothing held) when the handle
  // does not resolve, before the wait or after it. With an entry, the call
  // is counted in by the object (odbcObject::callEnters) before it waits,
  // and counted out again when it finds the handle freed.
  static odbcObject* referenceAndLock(std::uint64_t handle, odbcKind kind, odbcCallEntry* entry = nullptr,
                                      bool cancellable = false);

  // The placeholder object: what a handle that does not resolve stands for.
  static odbcObject& placeholder();

  static std::uint64_t inUseCount();
  static std::size_t size();
  static std::uint64_t firstFree();
  static std::uint64_t lastFree();

 private:
  static void grow();
};

inline std::uint64_t handleValue(SQLHANDLE handle) {
  return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle));
}
inline SQLHANDLE toHandle(std::uint64_t value) {
  return reinterpret_cast<SQLHANDLE>(static_cast<std::uintptr_t>(value));
}

// One reference on a handle's object (htoobj::reference), for a call that
// locks it later or not at all; given back as it goes. Null when the handle
// does not resolve.
class Referenced {
 public:
  Referenced(SQLHANDLE handle, odbcKind kind) : object_(htoobj::reference(handleValue(handle), kind)) {}
  Referenced(const Referenced&) = delete;
  Referenced& operator=(const Referenced&) = delete;
  ~Referenced() { odbcObject::release(object_); }
  odbcObject* get() const { return object_; }

 private:
  odbcObject* object_;
};

// The guard of one ODBC call: resolves the handle under the table lock,
// references the object and its ancestors, locks the object once the table
// lock is let go (htoobj::referenceAndLock), clears its diagnostics from the
// previous call and begins the object's call (odbcObject::callBegins). The
// call is counted by the object from before its wait for the lock
// (odbcObject::callEnters); one a cancel ended meanwhile is cancelled() and
// must do nothing but answer HY008. The destructor ends the call, unlocks
// and drops the references. A guard of
// the diagnostics alone (call false: reading them, or storing one an
// escaped exception left) does neither. rc is set to -2 when the handle does
// not resolve, or no longer does once the object's lock is had; the guard
// then holds nothing.
class LockDownObj {
 public:
  // cancellable: the call is one ODBC may end with HY008.
  LockDownObj(SQLHANDLE handle, odbcKind kind, int& rc, bool call = true, bool cancellable = true);
  LockDownObj(const LockDownObj&) = delete;
  LockDownObj& operator=(const LockDownObj&) = delete;
  ~LockDownObj();

  odbcObject* object() const { return object_; }
  bool valid() const { return object_ != nullptr; }
  bool cancelled() const { return cancelled_; }
  // After the call's work: what a cancel that ended the call left to it.
  void callDone() {
    if (call_) object_->callDone(entry_);
  }

 private:
  odbcObject* object_ = nullptr;
  bool call_ = false;
  bool cancelled_ = false;
  odbcCallEntry entry_;
  // The object's narrow code set for the call; constructed after object_
  // is set and released before the object is.
  std::optional<odbctext::ScopedCodeSet> codeSet_;
};

// Load-time statics of the handle table, built in their order.
void initializeHandleTable();
