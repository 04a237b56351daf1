#pragma once
// The root of every handle object: a reference count, the parent object, the
// object's lock and its diagnostics list. A call holds one reference on the
// object and each of its ancestors from the resolution of its handle to its
// return (LockDownObj), so an object freed by another thread lives until the
// calls in progress on it end.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "frame/odbclock.hpp"

class ERROR_LIST_INFO;
namespace odbctext {
class NarrowCodeSet;
}

// The kind of a handle object: the ODBC handle type it answers to.
enum odbcKind : unsigned char { kKindNone = 0, kKindEnv = 1, kKindDbc = 2, kKindStmt = 3, kKindDesc = 4 };

// One call made through a handle, from before it waits for the object's
// lock to its end, as the object counts it for a cancel (callEnters,
// callRuns, callEnds below); the object writes it, the call's guard keeps it.
struct odbcCallEntry {
  std::uint64_t number = 0;  // 0: the object does not count its calls
  // False for a call ODBC never ends with HY008 (closing, freeing,
  // attributes, bindings): it runs whatever a cancel says.
  bool cancellable = false;
  bool waiting = false;  // counted among the calls waiting for the object
  // Kept outside by a cancel a signal handler noted, until that cancel
  // begins: the call comes in (numbered anew) only then.
  bool gated = false;
  bool ran = false;
  // Ended by a cancel, the call does that cancel's work on the idle object
  // (callDone).
  bool endsWork = false;
  bool hadWork = false;  // the object's own, when the call began
  std::uint64_t outer = 0;  // the call it runs inside, on the same thread, as the object keeps it
};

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
  // Deletes an object whose last reference went.
  static void destroy(odbcObject* object) noexcept;

  // The code set of the narrow text of calls on this object, where it is
  // not the process locale's (null): the parent's unless the object has
  // a client code page of its own.
  virtual const odbctext::NarrowCodeSet* narrowCodeSet() const {
    return parent != nullptr ? parent->narrowCodeSet() : nullptr;
  }

  // The object whose lock this is: an implicit descriptor shares its
  // statement's lock and ranks as the statement.
  const odbcObject& lockOwner() const noexcept;

  // The start and the end of a call on the object, run by the call's guard
  // with the object's lock held (callBegins once it is had, callEnds before
  // it is let go); a call made inside another on the same object runs them
  // too. Whatever the object's calls need kept for their whole length (a
  // statement: the descriptors it was given) is taken here.
  virtual void callBegins() noexcept {}
  virtual void callEnds() noexcept {}

  // A call through the object's handle comes in (before it waits for the
  // object's lock), runs once it has the lock (false: a cancel made while
  // it waited ended it, and it does nothing but answer HY008), and ends
  // (before callEnds, with the lock held where it ran). Objects whose calls
  // a cancel never reaches count nothing.
  // callDone follows the call's work (or, for a call a cancel ended before
  // it ran, its HY008): the object ends there what the cancel left to it.
  // locked: the call had the lock at once, and runs from here on.
  // How a call that came in goes on: it runs (it had the lock), it waits for
  // the lock, or it lets the lock go (had it) and defers to the cancels
  // made before it that may still do the object's idle work (callDefers)
  // before it waits for the lock.
  enum class CallWay { kRuns, kWaits, kDefers };
  virtual CallWay callEnters(odbcCallEntry& /*entry*/, bool /*cancellable*/, bool locked) noexcept {
    return locked ? CallWay::kRuns : CallWay::kWaits;
  }
  virtual void callDefers(odbcCallEntry& /*entry*/) noexcept {}
  virtual bool callRuns(odbcCallEntry& /*entry*/) noexcept { return true; }
  // callRuns and callBegins, for a call through the object's handle that
  // has the object's lock: false when a cancel ended the call before it ran
  // or while its begin waited (it then does nothing but answer HY008).
  virtual bool callStarts(odbcCallEntry& entry) noexcept {
    callBegins();
    return callRuns(entry);
  }
  virtual void callDone(odbcCallEntry& /*entry*/) {}
  virtual void callLeaves(odbcCallEntry& /*entry*/) noexcept {}

  std::atomic<std::uint32_t> refCount{1};
  odbcObject* parent;
  odbcRecursiveLock* lock;
  ERROR_LIST_INFO* diagnostics;
  std::uint64_t handle = 0;  // 0 until the object has a slot in the handle table
  odbcKind kind;
};

// The one order in which a call that holds several object locks at once
// takes them, decided by the locks alone: by the kind of object that owns
// the lock (environment, connection, statement, user descriptor: a parent's
// kind before its child's, a statement's before a descriptor it is given),
// and among locks of one kind by address. A handle value would not do: an
// implicit descriptor's lock is its statement's, and reused slots put one
// statement's descriptors on both sides of another's.
bool lockTakenBefore(const odbcObject& a, const odbcObject& b) noexcept;

// Takes the locks of some objects in that order, each lock once, and gives
// them back when it goes. Taking them may wait; no other lock may be held
// by the caller but those of objects ranked before every one of these (a
// parent's), and never the handle table's.
class LocksInOrder {
 public:
  LocksInOrder() = default;
  LocksInOrder(const LocksInOrder&) = delete;
  LocksInOrder& operator=(const LocksInOrder&) = delete;
  ~LocksInOrder() { unlock(); }

  // Locks every object's lock; may throw std::bad_alloc before any is taken.
  void lock(std::vector<odbcObject*> objects);
  void unlock() noexcept;

 private:
  std::vector<odbcRecursiveLock*> held_;
};
