// Allocation and release of the four handle kinds, inside SQLAllocHandle or
// SQLFreeHandle with the parent's lock held. An allocation makes the object,
// then makes sure the parent's list and the table have room, and only then
// takes its slots: nothing is half-registered when memory runs out. The
// table lock is taken for the slots alone (the object is made and the
// parent's list grows under the parent's lock); a release runs with the
// table lock held.
#include <algorithm>
#include <initializer_list>
#include <mutex>
#include <new>

#include "handles/odbcalloc.hpp"
#include "handles/odbcdefines.hpp"
#include "frame/odbchandle.hpp"
#include "frame/odbcmsgids.hpp"
#include "frame/odbctrcd.hpp"

namespace {

template <class T, class... Args>
T* makeObject(Args&&... args) noexcept {
  try {
    return new (std::nothrow) T(std::forward<Args>(args)...);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

template <class T>
bool makeRoom(std::vector<T*>& list) noexcept {
  try {
    list.reserve(list.size() + 1);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

template <class T>
void removeFromEnd(std::vector<T*>& list, T* item) {
  auto it = std::find(list.rbegin(), list.rend(), item);
  if (it != list.rend()) list.erase(std::next(it).base());
}

// A slot for each object, in order, each storing its handle, all under one
// hold of the table lock; false (no slot taken) when the table cannot grow.
// *inUse: the handles in use once they are taken.
bool takeSlots(std::initializer_list<odbcObject*> objects, std::uint64_t* inUse = nullptr) {
  std::lock_guard<odbcRecursiveLock> table(htoobj::fast_());
  if (!htoobj::reserve(objects.size())) return false;
  for (odbcObject* object : objects) object->handle = htoobj::alloc(object);
  if (inUse != nullptr) *inUse = htoobj::inUseCount();
  return true;
}

void traceLine(const char* text) {
  if (!odbctrace::on()) return;
  PiSvTrcData::ScopedRecord record(dTraceODBC);
  record << text << std::endl;
}

}  // namespace

unsigned int allocEnv(SQLHANDLE* out) {
  ENVIRONMENT_INFO* env = makeObject<ENVIRONMENT_INFO>();
  if (env == nullptr || !takeSlots({env})) {
    delete env;
    traceLine("out of memory creating environment");
    return odbcmsg::kOutOfMemory;
  }
  *out = toHandle(env->handle);
  return 0;
}

namespace odbchandles {

unsigned int allocConnect(ENVIRONMENT_INFO& env, SQLHANDLE* out) {
  CONNECT_INFO* conn = makeObject<CONNECT_INFO>(&env);
  if (conn == nullptr || !makeRoom(env.connections) || !takeSlots({conn})) {
    delete conn;
    traceLine("failed to carve out a new connection");
    return env.errList.fail(odbcmsg::kOutOfMemory);
  }
  *out = toHandle(conn->handle);
  env.connections.push_back(conn);
  return 0;
}

unsigned int allocStmt(CONNECT_INFO& c, SQLHANDLE* out) {
  STATEMENT_INFO* stmt = makeObject<STATEMENT_INFO>(&c);
  std::uint64_t inUse = 0;
  if (stmt == nullptr || !stmt->valid() || !makeRoom(c.statements) ||
      !takeSlots({&stmt->appRowDesc, &stmt->appParamDesc, &stmt->impRowDesc, &stmt->impParamDesc, stmt}, &inUse)) {
    delete stmt;  // gives its request-parameter-block id back
    traceLine("failed to carve out a new statement");
    return c.errList.fail(odbcmsg::kOutOfMemory);
  }
  *out = toHandle(stmt->handle);
  c.statements.push_back(stmt);
  // The new statement may reuse the number of one freed before: its next
  // prepare makes the request parameter block on the host anew.
  c.req.blockResetPending = true;
  if (inUse >= 1024 && inUse % 1024 < 5 && odbctrace::on()) {
    PiSvTrcData::ScopedRecord record(dTraceODBC);
    record << "WARNING:  Handle count is getting large!  Count is:  " << toDec(inUse) << std::endl;
  }
  return 0;
}

unsigned int allocDesc(CONNECT_INFO& c, SQLHANDLE* out) {
  DESCRIPTOR_INFO_USER* desc = makeObject<DESCRIPTOR_INFO_USER>(&c);
  if (desc == nullptr || !makeRoom(c.descriptors) || !takeSlots({desc})) {
    delete desc;
    traceLine("failed to carve out a new descriptor");
    return c.errList.fail(odbcmsg::kOutOfMemory);
  }
  *out = toHandle(desc->handle);
  c.descriptors.push_back(desc);
  return 0;
}

unsigned int freeDbcHandle(ENVIRONMENT_INFO& env, CONNECT_INFO* conn) {
  auto it = std::find(env.connections.rbegin(), env.connections.rend(), conn);
  if (it == env.connections.rend()) return 0;
  env.connections.erase(std::next(it).base());
  htoobj::free(conn->handle);
  odbcObject::dropCreationReference(conn);
  return 0;
}

unsigned int freeDescHandle(CONNECT_INFO& c, DESCRIPTOR_INFO_USER* desc) {
  removeFromEnd(c.descriptors, desc);
  // Statements it is attached to go back to their implicit descriptors.
  desc->freed.store(true, std::memory_order_release);
  htoobj::free(desc->handle);
  odbcObject::dropCreationReference(desc);
  return 0;
}

void freeDescHandles(CONNECT_INFO& c) {
  while (!c.descriptors.empty()) freeDescHandle(c, c.descriptors.back());
}

}  // namespace odbchandles
