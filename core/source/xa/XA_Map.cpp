/*
 * Keeps one process-wide table from RMID to a system object and service number, and turns an entry
 * into a server handle for one request. An entry stores the object, not its handle: findRMID and
 * lookUp ask for the handle anew at each call. Adding takes one use of the object and deleting
 * gives it back, so the two must stay paired. One recursive mutex guards the table, and it is also
 * handed to the fork hold when the instance is first asked for.
 */
#include "xa/XA_Map.hpp"

#include <string>

#include "xa/xa_trace.hpp"
#include "system/PiCoSystem.hpp"
#include "tqzco.h"
#include "base/os/fork_guard.hpp"
#include "platform/lasting.hpp"

namespace tqz::xa {

// A zero server_ means that take was not called or got nothing, so there is nothing to release.
ScopeSrvHandle::~ScopeSrvHandle() {
  if (server_ != 0) tqzCO_ReleaseSrvHandle(system_, server_);
}

// Meant for one call per object: a second would overwrite server_, and the first handle would no
// longer be released.
int ScopeSrvHandle::take(unsigned long systemHandle, unsigned long service) {
  system_ = systemHandle;
  service_ = service;
  server_ = tqzCO_GetSrvHandle(systemHandle, service);
  if (server_ != 0) return XA_OK;
  trace("XA:getSrvHandle sys=" + hex(systemHandle) + " srv=" + std::to_string(service) + " failed!");
  return XAER_INVAL;
}

XA_Map& XA_Map::instance() {
  static XA_Map& map = tqz::keep<XA_Map>();
  static const tqz::os::ForkHold forFork(map.mutex_);
  return map;
}

XA_Map::~XA_Map() {
  // The process is ending: the entries' system objects go with it.
  if (!map_.empty()) trace("XA:RMID map NOT empty!");
}

int XA_Map::addRMID(int rmid, unsigned long systemHandle, unsigned long service,
                    const tqzXA_addRMID_Options* options) {
  PiCoSystem* system = nullptr;
  if (PiCoSystem::getObject(systemHandle, &system) != 0 || system == nullptr) {
    trace("XA:addRMID RMID=" + hex(rmid) + " sys=" + hex(systemHandle) + " getObject failed!     ");
    return XAER_INVAL;
  }
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  MapEntry entry;
  entry.system = system;
  entry.service = service;
  if (options != nullptr) entry.options = *options;
  if (!map_.emplace(rmid, entry).second) {
    trace("XA:addRMID RMID=" + hex(rmid) + " insert failed!");
    PiCoSystem::releaseObject(system);
    return XAER_RMFAIL;
  }
  return XA_OK;
}

int XA_Map::addRMID(int rmid, PiCoSystem* system, unsigned long service) {
  if (system == nullptr) return XAER_INVAL;
  // This use belongs to the entry; the caller keeps its own. tqzXA_open counts on that, as it
  // releases its use after this call whether or not the RMID was added.
  PiCoSystem::useObject(system);
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  MapEntry entry;
  entry.system = system;
  entry.service = service;
  if (!map_.emplace(rmid, entry).second) {
    trace("XA:addRMID RMID=" + hex(rmid) + " insert failed!");
    PiCoSystem::releaseObject(system);
    return XAER_RMFAIL;
  }
  return XA_OK;
}

int XA_Map::findRMID(int rmid, ScopeSrvHandle& scope, tqzXA_addRMID_Options* options) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  auto at = map_.find(rmid);
  if (at == map_.end()) {
    trace("XA:findRMID RMID=" + hex(rmid) + " NOT found!");
    return XAER_INVAL;
  }
  unsigned long systemHandle = 0;
  if (PiCoSystem::getHandle(at->second.system, &systemHandle) != 0 || systemHandle == 0) {
    trace("XA:findRMID RMID=" + hex(rmid) + " found, getHandle failed pSys=" +
          hex(reinterpret_cast<std::uintptr_t>(at->second.system)));
    return XAER_INVAL;
  }
  if (options != nullptr) *options = at->second.options;
  // Still under the lock, so that deleteRMID cannot drop the entry and its use of the system
  // between getHandle and this call.
  return scope.take(systemHandle, at->second.service);
}

int XA_Map::updateRMID(int rmid, const tqzXA_addRMID_Options* options) {
  // Without options there is nothing to change, which counts as success even for an RMID that is
  // not recorded.
  if (options == nullptr) return XA_OK;
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  auto at = map_.find(rmid);
  if (at == map_.end()) {
    trace("XA:updateRMID RMID=" + hex(rmid) + " NOT found!");
    return XAER_INVAL;
  }
  at->second.options = *options;
  return XA_OK;
}

int XA_Map::deleteRMID(int rmid) {
  PiCoSystem* system = nullptr;
  {
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    auto at = map_.find(rmid);
    if (at == map_.end()) {
      trace("XA:deleteRMID RMID=" + hex(rmid) + " NOT found!");
      return XAER_INVAL;
    }
    system = at->second.system;
    map_.erase(at);
  }
  // Released after the lock is dropped, so whatever the object does on its last use does not hold
  // up the table.
  PiCoSystem::releaseObject(system);
  return XA_OK;
}

int XA_Map::lookUp(int rmid, unsigned long& systemHandle, unsigned long& service) {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  auto at = map_.find(rmid);
  if (at == map_.end() || PiCoSystem::getHandle(at->second.system, &systemHandle) != 0) return XAER_INVAL;
  service = at->second.service;
  return XA_OK;
}

std::size_t XA_Map::size() {
  std::lock_guard<std::recursive_mutex> hold(mutex_);
  return map_.size();
}

}  // namespace tqz::xa
