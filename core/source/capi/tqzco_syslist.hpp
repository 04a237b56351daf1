#pragma once
// The object behind a system-list handle: the names of the systems
// configured in one environment when the handle was made, and the position
// of the next name to hand out.
#include <cstddef>
#include <vector>

#include "base/service/PiBbHandleManager.hpp"
#include "base/util/PiNlString.hpp"
#include "platform/export.hpp"

struct _SYSTEM_SET {
  std::vector<PiNlWString> systems;
  std::size_t next = 0;
};

// The handles of system lists; a handle owns its list.
extern TQZ_EXPORT PiBbHandleManager<_SYSTEM_SET> systemSetHndlManager;
