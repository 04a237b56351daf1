#pragma once
// The object behind a security handle: a cell that holds at most one system
// object, with one use of it, and the fold of system-object codes into the
// security interface's range.
#include <mutex>

#include "base/service/PiBbHandleManager.hpp"
#include "platform/export.hpp"
#include "system/PiCoSystem.hpp"

struct PiSySecurityObj {
  // Guards system: a call takes its own use of the object under it, so a
  // tqzSY_SetSys in another thread never frees the object under the call.
  std::mutex lock;
  PiCoSystem* system = nullptr;
  PiSySecurityObj() = default;
  PiSySecurityObj(const PiSySecurityObj&) = delete;
  PiSySecurityObj& operator=(const PiSySecurityObj&) = delete;
  ~PiSySecurityObj() {
    if (system != nullptr) PiCoSystem::releaseObject(system);
  }
};

extern TQZ_EXPORT PiBbHandleManager<PiSySecurityObj>& tqzSY_HandleMgr;

namespace tqz::capi {
unsigned int mapRC(unsigned int code);
}  // namespace tqz::capi
