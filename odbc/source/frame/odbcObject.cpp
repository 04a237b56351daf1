#include "frame/odbcObject.hpp"

odbcObject::~odbcObject() = default;

void odbcObject::addref() noexcept {
  if (parent != nullptr) parent->addref();
  refCount.fetch_add(1, std::memory_order_relaxed);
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
