#include "frame/odbcObject.hpp"

odbcObject::~odbcObject() = default;

void odbcObject::addref() noexcept {
  // One pass up the chain: the caller knows the object alive, and with it
  // its ancestors, so the order in which the counts grow does not matter.
  for (odbcObject* o = this; o != nullptr; o = o->parent) o->refCount.fetch_add(1, std::memory_order_relaxed);
}

void odbcObject::release(odbcObject* object) noexcept {
  while (object != nullptr) {
    odbcObject* up = object->parent;  // read before the object may go
    if (object->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete object;
    object = up;
  }
}

void odbcObject::dropCreationReference(odbcObject* object) noexcept {
  if (object != nullptr && object->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete object;
}
