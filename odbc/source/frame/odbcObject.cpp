#include "frame/odbcObject.hpp"

#include <algorithm>
#include <functional>

#include "frame/odbc_inside.hpp"

odbcObject::~odbcObject() = default;

void odbcObject::addref() noexcept {
  // One pass up the chain: the caller knows the object alive, and with it
  // its ancestors, so the order in which the counts grow does not matter.
  for (odbcObject* o = this; o != nullptr; o = o->parent) o->refCount.fetch_add(1, std::memory_order_relaxed);
}

void odbcObject::release(odbcObject* object) noexcept {
  while (object != nullptr) {
    odbcObject* up = object->parent;  // read before the object may go
    if (object->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) destroy(object);
    object = up;
  }
}

void odbcObject::dropCreationReference(odbcObject* object) noexcept {
  if (object != nullptr && object->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) destroy(object);
}

// The handle left the table before its last reference went, but a signal
// handler may have found it there just before and still be reading it.
void odbcObject::destroy(odbcObject* object) noexcept {
  odbcinside::awaitHandlerReads();
  delete object;
}

const odbcObject& odbcObject::lockOwner() const noexcept {
  const odbcObject* o = this;
  while (o->parent != nullptr && o->parent->lock == o->lock) o = o->parent;
  return *o;
}

namespace {

// Environment, connection, statement, descriptor: the kinds' own order.
int rankOf(const odbcObject& object) noexcept { return static_cast<int>(object.lockOwner().kind); }

}  // namespace

bool lockTakenBefore(const odbcObject& a, const odbcObject& b) noexcept {
  const int ra = rankOf(a);
  const int rb = rankOf(b);
  if (ra != rb) return ra < rb;
  return std::less<const odbcRecursiveLock*>()(a.lock, b.lock);
}

void LocksInOrder::lock(std::vector<odbcObject*> objects) {
  std::sort(objects.begin(), objects.end(),
            [](const odbcObject* a, const odbcObject* b) { return lockTakenBefore(*a, *b); });
  held_.reserve(held_.size() + objects.size());
  for (const odbcObject* o : objects) {
    if (!held_.empty() && held_.back() == o->lock) continue;  // a statement and its own descriptor
    o->lock->lock();
    held_.push_back(o->lock);
  }
}

void LocksInOrder::unlock() noexcept {
  while (!held_.empty()) {
    held_.back()->unlock();
    held_.pop_back();
  }
}
