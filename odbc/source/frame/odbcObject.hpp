#pragma once
// The root of every handle object: a reference count, the parent object, the
// object's lock and its diagnostics list. A call holds one reference on the
// object and each of its ancestors from the resolution of its handle to its
// return (LockDownObj), so an object freed by another thread lives until the
// calls in progress on it end.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "frame/odbclock.hpp"

class ERROR_LIST_INFO;
namespace odbctext {
class NarrowCodeSet;
}

// The kind of a handle object: the ODBC handle type it answers to.
enum odbcKind : unsigned char { kKindNone = 0, kKindEnv = 1, kKindDbc = 2, kKindStmt = 3, kKindDesc = 4 };

class odbcObject {
 public:
  odbcObject(odbcKind objectKind, odbcObject* parentObject, odbcRecursiveLock* objectLock,
             ERROR_LIST_INFO* list)
      : parent(parentObject), lock(objectLock), diagnostics(list), kind(objectKind) {}
  odbcObject(const odbcObject&) = delete;
  odbcObject& operator=(const odbcObject&) = delete;
  virtual ~odbcObject();

  // One more reference on this object and on each ancestor.
  void addref() noexcept;
  // Drops one reference on the object, then on its parent, grandparent and
  // so on; each one whose count reaches zero is deleted.
  static void release(odbcObject* object) noexcept;
  // Drops the reference the object's creator holds (its own count only).
  static void dropCreationReference(odbcObject* object) noexcept;

  // The code set of the narrow text of calls on this object, where it is
  // not the process locale's (null): the parent's unless the object has
  // a client code page of its own.
  virtual const odbctext::NarrowCodeSet* narrowCodeSet() const {
    return parent != nullptr ? parent->narrowCodeSet() : nullptr;
  }

  std::atomic<std::uint32_t> refCount{1};
  odbcObject* parent;
  odbcRecursiveLock* lock;
  ERROR_LIST_INFO* diagnostics;
  std::uint64_t handle = 0;  // 0 until the object has a slot in the handle table
  odbcKind kind;
};
