#include "frame/odbchandle.hpp"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "frame/odbc_inside.hpp"
#include "frame/odbcerr.hpp"
#include "platform/lasting.hpp"

namespace {

// The entries, in storage a signal handler may be reading without the lock:
// grown into a copy published whole (storage before size), the old storage
// given back once no handler reads it. Under the lock they are read as plain
// memory, as a vector's would be; what a handler reads is written with
// atomic stores and read by it with atomic loads.
class Slots {
 public:
  Slots() = default;
  Slots(const Slots&) = delete;
  Slots& operator=(const Slots&) = delete;
  ~Slots() { delete[] entries_; }

  std::size_t size() const noexcept { return size_; }
  htoobj::Entry& operator[](std::size_t slot) noexcept { return entries_[slot]; }
  const htoobj::Entry& operator[](std::size_t slot) const noexcept { return entries_[slot]; }

  // Under the lock. Throws std::bad_alloc or std::length_error with
  // nothing changed.
  void grow(std::size_t more) {
    const std::size_t old = size_;
    if (more > kMaxSlots || old > kMaxSlots - more) throw std::length_error("handle table");
    auto* fresh = new htoobj::Entry[old + more];
    htoobj::Entry* const was = entries_;
    std::copy(was, was + old, fresh);
    __atomic_store_n(&entries_, fresh, __ATOMIC_SEQ_CST);
    __atomic_store_n(&size_, old + more, __ATOMIC_SEQ_CST);
    odbcinside::awaitHandlerReads();
    delete[] was;
  }

  // For a handler, counted among the handler's readers: the slot's entry,
  // or null past the end.
  const htoobj::Entry* inHandler(std::size_t slot) const noexcept {
    if (slot >= __atomic_load_n(&size_, __ATOMIC_SEQ_CST)) return nullptr;
    return &__atomic_load_n(&entries_, __ATOMIC_SEQ_CST)[slot];
  }

 private:
  // A slot number is 32 bits of the handle.
  static constexpr std::size_t kMaxSlots = std::size_t{1} << 32;
  htoobj::Entry* entries_ = nullptr;
  std::size_t size_ = 0;
};

struct TableStatics {
  odbcRecursiveLock fast;
  Slots objList;
  std::uint64_t firstFree = 0;
  std::uint64_t lastFree = 0;
  std::uint64_t inUseCount = 0;
  std::uint64_t freeCount = 0;  // slots on the free chain
  odbcRecursiveLock csReturnedOnFailure;
  ERROR_LIST_INFO elReturnedOnFailure{ERROR_LIST_INFO::kPlaceholder, nullptr, &csReturnedOnFailure, nullptr,
                                      nullptr, nullptr};
  odbcObject objReturnedOnFailure{kKindNone, nullptr, &csReturnedOnFailure, &elReturnedOnFailure};
};

TableStatics& statics() {
  static TableStatics& s = tqz::keep<TableStatics>();
  return s;
}

}  // namespace

void initializeHandleTable() { (void)statics(); }

odbcRecursiveLock& htoobj::fast_() { return statics().fast; }
odbcObject& htoobj::placeholder() { return statics().objReturnedOnFailure; }
std::uint64_t htoobj::inUseCount() { return statics().inUseCount; }
std::size_t htoobj::size() { return statics().objList.size(); }
std::uint64_t htoobj::firstFree() { return statics().firstFree; }
std::uint64_t htoobj::lastFree() { return statics().lastFree; }

void htoobj::grow() {
  TableStatics& s = statics();
  const std::size_t old = s.objList.size();
  s.objList.grow(kGrowth);  // strong guarantee: unchanged when it throws
  for (std::size_t i = old; i < old + kGrowth; ++i) {
    s.objList[i].freeFlag = 1;
    s.objList[i].nextFree = i + 1;
  }
  // The old tail's next-free already holds the old size, so the chain runs on
  // into the new entries; on an empty table the chain starts at 0.
  s.lastFree = old + kGrowth - 1;
  s.freeCount += kGrowth;
}

bool htoobj::reserve(std::size_t n) {
  TableStatics& s = statics();
  try {
    // The last free slot is never handed out: the table grows first.
    while (s.freeCount < n + 1) grow();
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

std::uint64_t htoobj::alloc(odbcObject* object) {
  TableStatics& s = statics();
  if (s.freeCount < 2) grow();  // only when the caller reserved nothing
  const std::uint64_t slot = s.firstFree;
  Entry& e = s.objList[slot];
  s.firstFree = e.nextFree;
  __atomic_store_n(&e.object, object, __ATOMIC_SEQ_CST);
  e.freeFlag = 0;
  ++s.inUseCount;
  --s.freeCount;
  return encode(slot, e.generation);
}

void htoobj::free(std::uint64_t handle) {
  TableStatics& s = statics();
  const std::uint64_t slot = slotOf(handle);
  if (slot >= s.objList.size() || s.objList[slot].freeFlag) return;
  Entry& e = s.objList[slot];
  // A handler that finds the slot in use after this finds the next
  // generation's object, never this one (resolveInHandler).
  __atomic_store_n(&e.object, nullptr, __ATOMIC_SEQ_CST);
  e.freeFlag = 1;
  e.nextFree = s.objList.size();  // the tail's next-free is where the next growth begins
  __atomic_store_n(&e.generation, (e.generation + 1) & kGenerationMask, __ATOMIC_SEQ_CST);
  s.objList[s.lastFree].nextFree = slot;
  s.lastFree = slot;
  --s.inUseCount;
  ++s.freeCount;
}

namespace {

odbcObject* resolveIn(const TableStatics& s, std::uint64_t handle, odbcKind kind, int& rc) {
  const std::uint64_t slot = htoobj::slotOf(handle);
  const std::uint32_t generation = static_cast<std::uint32_t>(handle >> htoobj::kGenerationShift);
  if ((handle & 0xFF) != htoobj::kLowByte || slot >= s.objList.size()) {
    rc = SQL_INVALID_HANDLE;
    return nullptr;
  }
  const htoobj::Entry& e = s.objList[slot];
  if (e.freeFlag || e.generation != generation || e.object == nullptr ||
      (kind != kKindNone && e.object->kind != kind)) {
    rc = SQL_INVALID_HANDLE;
    return nullptr;
  }
  return e.object;
}

}  // namespace

// The generation is read on both sides of the object: a slot freed and
// reused meanwhile moves it (the object goes before the generation moves,
// the next comes after it), so an object read between two equal readings
// of the handle's generation is that handle's.
odbcObject* htoobj::resolveInHandler(std::uint64_t handle, odbcKind kind) noexcept {
  const std::uint32_t generation = static_cast<std::uint32_t>(handle >> kGenerationShift);
  if ((handle & 0xFF) != kLowByte) return nullptr;
  const Entry* e = statics().objList.inHandler(slotOf(handle));
  if (e == nullptr || __atomic_load_n(&e->generation, __ATOMIC_SEQ_CST) != generation) return nullptr;
  odbcObject* const object = __atomic_load_n(&e->object, __ATOMIC_SEQ_CST);
  if (object == nullptr || __atomic_load_n(&e->generation, __ATOMIC_SEQ_CST) != generation) return nullptr;
  return kind == kKindNone || object->kind == kind ? object : nullptr;
}

odbcObject* htoobj::resolve(std::uint64_t handle, odbcKind kind, int& rc) {
  return resolveIn(statics(), handle, kind, rc);
}

odbcObject* htoobj::reference(std::uint64_t handle, odbcKind kind) {
  TableStatics& s = statics();
  std::lock_guard<odbcRecursiveLock> table(s.fast);
  int rc = 0;
  odbcObject* object = resolveIn(s, handle, kind, rc);
  if (object != nullptr) object->addref();
  return object;
}

std::vector<odbcObject*> htoobj::referenceWhere(odbcKind kind, bool (*wanted)(const odbcObject& object)) {
  TableStatics& s = statics();
  std::vector<odbcObject*> found;
  std::lock_guard<odbcRecursiveLock> table(s.fast);
  found.reserve(s.inUseCount);  // may throw: nothing referenced yet
  for (std::size_t slot = 0; slot < s.objList.size(); ++slot) {
    const Entry& e = s.objList[slot];
    odbcObject* const object = e.object;
    if (e.freeFlag || object == nullptr || object->kind != kind || !wanted(*object)) continue;
    found.push_back(object);
    object->addref();
  }
  return found;
}

bool htoobj::stillResolves(std::uint64_t handle, const odbcObject* object) {
  TableStatics& s = statics();
  std::lock_guard<odbcRecursiveLock> table(s.fast);
  int rc = 0;
  return resolveIn(s, handle, object->kind, rc) == object;
}

odbcObject* htoobj::referenceAndLock(std::uint64_t handle, odbcKind kind, odbcCallEntry* entry, bool cancellable) {
  // Every call passes here: the statics are found once, not per call.
  static TableStatics& s = statics();
  odbcObject* object = nullptr;
  bool locked = false;
  {
    std::lock_guard<odbcRecursiveLock> table(s.fast);
    int rc = 0;
    object = resolveIn(s, handle, kind, rc);
    if (object == nullptr) return nullptr;
    object->addref();
    // Free at once, as it nearly always is: nothing freed the handle since
    // it resolved, since freeing needs the table.
    locked = object->lock->try_lock();
  }
  const odbcObject::CallWay way = entry != nullptr ? object->callEnters(*entry, cancellable, locked)
                                 : locked          ? odbcObject::CallWay::kRuns
                                                   : odbcObject::CallWay::kWaits;
  if (way == odbcObject::CallWay::kRuns) return object;
  if (way == odbcObject::CallWay::kDefers) {
    // A cancel made before this call still has the object's work to end:
    // the cancel goes first, holding nothing here while it does.
    if (locked) object->lock->unlock();
    object->callDefers(*entry);
  }
  object->lock->lock();
  if (stillResolves(handle, object)) return object;
  if (entry != nullptr) object->callLeaves(*entry);
  object->lock->unlock();
  odbcObject::release(object);  // may be the last reference: the object goes here
  return nullptr;
}

LockDownObj::LockDownObj(SQLHANDLE handle, odbcKind kind, int& rc, bool call, bool cancellable) {
  object_ = htoobj::referenceAndLock(handleValue(handle), kind, call ? &entry_ : nullptr, cancellable);
  if (object_ == nullptr) {
    rc = SQL_INVALID_HANDLE;
    return;
  }
  codeSet_.emplace(object_->narrowCodeSet());
  if (!call) return;
  if (object_->diagnostics->flags & ERROR_LIST_INFO::kRecords) {
    object_->diagnostics->yesclear();  // never throws
  } else {
    // A call that found no data stored no record; the next call starts
    // without its SQL_NO_DATA.
    object_->diagnostics->flags &= static_cast<std::uint8_t>(~ERROR_LIST_INFO::kNoData);
  }
  call_ = true;
  cancelled_ = !object_->callStarts(entry_);
}

LockDownObj::~LockDownObj() {
  if (object_ == nullptr) return;
  if (call_) {
    object_->callLeaves(entry_);
    object_->callEnds();
  }
  codeSet_.reset();
  object_->lock->unlock();
  odbcObject::release(object_);
}
